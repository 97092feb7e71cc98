/*
 * Checks path helpers of two sorts: those that only work on text, tested with tables of input and
 * result, and those that depend on environment variables, the password database, the working
 * directory or files on disk. For the second sort, small guard classes change the process state
 * and put it back in their destructors, so that later tests start from the same state. Guards are
 * destroyed in reverse order of declaration, so a temporary directory has to be declared before
 * the guard that moves into it. Environment and working directory belong to the whole process, so
 * these tests must not run side by side in threads.
 */
#include "utils/utils_path.h"

#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace shcore::path {
namespace {

namespace fs = std::filesystem;

// Sets or unsets an environment variable for one scope.
class Scoped_env {
 public:
  Scoped_env(const char* name, const char* value) : m_name(name) {
    // The old value is copied before the change, because the pointer from getenv may become
    // invalid once the variable is set or unset. A variable that was not set leaves m_old empty.
    if (const char* old = ::getenv(name)) m_old = old;
    if (value == nullptr) {
      ::unsetenv(name);
    } else {
      ::setenv(name, value, 1);
    }
  }
  // An empty m_old means the variable did not exist, so it is removed again; setting it to an
  // empty string would be a different state.
  ~Scoped_env() {
    if (m_old) {
      ::setenv(m_name.c_str(), m_old->c_str(), 1);
    } else {
      ::unsetenv(m_name.c_str());
    }
  }
  // A copy would restore the variable a second time, possibly after another guard had changed it.
  Scoped_env(const Scoped_env&) = delete;
  Scoped_env& operator=(const Scoped_env&) = delete;

 private:
  std::string m_name;
  std::optional<std::string> m_old;
};

// A fresh directory, removed with its contents at the end of the scope.
class Temp_dir {
 public:
  Temp_dir() {
    // mkdtemp replaces the six X characters in place, so the template must be writable and holds
    // the real name afterwards.
    std::string pattern = (fs::temp_directory_path() / "shcore_path_XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
  }
  ~Temp_dir() {
    // The overload with an error code is used so that a failed removal does not throw out of the
    // destructor.
    std::error_code ignored;
    fs::remove_all(m_path, ignored);
  }
  Temp_dir(const Temp_dir&) = delete;
  Temp_dir& operator=(const Temp_dir&) = delete;

  [[nodiscard]] const fs::path& path() const { return m_path; }

 private:
  fs::path m_path;
};

// Changes the working directory for one scope.
class Scoped_cwd {
 public:
  // The current directory is saved in the initializer list, before the body leaves it.
  explicit Scoped_cwd(const fs::path& directory) : m_old(fs::current_path()) {
    fs::current_path(directory);
  }
  ~Scoped_cwd() { fs::current_path(m_old); }
  Scoped_cwd(const Scoped_cwd&) = delete;
  Scoped_cwd& operator=(const Scoped_cwd&) = delete;

 private:
  fs::path m_old;
};

// The unnamed stream creates the file and closes it at the end of the statement. An existing file
// would be emptied.
void touch(const fs::path& file) { std::ofstream{file}; }

struct Login {
  std::string name, home;
  bool own;  // the entry of this process's user, not a stand-in
};

// A password entry to look up: this user's, or root's where this user has none.
Login some_login() {
  // A process may run under a user id without a password entry, as happens in containers. The
  // fields are copied into strings on return because the entry lives in static storage that a
  // later lookup may overwrite.
  const passwd* own = ::getpwuid(::getuid());
  const passwd* entry = own != nullptr ? own : ::getpwnam("root");
  if (entry == nullptr) throw std::runtime_error("no password entry to test with");
  return {entry->pw_name, entry->pw_dir, own != nullptr};
}

using Pair = std::pair<std::string, std::string>;

TEST(shcore_path, Separators) {
  EXPECT_TRUE(is_path_separator('/'));
  EXPECT_TRUE(is_path_separator('\0'));
  EXPECT_FALSE(is_path_separator('\\'));
  EXPECT_FALSE(is_path_separator('a'));
}

TEST(shcore_path, JoinAndSplitDrive) {
  struct Case {
    std::vector<std::string> parts;
    const char* expected;
  };
  // An absolute part discards what came before it, so "a", "/b", "c" gives /b/c. An empty last
  // part leaves a trailing slash, but no second one is added after "a/", and an empty first part
  // adds none.
  const Case cases[] = {
      {{}, ""},
      {{"a"}, "a"},
      {{"/usr", "lib"}, "/usr/lib"},
      {{"a", "/b", "c"}, "/b/c"},
      {{"a/", "b"}, "a/b"},
      {{"a", ""}, "a/"},
      {{"a/", ""}, "a/"},
      {{"", "b"}, "b"},
      {{"", ""}, ""},
      {{"a", "b/", "c"}, "a/b/c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.parts));
    EXPECT_EQ(join_path(c.parts), c.expected);
  }
  EXPECT_EQ(join_path("x", "y"), "x/y");
  EXPECT_EQ(splitdrive("/a/b"), Pair("", "/a/b"));
}

TEST(shcore_path, SplitExtension) {
  // Only the last component is searched for a dot, and its leading dots never start an extension:
  // "..a.b" splits into "..a" and ".b", while "..." has none. The two halves put together give the
  // input back in each row.
  const std::pair<const char*, Pair> cases[] = {
      {"", {"", ""}},
      {"a/b.txt", {"a/b", ".txt"}},
      {"a.b.c", {"a.b", ".c"}},
      {".bashrc", {".bashrc", ""}},
      {"..a.b", {"..a", ".b"}},
      {"...", {"...", ""}},
      {"dir.d/file", {"dir.d/file", ""}},
      {"dir.d/.hidden", {"dir.d/.hidden", ""}},
      {"file.", {"file", "."}},
      {"a.b/", {"a.b/", ""}},
  };
  for (const auto& [path, expected] : cases) {
    SCOPED_TRACE(path);
    EXPECT_EQ(split_extension(path), expected);
  }
}

TEST(shcore_path, DirnameAndBasename) {
  struct Case {
    const char *path, *dirname, *basename;
  };
  // Trailing slashes are ignored, so "/a//b//" splits like "/a/b". The slashes between parent and
  // name are dropped, but those earlier in the path stay, which is why "//a/b" keeps "//a". An
  // empty path has the directory "." and no base name.
  const Case cases[] = {
      {"", ".", ""},         {"/", "/", "/"},        {"///", "/", "/"},  {"a", ".", "a"},
      {"a/", ".", "a"},      {"ab", ".", "ab"},      {"/a", "/", "a"},   {"//a", "/", "a"},
      {"/a/b", "/a", "b"},   {"/a//b//", "/a", "b"}, {"a/b/", "a", "b"}, {"a//b", "a", "b"},
      {"a/b/c", "a/b", "c"}, {"//a/b", "//a", "b"},  {"./a", ".", "a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(dirname(c.path), c.dirname);
    EXPECT_EQ(basename(c.path), c.basename);
  }
}

TEST(shcore_path, Normalize) {
  // Exactly two leading slashes are kept, while three or more shrink to one. A ".." at the root is
  // dropped, but one that leads out of a relative path must stay: in "../a/../../b" the second
  // ".." cancels "a", and the third has nothing left to cancel, which gives "../../b".
  const std::pair<const char*, const char*> cases[] = {
      {"", "."},
      {".", "."},
      {"a/..", "."},
      {"/..", "/"},
      {"/", "/"},
      {"//", "//"},
      {"///", "/"},
      {"a/./b/../c", "a/c"},
      {"/../a", "/a"},
      {"../a/../../b", "../../b"},
      {"a/../..", ".."},
      {"//a", "//a"},
      {"///a/", "/a"},
      {"a//b/", "a/b"},
      {"/a/b/../../..", "/"},
      {"..a/.b", "..a/.b"},
  };
  for (const auto& [path, expected] : cases) {
    SCOPED_TRACE(path);
    EXPECT_EQ(normalize(path), expected);
  }
}

TEST(shcore_path, HomeAndExpandUser) {
  const Login login = some_login();
  EXPECT_EQ(home(login.name), login.home);
  EXPECT_EQ(home("nosuchuser"), "");
  {
    const Scoped_env no_home("HOME", nullptr);
    // Without HOME the password entry of this process's user is used. Where that user has none,
    // login holds root's entry, which is not a valid answer here, so an empty string is expected.
    EXPECT_EQ(home(), login.own ? login.home : "");
  }

  const Scoped_env env("HOME", "/home/u");
  EXPECT_EQ(home(), "/home/u");
  // A bare "~" follows HOME, while "~name" uses the password database. An unknown user leaves the
  // path unchanged, and a tilde after the first character is plain text.
  const std::pair<std::string, std::string> cases[] = {
      {"~", "/home/u"},
      {"~/", "/home/u/"},
      {"~/x/y", "/home/u/x/y"},
      {"~" + login.name, login.home},
      {"~" + login.name + "/x", login.home + "/x"},
      {"~nosuchuser/x", "~nosuchuser/x"},
      {"a/~/b", "a/~/b"},
      {"", ""},
  };
  for (const auto& [path, expected] : cases) {
    SCOPED_TRACE(path);
    EXPECT_EQ(expand_user(path), expected);
  }

  EXPECT_FALSE(is_absolute(""));
  EXPECT_FALSE(is_absolute("a/b"));
  EXPECT_TRUE(is_absolute("/a"));
  EXPECT_TRUE(is_absolute("~/x"));
  EXPECT_FALSE(is_absolute("~nosuchuser/x"));
  // is_absolute expands the tilde first, so its answer depends on HOME: "~/x" becomes "rel/x" here
  // and is relative.
  const Scoped_env relative_home("HOME", "rel");
  EXPECT_FALSE(is_absolute("~/x"));
}

TEST(shcore_path, TmpdirAndExists) {
  {
    const Scoped_env env("TMPDIR", nullptr);
    // The fallback ends with a slash, but a value taken from TMPDIR is returned unchanged, so a
    // caller cannot count on either form.
    EXPECT_EQ(tmpdir(), "/var/tmp/");
  }
  {
    const Scoped_env env("TMPDIR", "/scratch");
    EXPECT_EQ(tmpdir(), "/scratch");
  }
  const Temp_dir dir;
  touch(dir.path() / "f");
  EXPECT_TRUE(exists((dir.path() / "f").string()));
  EXPECT_TRUE(exists(dir.path().string()));
  EXPECT_FALSE(exists((dir.path() / "missing").string()));
}

TEST(shcore_path, Getcwd) {
  EXPECT_EQ(getcwd(), fs::current_path().string());

  // Deeper than the first buffer.
  const Temp_dir dir;
  // Each component has 100 characters, below the usual limit of 255 for one name, so that only the
  // total length grows past 1500.
  fs::path deep = dir.path();
  while (deep.string().size() <= 1500) deep /= std::string(100, 'd');
  fs::create_directories(deep);
  {
    const Scoped_cwd cwd(deep);
    EXPECT_EQ(getcwd(), deep.string());
  }

  const fs::path gone = dir.path() / "gone";
  fs::create_directory(gone);
  // Linux lets a directory be removed while a process is in it, and getcwd then fails. The guard
  // is declared after dir, so the process leaves before the tree is deleted.
  const Scoped_cwd cwd(gone);
  fs::remove(gone);
  try {
    (void)getcwd();
    ADD_FAILURE() << "expected std::runtime_error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Failed to get current working directory: No such file or directory");
  }
}

TEST(shcore_path, SearchPathList) {
  const Temp_dir dir;
  const fs::path bin = dir.path() / "bin";
  fs::create_directory(bin);
  // The file is created without execute permission, so the searches below find it because it
  // exists, not because it could be run.
  touch(bin / "prog");
  const std::string found = (bin / "prog").string();

  // A separator of 0 selects the colon here. The next line passes its own separator and an entry
  // with a trailing slash, which must not lead to a double slash in the result.
  EXPECT_EQ(search_path_list("prog", "/nonexistent:" + bin.string(), 0), found);
  EXPECT_EQ(search_path_list("prog", "/nonexistent;" + bin.string() + "/", ';'), found);
  EXPECT_EQ(search_path_list("prog", "/nonexistent", 0), "");
  EXPECT_EQ(search_path_list("prog", "", 0), "");
  {
    // An empty entry is the current directory, tried in its turn.
    const Scoped_cwd cwd(bin);
    // The empty entry between the two colons comes before bin, so the match is returned as "prog"
    // with no directory in front.
    EXPECT_EQ(search_path_list("prog", "/nonexistent::" + bin.string(), 0), "prog");
  }

  {
    const Scoped_env env("PATH", ("/nonexistent:" + bin.string()).c_str());
    EXPECT_EQ(search_stdpath("prog"), found);
  }
  // With PATH unset the search finds nothing and returns an empty string, without an error.
  const Scoped_env env("PATH", nullptr);
  EXPECT_EQ(search_stdpath("prog"), "");
}

}  // namespace
}  // namespace shcore::path
