/*
 * Encodes and decodes Base64 with OpenSSL, and wraps both directions for the URL-safe alphabet.
 * Each direction works out the exact output length first and succeeds only when OpenSSL delivers
 * that many bytes. The decoder also checks length and padding itself before it reads through a BIO
 * chain. The URL forms swap characters and padding around the standard functions, using local
 * strings so that a failure leaves the caller's output alone.
 */
#include "utils/utils_base64.h"

#include <openssl/bio.h>
#include <openssl/evp.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <stdexcept>

namespace shcore {

namespace {

// OpenSSL counts in int: encode in whole groups of three bytes, well below its limit.
constexpr std::size_t k_encode_chunk = 3 * 1024 * 1024;

struct Bio_chain_free {
  void operator()(BIO* bio) const { BIO_free_all(bio); }
};
using Bio_ptr = std::unique_ptr<BIO, Bio_chain_free>;

void to_url_alphabet(std::string* text) {
  std::replace(text->begin(), text->end(), '+', '-');
  std::replace(text->begin(), text->end(), '/', '_');
  // For an empty text find_last_not_of returns npos, and npos + 1 wraps to 0, so the erase is
  // still valid.
  text->erase(text->find_last_not_of('=') + 1);
}

}  // namespace

bool encode_base64(const unsigned char* data, std::size_t length, std::string* out) {
  if (data == nullptr && length > 0) return false;
  const std::size_t expected = 4 * ((length + 2) / 3);
  // EVP_EncodeBlock also writes a closing zero byte, so 4 input bytes need 8 characters plus 1;
  // the final resize drops the extra one.
  out->assign(expected + 1, '\0');
  auto* target = reinterpret_cast<unsigned char*>(out->data());
  std::size_t written = 0;
  for (std::size_t pos = 0; pos < length; pos += k_encode_chunk) {
    // Only the last chunk can be other than a multiple of three bytes, so padding never lands in
    // the middle of the output.
    const std::size_t chunk = std::min(k_encode_chunk, length - pos);
    const int count = EVP_EncodeBlock(target + written, data + pos, static_cast<int>(chunk));
    if (count < 0) return false;
    written += static_cast<std::size_t>(count);
  }
  if (written != expected) return false;
  out->resize(expected);
  return true;
}

bool encode_base64(std::string_view data, std::string* out) {
  return encode_base64(reinterpret_cast<const unsigned char*>(data.data()), data.size(), out);
}

bool decode_base64(std::string_view text, std::string* out) {
  out->clear();
  if (text.empty()) return true;
  // The size rule looks at the last two characters; shorter text cannot be Base64.
  if (text.size() < 2 || text.size() > static_cast<std::size_t>(INT_MAX)) return false;
  std::size_t expected = text.size() * 3 / 4;
  // "TWE=" gives 3 - 1 = 2 bytes. "ab=c" counts as two paddings here, but the check further down
  // refuses it.
  const std::size_t padding = text[text.size() - 2] == '=' ? 2 : text.back() == '=' ? 1 : 0;
  // Non-empty text that leaves no byte ("==", "a==") is not Base64.
  if (expected <= padding) return false;
  expected -= padding;
  out->assign(expected, '\0');
  // OpenSSL skips a partial last group and decodes "=" inside the text, so either would
  // pass the size test with bytes that are not the input's.
  const std::size_t first_padding = text.find('=');
  if (text.size() % 4 != 0 ||
      (first_padding != std::string_view::npos &&
       (first_padding < text.size() - 2 ||
        text.find_first_not_of('=', first_padding) != std::string_view::npos))) {
    return false;
  }

  Bio_ptr chain(BIO_new(BIO_f_base64()));
  if (!chain) return false;
  BIO* source = BIO_new_mem_buf(text.data(), static_cast<int>(text.size()));
  if (source == nullptr) return false;
  BIO_set_flags(chain.get(), BIO_FLAGS_BASE64_NO_NL);
  // From here on the chain owns the source too, and BIO_free_all releases both.
  BIO_push(chain.get(), source);

  std::size_t total = 0;
  // One read may return fewer bytes than asked for. A read that yields nothing ends the loop, and
  // the short total then reports failure.
  while (total < expected) {
    const int count =
        BIO_read(chain.get(), out->data() + total, static_cast<int>(expected - total));
    if (count <= 0) break;
    total += static_cast<std::size_t>(count);
  }
  return total == expected;
}

bool encode_base64url(const unsigned char* data, std::size_t length, std::string* out) {
  std::string encoded;
  if (!encode_base64(data, length, &encoded)) return false;
  to_url_alphabet(&encoded);
  *out = std::move(encoded);
  return true;
}

bool encode_base64url(std::string_view data, std::string* out) {
  return encode_base64url(reinterpret_cast<const unsigned char*>(data.data()), data.size(), out);
}

bool decode_base64url(std::string_view text, std::string* out) {
  std::string standard(text);
  std::replace(standard.begin(), standard.end(), '-', '+');
  std::replace(standard.begin(), standard.end(), '_', '/');
  // Restores the padding the decoder insists on: "TWE" has length 3 and gets one "=". Text already
  // padded to a multiple of four stays as it is.
  switch (standard.size() % 4) {
    case 1:
      throw std::runtime_error("Invalid BASE64 string");
    case 2:
      standard.append("==");
      break;
    case 3:
      standard.append("=");
      break;
    default:
      break;
  }
  std::string decoded;
  const bool ok = decode_base64(standard, &decoded);
  if (ok) *out = std::move(decoded);
  return ok;
}

}  // namespace shcore
