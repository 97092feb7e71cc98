// Decoding and encoding single characters through glibc's iconv, as a second source that the
// tables' own generators did not read.
#ifndef CHARSET_TESTS_GLIBC_DECODER_H_
#define CHARSET_TESTS_GLIBC_DECODER_H_

#include <iconv.h>

#include <cstdint>
#include <string>

namespace charset_test {

class Glibc_decoder {
 public:
  explicit Glibc_decoder(const char* charset) : converter_(iconv_open("UTF-32BE", charset)) {}
  ~Glibc_decoder() {
    if (ok()) iconv_close(converter_);
  }
  Glibc_decoder(const Glibc_decoder&) = delete;
  Glibc_decoder& operator=(const Glibc_decoder&) = delete;

  [[nodiscard]] bool ok() const { return converter_ != reinterpret_cast<iconv_t>(-1); }

  // The code point that bytes decode to as one character; 0 when they are not one.
  [[nodiscard]] uint32_t decode(const std::string& bytes) {
    std::string in = bytes;
    unsigned char out[16] = {};
    char* in_p = in.data();
    char* out_p = reinterpret_cast<char*>(out);
    size_t in_left = in.size(), out_left = sizeof out;
    iconv(converter_, nullptr, nullptr, nullptr, nullptr);
    if (iconv(converter_, &in_p, &in_left, &out_p, &out_left) == static_cast<size_t>(-1) ||
        in_left != 0 || out_left != sizeof out - 4) {
      return 0;
    }
    return static_cast<uint32_t>(out[0]) << 24 | out[1] << 16 | out[2] << 8 | out[3];
  }

 private:
  iconv_t converter_;
};

class Glibc_encoder {
 public:
  explicit Glibc_encoder(const char* charset) : converter_(iconv_open(charset, "UTF-32BE")) {}
  ~Glibc_encoder() {
    if (ok()) iconv_close(converter_);
  }
  Glibc_encoder(const Glibc_encoder&) = delete;
  Glibc_encoder& operator=(const Glibc_encoder&) = delete;

  [[nodiscard]] bool ok() const { return converter_ != reinterpret_cast<iconv_t>(-1); }

  // The bytes that the code point encodes to; empty when it has none.
  [[nodiscard]] std::string encode(uint32_t code_point) {
    char in[4] = {static_cast<char>(code_point >> 24), static_cast<char>(code_point >> 16 & 0xFF),
                  static_cast<char>(code_point >> 8 & 0xFF), static_cast<char>(code_point & 0xFF)};
    char out[16];
    char* in_p = in;
    char* out_p = out;
    size_t in_left = sizeof in, out_left = sizeof out;
    iconv(converter_, nullptr, nullptr, nullptr, nullptr);
    if (iconv(converter_, &in_p, &in_left, &out_p, &out_left) == static_cast<size_t>(-1) ||
        in_left != 0) {
      return {};
    }
    return std::string(out, static_cast<size_t>(out_p - out));
  }

 private:
  iconv_t converter_;
};

}  // namespace charset_test

#endif  // CHARSET_TESTS_GLIBC_DECODER_H_
