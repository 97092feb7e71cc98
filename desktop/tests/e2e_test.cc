// End-to-end runs of the test build of the program with the stand-in backend, in a window
// on a private X server.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>

#include <rapidjson/document.h>

#include "desktop/tests/e2e_support.h"
#include "desktop/tests/test_support.h"

namespace craftdeck {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::read_file;
using testing::read_ini;
using testing::wait_until;

// Upper bounds, not delays: the waits end as soon as their condition holds. This one must also
// leave room for the program's own timeout in BackendThatNeverListensIsFatal.
constexpr auto kExitTimeout = 90s;
constexpr auto kFileTimeout = 60s;

std::vector<rapidjson::Document> json_lines(const fs::path& path) {
  std::vector<rapidjson::Document> documents;
  std::istringstream lines(read_file(path));
  for (std::string line; std::getline(lines, line);) {
    if (line.empty()) continue;
    documents.emplace_back();
    documents.back().Parse(line.c_str());
  }
  return documents;
}

std::string text_of(const rapidjson::Value& value, const char* member) {
  if (!value.IsObject() || !value.HasMember(member) || !value[member].IsString()) return "<none>";
  return value[member].GetString();
}

class desktop_e2e : public ::testing::Test {
 protected:
  [[nodiscard]] fs::path home() const { return home_.path(); }
  [[nodiscard]] fs::path fake_file(const char* name) const {
    return home() / ".quarnsh-cd" / "fake" / name;
  }
  // Lies below the XDG_CONFIG_HOME that start() sets; the two have to agree.
  [[nodiscard]] fs::path defaults_file() const {
    return home() / "config" / "quarn-shell-craftdeck" / "defaults.ini";
  }
  [[nodiscard]] fs::path alert_file() const { return home() / "alerts.jsonl"; }
  [[nodiscard]] fs::path snapshot_file() const { return home() / "snapshot.ppm"; }
  [[nodiscard]] std::string log_text() const {
    return read_file(home() / ".quarnsh-cd" / "quarnsh-cd.log");
  }

  void write_mode(const std::string& json) { testing::write_file(fake_file("mode.json"), json); }

  // Returns as soon as the process is forked; the caller waits for a file or for the exit.
  // `arguments` leaves out the program itself, and `environment` overrides the settings made here.
  [[nodiscard]] std::unique_ptr<testing::Child> start(
      std::vector<std::string> arguments = {},
      std::map<std::string, std::string> environment = {}) {
    arguments.insert(arguments.begin(), QUARN_TEST_PROGRAM);
    // Home and the XDG folders all point into the temporary folder, so a run neither sees nor
    // changes the settings of whoever runs the tests. GDK_BACKEND makes GTK use the private X
    // server even inside a Wayland session.
    std::map<std::string, std::string> all = {
        {"HOME", home().string()},
        {"XDG_CONFIG_HOME", (home() / "config").string()},
        {"XDG_CACHE_HOME", (home() / "cache").string()},
        {"XDG_DATA_HOME", (home() / "data").string()},
        {"DISPLAY", x_server_.display()},
        {"GDK_BACKEND", "x11"},
        {"WEBKIT_DISABLE_COMPOSITING_MODE", "1"},
        {"LIBGL_ALWAYS_SOFTWARE", "1"},
        {"NO_AT_BRIDGE", "1"},
        // GTK and WebKit keep process-wide allocations that the leak checker would report.
        {"ASAN_OPTIONS", "detect_leaks=0"},
        {"QUARN_TEST_SENTINEL", "must not reach the backend"},
        {"QUARNSHCD_TEST_ALERT_FILE", alert_file().string()},
        {"QUARNSHCD_TEST_SNAPSHOT_FILE", snapshot_file().string()},
    };
    // Assignment replaces an entry of the same name, where insert would keep the earlier one.
    for (auto& [name, value] : environment) all[name] = value;
    return std::make_unique<testing::Child>(arguments, all);
  }

  // Tells that the file exists, not that it is completely written.
  [[nodiscard]] bool appears(const fs::path& path) const {
    return wait_until([&] { return fs::exists(path); }, kFileTimeout);
  }

  testing::Temp_dir home_;
  testing::X_server x_server_;
};

TEST_F(desktop_e2e, PageLoadMessagesAndStoredState) {
  // The messages cover a text, which is logged; an array, which cannot be handled; two commands
  // that are answered, hence two expected replies; and a theme change. The page stays open until
  // the allow-close file exists, which leaves time for the snapshot.
  write_mode(R"({"page_color": "#2a7f3f", "expect_replies": 2, "close_when_allowed": true,
    "iframe_src": "https://127.0.0.1:{port}/elsewhere",
    "messages": ["hello", [1, 2], {"command": "getCommandLineArguments"},
                 {"command": "getApplicationData"},
                 {"type": "themeChanged", "values": {"type": "dark", "values": {"colors": {
                    "editorGroupHeader.tabsBackground": "#336699", "foreground": "#eeeeee"}}}}]})");
  const std::unique_ptr<testing::Child> program = start({"--migrate=1"});
  // Must come before allow-close is written, or the window could close before its picture was
  // taken.
  ASSERT_TRUE(appears(snapshot_file())) << log_text();
  testing::write_file(fake_file("allow-close"), "");
  // The result is optional, so a program that is still running fails this comparison as well.
  ASSERT_EQ(program->wait_for_exit(kExitTimeout), 0) << log_text();

  // The backend got the command line and the environment it should.
  rapidjson::Document invocation;
  invocation.Parse(read_file(fake_file("invocation.json")).c_str());
  ASSERT_TRUE(invocation.IsObject());
  // start() sets QUARN_TEST_SENTINEL for the program; the backend must not inherit it.
  EXPECT_FALSE(invocation["sentinel_present"].GetBool());
  const std::string token = invocation["token"].GetString();
  EXPECT_TRUE(std::regex_match(token, std::regex("[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}")));

  // The page was asked for with the token and the application, in migration mode.
  const std::vector<rapidjson::Document> requests = json_lines(fake_file("requests.jsonl"));
  // Fatal when empty, because front() follows. The first request is the one for the page itself.
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(text_of(requests.front(), "query"),
            "token=" + token + "&app=craftdeck&subApp=migration");

  // The replies reached the page's onNativeMessage.
  std::map<std::string, std::string> replies;
  for (const rapidjson::Document& message : json_lines(fake_file("received.jsonl"))) {
    // Here `data` is a text that itself holds JSON, so it can be compared as it stands or parsed a
    // second time, as done for the application data below.
    replies[text_of(message, "command")] = text_of(message, "data");
  }
  EXPECT_EQ(replies["setCommandLineArguments"], R"({"migrate":"1"})");
  rapidjson::Document application;
  application.Parse(replies["setApplicationData"].c_str());
  // The folder name really occurs twice: the inner one lies inside the folder that holds the log.
  const fs::path config = home() / ".quarnsh-cd" / ".quarnsh-cd";
  EXPECT_EQ(text_of(application, "logPath"), (config / "quarnsh.log").string());
  EXPECT_EQ(text_of(application, "projectsPath"),
            (config / "plugin_data" / "migration_plugin").string());
  EXPECT_FALSE(replies.contains("pageError")) << replies["pageError"];

  const std::string log = log_text();
  EXPECT_NE(log.find("] => DEBUG: hello\n"), std::string::npos) << log;
  EXPECT_NE(log.find("] => DEBUG: Cannot handle message from webapp\n"), std::string::npos);
  // Shows that the page was reached by way of an accepted certificate exception, not by a
  // certificate that was valid from the start.
  EXPECT_NE(log.find("] => DEBUG: Re-evaluation with exceptions succeeded.\n"), std::string::npos);
  // Another origin (the same server under another host name) may not load, not even in a
  // frame.
  EXPECT_NE(log.find("] => DEBUG: Refused navigation to https://127.0.0.1:" +
                     std::to_string(invocation["port"].GetInt()) + "/elsewhere\n"),
            std::string::npos)
      << log;

  // The theme and, at quit, the window state were stored.
  const std::map<std::string, std::string> defaults = read_ini(defaults_file());
  EXPECT_EQ(defaults.at("defaults.themeType"), "dark");
  EXPECT_EQ(defaults.at("defaults.themeBackground"), "#336699");
  EXPECT_EQ(defaults.at("defaults.themeForeground"), "#eeeeee");
  // No zoom was set in this run, so this is the default.
  EXPECT_EQ(defaults.at("defaults.browserMagnification"), "1");
  for (const char* member : {"x", "y", "width", "height"}) {
    EXPECT_TRUE(defaults.contains(std::string("windowFrame.") + member)) << member;
  }
  EXPECT_EQ(defaults.at("windowFrame.width"), "1024");
  // Waited for rather than checked at once, since the backend may write it a little after the
  // program has ended.
  EXPECT_TRUE(appears(fake_file("terminated")));

  // The page filled the view with its colour, and the spinner was gone.
  const std::optional<testing::Picture> picture = testing::read_ppm(snapshot_file());
  ASSERT_TRUE(picture);
  // An empty picture would pass the share test below with 0 >= 0.
  ASSERT_GT(picture->width * picture->height, 0);
  std::size_t matching = 0;
  for (std::size_t i = 0; i + 2 < picture->rgb.size(); i += 3) {
    // The three bytes of the page_color #2a7f3f given in the mode.
    if (picture->rgb[i] == 0x2a && picture->rgb[i + 1] == 0x7f && picture->rgb[i + 2] == 0x3f) {
      ++matching;
    }
  }
  // At least nine tenths of the pixels, in whole numbers: a picture of 100 by 100 needs 9000
  // matches, as 90000 >= 90000.
  EXPECT_GE(matching * 10, static_cast<std::size_t>(picture->width) * picture->height * 9);
  EXPECT_EQ(read_file(snapshot_file().string() + ".json"),
            "{\"spinner_visible\":false,\"spinner_active\":false}\n");
}

TEST_F(desktop_e2e, WindowFrameAndZoomRoundTrip) {
  write_mode(R"({"close_when_allowed": true})");
  // Written before the start, so the page may close without waiting; the file stays and serves the
  // second run too.
  testing::write_file(fake_file("allow-close"), "");
  // The temporary Child lives until the end of this statement, so the program has exited before
  // the settings are read.
  ASSERT_EQ(start()->wait_for_exit(kExitTimeout), 0) << log_text();
  const std::map<std::string, std::string> first = read_ini(defaults_file());
  // Screen ids are not known beforehand. The first run supplies the one that the file written
  // below needs to count as the same screen.
  ASSERT_TRUE(first.contains("defaults.lastScreenID"));
  // Without migration mode the page is asked for with the token and the application only.
  rapidjson::Document invocation;
  invocation.Parse(read_file(fake_file("invocation.json")).c_str());
  ASSERT_TRUE(invocation.IsObject());
  const std::vector<rapidjson::Document> requests = json_lines(fake_file("requests.jsonl"));
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(text_of(requests.front(), "query"),
            std::string("token=") + invocation["token"].GetString() + "&app=craftdeck");

  // Same screen, another frame and zoom: both come back and are stored again.
  testing::write_file(defaults_file(),
                      "[defaults]\nlastScreenID=" + first.at("defaults.lastScreenID") +
                          "\nbrowserMagnification=1.25\n"
                          "[windowFrame]\nx=40\ny=30\nwidth=900\nheight=700\n");
  ASSERT_EQ(start()->wait_for_exit(kExitTimeout), 0) << log_text();
  const std::map<std::string, std::string> second = read_ini(defaults_file());
  // The frame fits the 1280 by 1024 screen, as 40 + 900 = 940 and 30 + 700 = 730, so it need not
  // be moved or shrunk.
  EXPECT_EQ(second.at("windowFrame.x"), "40");
  EXPECT_EQ(second.at("windowFrame.y"), "30");
  EXPECT_EQ(second.at("windowFrame.width"), "900");
  EXPECT_EQ(second.at("windowFrame.height"), "700");
  EXPECT_EQ(second.at("defaults.browserMagnification"), "1.25");
}

TEST_F(desktop_e2e, BackendThatNeverListensIsFatal) {
  write_mode(R"({"never_listen": true})");
  const std::unique_ptr<testing::Child> program = start();
  // Nothing asks the program to quit here: it has to give up by itself, and status 1 marks the
  // fatal end.
  EXPECT_EQ(program->wait_for_exit(kExitTimeout), 1) << log_text();
  const std::vector<rapidjson::Document> alerts = json_lines(alert_file());
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(text_of(alerts[0], "title"), "Error");
  EXPECT_EQ(text_of(alerts[0], "message"), "Timeout waiting for shell process to start.");
  // A fatal alert offers "Quit", while the failed save in NotebookSaves offers "OK".
  EXPECT_EQ(text_of(alerts[0], "button"), "Quit");
  EXPECT_TRUE(appears(fake_file("terminated")));
  // The quit sequence ran before the end.
  EXPECT_TRUE(read_ini(defaults_file()).contains("windowFrame.width"));
  EXPECT_NE(log_text().find("ERROR: Timeout waiting for shell process to start.\n"),
            std::string::npos);
}

TEST_F(desktop_e2e, MalformedOverrideUrlIsFatal) {
  // The override is checked before anything is launched, so no mode is written for a backend.
  const std::unique_ptr<testing::Child> program =
      start({}, {{"QUARNSHCD_OVERRIDE_URL", "not a url"}});
  EXPECT_EQ(program->wait_for_exit(kExitTimeout), 1) << log_text();
  const std::vector<rapidjson::Document> alerts = json_lines(alert_file());
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(text_of(alerts[0], "message"), "Invalid QUARNSHCD_OVERRIDE_URL: not a url");
  // No backend was started.
  EXPECT_FALSE(fs::exists(fake_file("invocation.json")));
}

TEST_F(desktop_e2e, FailedLoadIsLoggedAndTheProgramGoesOn) {
  // A loopback port that nothing listens on: the load is refused at once.
  const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
  // Port 0 lets the system pick a free port. The socket is bound but never listens, and it is
  // closed before the program starts.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length), 0);
  ::close(probe);
  const std::string url = "https://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/";

  const std::unique_ptr<testing::Child> program = start({}, {{"QUARNSHCD_OVERRIDE_URL", url}});
  // A failed load does not end the program, so the error line in the log is the sign to wait for.
  ASSERT_TRUE(wait_until([&] { return log_text().find("] => ERROR: ") != std::string::npos; },
                         kFileTimeout));
  EXPECT_TRUE(program->running());
  program->send_signal(SIGTERM);
  // SIGTERM is handled as a request to quit: the status is 0, where a process killed by the signal
  // would show 143.
  EXPECT_EQ(program->wait_for_exit(kExitTimeout), 0) << log_text();
  // No alert, no backend, no page shown; the quit sequence stored the window state.
  EXPECT_FALSE(fs::exists(alert_file()));
  // An override address takes the place of the backend, so none is launched.
  EXPECT_FALSE(fs::exists(fake_file("invocation.json")));
  EXPECT_FALSE(fs::exists(snapshot_file()));
  EXPECT_TRUE(read_ini(defaults_file()).contains("windowFrame.width"));
}

TEST_F(desktop_e2e, DebugModeWithoutTokenSettingIsFatal) {
  // Alt held at start chooses debug mode; its token setting is missing.
  const fs::path ready = home() / "alt-down";
  // Has to live through the start of the program; it is declared before `program` and so released
  // after it.
  const testing::Held_alt_key alt(x_server_.display(), ready.string());
  // The key must be down on the server before the program starts, because that is when the mode is
  // chosen.
  ASSERT_TRUE(appears(ready));
  const std::unique_ptr<testing::Child> program = start();
  EXPECT_EQ(program->wait_for_exit(kExitTimeout), 1) << log_text();
  const std::vector<rapidjson::Document> alerts = json_lines(alert_file());
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(
      text_of(alerts[0], "message"),
      "Debug mode needs a UUID in the \"debugToken\" setting of " + defaults_file().string() + ".");
  // No backend was started.
  EXPECT_FALSE(fs::exists(fake_file("invocation.json")));
}

TEST_F(desktop_e2e, ArgumentWithoutValueExits255) {
  // The value has to follow an equals sign, as in --migrate=1 above; the bare name is an error.
  const std::unique_ptr<testing::Child> program = start({"--migrate"});
  EXPECT_EQ(program->wait_for_exit(kExitTimeout), 255);
  EXPECT_TRUE(std::regex_search(
      log_text(), std::regex(R"(\] => ERROR: Error: --migrate argument requires a value\n)")));
  // Nothing was started or stored.
  EXPECT_FALSE(fs::exists(fake_file("invocation.json")));
  // The program ends before the quit sequence that would store the window state, so not even the
  // settings file appears.
  EXPECT_FALSE(fs::exists(defaults_file()));
}

TEST_F(desktop_e2e, NotebookSaves) {
  const std::string first = (home() / "a.quarn-notebook").string();
  const std::string missing = (home() / "missing" / "b.quarn-notebook").string();
  const std::string later = (home() / "c.quarn-notebook").string();
  // Four requests but two expected replies: the save into a missing folder and the one with a
  // number as content get none. The paths go into the JSON unescaped, so they must hold no quotes
  // or backslashes.
  write_mode(R"({"expect_replies": 2, "close_when_allowed": true, "messages": [
    {"command": "editorSaveNotebook", "data": {"content": "x", "fileName": ")" +
             first + R"("}},
    {"command": "editorSaveNotebook", "data": {"content": "y", "fileName": ")" +
             missing + R"("}},
    {"command": "editorSaveNotebook", "data": {"content": 42}},
    {"command": "editorSaveNotebook", "data": {"content": "z\u00e9", "fileName": ")" +
             later + R"("}}]})");
  const std::unique_ptr<testing::Child> program = start();
  ASSERT_TRUE(appears(alert_file())) << log_text();
  // The alert and the replies arrive independently, so both are waited for before the page may
  // close.
  ASSERT_TRUE(wait_until([&] { return json_lines(fake_file("received.jsonl")).size() >= 2; },
                         kFileTimeout));
  // The failed save did not end the program.
  EXPECT_TRUE(program->running());
  testing::write_file(fake_file("allow-close"), "");
  ASSERT_EQ(program->wait_for_exit(kExitTimeout), 0) << log_text();

  EXPECT_EQ(read_file(first), "x");
  EXPECT_EQ(read_file(later), "z\xc3\xa9");
  EXPECT_FALSE(fs::exists(home() / "missing"));
  std::vector<std::string> saved;
  for (const rapidjson::Document& message : json_lines(fake_file("received.jsonl"))) {
    EXPECT_EQ(text_of(message, "command"), "editorSaveNotebook");
    // For this command `data` is an object, unlike the texts received in the page load test.
    saved.push_back(text_of(message["data"], "fileName"));
  }
  // The page records its messages with concurrent requests: their order is not kept.
  std::sort(saved.begin(), saved.end());
  // Sorted order puts a.quarn-notebook before c.quarn-notebook, as both lie in the same folder.
  EXPECT_EQ(saved, (std::vector<std::string>{first, later}));
  const std::vector<rapidjson::Document> alerts = json_lines(alert_file());
  // One alert for two refused saves: content that is not a text is reported in the log alone.
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(text_of(alerts[0], "title"), "Error");
  EXPECT_EQ(text_of(alerts[0], "button"), "OK");
  EXPECT_EQ(text_of(alerts[0], "message"),
            "Failed to save notebook to \"" + missing + "\": No such file or directory");
  EXPECT_NE(log_text().find("ERROR: editorSaveNotebook called without a valid string 'content'\n"),
            std::string::npos);
}

}  // namespace
}  // namespace craftdeck
