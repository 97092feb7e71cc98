// Directory removal through symbolic links, on a temporary tree of the real file system:
//   root/tree/     where the removed paths live
//   root/outside/  what links point to; outside/keep must always survive
#include "qnsys/qn_rm_dir_w_symlink.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "qn_flags.h"
#include "qn_psi.h"
#include "qn_sys_globals.h"
#include "qn_thread.h"
#include "qnsys/tests/child_process.h"
#include "qnsys/tests/program_file_services.h"
#include "qnsys/tests/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Present as itself (a link counts, whatever it points to).
bool present(const std::string& path) {
  // lstat does not follow a link in the last place, so a dangling link is present. A failure of
  // any kind, such as a missing parent, counts as absent.
  struct stat status;
  return lstat(path.c_str(), &status) == 0;
}

// The test framework builds a new fixture for each test, so each starts with its own temporary
// root.
class helpers_rm_dir : public ::testing::Test {
 protected:
  void SetUp() override {
    // The record of service calls belongs to the process and would otherwise carry over from the
    // test before, along with an injected delete failure.
    qnsys_test::file_service_calls() = {};
    fs::create_directories(path("tree"));
    fs::create_directories(path("outside/keep"));
    set_qn_errno(0);
  }

  std::string path(const std::string& name) const { return root_.file(name); }
  void make_dir(const std::string& name) const { fs::create_directories(path(name)); }
  void make_file(const std::string& name) const { root_.write(name, "data"); }
  // The target is stored as given, so a relative one stays relative, while the link's own name is
  // placed below root. create_symlink throws if the name is taken, so a test has to be rid of the
  // old link first.
  void make_link(const std::string& name, const std::string& target) const {
    fs::create_symlink(target, path(name));
  }

  // Runs the removal with error starting false.
  bool remove_dir(const std::string& argument, bool send_error,
                  bool send_intermediate_errors = false) {
    // Reset for each call, so that a true found afterwards was set by this one.
    error_ = false;
    return qn_rm_dir_w_symlink(argument.c_str(), send_error, send_intermediate_errors, error_);
  }

  qnsys_test::Temp_dir root_;
  bool error_ = false;
};

struct Removal_case {
  const char* description;
  const char* link_target;  // nullptr: the argument is the directory itself
  const char* argument;     // below root
};

TEST_F(helpers_rm_dir, RemovesTheDirectoryOrTheLinkAndItsTarget) {
  const Removal_case cases[] = {
      {"plain directory", nullptr, "tree/empty"},
      {"plain directory, trailing slash", nullptr, "tree/empty/"},
      {"absolute target", "", "tree/link"},  // "" stands for root/outside/empty
      {"relative target", "../outside/empty", "tree/link"},
      {"both with a trailing slash", "../outside/empty/", "tree/link/"},
  };
  for (const Removal_case& test : cases) {
    // A successful removal uses up the directory and the link, so both are made again inside this
    // loop.
    for (const bool send_error : {true, false}) {
      SCOPED_TRACE(testing::Message() << test.description << ", send_error " << send_error);
      qnsys_test::file_service_calls() = {};
      std::string removed = path("tree/empty");
      std::vector<std::string> deleted;
      if (test.link_target == nullptr) {
        make_dir("tree/empty");
      } else {
        make_dir("outside/empty");
        // An absolute target contains the temporary root, which the table cannot know, so it is
        // put together here.
        make_link("tree/link",
                  *test.link_target != '\0' ? test.link_target : path("outside/empty"));
        removed = path("outside/empty");
        // The program's delete service is expected to see the link alone. The directory does not
        // appear in its record, so the plain cases expect an empty list.
        deleted.push_back(path("tree/link"));
      }
      EXPECT_FALSE(remove_dir(path(test.argument), send_error));
      EXPECT_FALSE(error_);
      EXPECT_FALSE(present(removed));
      EXPECT_FALSE(present(path("tree/link")));
      EXPECT_TRUE(present(path("tree")));
      EXPECT_TRUE(present(path("outside/keep")));
      EXPECT_EQ(qnsys_test::file_service_calls().deleted, deleted);
    }
  }
}

// A relative link target names a directory beside the link, even when the working directory
// has one of the same relative name.
TEST_F(helpers_rm_dir, RelativeTargetIsTakenFromTheLinkNotTheWorkingDirectory) {
  make_dir("tree/sub/empty");
  make_dir("cwd/sub/empty");
  make_link("tree/link", "sub/empty");
  // The working directory belongs to the process, so it is changed in a child. The two sub/empty
  // directories differ in their parent, and the one that disappears shows where the target was
  // looked up.
  qnsys_test::expect_in_child([&] {
    ASSERT_EQ(chdir(path("cwd").c_str()), 0);
    EXPECT_FALSE(remove_dir(path("tree/link"), true));
    EXPECT_FALSE(present(path("tree/sub/empty")));
    EXPECT_TRUE(present(path("cwd/sub/empty")));
  });
}

struct Refusal_case {
  const char* description;
  const char* link_target;  // below root/outside; nullptr: the argument is root/tree/full
  int error_number;
  std::vector<const char*> survivors;  // below root
};

// What the directory path names is not an empty directory: nothing is deleted, the link
// stays too.
TEST_F(helpers_rm_dir, WhatCannotBeRemovedSurvives) {
  const Refusal_case cases[] = {
      {"non-empty directory", nullptr, ENOTEMPTY, {"tree/full/file"}},
      {"link to a non-empty directory", "full", ENOTEMPTY, {"tree/link", "outside/full/file"}},
      {"link to a file", "file", ENOTDIR, {"tree/link", "outside/file"}},
      {"link to a link to a directory",
       "link",
       ENOTDIR,
       {"tree/link", "outside/link", "outside/empty"}},
      {"dangling link", "missing", ENOENT, {"tree/link"}},
  };
  // Made once for all cases, since none of them may remove anything; just tree/link changes from
  // case to case.
  make_dir("tree/full");
  make_file("tree/full/file");
  make_dir("outside/full");
  make_file("outside/full/file");
  make_file("outside/file");
  make_dir("outside/empty");
  // Gives the case of two links in a row. One link is followed and the second is not, so what is
  // found there is no directory and the error is ENOTDIR, although an empty directory lies behind
  // it.
  make_link("outside/link", path("outside/empty"));
  for (const Refusal_case& test : cases) {
    SCOPED_TRACE(test.description);
    const std::string argument =
        test.link_target == nullptr ? path("tree/full") : path("tree/link");
    // Made once for both rounds, as the link has to survive the first.
    if (test.link_target != nullptr) make_link("tree/link", path("outside/") + test.link_target);
    for (const bool send_error : {true, false}) {
      qnsys_test::file_service_calls() = {};
      set_qn_errno(0);
      // The result follows send_error: without it the failed removal answers false and leaves
      // error_ and the error number alone. A false answer therefore does not prove that the
      // directory is gone.
      EXPECT_EQ(remove_dir(argument, send_error), send_error);
      EXPECT_EQ(error_, send_error);
      EXPECT_EQ(qn_errno(), send_error ? test.error_number : 0);
      EXPECT_TRUE(qnsys_test::file_service_calls().deleted.empty());
      for (const char* survivor : test.survivors) EXPECT_TRUE(present(path(survivor))) << survivor;
    }
    // Clears the name for the next case's link. The first case has none, and remove on a missing
    // path returns false without an error.
    fs::remove(path("tree/link"));
  }
  EXPECT_TRUE(present(path("outside/keep")));
}

TEST_F(helpers_rm_dir, UnreadablePathFailsWithErrorUntouched) {
  make_file("tree/file");
  // The first name has a missing parent, the second a file where a directory is needed. Here the
  // answer is true whatever send_error says, unlike for the refusals above, and error_ stays
  // false.
  for (const char* name : {"tree/missing/x", "tree/file/x"}) {
    for (const bool send_error : {true, false}) {
      EXPECT_TRUE(remove_dir(path(name), send_error)) << name;
      EXPECT_FALSE(error_) << name;
    }
  }
  EXPECT_TRUE(qnsys_test::file_service_calls().deleted.empty());
}

// The directory is gone by then; the answer is the delete's.
TEST_F(helpers_rm_dir, LinkThatCannotBeDeletedStays) {
  make_link("tree/link", path("outside/empty"));
  // The record must not be reset inside the loop, since that would clear this switch too.
  qnsys_test::file_service_calls().fail_delete = true;
  for (const bool send_error : {true, false}) {
    // Made anew in each round, because the directory is removed before the delete of the link
    // fails. The link itself stays and is used again.
    make_dir("outside/empty");
    EXPECT_EQ(remove_dir(path("tree/link"), send_error), send_error);
    EXPECT_FALSE(error_);
    EXPECT_FALSE(present(path("outside/empty")));
    EXPECT_TRUE(present(path("tree/link")));
  }
}

TEST_F(helpers_rm_dir, ReportFlagsHandedToTheProgramServices) {
  for (const bool send_error : {true, false}) {
    for (const bool intermediate : {true, false}) {
      SCOPED_TRACE(testing::Message()
                   << "send_error " << send_error << ", intermediate " << intermediate);
      make_dir("outside/empty");
      make_link("tree/link", path("outside/empty"));
      // Emptied for each combination, so that the one-element lists below also prove a single call
      // of each service.
      qnsys_test::file_service_calls() = {};
      EXPECT_FALSE(remove_dir(path("tree/link"), send_error, intermediate));
      const qnsys_test::File_service_calls& calls = qnsys_test::file_service_calls();
      // Reading the link reports on send_intermediate_errors alone, while deleting it needs
      // send_error as well. With send_error false and intermediate true, the first gets
      // QN_FLAG_REPORT and the second 0.
      EXPECT_EQ(calls.readlink_flags, std::vector<int>{intermediate ? QN_FLAG_REPORT : 0});
      EXPECT_EQ(calls.delete_flags,
                std::vector<int>{send_error && intermediate ? QN_FLAG_REPORT : 0});
    }
  }
}

// Paths longer than the runtime's 511 bytes would be cut, and a cut path can name another
// directory: they are refused and nothing is removed.
TEST_F(helpers_rm_dir, OverLongPathsAreRefused) {
  // Grows to exactly 511 bytes in components of at most 200 letters, since file systems limit a
  // single name too. From 30 bytes, two steps of 201 give 432, and a slash with 78 letters makes
  // 511.
  std::string cut_to = path("tree");
  ASSERT_LT(cut_to.size(), 509u) << "temporary directory path too long";
  while (QN_FN_REFLEN - 1 - cut_to.size() > 201) cut_to += "/" + std::string(200, 'a');
  cut_to += "/" + std::string(QN_FN_REFLEN - 2 - cut_to.size(), 'b');
  ASSERT_EQ(cut_to.size(), QN_FN_REFLEN - 1);
  // This empty directory is what the argument would name if it were cut at 511 bytes, so a cut
  // would remove it.
  fs::create_directories(cut_to);
  const std::string argument = cut_to + "/" + std::string(50, 'c');

  // The link's own path is meant to fit. Its relative target has to be joined to the link's
  // directory, and 200 + 1 + 150 + 1 + 200 already makes 552 bytes without the root.
  const std::string deep = path("tree/") + std::string(200, 'd') + "/" + std::string(150, 'd');
  fs::create_directories(deep);
  const std::string link = deep + "/link";
  // The target does not exist, yet the expected error is ENAMETOOLONG and not ENOENT: the length
  // decides first.
  fs::create_symlink(std::string(200, 'e'), link);

  for (const std::string& over_long : {argument, link}) {
    for (const bool send_error : {true, false}) {
      set_qn_errno(0);
      EXPECT_EQ(remove_dir(over_long, send_error), send_error);
      EXPECT_EQ(error_, send_error);
      EXPECT_EQ(qn_errno(), send_error ? ENAMETOOLONG : 0);
    }
  }
  EXPECT_TRUE(present(cut_to));
  EXPECT_TRUE(present(link));
  EXPECT_TRUE(qnsys_test::file_service_calls().deleted.empty());
}

// A file service that records the bracket of link deletions.
struct Delete_record {
  qn_psi_key key = 0;
  int operation = -1;
  std::string name;
  // Starts are counted and results listed separately, so that an unpaired start or end shows.
  int starts = 0;
  std::vector<int> results;
};

// Shared through a static because the service functions get no context of the test's own.
Delete_record& delete_record() {
  static Delete_record record;
  return record;
}

QN_PSI_FILE_LOCKER* record_name_locker(QN_PSI_FILE_LOCKER_STATE* state, qn_psi_key key,
                                       int operation, const char* name, const void*) {
  delete_record().key = key;
  delete_record().operation = operation;
  delete_record().name = name;
  // The caller's state serves as a non-null locker, where the built-in table answers null. The
  // start and end recorders ignore its value.
  return reinterpret_cast<QN_PSI_FILE_LOCKER*>(state);
}

void record_start_close_wait(QN_PSI_FILE_LOCKER*, const char* src_file, unsigned int src_line) {
  EXPECT_NE(src_file, nullptr);
  EXPECT_GT(src_line, 0u);
  ++delete_record().starts;
}

// Keeps the outcome handed over at the end of the bracket; a successful delete gives 0.
void record_end_close_wait(QN_PSI_FILE_LOCKER*, int result) {
  delete_record().results.push_back(result);
}

TEST_F(helpers_rm_dir, LinkDeletionIsInstrumented) {
  make_dir("tree/empty");
  make_dir("outside/empty");
  make_link("tree/link", path("outside/empty"));
  qnsys_test::expect_in_child([&] {
    // A copy with three entries replaced, so the rest of the service stays as it was. The table
    // and the key below are process-wide, hence the child.
    QN_PSI_FILE_SERVICE file = *psi_file_service;
    file.name_locker = &record_name_locker;
    file.start_close_wait = &record_start_close_wait;
    file.end_close_wait = &record_end_close_wait;
    set_psi_file_service(&file);
    // A value of the test's own, set before the removal, so that the recorded key can be traced to
    // key_file_misc.
    key_file_misc = 42;

    EXPECT_FALSE(remove_dir(path("tree/empty"), true));
    // Removing a plain directory deletes no link, so no bracket is opened.
    EXPECT_EQ(delete_record().starts, 0);
    EXPECT_FALSE(remove_dir(path("tree/link"), true));
    EXPECT_EQ(delete_record().key, 42u);
    EXPECT_EQ(delete_record().operation, QN_PSI_FILE_DELETE);
    EXPECT_EQ(delete_record().name, path("tree/link"));
    EXPECT_EQ(delete_record().starts, 1);
    EXPECT_EQ(delete_record().results, std::vector<int>{0});
  });
}

}  // namespace
