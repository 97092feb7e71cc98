// Password hashing for the REST layer's password files: PBKDF2 with HMAC-SHA-256, a
// comparison whose time does not depend on where the inputs differ, and random salts.

#ifndef ROUTER_SRC_REST_API_PLATFORM_PASSWORD_HASH_H_
#define ROUTER_SRC_REST_API_PLATFORM_PASSWORD_HASH_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "router/src/rest_api/rest_api_export.h"

namespace rest_api::platform {

using PasswordDigest = std::array<uint8_t, 32>;

// Throws std::runtime_error when the crypto library fails.
REST_API_EXPORT PasswordDigest pbkdf2_sha256(std::string_view password,
                                             std::span<const uint8_t> salt, uint32_t iterations);

REST_API_EXPORT bool constant_time_equal(std::span<const uint8_t> a, std::span<const uint8_t> b);

// Throws std::runtime_error when no random bytes can be had.
REST_API_EXPORT std::vector<uint8_t> random_bytes(size_t count);

}  // namespace rest_api::platform

#endif  // ROUTER_SRC_REST_API_PLATFORM_PASSWORD_HASH_H_
