// Bounded copies, integer parsing and user records.
#include "qn_strings.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "qn_user.h"

namespace {

// strmake answers a pointer to the terminating NUL it wrote, so subtracting buffer from the answer
// gives the number of characters copied.
TEST(qnsys_memroot_strings, StrmakeCopiesAtMostNCharacters) {
  char buffer[8];
  // The fill makes untouched bytes visible: copying three characters plus the NUL uses indexes 0
  // to 3, so index 4 must still hold 'z'.
  std::memset(buffer, 'z', sizeof buffer);
  EXPECT_EQ(strmake(buffer, "abcdef", 3), buffer + 3);
  EXPECT_STREQ(buffer, "abc");
  EXPECT_EQ(buffer[4], 'z');  // n + 1 bytes written, no more
  EXPECT_EQ(strmake(buffer, "ab", 5), buffer + 2);
  EXPECT_STREQ(buffer, "ab");
  // A limit of 0 copies no characters but still terminates the buffer.
  EXPECT_EQ(strmake(buffer, "abc", 0), buffer);
  EXPECT_STREQ(buffer, "");

  char joined[16];
  // The argument list ends at the nullptr, and the answer again points at the NUL: 2 + 0 + 2 + 1 =
  // 5.
  EXPECT_EQ(strxmov(joined, "ab", "", "cd", "e", nullptr), joined + 5);
  EXPECT_STREQ(joined, "abcde");
  EXPECT_EQ(strxmov(joined, nullptr), joined);
  EXPECT_STREQ(joined, "");
}

// Runs one table of inputs through str2int and checks the answer, the stored value and errno
// together for each row.
TEST(qnsys_memroot_strings, Str2intReadsBoundedIntegers) {
  struct Case {
    const char* text;
    int radix;
    long lower;
    long upper;
    long value;
    int error;     // errno afterwards
    int consumed;  // -1: NULL answer
  };
  // The consumed count includes leading white space and the sign, so " -42" gives 4. Reading stops
  // quietly at the first character that is no digit of the radix: "+17x" consumes 3. Values
  // outside the bounds give ERANGE, while input without a number or with a radix such as 1 or 37
  // gives EDOM.
  const std::vector<Case> cases = {
      {" -42", 10, -100, 100, -42, 0, 4},
      {"200", 10, -100, 100, 0, ERANGE, -1},
      {"-101", 10, -100, 100, 0, ERANGE, -1},
      {"0", 10, -100, 100, 0, 0, 1},
      {"-", 10, -100, 100, 0, EDOM, -1},
      {"", 10, -100, 100, 0, EDOM, -1},
      {"x1", 10, -100, 100, 0, EDOM, -1},
      {"+17x", 10, 0, 100, 17, 0, 3},
      {"\t\n\v\f\r 9", 10, 0, 100, 9, 0, 7},
      {"\xA0"
       "9",
       10, 0, 100, 0, EDOM, -1},  // the no-break space is no white space
      {"0777", 8, 0, 2147483647, 0777, 0, 4},
      {"0089", 8, 0, 100, 0, 0, 2},  // the skipped zeros are the number
      {"ff", 16, 0, 1000, 255, 0, 2},
      {"Zz", 36, 0, 2000, 35 * 36 + 35, 0, 2},
      {"-9223372036854775808", 10, LONG_MIN, LONG_MAX, LONG_MIN, 0, 20},
      {"9223372036854775807", 10, LONG_MIN, LONG_MAX, LONG_MAX, 0, 19},
      {"9223372036854775808", 10, LONG_MIN, LONG_MAX, 0, ERANGE, -1},
      {"-9223372036854775809", 10, LONG_MIN, LONG_MAX, 0, ERANGE, -1},
      {"18", 10, 0, 2147483647, 18, 0, 2},
      // At most 20 digits are read; the skipped zeros are not among them.
      {"111111111111111111111", 2, 0, LONG_MAX, (1L << 20) - 1, 0, 20},
      {"0000000000000000000000012", 10, 0, 100, 12, 0, 25},
      {"5", 1, 0, 10, 0, EDOM, -1},
      {"5", 37, 0, 10, 0, EDOM, -1},
  };
  for (const Case& c : cases) {
    // Neither 99 nor 12345 is an expected result, so a row expecting 0 proves that str2int stored
    // the value and errno itself, on success as well as on failure.
    long value = 99;
    errno = 12345;
    const char* end = str2int(c.text, c.radix, c.lower, c.upper, &value);
    if (c.consumed < 0) {
      EXPECT_EQ(end, nullptr) << c.text;
    } else {
      EXPECT_EQ(end, c.text + c.consumed) << c.text;
    }
    EXPECT_EQ(value, c.value) << c.text;
    EXPECT_EQ(errno, c.error) << c.text;
  }
}

TEST(qnsys_memroot_strings, UserRecordsOfRootAndOfAMissingUser) {
  const UserPasswdRecord root = qn_getpwnam("root");
  EXPECT_EQ(root.pw_name, "root");
  EXPECT_EQ(root.pw_uid, 0u);
  EXPECT_EQ(root.pw_gid, 0u);
  EXPECT_EQ(root.pw_dir, "/root");
  EXPECT_FALSE(root.pw_shell.empty());

  const UserPasswdRecord by_id = qn_getpwuid(0);
  EXPECT_EQ(by_id.pw_name, "root");
  EXPECT_EQ(by_id.pw_dir, "/root");

  // A missing user is reported by an empty record, not by an error. Its pw_uid of 0 equals root's,
  // so callers have to look at pw_name to tell the two apart.
  for (const UserPasswdRecord& missing : {qn_getpwnam("no-such-user-of-this-system"),
                                          qn_getpwnam(nullptr), qn_getpwuid(4000000001u)}) {
    EXPECT_TRUE(missing.pw_name.empty());
    EXPECT_TRUE(missing.pw_passwd.empty());
    EXPECT_TRUE(missing.pw_dir.empty());
    EXPECT_TRUE(missing.pw_shell.empty());
    EXPECT_TRUE(missing.pw_gecos.empty());
    EXPECT_EQ(missing.pw_uid, 0u);
    EXPECT_EQ(missing.pw_gid, 0u);
  }
}

}  // namespace
