// User-database lookups.
#include "qn_user.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace {

// Finds user entries by name or number and copies them into records that own their strings. Both
// public calls hand look_up a lambda around the matching re-entrant system call, and look_up owns
// the buffer and the retries.
const char* text_or_empty(const char* text) { return text != nullptr ? text : ""; }

// Runs a re-entrant lookup with a buffer that grows until the entry fits.
template <typename Lookup>
UserPasswdRecord look_up(Lookup&& lookup) {
  const long recommended = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf answers -1 when it has no recommendation.
  std::vector<char> buffer(recommended > 0 ? static_cast<std::size_t>(recommended) : 256);
  passwd entry{};
  passwd* found = nullptr;
  for (;;) {
    const int result = lookup(&entry, buffer.data(), buffer.size(), &found);
    if (result == EINTR) continue;
    if (result == ERANGE) {
      // Doubling from 256 gives 512, then 1024, until the entry fits.
      buffer.resize(buffer.size() * 2);
      continue;
    }
    break;
  }
  // An unknown user and a failed lookup both end here, as an empty record.
  if (found == nullptr) return {};
  UserPasswdRecord record;
  // The entry's texts point into buffer, so they are copied before it is freed.
  record.pw_name = text_or_empty(found->pw_name);
  record.pw_passwd = text_or_empty(found->pw_passwd);
  record.pw_uid = found->pw_uid;
  record.pw_gid = found->pw_gid;
  record.pw_gecos = text_or_empty(found->pw_gecos);
  record.pw_dir = text_or_empty(found->pw_dir);
  record.pw_shell = text_or_empty(found->pw_shell);
  return record;
}

}  // namespace

UserPasswdRecord qn_getpwnam(const char* name) {
  if (name == nullptr) return {};
  return look_up([name](passwd* entry, char* buffer, std::size_t size, passwd** found) {
    return getpwnam_r(name, entry, buffer, size, found);
  });
}

UserPasswdRecord qn_getpwuid(unsigned uid) {
  return look_up([uid](passwd* entry, char* buffer, std::size_t size, passwd** found) {
    return getpwuid_r(uid, entry, buffer, size, found);
  });
}
