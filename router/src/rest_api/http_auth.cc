/*
 * Checks HTTP Basic credentials against password files that hold salted PBKDF2 hashes. A file is
 * loaded and parsed once into a table of users, and authorize_request then finds the realm,
 * decodes the Authorization header and asks the realm's password file to verify the pair. Parsing
 * also records the highest iteration count among the users, which verify uses to make refused
 * logins cost the same amount of hashing. On refusal the response has already been sent, so
 * callers must stop there.
 */
#include "router/src/rest_api/http_auth.h"

#include <strings.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "router/harness/logging.h"
#include "router/src/rest_api/rest_api_utils.h"

namespace rest_api {

namespace {

constexpr std::string_view kScheme = "pbkdf2-sha256";
constexpr uint32_t kMaxIterations = 10'000'000;
constexpr size_t kMinSaltBytes = 8;

// Takes upper and lower case digits and gives nullopt for an odd length or a foreign character.
// Empty text gives an empty vector, so callers check the length themselves.
std::optional<std::vector<uint8_t>> from_hex(std::string_view text) {
  if (text.size() % 2 != 0) return std::nullopt;
  std::vector<uint8_t> bytes(text.size() / 2);
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char* begin = text.data() + 2 * i;
    const auto [ptr, ec] = std::from_chars(begin, begin + 2, bytes[i], 16);
    // The pointer check is needed for pairs such as "4g", where from_chars reads the 4, stops and
    // reports no error.
    if (ec != std::errc{} || ptr != begin + 2) return std::nullopt;
  }
  return bytes;
}

std::string to_hex(std::span<const uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (uint8_t byte : bytes) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0xf];
  }
  return text;
}

// Keeps empty parts: "a::b" gives three and empty text gives one. The parts are views into text
// and must not outlive it.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (;;) {
    const auto end = text.find(separator, start);
    // For the last part end is npos, and substr cuts the oversized count down to what is left.
    parts.push_back(text.substr(start, end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

// Strict base64 (RFC 4648, padded).
std::optional<std::string> decode_base64(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  const auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  std::string out;
  for (size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    int v[4];
    int pad = 0;
    for (int j = 0; j < 4; ++j) {
      const char c = text[i + j];
      // Padding is accepted just in the third or fourth place of the last group; elsewhere '='
      // falls through to value and is refused.
      if (c == '=' && last && j >= 2) {
        v[j] = 0;
        ++pad;
        continue;
      }
      // Refuses a character that follows padding, as in "QQ=A".
      if (pad > 0) return std::nullopt;
      v[j] = value(c);
      if (v[j] < 0) return std::nullopt;
    }
    // Four 6-bit values make 24 bits, or three bytes, less one for each '='. "QQ==" gives 16 and
    // 16, so bits is 0x410000 and the single byte is 'A'.
    const uint32_t bits = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
    out += static_cast<char>(bits >> 16);
    if (pad < 2) out += static_cast<char>((bits >> 8) & 0xff);
    if (pad < 1) out += static_cast<char>(bits & 0xff);
  }
  return out;
}

}  // namespace

// The first bad line throws with origin and line number, so a partly read file is not returned.
// Empty lines and lines starting with '#' are skipped but still counted.
PasswordFile PasswordFile::parse(std::string_view text, const std::string& origin) {
  PasswordFile file;
  size_t line_number = 0;
  for (std::string_view line : split(text, '\n')) {
    ++line_number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    // Throws on every call, so the code after a failed check can rely on the check, such as
    // dereferencing salt.
    const auto fail = [&](const char* what) {
      throw std::runtime_error(origin + ":" + std::to_string(line_number) + ": " + what);
    };
    const auto fields = split(line, ':');
    if (fields.size() != 5) fail("expected user:pbkdf2-sha256:iterations:salt:hash");
    if (fields[0].empty()) fail("empty user name");
    if (fields[1] != kScheme) fail("unknown hash scheme (expected pbkdf2-sha256)");
    uint32_t iterations = 0;
    const auto [ptr, ec] =
        std::from_chars(fields[2].data(), fields[2].data() + fields[2].size(), iterations);
    // The pointer check refuses trailing text such as "1000x"; a number too large for 32 bits is
    // reported through ec.
    if (ec != std::errc{} || ptr != fields[2].data() + fields[2].size() || iterations == 0 ||
        iterations > kMaxIterations) {
      fail("iterations must be a number from 1 to 10000000");
    }
    auto salt = from_hex(fields[3]);
    if (!salt || salt->size() < kMinSaltBytes) fail("salt must be at least 8 bytes in hex");
    const auto hash = from_hex(fields[4]);
    if (!hash || hash->size() != platform::PasswordDigest{}.size()) {
      fail("hash must be 32 bytes in hex");
    }
    Credential credential{iterations, std::move(*salt), {}};
    std::copy(hash->begin(), hash->end(), credential.hash.begin());
    const bool first_user = file.users_.empty();
    // emplace leaves an existing user untouched and reports it, so a repeated name is an error
    // instead of a silent overwrite.
    if (!file.users_.emplace(std::string(fields[0]), std::move(credential)).second) {
      fail("user given twice");
    }
    // The first user replaces the decoy's initial count even if it is lower; later ones can only
    // raise it. Users with 1000, 5000 and 2000 leave 5000.
    if (first_user || iterations > file.decoy_.iterations) file.decoy_.iterations = iterations;
  }
  return file;
}

PasswordFile PasswordFile::load(const std::filesystem::path& path) {
  // A folder opens as a stream that reads as empty: it would pass for a file without users.
  std::error_code ec;
  std::ifstream in;
  if (std::filesystem::is_regular_file(path, ec)) in.open(path, std::ios::binary);
  std::ostringstream text;
  // For an empty file this sets the fail bit on text, not on in, so the file passes the check
  // below and parses to no users.
  if (in.is_open()) text << in.rdbuf();
  if (!in.is_open() || in.bad()) {
    throw std::runtime_error("cannot read password file " + path.string());
  }
  PasswordFile file = parse(text.str(), path.string());
  // Starting from the decoy's count means that a file without users gives no warning.
  uint32_t cheapest = file.decoy_.iterations;
  for (const auto& [user, credential] : file.users_) {
    cheapest = std::min(cheapest, credential.iterations);
  }
  if (cheapest != file.decoy_.iterations) {
    quarn_harness::logging::log_warning(
        "rest_api",
        "password file %s: users have from %u to %u iterations; every refused login costs %u",
        path.c_str(), cheapest, file.decoy_.iterations, file.decoy_.iterations);
  }
  return file;
}

bool PasswordFile::verify(std::string_view user, std::string_view password) const {
  const auto it = users_.find(user);
  const bool known = it != users_.end();
  // An unknown user is hashed against the decoy, so the lookup result does not shorten the work.
  const Credential& credential = known ? it->second : decoy_;
  const auto digest = platform::pbkdf2_sha256(password, credential.salt, credential.iterations);
  // The comparison comes before known, so it also runs for unknown users; known then refuses them
  // even if the digest happened to match.
  const bool accepted = platform::constant_time_equal(digest, credential.hash) && known;
  // Tops up a refused login to the decoy's count: with 1000 iterations for the user and 5000 for
  // the decoy, another 4000 are run. An accepted login pays for its own count alone.
  if (!accepted && credential.iterations < decoy_.iterations) {
    (void)platform::pbkdf2_sha256(password, credential.salt,
                                  decoy_.iterations - credential.iterations);
  }
  return accepted;
}

// Writes the five fields that parse reads. A user name with a colon would make six, and iterations
// outside 1 to 10000000 would be refused on loading.
std::string make_password_line(std::string_view user, std::string_view password,
                               uint32_t iterations) {
  const auto salt = platform::random_bytes(16);
  const auto digest = platform::pbkdf2_sha256(password, salt, iterations);
  return std::string(user) + ":" + std::string(kScheme) + ":" + std::to_string(iterations) + ":" +
         to_hex(salt) + ":" + to_hex(digest);
}

void HttpAuthRealms::add(const std::string& key, HttpAuthRealm realm) {
  realms_.insert_or_assign(key, std::move(realm));
}

// The pointer refers to the stored realm, so it is valid only while that realm stays in the table;
// null means that the key is unknown.
const HttpAuthRealm* HttpAuthRealms::find(std::string_view key) const {
  const auto it = realms_.find(key);
  return it == realms_.end() ? nullptr : &it->second;
}

// Returns true without having sent anything, so the caller goes on to answer. False means that a
// 500 or 401 has gone out and the caller must not respond again.
bool authorize_request(HttpRequest& request, const HttpAuthRealms& realms,
                       std::string_view realm_key) {
  const HttpAuthRealm* realm = realms.find(realm_key);
  if (realm == nullptr) {
    quarn_harness::logging::log_error("rest_api", "unknown authentication realm '%.*s'",
                                      static_cast<int>(realm_key.size()), realm_key.data());
    send_json_message(request, 500, "Internal Server Error");
    return false;
  }
  if (const auto header = request.get_input_headers().find("Authorization")) {
    const std::string_view value = *header;
    // The scheme name is matched without regard to case, and the size test requires at least one
    // character after the space.
    if (value.size() > 6 && strncasecmp(value.data(), "Basic ", 6) == 0) {
      if (const auto decoded = decode_base64(value.substr(6))) {
        // Splits at the first colon, so a password may contain more: "joe:a:b" is user joe with
        // password "a:b".
        const auto colon = decoded->find(':');
        if (colon != std::string::npos &&
            realm->passwords->verify(std::string_view(*decoded).substr(0, colon),
                                     std::string_view(*decoded).substr(colon + 1))) {
          return true;
        }
      }
    }
  }
  // A missing header, another scheme, bad base64, an unknown user and a wrong password all end
  // here with the same answer. The challenge has to be added before the message is sent.
  request.get_output_headers().add("WWW-Authenticate", "Basic realm=\"" + realm->name + "\"");
  send_json_message(request, 401, "Unauthorized");
  return false;
}

}  // namespace rest_api
