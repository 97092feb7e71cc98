/*
 * Runs a ModuleFolderFileSystem over a temporary folder and checks which paths it opens, how it
 * refuses the others and how its read channels behave. The fixture builds a fresh tree for each
 * test before the test body asks for a path. Refusals are compared as text: failure_of turns a
 * Script_runner_exception into its type and message, so one comparison pins both.
 */
#include "router/src/rest_service/module_folder_file_system.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "router/harness/tests/test_support.h"
#include "utils/script_runner_exception.h"

namespace rest_service {
namespace {

namespace fs = std::filesystem;
using shcore::polyglot::Script_runner_exception;

// A module folder with a module, a module in a subfolder, a link to a module and links out
// of the folder, beside a secret file.
class rest_service_module_folder : public testing::Test {
 protected:
  rest_service_module_folder() {
    fs::create_directories(folder() / "sub");
    dir_.write("modules/a.mjs", "export const a = 1;\n");
    dir_.write("modules/sub/b.mjs", "export const b = 2;\n");
    dir_.write("secret.mjs", "export const secret = 3;\n");
    // The target is relative, so it is resolved against the folder that holds the link and leads
    // to modules/a.mjs.
    fs::create_symlink("a.mjs", folder() / "inside_link.mjs");
    fs::create_symlink(dir_.path() / "secret.mjs", folder() / "outside_link.mjs");
    fs::create_directory_symlink(dir_.path(), folder() / "outside_dir");
  }

  // Only the parent is made canonical: file_system_ is initialized with this path before the
  // constructor body creates modules, and fs::canonical fails on a path that does not exist.
  // Canonical paths let the to_real_path checks hold when the temporary directory is itself
  // reached through a link.
  fs::path folder() const { return fs::canonical(dir_.path()) / "modules"; }
  std::string in_folder(const std::string& name) const { return (folder() / name).string(); }

  // The exception's type and message, or "none".
  template <typename Call>
  static std::string failure_of(Call call) {
    try {
      call();
    } catch (const Script_runner_exception& e) {
      return std::string(e.type_name()) + ": " + e.what();
    }
    return "none";
  }

  // Takes the size from the channel, expects one read to deliver all of it, then asks for one more
  // byte to see that the content ends there.
  std::string read_all(const std::string& path) {
    const auto channel = file_system_.new_byte_channel(path);
    std::string text(static_cast<size_t>(channel->size()), '\0');
    EXPECT_EQ(channel->read(text.data(), text.size()), static_cast<int64_t>(text.size()));
    char byte;
    EXPECT_LE(channel->read(&byte, 1), 0);
    return text;
  }

  // Must stay above file_system_, whose initializer calls folder() and so needs dir_ constructed.
  quarn_test::TempDir dir_;
  ModuleFolderFileSystem file_system_{folder()};
};

TEST_F(rest_service_module_folder, ReadsModulesInsideTheFolder) {
  EXPECT_EQ(read_all(in_folder("a.mjs")), "export const a = 1;\n");
  EXPECT_EQ(read_all(in_folder("sub/b.mjs")), "export const b = 2;\n");
  EXPECT_EQ(read_all(in_folder("inside_link.mjs")), "export const a = 1;\n");
  EXPECT_EQ(failure_of([&] { file_system_.check_access(in_folder("a.mjs"), 4); }), "none");
  EXPECT_EQ(file_system_.to_real_path(in_folder("inside_link.mjs")), in_folder("a.mjs"));
  EXPECT_EQ(file_system_.to_real_path(in_folder("sub/../a.mjs")), in_folder("a.mjs"));
  // A relative path is resolved against the module folder, not the working directory of the
  // process.
  EXPECT_EQ(file_system_.to_absolute_path("sub/b.mjs"), in_folder("sub/b.mjs"));
}

// A path outside, a missing file and a folder give the same exception, so a script cannot tell
// them apart. The message repeats the path as passed: "../secret.mjs" keeps its dots.
TEST_F(rest_service_module_folder, PathsOutOfTheFolderAreMissingFilesNamedAsReceived) {
  const std::string secret = (fs::canonical(dir_.path()) / "secret.mjs").string();
  for (const std::string& path :
       {secret, in_folder("../secret.mjs"), in_folder("outside_link.mjs"),
        in_folder("outside_dir/secret.mjs"), std::string("/etc/passwd"), in_folder("missing.mjs"),
        in_folder("sub"), folder().string()}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(failure_of([&] { file_system_.check_access(path, 4); }),
              "NoSuchFileException: " + path);
    EXPECT_EQ(failure_of([&] { (void)file_system_.new_byte_channel(path); }),
              "NoSuchFileException: " + path);
  }
  // Where a link out leads is never told.
  EXPECT_EQ(file_system_.to_real_path(in_folder("outside_link.mjs")), in_folder("outside_link.mjs"));
  EXPECT_EQ(file_system_.to_real_path(in_folder("outside_dir/secret.mjs")),
            in_folder("outside_dir/secret.mjs"));
  EXPECT_EQ(file_system_.to_real_path("/etc/passwd"), "/etc/passwd");
}

TEST_F(rest_service_module_folder, UrisAndPaths) {
  // Parsing does not check the folder: /etc/passwd comes out here and is refused only on access.
  EXPECT_EQ(file_system_.parse_uri_path("file:///etc/passwd"), "/etc/passwd");
  EXPECT_EQ(file_system_.parse_uri_path("file:/x/y.mjs"), "/x/y.mjs");
  EXPECT_EQ(failure_of([&] { (void)file_system_.parse_uri_path("http://host/x.mjs"); }),
            "IllegalArgumentException: Not a file URI: http://host/x.mjs");
  EXPECT_EQ(file_system_.parse_string_path("../x.mjs"), "../x.mjs");
}

TEST_F(rest_service_module_folder, NothingIsWritten) {
  const std::string unsupported = "UnsupportedOperationException: The module folder is read-only";
  EXPECT_EQ(failure_of([&] { file_system_.create_directory(in_folder("new")); }), unsupported);
  EXPECT_EQ(failure_of([&] { file_system_.remove(in_folder("a.mjs")); }), unsupported);
  // Mode 6 is mode 4 with bit 2 added. The same file passes with 4 in the first test, so the added
  // bit causes the refusal.
  EXPECT_EQ(failure_of([&] { file_system_.check_access(in_folder("a.mjs"), 6); }), unsupported);
  const auto channel = file_system_.new_byte_channel(in_folder("a.mjs"));
  EXPECT_EQ(failure_of([&] { (void)channel->write("x", 1); }),
            "UnsupportedOperationException: Module files are read-only");
  EXPECT_EQ(failure_of([&] { channel->truncate(0); }),
            "UnsupportedOperationException: Module files are read-only");
  EXPECT_TRUE(fs::exists(folder() / "a.mjs"));
  EXPECT_FALSE(fs::exists(folder() / "new"));
}

TEST_F(rest_service_module_folder, ChannelPositions) {
  const auto channel = file_system_.new_byte_channel(in_folder("a.mjs"));
  EXPECT_TRUE(channel->is_open());
  // "export " takes 7 characters, so the next 5 are "const" and the position ends at 12.
  channel->set_position(7);
  char word[5] = {};
  EXPECT_EQ(channel->read(word, 5), 5);
  EXPECT_EQ(std::string(word, 5), "const");
  EXPECT_EQ(channel->position(), 12);
  EXPECT_EQ(channel->read(word, 0), 0);
  channel->close();
  EXPECT_FALSE(channel->is_open());
  EXPECT_EQ(failure_of([&] { (void)channel->size(); }), "IOException: The channel is closed");
}

}  // namespace
}  // namespace rest_service
