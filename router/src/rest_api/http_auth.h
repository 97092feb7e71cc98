// Basic-authentication realms of the REST layer.
//
// A realm ([http_auth_realm:NAME]) names a backend ([http_auth_backend:NAME]) that reads
// a password file. Each line of the file is
//
//   user:pbkdf2-sha256:ITERATIONS:SALT_HEX:HASH_HEX
//
// ('#' lines and blank lines are skipped). No user or password is built in.
// Credentials are checked by recomputing the hash, also for unknown users, and comparing
// in constant time; every refusal costs as many iterations as the costliest user's line,
// so that its time tells neither whether the user exists nor which user it was.
// Immutable once loaded; safe to use from any thread.

#ifndef ROUTER_SRC_REST_API_HTTP_AUTH_H_
#define ROUTER_SRC_REST_API_HTTP_AUTH_H_

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "router/src/rest_api/http_request.h"
#include "router/src/rest_api/platform/password_hash.h"
#include "router/src/rest_api/rest_api_export.h"

namespace rest_api {

class REST_API_EXPORT PasswordFile {
 public:
  // Throws std::runtime_error naming the file and line of the first fault (never the
  // line's content).
  [[nodiscard]] static PasswordFile parse(std::string_view text, const std::string& origin);
  // Also warns when the users' iteration counts differ: the cheaper users' refusals are
  // then padded to the costliest count.
  [[nodiscard]] static PasswordFile load(const std::filesystem::path& path);

  [[nodiscard]] bool verify(std::string_view user, std::string_view password) const;

 private:
  friend struct PasswordFilePeer;  // tests

  static constexpr uint32_t kDecoyIterations = 10000;  // for a file without users

  struct Credential {
    uint32_t iterations;
    std::vector<uint8_t> salt;
    platform::PasswordDigest hash;
  };
  std::map<std::string, Credential, std::less<>> users_;
  // Checked in place of an unknown user: as costly as the costliest user of the file, so
  // that the time of a refusal does not tell whether the user exists.
  Credential decoy_{kDecoyIterations, std::vector<uint8_t>(16, 0), {}};
};

// A line for a password file, with a fresh random salt.
REST_API_EXPORT std::string make_password_line(std::string_view user, std::string_view password,
                                               uint32_t iterations);

struct HttpAuthRealm {
  std::string name;  // shown to clients in WWW-Authenticate
  std::shared_ptr<const PasswordFile> passwords;
};

class REST_API_EXPORT HttpAuthRealms {
 public:
  void add(const std::string& key, HttpAuthRealm realm);
  [[nodiscard]] const HttpAuthRealm* find(std::string_view key) const;

 private:
  std::map<std::string, HttpAuthRealm, std::less<>> realms_;
};

// Answers whether the request carries valid credentials of the realm; otherwise it has
// been answered: 401 with a challenge, or 500 when the realm is unknown.
REST_API_EXPORT bool authorize_request(HttpRequest& request, const HttpAuthRealms& realms,
                                       std::string_view realm_key);

}  // namespace rest_api

#endif  // ROUTER_SRC_REST_API_HTTP_AUTH_H_
