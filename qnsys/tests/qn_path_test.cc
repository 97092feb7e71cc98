// Path names: directory parts, cleaning, "~" expansion and the working directory.
#include "qn_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "qn_error.h"
#include "qn_flags.h"
#include "qn_strings.h"
#include "qn_sys_globals.h"
#include "qn_thread.h"
#include "qnsys/tests/child_process.h"
#include "qnsys/tests/error_hook_recorder.h"
#include "qnsys/tests/temp_dir.h"

namespace {

using qnsys_test::Error_hook_recorder;

// Sets home_dir for the lifetime of an instance.
class Home_dir {
 public:
  // The text is copied into the instance, so home_dir points at memory that lives as long as the
  // instance does. A null home stays null, which stands for having no home directory, while "" is
  // an empty but present one.
  explicit Home_dir(const char* home) : saved_(home_dir) {
    if (home == nullptr) {
      home_dir = nullptr;
    } else {
      std::snprintf(buffer_, sizeof buffer_, "%s", home);
      home_dir = buffer_;
    }
  }
  // Puts back a pointer, not a text, so nested instances must end in reverse order, as block scope
  // makes them.
  ~Home_dir() { home_dir = saved_; }

 private:
  char* saved_;
  char buffer_[QN_FN_REFLEN];
};

// Asks the system and bypasses the curr_dir cache, so the result can serve as the expected value
// for it. The slash is added because the cache holds names that end in one; a failing getcwd gives
// an empty string.
std::string system_cwd() {
  char buffer[PATH_MAX];
  return getcwd(buffer, sizeof buffer) != nullptr ? std::string(buffer) + "/" : "";
}

TEST(qnsys_paths, CleanupDirnameRemovesRedundantParts) {
  struct Case {
    std::string from;
    std::string to;
  };
  const std::string long_component(600, 'a');
  // A parent step is resolved where the text itself names the parent: "/a/b/c/../../d/" loses c,
  // then b. A leading "../", a step above "/" and a step above "~user" or "~b" stay as written,
  // and "a/~/b/" starts again at "~/". Long results stop at 511 bytes, which costs the first its
  // closing slash and cuts the second before its "/../b/" can take effect.
  const std::vector<Case> cases = {
      {"/a/b/../c/", "/a/c/"},
      {"a//b/./c/", "a/b/c/"},
      {"../x/", "../x/"},
      {"../../x/", "../../x/"},
      {"/a/../x/", "/x/"},
      {"a/../x/", "x/"},
      {"/../x/", "/../x/"},
      {"a/~/b/", "~/b/"},
      {"~user/../x/", "~user/../x/"},
      {"/a/~b/../c/", "/a/~b/../c/"},
      {"/a/b/c/../../d/", "/a/d/"},
      {"./x/", "./x/"},
      {"", ""},
      {"/" + long_component + "/", "/" + long_component.substr(0, 510)},
      {long_component + "/../b/", long_component.substr(0, 511)},
  };
  for (const Case& c : cases) {
    char to[QN_FN_REFLEN];
    EXPECT_EQ(cleanup_dirname(to, c.from.c_str()), c.to.size()) << c.from;
    EXPECT_EQ(std::string(to), c.to) << c.from;
  }
}

TEST(qnsys_paths, CleanupDirnameExpandsHomeAndWorkingDirectoryBeforeParents) {
  char to[QN_FN_REFLEN];
  {
    Home_dir home("/home/u");
    // The array is read after the call has filled it, so this checks the returned length along
    // with the text. "~/.." needs the parent of the home directory, so "~" becomes "/home/u" and u
    // is dropped. In the next line ".." cancels a, and "~" can stay.
    EXPECT_EQ(std::string(to, cleanup_dirname(to, "~/../x/")), "/home/x/");
    EXPECT_EQ(std::string(to, cleanup_dirname(to, "~/a/../x/")), "~/x/");
  }
  {
    Home_dir home("/");
    EXPECT_EQ(std::string(to, cleanup_dirname(to, "~/../x/")), "/x/");
  }
  {
    Home_dir home(nullptr);
    EXPECT_EQ(std::string(to, cleanup_dirname(to, "~/../x/")), "~/../x/");
  }
  {
    // The home is 510 bytes long. With "../x/" behind it the text would take 515 bytes, more than
    // the buffer holds, yet the parent step brings the result down to three.
    const std::string long_home = "/" + std::string(508, 'h') + "/";
    Home_dir home(long_home.c_str());
    const size_t length = cleanup_dirname(to, "~/../x/");
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(std::string(to), "/x/");
  }
  qnsys_test::expect_in_child([] {
    qnsys_test::Temp_dir dir;
    ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0700), 0);
    ASSERT_EQ(chdir(dir.file("sub").c_str()), 0);
    // chdir bypasses the cache, so it is emptied here; a directory left in it could be taken for
    // the current one.
    curr_dir[0] = '\0';
    char cleaned[QN_FN_REFLEN];
    cleanup_dirname(cleaned, "./../y/");
    EXPECT_EQ(std::string(cleaned), dir.path() + "/y/");
    ASSERT_EQ(chdir("/"), 0);
  });
}

// A "./" after the leading "../" run is no working directory: it joins the run, whatever the
// working directory's length.
TEST(qnsys_paths, DotAfterLeadingParentsStaysRelative) {
  qnsys_test::expect_in_child([] {
    qnsys_test::Temp_dir dir;
    const std::string deep = dir.file("a/bb/ccc/dddd");
    std::filesystem::create_directories(deep);
    for (const std::string& working : {std::string("/tmp"), deep}) {
      SCOPED_TRACE(working);
      ASSERT_EQ(chdir(working.c_str()), 0);
      curr_dir[0] = '\0';
      char to[QN_FN_REFLEN];
      // The "." adds nothing to the run, so two steps up remain. A result that used the working
      // directory would differ between the two rounds.
      EXPECT_EQ(std::string(to, cleanup_dirname(to, ".././../")), "../../");
      EXPECT_EQ(std::string(to, cleanup_dirname(to, ".././../x/")), "../../x/");
      EXPECT_EQ(std::string(to, cleanup_dirname(to, "../.././../x/")), "../../../x/");
      EXPECT_EQ(std::string(to, unpack_filename(to, ".././../x")), "../../x");
      // Cut after the last slash: "/tmp" gives "/", so the next line expects "/y/". A "./" at the
      // very start does stand for the working directory, unlike those above.
      const std::string parent = working.substr(0, working.rfind('/') + 1);
      EXPECT_EQ(std::string(to, cleanup_dirname(to, "./../y/")), parent + "y/");
    }
    ASSERT_EQ(chdir("/"), 0);
  });
}

// Random texts of up to 700 bytes, made of the fragments that the path rules look at, through
// every path function into buffers of exactly QN_FN_REFLEN bytes on the heap, so that the
// address sanitizer sees any byte written past them; home and working directories up to the
// longest that fit.
TEST(qnsys_paths, RandomPathsStayInsideTheirBuffers) {
  const std::vector<std::string> fragments = {"/",  "//", ".",     "..",     "./",   "../",     "~",
                                              "~/", "a",  "bcdef", "~root/", "~nx/", "\xC3\xA9"};
  // 1 + 509 + 1 makes 511 bytes, which with the terminator fill QN_FN_REFLEN exactly.
  const std::string long_home = "/" + std::string(509, 'h') + "/";
  const std::string long_cwd = "/" + std::string(509, 'c') + "/";
  const std::vector<const char*> homes = {nullptr, "", "/", "~/h", "/home/u", long_home.c_str()};
  const std::vector<std::string> cwds = {"/w/", long_cwd};
  char saved_cwd[QN_FN_REFLEN];
  // This test runs in the test process itself and overwrites the cache, so the content is kept
  // here and put back at the end.
  std::memcpy(saved_cwd, curr_dir, sizeof saved_cwd);

  std::mt19937 random(20240601);
  // Gives an index from 0 to count - 1. A count of 0 is not allowed, since the unsigned
  // subtraction would wrap.
  const auto pick = [&random](std::size_t count) {
    return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
  };
  const auto fresh_buffer = [] { return std::make_unique<char[]>(QN_FN_REFLEN); };
  for (int round = 0; round < 3000; ++round) {
    const std::size_t wanted = pick(701);
    std::string from;
    while (from.size() < wanted) from += fragments[pick(fragments.size())];
    // The loop may overshoot the wanted length; the cut makes it exact and can end the text in the
    // middle of a fragment.
    from.resize(wanted);
    Home_dir home(homes[pick(homes.size())]);
    std::snprintf(curr_dir, sizeof curr_dir, "%s", cwds[pick(cwds.size())].c_str());
    SCOPED_TRACE(from);

    // The ASSERT macros return from this lambda alone, so a failed check does not end the round.
    const auto check = [](const char* to, std::size_t length) {
      ASSERT_LT(length, std::size_t{QN_FN_REFLEN});
      ASSERT_EQ(std::strlen(to), length);
    };
    auto to = fresh_buffer();
    check(to.get(), cleanup_dirname(to.get(), from.c_str()));
    check(to.get(), normalize_dirname(to.get(), from.c_str()));
    check(to.get(), unpack_dirname(to.get(), from.c_str()));
    check(to.get(), unpack_filename(to.get(), from.c_str()));
    check(to.get(), system_filename(to.get(), from.c_str()));
    check(to.get(), std::strlen(intern_filename(to.get(), from.c_str())));
    std::size_t to_length = 0;
    dirname_part(to.get(), from.c_str(), &to_length);
    check(to.get(), to_length);
    // Picks a position from the start of the text up to its terminator, so an empty source range
    // can occur too.
    const char* from_end = from.c_str() + pick(from.size() + 1);
    check(to.get(),
          static_cast<std::size_t>(
              convert_dirname(to.get(), from.c_str(), pick(2) ? from_end : nullptr) - to.get()));
    // In place, from a text that already fits.
    auto in_place = fresh_buffer();
    // Source and target are one buffer here, so the text is first cut to the 511 bytes that fit.
    strmake(in_place.get(), from.c_str(), QN_FN_REFLEN - 1);
    check(in_place.get(), std::strlen(intern_filename(in_place.get(), in_place.get())));
  }
  std::memcpy(curr_dir, saved_cwd, sizeof saved_cwd);
}

TEST(qnsys_paths, DirectoryPartsAndCopies) {
  EXPECT_EQ(dirname_length("/usr/lib/libx"), 9u);
  EXPECT_EQ(dirname_length("libx"), 0u);
  EXPECT_EQ(dirname_length("/"), 1u);

  char to[QN_FN_REFLEN];
  // Starts at a value that neither call gives, so that a missing write shows.
  size_t to_length = 99;
  EXPECT_EQ(dirname_part(to, "/usr/lib/libx", &to_length), 9u);
  EXPECT_EQ(std::string(to), "/usr/lib/");
  EXPECT_EQ(to_length, 9u);
  EXPECT_EQ(dirname_part(to, "libx", &to_length), 0u);
  EXPECT_EQ(std::string(to), "");
  EXPECT_EQ(to_length, 0u);

  struct Convert_case {
    std::string from;
    std::ptrdiff_t end;  // -1: NULL
    std::string to;
  };
  const std::string long_text(600, 'd');
  // The end pointer limits the source: four bytes of "/usr/lib" are "/usr", which then gets its
  // slash. An empty name stays empty, since a slash would turn it into the root. The long text
  // gives up one byte for the slash: 510 letters plus "/".
  const std::vector<Convert_case> converts = {
      {"/tmp", -1, "/tmp/"},
      {"/tmp/", -1, "/tmp/"},
      {"", -1, ""},
      {"/usr/lib", 4, "/usr/"},
      {long_text, -1, long_text.substr(0, 510) + "/"},
      {long_text, 600, long_text.substr(0, 510) + "/"},
  };
  for (const Convert_case& c : converts) {
    const char* end = c.end < 0 ? nullptr : c.from.c_str() + c.end;
    char* result_end = convert_dirname(to, c.from.c_str(), end);
    EXPECT_EQ(std::string(to), c.to) << c.from.substr(0, 10);
    EXPECT_EQ(result_end, to + c.to.size());
  }

  EXPECT_EQ(std::string(intern_filename(to, "/a/b")), "/a/b");
  std::snprintf(to, sizeof to, "%s", "x/y");
  EXPECT_EQ(std::string(intern_filename(to, to)), "x/y");
  EXPECT_EQ(std::string(intern_filename(to, long_text.c_str())), long_text.substr(0, 511));
  EXPECT_EQ(system_filename(to, long_text.c_str()), 511u);

  char normalized[QN_FN_REFLEN];
  EXPECT_EQ(normalize_dirname(normalized, "/a//b"), 5u);
  EXPECT_EQ(std::string(normalized), "/a/b/");

  EXPECT_TRUE(has_path("a/b"));
  EXPECT_FALSE(has_path("ab"));
  EXPECT_TRUE(test_if_hard_path("/x"));
  EXPECT_FALSE(test_if_hard_path("x/y"));
  {
    // "~/" counts as absolute when the home directory itself is. The blocks below take that away
    // with a home that starts with "~/" and with none.
    Home_dir home("/home/u");
    EXPECT_TRUE(test_if_hard_path("~/x"));
    EXPECT_FALSE(test_if_hard_path("~x"));
  }
  {
    Home_dir home("~/elsewhere");
    EXPECT_FALSE(test_if_hard_path("~/x"));
  }
  {
    Home_dir home(nullptr);
    EXPECT_FALSE(test_if_hard_path("~/x"));
  }
}

TEST(qnsys_paths, UnpackExpandsTildes) {
  Home_dir home("/home/u/");
  struct Case {
    std::string from;
    std::string dirname;   // unpack_dirname
    std::string filename;  // unpack_filename
  };
  // unpack_dirname takes the whole text as a directory, so "~" expands as "~/" would. The "~root"
  // row relies on the system giving /root as that user's home.
  const std::vector<Case> cases = {
      {"~/src", "/home/u/src/", "/home/u/src"},
      {"~", "/home/u/", "~"},  // no directory part to expand
      {"~root/x", "/root/x/", "/root/x"},
      {"~nosuchuser/x", "~nosuchuser/x/", "~nosuchuser/x"},
      {"/a/./b", "/a/b/", "/a/b"},
      {"plain", "plain/", "plain"},
  };
  for (const Case& c : cases) {
    char to[QN_FN_REFLEN];
    EXPECT_EQ(unpack_dirname(to, c.from.c_str()), c.dirname.size()) << c.from;
    EXPECT_EQ(std::string(to), c.dirname) << c.from;
    EXPECT_EQ(unpack_filename(to, c.from.c_str()), c.filename.size()) << c.from;
    EXPECT_EQ(std::string(to), c.filename) << c.from;
  }

  // An expansion that would not fit leaves the text as it is.
  const std::string long_home = "/" + std::string(500, 'h');
  // 501 bytes of home, a slash, twenty letters and the closing slash make 523, over the 511 that
  // fit. This instance ends before the outer one and hands home_dir back to it.
  Home_dir far(long_home.c_str());
  const std::string from = "~/" + std::string(20, 's');
  char to[QN_FN_REFLEN];
  unpack_dirname(to, from.c_str());
  EXPECT_EQ(std::string(to), from + "/");
}

TEST(qnsys_paths, WorkingDirectoryIsCached) {
  qnsys_test::expect_in_child([] {
    qnsys_test::Temp_dir dir;
    char buffer[QN_FN_REFLEN];
    curr_dir[0] = '\0';

    ASSERT_EQ(qn_setwd("/tmp", 0), 0);
    EXPECT_STREQ(curr_dir, "/tmp/");
    EXPECT_EQ(qn_getwd(buffer, sizeof buffer, 0), 0);
    EXPECT_STREQ(buffer, "/tmp/");
    // "/tmp/" needs six bytes with its terminator, so four are too few.
    char small[4];
    EXPECT_EQ(qn_getwd(small, sizeof small, 0), -1);  // the cached text would be cut
    EXPECT_EQ(qn_getwd(buffer, 0, 0), -1);

    // A relative change empties the cache; the next question goes to the system.
    ASSERT_EQ(qn_setwd(dir.path().c_str(), 0), 0);
    EXPECT_EQ(std::string(curr_dir), dir.path() + "/");
    ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0700), 0);
    ASSERT_EQ(qn_setwd("sub", 0), 0);
    EXPECT_STREQ(curr_dir, "");
    EXPECT_EQ(qn_getwd(buffer, sizeof buffer, 0), 0);
    EXPECT_EQ(std::string(buffer), system_cwd());
    EXPECT_EQ(std::string(curr_dir), system_cwd());

    // "~/" is no path the system expands: the cache is emptied, not filled with it.
    ASSERT_EQ(mkdir("~", 0700), 0);
    {
      // The home directory is set so that an expanded "~/" would lead to another place than the
      // directory just made under that literal name.
      Home_dir home("/home/u");
      ASSERT_EQ(qn_setwd("~/", 0), 0);
      EXPECT_STREQ(curr_dir, "");
      EXPECT_EQ(qn_getwd(buffer, sizeof buffer, 0), 0);
      EXPECT_EQ(std::string(buffer), system_cwd());
      EXPECT_EQ(std::string(buffer).substr(std::string(buffer).size() - 3), "/~/");
    }

    // An empty name leads to the root directory, which also takes the process out of the temporary
    // tree.
    ASSERT_EQ(qn_setwd("", 0), 0);
    char cwd[PATH_MAX];
    EXPECT_STREQ(getcwd(cwd, sizeof cwd), "/");
    EXPECT_STREQ(curr_dir, "");

    Error_hook_recorder recorder;
    EXPECT_EQ(qn_setwd("/nonexistent-dir", QN_FLAG_REPORT), -1);
    EXPECT_EQ(qn_errno(), ENOENT);
    ASSERT_EQ(Error_hook_recorder::reports().size(), 1u);
    EXPECT_EQ(Error_hook_recorder::reports()[0].number, 17u);
    EXPECT_EQ(Error_hook_recorder::reports()[0].text,
              "Can't change dir to '/nonexistent-dir' (OS errno 2 - No such file or directory)");
  });
}

TEST(qnsys_paths, WorkingDirectoryLongerThanThePathLimitIsNotCached) {
  qnsys_test::expect_in_child([] {
    qnsys_test::Temp_dir dir;
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    const std::string component(100, 'w');
    // Six levels of 101 bytes make 606, beyond QN_FN_REFLEN, while each mkdir and chdir gets a
    // short relative name.
    for (int depth = 0; depth < 6; ++depth) {
      ASSERT_EQ(mkdir(component.c_str(), 0700), 0);
      ASSERT_EQ(chdir(component.c_str()), 0);
    }
    const std::string expected = system_cwd();
    ASSERT_GT(expected.size(), std::size_t{QN_FN_REFLEN});

    // Both answers come from the system: a cached copy would have been cut.
    curr_dir[0] = '\0';
    // The second question would show a cut copy that the first had left in the cache.
    for (int ask = 0; ask < 2; ++ask) {
      char buffer[PATH_MAX];
      ASSERT_EQ(qn_getwd(buffer, sizeof buffer, 0), 0);
      EXPECT_EQ(std::string(buffer), expected) << ask;
      EXPECT_STREQ(curr_dir, "");
    }
    ASSERT_EQ(chdir("/"), 0);
  });
}

}  // namespace
