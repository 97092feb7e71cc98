/*
 * Exercises the traffic between the web page and the native side without opening a window.
 * Outgoing, it checks the page URL and the script text that delivers a command; incoming, it feeds
 * page messages to the dispatcher and compares the actions they trigger. Around that it checks
 * which addresses count as the same origin or as loopback, and which dropped files are accepted.
 * Most tests are tables of input and expected result, with the input or a case name printed on
 * failure.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "desktop/core/app_message.h"
#include "desktop/core/drop_classifier.h"
#include "desktop/core/message_dispatch.h"
#include "desktop/core/page_url.h"
#include "desktop/tests/test_support.h"

namespace craftdeck {
namespace {

// Records every action as one line of text.
class Recording_actions : public Page_message_actions {
 public:
  // Kept in call order, so comparing it with the expected list also catches swapped, extra and
  // missing actions.
  std::vector<std::string> record;

  void log(LogEvent level, std::string_view message) override {
    record.push_back("log " + std::string(level_text(level)) + " " + std::string(message));
  }
  void store_default(std::string_view key, std::string_view value) override {
    record.push_back("store " + std::string(key) + "=" + std::string(value));
  }
  void set_window_background(const Rgb& color) override {
    record.push_back("background " + css_color(color));
  }
  void sendAppMessage(std::string_view command, const rapidjson::Value& data) override {
    // Data that cannot be encoded shows up as "?", which makes the comparison fail visibly instead
    // of reading an empty optional.
    record.push_back("send " + std::string(command) + " " + json_text(data).value_or("?"));
  }
  void close_main_window() override { record.push_back("close"); }
  void editorSaveNotebook(const rapidjson::Value& request) override {
    record.push_back("save " + json_text(request).value_or("?"));
  }
};

TEST(desktop_core, PageUrlForBackend) {
  const std::string token = "9F1E27CA-4B30-4DD8-A6C5-7E20B19D04FA";
  EXPECT_EQ(page_url_for_backend(52000, token, false),
            "https://localhost:52000/?token=" + token + "&app=craftdeck");
  EXPECT_EQ(page_url_for_backend(52000, token, true),
            "https://localhost:52000/?token=" + token + "&app=craftdeck&subApp=migration");
  // Feeding the built URL to the parser shows that both agree on scheme, host and port, which the
  // origin check relies on.
  const std::optional<Url> parsed = parse_url(page_url_for_backend(3001, token, false));
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->scheme, "https");
  EXPECT_EQ(parsed->host, "localhost");
  EXPECT_EQ(parsed->port, 3001);
}

// A scheme and "://" are required, so "localhost:3001" is rejected. User info is left out of the
// host, the host keeps its case, and IPv6 brackets stay part of it. A port must be digits that fit
// 16 bits: 70000, "12a" and an empty port make the whole URL invalid.
TEST(desktop_core, UrlParsing) {
  struct Case {
    const char* text;
    bool valid;
    const char* host;
    // Empty when the URL names no port; the parser does not fill in the scheme's default.
    std::optional<std::uint16_t> port;
  } cases[] = {
      {"https://localhost:52000/?a=b", true, "localhost", 52000},
      {"http://example.org", true, "example.org", std::nullopt},
      {"HTTPS://user:pw@Host.example:8443/path#frag", true, "Host.example", 8443},
      {"https://[::1]:9000/", true, "[::1]", 9000},
      {"file:///tmp/page.html", true, "", std::nullopt},
      {"not a url", false, "", std::nullopt},
      {"localhost:3001", false, "", std::nullopt},
      {"https://", false, "", std::nullopt},
      {"https://host:70000/", false, "", std::nullopt},
      {"https://host:/", false, "", std::nullopt},
      {"https://host:12a/", false, "", std::nullopt},
      {"https://ho st/", false, "", std::nullopt},
      {"1http://host/", false, "", std::nullopt},
      {"https://[::1/", false, "", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<Url> url = parse_url(c.text);
    ASSERT_EQ(url.has_value(), c.valid) << c.text;
    // Invalid rows have no host or port to compare.
    if (!url) continue;
    EXPECT_EQ(url->host, c.host) << c.text;
    EXPECT_EQ(url->port, c.port) << c.text;
  }
}

TEST(desktop_core, NavigationOrigin) {
  const Url origin = *parse_url("https://localhost:52000/?token=T&app=craftdeck");
  struct Case {
    const char* uri;
    bool allowed;
  } cases[] = {
      {"https://localhost:52000/", true},
      {"https://LOCALHOST:52000/other?x=1", true},
      {"blob:https://localhost:52000/4f1c", true},
      {"https://localhost:52001/", false},
      {"http://localhost:52000/", false},
      {"https://localhost/", false},
      {"https://127.0.0.1:52000/", false},
      {"https://example.org/", false},
      {"about:blank", false},
      {"data:text/html,hi", false},
      {"file:///etc/passwd", false},
  };
  for (const Case& c : cases) EXPECT_EQ(same_origin(origin, c.uri), c.allowed) << c.uri;
  // Default ports count as written.
  EXPECT_TRUE(same_origin(*parse_url("https://host.example/"), "https://host.example:443/x"));
}

TEST(desktop_core, LoopbackHosts) {
  for (const char* host : {"localhost", "LocalHost", "127.0.0.1", "127.1.2.3", "[::1]"}) {
    EXPECT_TRUE(is_loopback_host(host)) << host;
  }
  for (const char* host : {"example.org", "128.0.0.1", "127.0.0", "127.0.0.256", "127.0.0.1.",
                           "localhost.example", "[::2]", ""}) {
    EXPECT_FALSE(is_loopback_host(host)) << host;
  }
}

TEST(desktop_core, AppMessageScript) {
  // A new document holds JSON null, which is how a command without data is sent.
  rapidjson::Document data;
  EXPECT_EQ(app_message_script("showAbout", data),
            R"(onNativeMessage({"command":"showAbout","data":null});)");
  data.SetObject();
  data.AddMember("fileName", "/tmp/a \"b\".quarn-notebook", data.GetAllocator());
  EXPECT_EQ(
      app_message_script("editorSaveNotebook", data),
      R"(onNativeMessage({"command":"editorSaveNotebook","data":{"fileName":"/tmp/a \"b\".quarn-notebook"}});)");
  // A text that is not UTF-8 has no JSON form.
  rapidjson::Document bad;
  bad.SetArray();
  // The byte 0xff cannot occur in UTF-8. The escape ends at the dot because a dot is not a hex
  // digit; a hex letter there would become part of it.
  bad.PushBack(rapidjson::Value("/tmp/\xff.sqlite3", bad.GetAllocator()), bad.GetAllocator());
  EXPECT_FALSE(app_message_script("dbFileDropped", bad));
  // The expected text has U+2011, a non-breaking hyphen, so a plain "-" would not match.
  EXPECT_EQ(app_message_encoding_failure("dbFileDropped"),
            "Failed to JSON\u2011encode app message: command=dbFileDropped");
}

// The rows also fix precedence: a "themeChanged" type is handled as a theme even if the message
// has a "closeInstance" command, while an unknown type falls through to the command. A colour that
// is not a string, such as 7, is skipped without losing the others. Replies to the two get
// commands carry their JSON as a string, hence the escaped quotes.
TEST(desktop_core, PageMessageDispatch) {
  // The application data reply contains paths under the home directory, so the scope must exist
  // before `config` is built from it.
  const testing::Home_scope scope;
  const std::string config = scope.home().string() + "/.quarnsh-cd/.quarnsh-cd";
  const std::map<std::string, std::string> arguments = {{"migrate", "1"}};
  using Kind = Page_message::Kind;
  struct Case {
    Page_message message;
    std::vector<std::string> expected;
  } cases[] = {
      {{Kind::text, "hello"}, {"log DEBUG hello"}},
      {{Kind::other, ""}, {"log DEBUG Cannot handle message from webapp"}},
      {{Kind::object, "[1,2]"}, {"log DEBUG Cannot handle message from webapp"}},
      {{Kind::object, "{}"}, {}},
      {{Kind::object, R"({"command":"getCommandLineArguments"})"},
       {R"(send setCommandLineArguments "{\"migrate\":\"1\"}")"}},
      {{Kind::object, R"({"command":"getApplicationData"})"},
       {R"(send setApplicationData "{\"logPath\":\")" + config +
        R"(/quarnsh.log\",\"projectsPath\":\")" + config + R"(/plugin_data/migration_plugin\"}")"}},
      {{Kind::object,
        R"({"type":"themeChanged","values":{"type":"light","values":{"colors":{"foreground":"#000000"}}}})"},
       {"store themeType=light", "store themeForeground=#000000"}},
      {{Kind::object,
        R"({"type":"themeChanged","values":{"type":"dark","values":{"colors":{"editorGroupHeader.tabsBackground":"#336699","foreground":7}}}})"},
       {"store themeType=dark", "store themeBackground=#336699", "background rgb(51,102,153)"}},
      // Without the nested objects the theme message is ignored quietly.
      {{Kind::object, R"({"type":"themeChanged"})"}, {}},
      {{Kind::object, R"({"type":"themeChanged","values":{"type":"dark","values":[]}})"}, {}},
      {{Kind::object, R"({"type":"themeChanged","values":{"type":"dark"}})"}, {}},
      {{Kind::object, R"({"type":"other","command":"closeInstance"})"}, {"close"}},
      {{Kind::object,
        R"({"type":"themeChanged","command":"closeInstance","values":{"type":"x","values":{"colors":{}}}})"},
       {"store themeType=x"}},
      {{Kind::object, R"({"command":"editorSaveNotebook","data":{"content":"x"}})"},
       {R"(save {"content":"x"})"}},
      {{Kind::object, R"({"command":"editorSaveNotebook"})"},
       {"log ERROR editorSaveNotebook called without a valid string 'content'"}},
      {{Kind::object, R"({"command":"editorSaveNotebook","data":"x"})"},
       {"log ERROR editorSaveNotebook called without a valid string 'content'"}},
      {{Kind::object, R"({"command":"unknown"})"}, {}},
      {{Kind::object, R"({"command":42})"}, {}},
  };
  for (const Case& c : cases) {
    // A new recorder per row keeps actions from leaking into the next comparison.
    Recording_actions actions;
    handle_page_message(c.message, arguments, actions);
    EXPECT_EQ(actions.record, c.expected) << c.message.content;
  }
}

TEST(desktop_core, PageMessageNestingDoesNotExhaustTheStack) {
  // A parser that recursed once per bracket would need a million stack frames here. The command
  // comes after the nested value, so the "close" below proves that parsing got through to the end.
  constexpr std::size_t kDepth = 1'000'000;
  const std::string body = R"({"a":)" + std::string(kDepth, '[') + std::string(kDepth, ']') +
                           R"(,"command":"closeInstance"})";
  Recording_actions actions;
  handle_page_message({Page_message::Kind::object, body}, {}, actions);
  EXPECT_EQ(actions.record, (std::vector<std::string>{"close"}));
}

// A file is accepted only if it is alone, local and ends in ".sqlite3" in lower case with a name
// before it. Percent escapes are decoded exactly once: "a%2520b" becomes "a%20b", not "a b". An
// escape that is malformed or yields a NUL refuses the drop.
TEST(desktop_core, DropClassification) {
  using List = std::optional<std::vector<std::string>>;
  struct Case {
    const char* name;
    // No list at all means the drop is not about files and is passed through; an empty list is a
    // file drop with nothing in it and is refused.
    List uris;
    Drop_kind kind;
    // Stays empty unless the drop is accepted.
    std::string path;
  } cases[] = {
      {"one database file", List{{"file:///Users/u/db/sales.sqlite3"}}, Drop_kind::database_file,
       "/Users/u/db/sales.sqlite3"},
      {"decoded path", List{{"file:///tmp/my%20data.sqlite3"}}, Drop_kind::database_file,
       "/tmp/my data.sqlite3"},
      {"literal %20 stays", List{{"file:///tmp/a%2520b.sqlite3"}}, Drop_kind::database_file,
       "/tmp/a%20b.sqlite3"},
      {"localhost host", List{{"file://localhost/tmp/x.sqlite3"}}, Drop_kind::database_file,
       "/tmp/x.sqlite3"},
      {"upper-case extension", List{{"file:///tmp/data.SQLITE3"}}, Drop_kind::refuse, ""},
      {"other extension", List{{"file:///tmp/notes.txt"}}, Drop_kind::refuse, ""},
      {"two files", List{{"file:///a/x.sqlite3", "file:///a/y.sqlite3"}}, Drop_kind::refuse, ""},
      {"no files", List{std::vector<std::string>{}}, Drop_kind::refuse, ""},
      {"not a file URI", List{{"https://example.org/x.sqlite3"}}, Drop_kind::refuse, ""},
      {"remote host", List{{"file://server/share/x.sqlite3"}}, Drop_kind::refuse, ""},
      {"bad escape", List{{"file:///tmp/%zz.sqlite3"}}, Drop_kind::refuse, ""},
      {"encoded NUL", List{{"file:///tmp/a%00.sqlite3"}}, Drop_kind::refuse, ""},
      {"extension only", List{{"file:///tmp/.sqlite3"}}, Drop_kind::refuse, ""},
      {"no file list", std::nullopt, Drop_kind::pass_through, ""},
  };
  for (const Case& c : cases) {
    const Drop_decision decision = classify_drop(c.uris);
    EXPECT_EQ(decision.kind, c.kind) << c.name;
    EXPECT_EQ(decision.path, c.path) << c.name;
  }
}

// Lines may end in CRLF or a bare LF; blank lines and "#" comments give no entry.
TEST(desktop_core, UriListText) {
  EXPECT_EQ(parse_uri_list("# comment\r\nfile:///a.sqlite3\r\n\r\nfile:///b\n"),
            (std::vector<std::string>{"file:///a.sqlite3", "file:///b"}));
  EXPECT_TRUE(parse_uri_list("").empty());
}

}  // namespace
}  // namespace craftdeck
