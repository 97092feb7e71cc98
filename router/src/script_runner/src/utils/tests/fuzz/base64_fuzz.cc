// Base64 and base64url from untrusted text, and any bytes encoded and decoded back.
//
// A successful decode gives exactly the size the padding announces: length * 3 / 4, less 2
// for "==" and 1 for "=" at the end (base64url: of the text padded to a multiple of four).
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "fuzz/fuzz_finding.h"
#include "utils/utils_base64.h"

namespace {

// Each input is used twice: as text handed to both decoders, where failure is allowed but a
// success must have the right size, and as raw bytes, which must encode and come back unchanged.
// The size is worked out from the text's length and trailing padding alone, independently of the
// decoders. For "QQ==" that is 4 * 3 / 4 = 3, less 2, so one byte.
std::size_t expected_size(std::string_view text) {
  if (text.size() < 2) return 0;
  std::size_t size = text.size() * 3 / 4;
  if (text[text.size() - 2] == '=') return size - 2;
  if (text.back() == '=') return size - 1;
  return size;
}

// A length of 1 modulo 4 is left as it is, because no padding completes it; decode_text expects
// the decoder to throw for that length.
std::string padded(std::string_view text) {
  std::string copy(text);
  if (copy.size() % 4 == 2) copy += "==";
  if (copy.size() % 4 == 3) copy += "=";
  return copy;
}

void decode_text(std::string_view text) {
  std::string out;
  if (shcore::decode_base64(text, &out)) {
    quarn_fuzz::expect(out.size() == expected_size(text),
                       "decode_base64 succeeded with a size the padding does not announce");
  }
  // The marker text shows whether a failed decode wrote to its output, which an empty string could
  // not show.
  std::string url = "unchanged";
  try {
    if (shcore::decode_base64url(text, &url)) {
      quarn_fuzz::expect(url.size() == expected_size(padded(text)),
                         "decode_base64url succeeded with a size the padding does not announce");
    } else {
      quarn_fuzz::expect(url == "unchanged", "a failed decode_base64url changed its output");
    }
  } catch (const std::runtime_error& error) {
    quarn_fuzz::expect(
        text.size() % 4 == 1 && std::string_view(error.what()) == "Invalid BASE64 string",
        "decode_base64url threw other than for a length of 1 modulo 4");
  }
}

void round_trip(std::string_view bytes) {
  std::string encoded;
  quarn_fuzz::expect(shcore::encode_base64(bytes, &encoded), "encode_base64 failed");
  std::string decoded;
  quarn_fuzz::expect(shcore::decode_base64(encoded, &decoded) && decoded == bytes,
                     "bytes do not come back through base64");
  std::string url;
  quarn_fuzz::expect(shcore::encode_base64url(bytes, &url), "encode_base64url failed");
  // Emptied so that the second comparison cannot pass on the bytes left by the first decode.
  decoded.clear();
  quarn_fuzz::expect(shcore::decode_base64url(url, &decoded) && decoded == bytes,
                     "bytes do not come back through base64url");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  decode_text(input);
  round_trip(input);
  return 0;
}
