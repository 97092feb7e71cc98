/*
 * Exercises saving a notebook, from a JSON request through the save panel down to the atomic file
 * write. The fixture joins a Notebook_saver to fakes that record panels, alerts and replies, and
 * gives it a home folder to write in. A test sends a request, answers the panel by hand if one was
 * asked for, then looks at the files, the replies, the alerts and the log. The last tests call the
 * file writing and panel configuration helpers directly.
 */
#include "desktop/core/notebook_saver.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "desktop/core/app_message.h"
#include "desktop/core/atomic_file.h"
#include "desktop/core/logger.h"
#include "desktop/tests/test_support.h"

namespace craftdeck {
namespace {

namespace fs = std::filesystem;
using testing::read_file;

// Records the panels asked for; the test answers them.
class Fake_panels : public Panel_provider {
 public:
  std::vector<Save_panel_config> save_panels;
  // Holds the completion of the latest panel; a further request replaces it, so earlier panels can
  // no longer be answered.
  std::function<void(std::optional<std::string>)> save_completion;

  void show_save_panel(const Save_panel_config& config,
                       std::function<void(std::optional<std::string>)> completion) override {
    save_panels.push_back(config);
    // Kept rather than called, so editorSaveNotebook returns before there is an answer and a test
    // can change things in between.
    save_completion = std::move(completion);
  }
  void show_open_panel(const Open_panel_config&,
                       std::function<void(std::optional<std::vector<std::string>>)>) override {}
};

class Recording_alerts : public Alert_presenter {
 public:
  std::vector<Alert> shown;
  void present(const Alert& alert) override { shown.push_back(alert); }
};

class desktop_core_notebook : public ::testing::Test {
 protected:
  // The request is destroyed when this returns, so a save that waits for a panel needs its own
  // copy of the content. Parse errors are not checked here: file names put into the JSON must need
  // no escaping.
  void save(const char* request_json) {
    rapidjson::Document request;
    request.Parse(request_json);
    saver_->editorSaveNotebook(request);
  }
  [[nodiscard]] std::string log_text() const {
    // Flushed first so that lines logged just before are in the file when it is read.
    Logger::flush();
    return read_file(Logger::getLogPath());
  }
  [[nodiscard]] std::string path(const std::string& name) const {
    return (scope_.home() / name).string();
  }
  // Temporary files of a save left anywhere below the home folder.
  [[nodiscard]] std::vector<std::string> leftovers() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(scope_.home())) {
      if (entry.path().filename().string().starts_with(".tmp-")) found.push_back(entry.path());
    }
    return found;
  }

  testing::Home_scope scope_;
  Fake_panels panels_;
  Recording_alerts alerts_;
  std::vector<std::string> sent_;
  // Declared last and so destroyed first: the saver refers to the fakes, and its callback writes
  // to sent_.
  std::unique_ptr<Notebook_saver> saver_ = std::make_unique<Notebook_saver>(
      panels_, alerts_, [this](std::string_view command, const rapidjson::Value& data) {
        // Data that cannot be turned into text shows up as "?", so the reply is still counted.
        sent_.push_back(std::string(command) + " " + json_text(data).value_or("?"));
      });
};

TEST_F(desktop_core_notebook, SaveToNamedFile) {
  const std::string target = path("a.quarn-notebook");
  save(("{\"content\":\"x\",\"fileName\":\"" + target + "\"}").c_str());
  EXPECT_EQ(read_file(target), "x");
  EXPECT_EQ(sent_,
            (std::vector<std::string>{"editorSaveNotebook {\"fileName\":\"" + target + "\"}"}));
  EXPECT_TRUE(panels_.save_panels.empty());
  // Nothing is left beside the file.
  EXPECT_EQ(std::distance(fs::directory_iterator(scope_.home()), fs::directory_iterator()), 1);
}

// Names up to the file system's limit save: the temporary name does not grow with them.
TEST_F(desktop_core_notebook, LongestFileNameSaves) {
  // The extension has 15 characters, so 240 + 15 gives a name of exactly 255. A temporary name
  // made by adding to this one would be too long to create.
  const std::string target = path(std::string(255 - 15, 'n') + ".quarn-notebook");
  save(("{\"content\":\"x\",\"fileName\":\"" + target + "\"}").c_str());
  EXPECT_TRUE(alerts_.shown.empty());
  EXPECT_EQ(read_file(target), "x");
  EXPECT_EQ(sent_,
            (std::vector<std::string>{"editorSaveNotebook {\"fileName\":\"" + target + "\"}"}));
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(desktop_core_notebook, ContentMustBeAText) {
  // A number, a missing member and null are all refused. The third request names no file either,
  // and still no panel appears: the content is checked before the name.
  for (const char* request : {R"({"content":42,"fileName":"/tmp/never"})",
                              R"({"fileName":"/tmp/never"})", R"({"content":null})"}) {
    save(request);
  }
  EXPECT_TRUE(sent_.empty());
  EXPECT_TRUE(panels_.save_panels.empty());
  EXPECT_FALSE(fs::exists("/tmp/never"));
  const std::string log = log_text();
  std::size_t lines = 0;
  // Counts the matches; without the step past the start of each one, find would return the same
  // place forever.
  for (std::size_t at = 0;
       (at = log.find("ERROR: editorSaveNotebook called without a valid string 'content'\n", at)) !=
       std::string::npos;
       ++at) {
    ++lines;
  }
  EXPECT_EQ(lines, 3u);
}

TEST_F(desktop_core_notebook, SavePanelWithoutFileName) {
  // An empty, a missing and a non-text file name all lead to the panel instead of an error.
  for (const char* request : {R"({"content":"x","fileName":""})", R"({"content":"x"})",
                              R"({"content":"x","fileName":7})"}) {
    save(request);
  }
  // Fatal on mismatch, because front() below needs an element.
  ASSERT_EQ(panels_.save_panels.size(), 3u);
  const Save_panel_config& config = panels_.save_panels.front();
  EXPECT_EQ(config.title, "Save Quarn Notebook");
  EXPECT_EQ(config.initial_name, "Untitled");
  EXPECT_EQ(config.extension, "quarn-notebook");
  EXPECT_TRUE(config.can_create_directories);
  EXPECT_TRUE(config.confirms_overwrite);

  // The user picks a name without the extension: it is appended.
  panels_.save_completion(path("picked"));
  EXPECT_EQ(read_file(path("picked.quarn-notebook")), "x");
  // Three panels were asked for but one was answered, hence one reply. It carries the completed
  // name, not the one picked.
  EXPECT_EQ(sent_, (std::vector<std::string>{"editorSaveNotebook {\"fileName\":\"" +
                                             path("picked.quarn-notebook") + "\"}"}));
}

TEST_F(desktop_core_notebook, CancelledPanelDoesNothing) {
  save(R"({"content":"x"})");
  panels_.save_completion(std::nullopt);
  EXPECT_TRUE(sent_.empty());
  // Cancelling is a normal answer, so not even a log line is written.
  EXPECT_EQ(log_text(), "");
}

TEST_F(desktop_core_notebook, PanelAnsweredAfterTheSaverIsGone) {
  save(R"({"content":"x"})");
  // The completion outlives the saver here. Calling it must not touch the destroyed object, and
  // the content is dropped.
  saver_.reset();
  panels_.save_completion(path("late.quarn-notebook"));
  EXPECT_FALSE(fs::exists(path("late.quarn-notebook")));
  EXPECT_TRUE(sent_.empty());
}

TEST_F(desktop_core_notebook, FailedSaveIsReportedAndNotFatal) {
  // The folder does not exist and is not created by a save, so the write fails.
  const std::string missing = path("missing/b.quarn-notebook");
  save(("{\"content\":\"x\",\"fileName\":\"" + missing + "\"}").c_str());
  const std::string message =
      "Failed to save notebook to \"" + missing + "\": No such file or directory";
  ASSERT_EQ(alerts_.shown.size(), 1u);
  EXPECT_EQ(alerts_.shown[0].title, "Error");
  EXPECT_EQ(alerts_.shown[0].message, message);
  EXPECT_EQ(alerts_.shown[0].button, "OK");
  // Not critical: the program is meant to go on after a failed save.
  EXPECT_FALSE(alerts_.shown[0].critical);
  EXPECT_TRUE(sent_.empty());
  EXPECT_NE(log_text().find("ERROR: " + message + "\n"), std::string::npos);
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(desktop_core_notebook, FileNameWithNulIsRefused) {
  // A path is cut at its first NUL by the system: the file written would not be the one named.
  const std::string named = path("cut.quarn-notebook") + std::string(1, '\0') + "/elsewhere";
  // Built by hand because save() takes a C string, which would end at the NUL. The explicit size
  // keeps the bytes after it.
  rapidjson::Document request(rapidjson::kObjectType);
  request.AddMember("content", "x", request.GetAllocator());
  request.AddMember("fileName",
                    rapidjson::Value(named.data(), static_cast<rapidjson::SizeType>(named.size()),
                                     request.GetAllocator()),
                    request.GetAllocator());
  saver_->editorSaveNotebook(request);
  // This is the file that a path cut at the NUL would have created.
  EXPECT_FALSE(fs::exists(path("cut.quarn-notebook")));
  EXPECT_TRUE(sent_.empty());
  ASSERT_EQ(alerts_.shown.size(), 1u);
  EXPECT_TRUE(alerts_.shown[0].message.ends_with("\": Invalid argument"))
      << alerts_.shown[0].message;
}

TEST_F(desktop_core_notebook, AtomicWriteReplacesOrLeavesTheTarget) {
  const std::string target = path("kept.quarn-notebook");
  testing::write_file(target, "old");
  // The result tests as true on failure, so EXPECT_FALSE here means that the write succeeded.
  EXPECT_FALSE(write_file_atomically(target, "new"));
  EXPECT_EQ(read_file(target), "new");
  // A directory in the way of the rename: the write fails and leaves it as it was.
  fs::create_directories(path("dir.quarn-notebook/inner"));
  EXPECT_TRUE(write_file_atomically(path("dir.quarn-notebook"), "x"));
  EXPECT_TRUE(fs::is_directory(path("dir.quarn-notebook/inner")));
  // The kept file and the directory make two entries; a third would be a temporary file left by
  // the failed write.
  EXPECT_EQ(std::distance(fs::directory_iterator(scope_.home()), fs::directory_iterator()), 2);
}

TEST(desktop_core, PanelConfiguration) {
  const Open_panel_config several = open_panel_config(true, false);
  EXPECT_TRUE(several.allows_multiple_selection);
  EXPECT_FALSE(several.can_choose_directories);
  EXPECT_TRUE(several.can_choose_files);
  EXPECT_TRUE(several.resolves_aliases);
  const Open_panel_config folders = open_panel_config(false, true);
  EXPECT_FALSE(folders.allows_multiple_selection);
  EXPECT_TRUE(folders.can_choose_directories);
  // Allowing directories adds to the files that can be chosen and does not replace them.
  EXPECT_TRUE(folders.can_choose_files);

  // The extension is added unless the name already has it: another one such as .txt stays in
  // front. A name that consists of nothing but ".quarn-notebook" counts as having no extension, so
  // it gets one.
  EXPECT_EQ(with_extension("/a/b", "quarn-notebook"), "/a/b.quarn-notebook");
  EXPECT_EQ(with_extension("/a/b.quarn-notebook", "quarn-notebook"), "/a/b.quarn-notebook");
  EXPECT_EQ(with_extension("/a/b.txt", "quarn-notebook"), "/a/b.txt.quarn-notebook");
  EXPECT_EQ(with_extension("/a/.quarn-notebook", "quarn-notebook"),
            "/a/.quarn-notebook.quarn-notebook");
}

}  // namespace
}  // namespace craftdeck
