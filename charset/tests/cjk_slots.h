// Short calls of the East-Asian charsets' conversion slots, as the tests of each charset make
// them: through the record's own operation tables.
#ifndef CHARSET_TESTS_CJK_SLOTS_H_
#define CHARSET_TESTS_CJK_SLOTS_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "qn_charset_conv.h"
#include "qn_charset_info.h"

namespace charset_test {

struct Decoded {
  int result;
  uint64_t code_point;
};

inline Decoded decode_slot(const CHARSET_INFO& cs, std::string_view bytes) {
  uint64_t code = 0xDEAD;
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  const int result = cs.charset_ops->decode_char(&cs, &code, p, p + bytes.size());
  return {result, result > 0 ? code : 0};
}

struct Encoded {
  int result;
  std::string bytes;
};

inline Encoded encode_slot(const CHARSET_INFO& cs, uint64_t code_point, size_t room = 8) {
  std::string out(room, '\0');
  auto* p = reinterpret_cast<uint8_t*>(out.data());
  const int result = cs.charset_ops->encode_char(&cs, code_point, p, p + room);
  out.resize(result > 0 ? static_cast<size_t>(result) : 0);
  return {result, out};
}

struct Converted {
  std::string text;
  unsigned errors;
};

inline Converted convert(const CHARSET_INFO& to, const CHARSET_INFO& from, std::string_view text) {
  std::string out(text.size() * 4 + 4, '\0');
  unsigned errors = 0;
  out.resize(qn_convert(out.data(), out.size(), &to, text.data(), text.size(), &from, &errors));
  return {out, errors};
}

struct Well_formed {
  size_t length;
  int error;
};

inline Well_formed well_formed(const CHARSET_INFO& cs, std::string_view text, size_t n = 1000) {
  int error = -1;
  const size_t length =
      cs.charset_ops->well_formed_length(&cs, text.data(), text.data() + text.size(), n, &error);
  return {length, error};
}

// A code's bytes, high first, without leading zero bytes (one byte for a code below 0x100).
inline std::string bytes_of_code(uint32_t code) {
  std::string bytes;
  for (int shift = 24; shift >= 0; shift -= 8) {
    if ((code >> shift) != 0 || shift == 0) bytes += static_cast<char>(code >> shift & 0xFF);
  }
  return bytes;
}

}  // namespace charset_test

#endif  // CHARSET_TESTS_CJK_SLOTS_H_
