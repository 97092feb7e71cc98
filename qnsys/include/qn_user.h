// Thread-safe user-database lookups that return an owned copy of the entry.
#ifndef QNSYS_INCLUDE_QN_USER_H_
#define QNSYS_INCLUDE_QN_USER_H_

#include <cstdint>
#include <string>

#include "qn_export.h"

// One user entry; all strings empty and both ids 0 mean "not found".
struct UserPasswdRecord {
  std::string pw_name;
  std::string pw_passwd;
  std::uint32_t pw_uid = 0;
  std::uint32_t pw_gid = 0;
  std::string pw_gecos;
  std::string pw_dir;
  std::string pw_shell;
};

// The entry of a user name (NULL gives the empty record), or the empty record.
QN_EXPORT UserPasswdRecord qn_getpwnam(const char* name);
// The entry of a user id, or the empty record.
QN_EXPORT UserPasswdRecord qn_getpwuid(unsigned uid);

#endif  // QNSYS_INCLUDE_QN_USER_H_
