// Directory listings and file status.
#include "qn_dir.h"

#include <dirent.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "qn_error.h"
#include "qn_flags.h"
#include "qn_sys_globals.h"
#include "qn_thread.h"
#include "qnsys/tests/error_hook_recorder.h"
#include "qnsys/tests/temp_dir.h"

namespace {

using qnsys_test::Error_hook_recorder;

// Copies the names, so the result can still be used after qn_dirend.
std::vector<std::string> names_of(const QN_DIR* listing) {
  std::vector<std::string> names;
  for (unsigned i = 0; i < listing->count; ++i) names.push_back(listing->entries[i].name);
  return names;
}

// The names in the order the system lists them.
std::vector<std::string> system_order(const std::string& path) {
  std::vector<std::string> names;
  DIR* stream = opendir(path.c_str());
  while (const dirent* entry = readdir(stream)) names.push_back(entry->d_name);
  closedir(stream);
  return names;
}

TEST(qnsys_paths, ListsAHundredAndFiftyEntries) {
  qnsys_test::Temp_dir dir;
  std::vector<std::string> expected = {".", ".."};
  for (int i = 0; i < 150; ++i) {
    char name[16];
    // 37 and 150 share no factor, so the 150 names are distinct but created out of order: f000,
    // f037, f074, f111, f148, f035 and so on. A listing that was not sorted would hardly match.
    std::snprintf(name, sizeof name, "f%03d", (i * 37) % 150);
    dir.write(name, "");
    expected.push_back(name);
  }
  std::sort(expected.begin(), expected.end());

  QN_DIR* sorted = qn_dir(dir.path().c_str(), 0);
  ASSERT_NE(sorted, nullptr);
  EXPECT_EQ(names_of(sorted), expected);
  // Without QN_DIR_WANT_STAT the entries carry no status.
  EXPECT_EQ(sorted->entries[0].status, nullptr);
  qn_dirend(sorted);

  QN_DIR* unsorted = qn_dir(dir.path().c_str(), QN_DIR_UNSORTED);
  ASSERT_NE(unsorted, nullptr);
  // Nothing changes the directory between the two scans, so both see the same order.
  EXPECT_EQ(names_of(unsorted), system_order(dir.path()));
  qn_dirend(unsorted);
  qn_dirend(nullptr);
}

TEST(qnsys_paths, StatOptionSkipsEntriesTheOwnerCannotRead) {
  qnsys_test::Temp_dir dir;
  dir.write("readable", "12345");
  const std::string hidden = dir.write("write-only", "");
  // 0200 leaves the owner only the write bit. A stat of the file would still succeed, so it is the
  // mode that keeps the entry out of the listing.
  ASSERT_EQ(chmod(hidden.c_str(), 0200), 0);

  // The path is given with its '/' here, and without it in the test above.
  QN_DIR* listing = qn_dir((dir.path() + "/").c_str(), QN_DIR_WANT_STAT);
  ASSERT_NE(listing, nullptr);
  EXPECT_EQ(names_of(listing), (std::vector<std::string>{".", "..", "readable"}));
  // "." and ".." sort before "readable", which puts it at index 2.
  const QN_DIR_ENTRY& readable = listing->entries[2];
  ASSERT_NE(readable.status, nullptr);
  EXPECT_EQ(readable.status->st_size, 5);
  EXPECT_TRUE(S_ISREG(readable.status->st_mode));
  EXPECT_TRUE(S_ISDIR(listing->entries[0].status->st_mode));
  qn_dirend(listing);
}

TEST(qnsys_paths, MissingDirectoryReportsErrorTwelve) {
  Error_hook_recorder recorder;
  EXPECT_EQ(qn_dir("/nonexistent-dir/inner", 0), nullptr);
  EXPECT_EQ(qn_errno(), ENOENT);
  // The first call did not ask for a report, so the single one expected below belongs to this
  // call.
  EXPECT_EQ(qn_dir("/nonexistent-dir/inner", QN_FLAG_REPORT), nullptr);
  ASSERT_EQ(Error_hook_recorder::reports().size(), 1u);
  EXPECT_EQ(Error_hook_recorder::reports()[0].number, 12u);
  EXPECT_EQ(Error_hook_recorder::reports()[0].text,
            "Can't read dir of '/nonexistent-dir/inner' (OS errno 2 - No such file or "
            "directory)");
}

// dir followed by "./" steps (and one doubled '/' where the parity needs it) up to length
// bytes; the system reads it as dir itself.
std::string padded_path(const std::string& dir, std::size_t length) {
  std::string path = dir + "/";
  // A "./" step adds two bytes, so the rest must be even. With a dir of 10 bytes and length 530,
  // path has 11 bytes and 519 remain; one more '/' leaves 518, which 259 steps fill. A dir that
  // does not fit in length gives a longer result than asked for.
  if ((length - path.size()) % 2 != 0) path += "/";
  while (path.size() < length) path += "./";
  return path;
}

// The system would open a cut text as another directory, and stat a cut entry path as another
// file: neither is cut.
TEST(qnsys_paths, PathsBeyondTheLimitAreRefusedNotCut) {
  qnsys_test::Temp_dir dir;
  dir.write("ab", "12");
  // In the 509-byte listing below, this entry's path cut to 511 bytes would end in "ab" and so
  // name the 2-byte file.
  dir.write("ab" + std::string(40, 'c'), "12345");
  Error_hook_recorder recorder;

  // Its first 510 bytes name dir itself.
  const std::string missing = padded_path(dir.path(), 530) + "missing";
  set_qn_errno(0);
  EXPECT_EQ(qn_dir(missing.c_str(), QN_FLAG_REPORT), nullptr);
  EXPECT_EQ(qn_errno(), ENAMETOOLONG);
  ASSERT_EQ(Error_hook_recorder::reports().size(), 1u);
  EXPECT_EQ(Error_hook_recorder::reports()[0].number, 12u);

  // The longest text that fits with its '/' still lists.
  const std::string longest = padded_path(dir.path(), QN_FN_REFLEN - 1);
  // The path ends in '/' already, so the listing has no need of another byte.
  QN_DIR* plain = qn_dir(longest.c_str(), QN_DIR_UNSORTED);
  ASSERT_NE(plain, nullptr);
  // ".", "..", "ab" and the long name, which is listed here because no status is asked for.
  EXPECT_EQ(plain->count, 4u);
  qn_dirend(plain);

  // Entry paths of 511 bytes are stat'ed; a longer one is refused like a failed stat.
  Error_hook_recorder stat_recorder;
  // The second recorder has emptied the shared list, so the report of the first part is not
  // counted again below.
  set_qn_errno(0);
  QN_DIR* listing = qn_dir(padded_path(dir.path(), 509).c_str(), QN_DIR_WANT_STAT | QN_FLAG_REPORT);
  ASSERT_NE(listing, nullptr);
  // 509 + 2 bytes make 511 for "ab"; the 42-byte name would make 551. Its refusal drops that entry
  // but not the listing.
  EXPECT_EQ(names_of(listing), (std::vector<std::string>{".", "..", "ab"}));
  EXPECT_EQ(listing->entries[2].status->st_size, 2);
  qn_dirend(listing);
  // The error of the refused entry remains set although qn_dir succeeded.
  EXPECT_EQ(qn_errno(), ENAMETOOLONG);
  ASSERT_EQ(Error_hook_recorder::reports().size(), 1u);
  EXPECT_EQ(Error_hook_recorder::reports()[0].number, 13u);
}

TEST(qnsys_paths, EmptyPathListsTheWorkingDirectory) {
  QN_DIR* here = qn_dir("", 0);
  QN_DIR* dot = qn_dir(".", 0);
  ASSERT_NE(here, nullptr);
  ASSERT_NE(dot, nullptr);
  // Flags of 0 sort both listings, so they can be compared whatever order the system uses.
  EXPECT_EQ(names_of(here), names_of(dot));
  qn_dirend(here);
  qn_dirend(dot);
}

TEST(qnsys_paths, StatReportsErrorThirteen) {
  Error_hook_recorder recorder;
  struct stat status;
  // On success the answer is the caller's own buffer.
  EXPECT_EQ(qn_stat("/", &status, 0), &status);
  EXPECT_TRUE(S_ISDIR(status.st_mode));
  EXPECT_EQ(qn_stat("/nonexistent-file", &status, 0), nullptr);
  EXPECT_EQ(qn_errno(), ENOENT);
  EXPECT_TRUE(Error_hook_recorder::reports().empty());
  EXPECT_EQ(qn_stat("/nonexistent-file", &status, QN_FLAG_REPORT), nullptr);
  ASSERT_EQ(Error_hook_recorder::reports().size(), 1u);
  EXPECT_EQ(Error_hook_recorder::reports()[0].number, 13u);
  EXPECT_EQ(Error_hook_recorder::reports()[0].text,
            "Can't get stat of '/nonexistent-file' (OS errno 2 - No such file or directory)");
  // Success is 0 here, not the buffer as with qn_stat. Descriptor 0 must be open in the process
  // that runs the tests.
  EXPECT_EQ(qn_fstat(0, &status), 0);
}

}  // namespace
