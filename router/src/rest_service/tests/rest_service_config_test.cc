/*
 * Checks the rules for service paths and the reading of rest_service sections into
 * ServiceSettings, with the values taken and the text of the refusals. The fixture lays out real
 * files and a link, because module options are checked against the disk. Tests start from a
 * complete section, change a few options and pass the text through Config::from_text to
 * read_service_settings, so a refusal comes from the changed option.
 */
#include "router/src/rest_service/rest_service_config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>

#include "router/harness/tests/test_support.h"
#include "router/src/rest_service/rest_service_path.h"

namespace rest_service {
namespace {

namespace fs = std::filesystem;
using quarn_harness::Config;

TEST(rest_service_path, Rules) {
  // Dots are refused only where they make up a whole segment: "/..a" and "/a./b" pass, "/./a" and
  // "/a/.." do not.
  for (const char* path : {"/a", "/example/items", "/A-z_0.9/x", "/v1.2", "/..a", "/a./b"}) {
    EXPECT_TRUE(is_valid_service_path(path)) << path;
  }
  // "/swagger.json" consists of allowed characters and is refused as a name. The percent sign is
  // refused too, so "%2e" cannot bring in an encoded dot.
  for (const char* path : {"", "/", "a", "//a", "/a/", "/a//b", "/./a", "/a/..", "/a b", "/a?b",
                           "/a%2e", "/swagger.json", "/\xC3\xA9", "/a\\b"}) {
    EXPECT_FALSE(is_valid_service_path(path)) << path;
  }
  // The dot is escaped so that it matches only itself, and the optional slash at the end lets
  // "/example/items.v1-x/" reach the same service.
  EXPECT_EQ(service_path_regex("/example/items.v1-x"), R"(^/example/items\.v1-x/?$)");
}

// One service section over a real folder; `changes` replace or add options (an empty
// value removes the option).
class rest_service_config : public testing::Test {
 protected:
  rest_service_config() {
    fs::create_directory(dir_.path() / "modules");
    dir_.write("modules/items.mjs", "export const items = {};\n");
    dir_.write("outside.mjs", "");
    // The link's name lies inside the folder and its target outside, so a check of the name alone
    // would accept it.
    fs::create_symlink(dir_.path() / "outside.mjs", dir_.path() / "modules" / "out.mjs");
  }

  std::string section(const std::string& key,
                      const std::map<std::string, std::string>& changes = {}) const {
    // Holds the options a section must have. timeout_ms and max_heap_size are left out, so a
    // section without changes shows their defaults.
    std::map<std::string, std::string> options = {
        {"path", "/example/items"},
        {"module_folder", (dir_.path() / "modules").string()},
        {"module", "items.mjs"},
        {"object", "items"},
        {"function", "list"},
        {"database", (dir_.path() / "items.db").string()},
        {"require_realm", "example"}};
    for (const auto& [name, value] : changes) {
      if (value.empty()) {
        options.erase(name);
      } else {
        // Two single quotes stand for an option that is present with an empty value: "''" for
        // require_realm writes "require_realm=", while "" drops the line.
        options[name] = value == "''" ? "" : value;
      }
    }
    std::string text = "[rest_service" + (key.empty() ? "" : ":" + key) + "]\n";
    for (const auto& [name, value] : options) text += name + "=" + value + "\n";
    return text;
  }

  // The backend b has no section: reading the services looks for the realm's name and does not
  // follow it further.
  static std::string realms() { return "[http_auth_realm:example]\nbackend=b\n"; }

  // Only std::invalid_argument counts as a refusal; another exception escapes and fails the test.
  static std::string failure_of(const std::string& text) {
    try {
      (void)read_service_settings(Config::from_text(text));
    } catch (const std::invalid_argument& e) {
      return e.what();
    }
    return "none";
  }

  quarn_test::TempDir dir_;
};

TEST_F(rest_service_config, ReadsAService) {
  // The second section needs a path of its own, since both would otherwise serve /example/items
  // and be refused.
  const auto services = read_service_settings(
      Config::from_text(realms() + section("items", {{"timeout_ms", "500"},
                                                    {"max_heap_size", "256"}}) +
                        section("open", {{"path", "/open"}, {"require_realm", "''"}})));
  ASSERT_EQ(services.size(), 2u);
  const ServiceSettings& items = services[0];
  // The section gives the folder as the temporary directory names it, while the settings hold the
  // canonical path, with links resolved.
  const fs::path folder = fs::canonical(dir_.path() / "modules");
  EXPECT_EQ(items.id, "items");
  EXPECT_EQ(items.label, "rest_service:items");
  EXPECT_EQ(items.path, "/example/items");
  EXPECT_EQ(items.module_folder, folder);
  EXPECT_EQ(items.module_path, (folder / "items.mjs").string());
  EXPECT_EQ(items.object, "items");
  EXPECT_EQ(items.function, "list");
  EXPECT_EQ(items.timeout_ms, 500);
  EXPECT_EQ(items.max_heap_size, 256u);
  EXPECT_EQ(items.require_realm, "example");
  // Without the options the timeout is 5000 and the heap size stays unset. An empty require_realm
  // is accepted, though leaving the option out is a fault.
  EXPECT_EQ(services[1].timeout_ms, 5000);
  EXPECT_FALSE(services[1].max_heap_size);
  EXPECT_EQ(services[1].require_realm, "");
}

TEST_F(rest_service_config, OnePathInTwoSectionsNamesBoth) {
  EXPECT_EQ(failure_of(realms() + section("one") + section("two")),
            "[rest_service:one] and [rest_service:two] both serve the path /example/items");
}

TEST_F(rest_service_config, Faults) {
  const std::string folder = (dir_.path() / "modules").string();
  const std::string in_items = " in [rest_service:items]";
  // The numeric cases sit one step outside each limit: 0 and 600001 for 1 to 600000, 255 and 32769
  // for 256 to 32768. The module cases cover a path that climbs out, a link that leads out, an
  // absolute path, a missing file and an empty name, which share one message.
  const struct {
    std::map<std::string, std::string> changes;
    std::string message_start;
  } cases[] = {
      {{{"path", ""}}, "option path" + in_items + " is required"},
      {{{"path", "/a/../b"}}, "option path" + in_items + " needs a path like /example/items"},
      {{{"path", "/swagger.json"}}, "option path" + in_items + " needs a path"},
      {{{"module_folder", "relative/modules"}},
       "option module_folder" + in_items + " needs an absolute path, was 'relative/modules'"},
      {{{"module_folder", folder + "/none"}},
       "option module_folder" + in_items + " needs an existing folder"},
      {{{"module_folder", folder + "/items.mjs"}},
       "option module_folder" + in_items + " needs an existing folder"},
      {{{"module", "../outside.mjs"}}, "option module" + in_items + " needs a file inside"},
      {{{"module", "out.mjs"}}, "option module" + in_items + " needs a file inside"},
      {{{"module", "/etc/passwd"}}, "option module" + in_items + " needs a file inside"},
      {{{"module", "missing.mjs"}}, "option module" + in_items + " needs a file inside"},
      {{{"module", "''"}}, "option module" + in_items + " needs a file inside"},
      {{{"object", "''"}}, "option object" + in_items + " needs a name"},
      {{{"function", ""}}, "option function" + in_items + " is required"},
      {{{"database", "''"}}, "option database" + in_items + " needs a name"},
      {{{"timeout_ms", "0"}},
       "option timeout_ms" + in_items + " needs value between 1 and 600000 inclusive, was '0'"},
      {{{"timeout_ms", "600001"}}, "option timeout_ms" + in_items + " needs value between"},
      {{{"max_heap_size", "255"}},
       "option max_heap_size" + in_items + " needs value between 256 and 32768 inclusive"},
      {{{"max_heap_size", "32769"}}, "option max_heap_size" + in_items + " needs value between"},
      {{{"require_realm", ""}}, "option require_realm" + in_items + " is required"},
      {{{"require_realm", "other"}},
       "option require_realm" + in_items +
           " names no [http_auth_realm:other] section; known: example"},
  };
  for (const auto& c : cases) {
    const std::string message = failure_of(realms() + section("items", c.changes));
    // Only the start is compared, so a case can stop before the part of the message it does not
    // pin.
    EXPECT_TRUE(message.starts_with(c.message_start)) << message << "\nexpected: " << c.message_start;
  }
  // This text has no realm section either, yet the message is about the key, so the key is checked
  // before the realm.
  EXPECT_EQ(failure_of(section("")),
            "[rest_service] section needs a key, the service id, as in [rest_service:NAME]");
}

}  // namespace
}  // namespace rest_service
