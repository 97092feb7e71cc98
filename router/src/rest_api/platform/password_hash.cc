/*
 * Wraps three OpenSSL primitives and turns their failures into exceptions, so a caller holds
 * either a full result or none. A password check would hash the given password with the stored
 * salt and iteration count, then compare the two digests with constant_time_equal.
 */
#include "router/src/rest_api/platform/password_hash.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <limits>
#include <stdexcept>

namespace rest_api::platform {

PasswordDigest pbkdf2_sha256(std::string_view password, std::span<const uint8_t> salt,
                             uint32_t iterations) {
  // OpenSSL takes these sizes as int, so larger values are refused before the casts below could
  // change them.
  if (password.size() > static_cast<size_t>(std::numeric_limits<int>::max()) ||
      salt.size() > static_cast<size_t>(std::numeric_limits<int>::max()) || iterations == 0 ||
      iterations > static_cast<uint32_t>(std::numeric_limits<int>::max())) {
    throw std::runtime_error("password hash parameters out of range");
  }
  PasswordDigest digest{};
  if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                        static_cast<int>(salt.size()), static_cast<int>(iterations), EVP_sha256(),
                        static_cast<int>(digest.size()), digest.data()) != 1) {
    throw std::runtime_error("PBKDF2 failed");
  }
  return digest;
}

bool constant_time_equal(std::span<const uint8_t> a, std::span<const uint8_t> b) {
  // Sizes are compared first because CRYPTO_memcmp reads a.size() bytes from both sides.
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::vector<uint8_t> random_bytes(size_t count) {
  std::vector<uint8_t> bytes(count);
  // The size check comes first, so the cast never sees a count above the int range.
  if (count > static_cast<size_t>(std::numeric_limits<int>::max()) ||
      RAND_bytes(bytes.data(), static_cast<int>(count)) != 1) {
    throw std::runtime_error("no random bytes available");
  }
  return bytes;
}

}  // namespace rest_api::platform
