// Standard Base64 (RFC 4648: "+", "/" and "=" padding, no line breaks) through OpenSSL,
// and the URL-safe form ("-", "_", no padding) by substitution around it. Safe to call
// from any thread.

#ifndef ROUTER_SRC_SCRIPT_RUNNER_SRC_UTILS_UTILS_BASE64_H_
#define ROUTER_SRC_SCRIPT_RUNNER_SRC_UTILS_UTILS_BASE64_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace shcore {

// Sets *out to the encoding; false when OpenSSL did not produce the expected length.
[[nodiscard]] bool encode_base64(const unsigned char* data, std::size_t length, std::string* out);
[[nodiscard]] bool encode_base64(std::string_view data, std::string* out);

// Sets *out to the decoded bytes (their expected number, zero-filled where the input was
// bad) and returns true only when the whole text decoded: groups of four characters, "="
// only as the last one or two. The empty text gives an empty result and true.
[[nodiscard]] bool decode_base64(std::string_view text, std::string* out);

// As encode_base64 with the URL-safe alphabet and no padding; *out is unchanged on failure.
[[nodiscard]] bool encode_base64url(const unsigned char* data, std::size_t length,
                                    std::string* out);
[[nodiscard]] bool encode_base64url(std::string_view data, std::string* out);

// Accepts padded and unpadded text; *out is unchanged on failure. Throws std::runtime_error
// "Invalid BASE64 string" for a length of 1 modulo 4.
[[nodiscard]] bool decode_base64url(std::string_view text, std::string* out);

}  // namespace shcore

#endif  // ROUTER_SRC_SCRIPT_RUNNER_SRC_UTILS_UTILS_BASE64_H_
