// Library start and end: file-creation modes from the environment, idempotence, the
// left-open warning, the resource-usage block, restart, and the hooks' defaults. The cases
// that end the library run in a child process, which restarts the library that started when
// it was loaded. (The abort hook's test is with the other globals.)
#include "qn_init.h"

#include <fcntl.h>
#include <stdlib.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "qn_charsets.h"
#include "qn_file.h"
#include "qn_malloc.h"
#include "qn_sys_globals.h"
#include "qnsys/charset.h"
#include "qnsys/tests/child_process.h"
#include "qnsys/tests/temp_dir.h"

namespace {

using qnsys_test::expect_in_child;

// A null value removes the variable, so a test row can tell "unset" from "set to nothing"; the
// last argument of setenv lets a new value replace one inherited from the parent process.
void set_environment(const char* name, const char* value) {
  if (value == nullptr) {
    unsetenv(name);
  } else {
    setenv(name, value, 1);
  }
}

TEST(qnsys_init, ModesFromTheEnvironment) {
  // A leading 0 means octal, so "022" and "18" are the same number (2 * 8 + 2 = 18). The owner's
  // bits are then added: 022 | 0600 gives 0622 and 022 | 0700 gives 0722. Text that is no number,
  // and a negative number, leave just those owner bits, while an unset variable gives the wider
  // 0640 and 0750.
  const struct {
    const char* value;
    int file_mode;
    int directory_mode;
  } rows[] = {
      {nullptr, 0640, 0750}, {"022", 0622, 0722}, {"18", 0622, 0722},
      {" 0700", 0700, 0700}, {"zz", 0600, 0700},  {"-5", 0600, 0700},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.value == nullptr ? "unset" : row.value);
    expect_in_child([&row] {
      set_environment("UMASK", row.value);
      set_environment("UMASK_DIR", row.value);
      // The library already started at load time, and qn_init changes nothing while it is started,
      // so it must end before the new variables can take effect.
      qn_end(0);
      ASSERT_FALSE(qn_init());
      EXPECT_EQ(qn_umask, row.file_mode);
      EXPECT_EQ(qn_umask_dir, row.directory_mode);
    });
  }
}

TEST(qnsys_init, StartsOnceUntilEnded) {
  expect_in_child([] {
    EXPECT_TRUE(qn_init_done);  // at load time
    // Set after the start at load time, so home_dir can show this path only if the restart below
    // reads the environment again.
    setenv("HOME", "/home/someone", 1);
    // A marker value: a second start that did its work again would replace it.
    qn_umask = 0123;
    EXPECT_FALSE(qn_init());
    EXPECT_EQ(qn_umask, 0123);

    qn_end(0);
    EXPECT_FALSE(qn_init_done);
    // True means failure here, as it does for qn_init.
    EXPECT_TRUE(qn_thread_init());  // no global mutexes
    qn_end(0);                      // a second end does nothing

    ASSERT_FALSE(qn_init());
    EXPECT_TRUE(qn_init_done);
    EXPECT_FALSE(qn_thread_init());
    ASSERT_NE(home_dir, nullptr);
    EXPECT_STREQ(home_dir, "/home/someone");
  });
}

TEST(qnsys_init, WorksAgainAfterEndAndStart) {
  expect_in_child([] {
    qnsys_test::Temp_dir directory;
    const std::string path = directory.write("file", "abc");
    ASSERT_EQ(get_charset(33, 0), &qn_charset_utf8mb3_general_ci);
    // Makes sure the arena owns a block, so that the null check after the end proves a release.
    ASSERT_NE(qn_once_alloc(16, 0), nullptr);

    qn_end(0);
    EXPECT_EQ(qn_once_root_block, nullptr);
    // The collation object is static and outlives the library's end, so its ready bit has to be
    // cleared, or the next get_charset would take it as already prepared.
    EXPECT_EQ(qn_charset_utf8mb3_general_ci.state & CS_STATE_READY, 0u);
    ASSERT_FALSE(qn_init());

    const int fd = qn_open(path.c_str(), O_RDONLY, 0);
    ASSERT_GE(fd, 0);
    // The table of open files must work again too: the name has to be recorded by the restarted
    // library.
    EXPECT_EQ(qn_filename(fd), path);
    EXPECT_EQ(qn_close(fd, 0), 0);
    EXPECT_EQ(get_charset(33, 0), &qn_charset_utf8mb3_general_ci);
    EXPECT_NE(qn_charset_utf8mb3_general_ci.state & CS_STATE_READY, 0u);
  });
}

TEST(qnsys_init, EndWarnsOfFilesLeftOpenOnlyWhenAsked) {
  for (const int flags : {0, QN_END_CHECK_OPEN_FILES}) {
    SCOPED_TRACE(flags);
    expect_in_child([flags] {
      qnsys_test::Temp_dir directory;
      const std::string path = directory.write("file", "abc");
      qn_progname = "/usr/bin/prog";
      // Both descriptors stay open on purpose. Two opens of one path count as two files in the
      // warning.
      ASSERT_GE(qn_open(path.c_str(), O_RDONLY, 0), 0);
      ASSERT_GE(qn_open(path.c_str(), O_RDONLY, 0), 0);
      testing::internal::CaptureStdout();
      testing::internal::CaptureStderr();
      qn_end(flags);
      const std::string printed = testing::internal::GetCapturedStderr();
      EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
      // The directories of qn_progname are dropped, so "/usr/bin/prog" prints as "prog".
      EXPECT_EQ(printed, flags == 0 ? "" : "prog: Warning: 2 files and 0 streams are left open\n");
    });
  }
}

TEST(qnsys_init, EndPrintsResourceUsageWhenAsked) {
  expect_in_child([] {
    testing::internal::CaptureStderr();
    qn_end(QN_END_PRINT_USAGE);
    const std::string printed = testing::internal::GetCapturedStderr();
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The figures differ from run to run, hence the checks look at labels alone.
    EXPECT_EQ(printed.rfind("\nUser time ", 0), 0u) << printed;
    EXPECT_NE(printed.find(", System time "), std::string::npos);
    EXPECT_NE(printed.find("\n" + std::string(30, ' ') + "Maximum resident set size "),
              std::string::npos);
    EXPECT_NE(printed.find("Involuntary context switches "), std::string::npos);
    EXPECT_EQ(printed.back(), '\n');
  });
}

TEST(qnsys_init, ProgramHooksDoNothingByDefault) {
  // The defaults have to accept null for all their pointers. Nothing here ends the library, so no
  // child process is needed.
  EXPECT_EQ(is_killed_hook(nullptr), 0);
  enter_cond_hook(nullptr, nullptr, nullptr, nullptr, nullptr, __func__, __FILE__, __LINE__);
  exit_cond_hook(nullptr, nullptr, __func__, __FILE__, __LINE__);
  enter_stage_hook(nullptr, nullptr, nullptr, __func__, __FILE__, __LINE__);
  set_waiting_for_disk_space_hook(nullptr, true);
}

}  // namespace
