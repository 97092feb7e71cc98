/*
 * Checks how configuration text becomes typed values, and how mistakes in it are worded. The
 * converters are called directly, with rejection() turning their exceptions into comparable text,
 * while the parser tests go from text to Config and back. The later tests cover the exposure dump,
 * the error slot of PluginFuncEnv and join. The dump is shared by the whole process, so the test
 * that fills it clears it at both ends.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>

#include "router/harness/config.h"
#include "router/harness/config_exposer.h"
#include "router/harness/plugin_config.h"
#include "router/harness/plugin_func_env.h"
#include "router/harness/string_utils.h"

namespace quarn_harness {
namespace {

// The converters start their messages with this text; the expected strings below spell it out or
// build on it.
constexpr const char* kDescription = "option x in [s]";

// The message a converter throws, or nothing when it accepted the text.
template <typename Converter>
std::optional<std::string> rejection(const Converter& converter, const std::string& text) {
  // Only std::invalid_argument counts as a rejection. Another exception type escapes and fails the
  // test, so the tables also pin the type.
  try {
    (void)converter(text, kDescription);
    return std::nullopt;
  } catch (const std::invalid_argument& e) {
    return e.what();
  }
}

TEST(harness_config, BoolOptionTable) {
  const BoolOption option;
  EXPECT_TRUE(option("1", kDescription));
  EXPECT_TRUE(option("true", kDescription));
  EXPECT_FALSE(option("0", kDescription));
  EXPECT_FALSE(option("false", kDescription));
  // Only the four exact spellings pass: no case folding, no trimming and no reading as a number,
  // which would take "01" for 1.
  for (const char* text : {"True", "TRUE", "on", "yes", "01", "", " 1"}) {
    EXPECT_EQ(rejection(option, text), std::string(kDescription) +
                                           " needs a value of either 0, 1, false or true, was '" +
                                           text + "'")
        << text;
  }
}

TEST(harness_config, IntOptionTable) {
  const IntOption<uint32_t> option(1, 86400);
  EXPECT_EQ(option("60", kDescription), 60u);
  // Leading zeros do not count towards the size: seven digits still give 86400, which is also the
  // inclusive upper bound.
  EXPECT_EQ(option("0086400", kDescription), 86400u);
  EXPECT_EQ(option("1", kDescription), 1u);
  EXPECT_EQ(rejection(option, "0"),
            "option x in [s] needs value between 1 and 86400 inclusive, was '0'");
  // Signs, blanks and suffixes are refused although strtoul would take several of them. 4294967296
  // is 2^32, which would wrap to 0 in a uint32_t, and the message must still quote the text as
  // given.
  for (const char* text : {"+5", " 5", "5 ", "5s", "", "-1", "86401", "4294967296", "0x10"}) {
    EXPECT_EQ(rejection(option, text),
              std::string("option x in [s] needs value between 1 and 86400 inclusive, was '") +
                  text + "'")
        << text;
  }
  // Here the range is the whole type, so 4294967296, one above the maximum, can only be caught as
  // an overflow and not by comparing with the bounds.
  const IntOption<uint32_t> full(0, std::numeric_limits<uint32_t>::max());
  EXPECT_EQ(full("4294967295", kDescription), 4294967295u);
  EXPECT_EQ(full("000", kDescription), 0u);
  EXPECT_TRUE(rejection(full, "4294967296").has_value());
}

TEST(harness_config, OptionAsDoubleTable) {
  const FloatingPointOption<double> option(0.0, 0.5);
  // Exact comparison is intended: the text must give the same double as the literal 0.2.
  EXPECT_EQ(option("0.200000", kDescription), 0.2);
  EXPECT_EQ(option("0", kDescription), 0.0);
  EXPECT_EQ(option("0.5", kDescription), 0.5);
  EXPECT_EQ(option("5e-1", kDescription), 0.5);
  // NaN compares false with both bounds, so a plain "below minimum or above maximum" test would
  // let it through. 1e400 is beyond the range of a double, and "0,1" must not be read with a
  // decimal comma.
  for (const char* text : {"0.51", "-0.1", "nan", "NaN", "inf", "-inf", "", " 0.1", "0.1 ", "+0.1",
                           "0,1", "0.1x", "1e400"}) {
    EXPECT_EQ(
        rejection(option, text),
        std::string("option x in [s] needs value between 0 and 0.5 inclusive, was '") + text + "'")
        << text;
  }
}

TEST(harness_config, StringOptionKeepsTheText) {
  EXPECT_EQ(StringOption{}("", kDescription), "");
  EXPECT_EQ(StringOption{}(" a b ", kDescription), " a b ");
}

// "realm" is required and "size" defaults to "8"; other options are optional with an empty
// default.
class TestPluginConfig : public BasePluginConfig {
 public:
  explicit TestPluginConfig(const ConfigSection* section) : BasePluginConfig(section) {}
  std::string get_default(std::string_view option) const override {
    return option == "size" ? "8" : "";
  }
  bool is_required(std::string_view option) const override { return option == "realm"; }
};

TEST(harness_config, RequiredOptionsAndDefaults) {
  // The keyed section comes first, so sections[0] is [plugin:k] and sections[1] is [plugin].
  const Config config = Config::from_text(
      "[DEFAULT]\n"
      "shared=from default\n"
      "[plugin:k]\n"
      "realm=\n"
      "[plugin]\n"
      "size=12\n");
  const auto sections = config.sections();
  // [DEFAULT] is not listed: three headers give two sections.
  ASSERT_EQ(sections.size(), 2u);
  const TestPluginConfig keyed(sections[0]);
  const TestPluginConfig plain(sections[1]);
  EXPECT_EQ(keyed.section_name, "plugin:k");
  EXPECT_EQ(plain.section_name, "plugin");

  // An explicit empty value is present.
  EXPECT_EQ(keyed.get_option_string_or_default_(sections[0], "realm"), "");
  // The 12 in [plugin] does not reach [plugin:k]; the two sections are independent, and the
  // default "8" applies.
  EXPECT_EQ(keyed.get_option_string_or_default_(sections[0], "size"), "8");
  EXPECT_EQ(keyed.get_option_string_or_default_(sections[0], "shared"), "from default");
  EXPECT_EQ(plain.get_option(sections[1], "size", IntOption<uint32_t>(0, 100)), 12u);
  // The description follows the section passed in, not the one the object was built from.
  EXPECT_EQ(plain.get_option_description(sections[0], "size"), "option size in [plugin:k]");
  // [plugin] has no realm at all. The requirement must win over get_default, which would answer ""
  // for it.
  try {
    (void)plain.get_option_string_or_default_(sections[1], "realm");
    FAIL() << "a required option was not refused";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "option realm in [plugin] is required");
  }
}

TEST(harness_config, TextRoundTripsSectionsInOrder) {
  // The form to_text writes: one blank line between sections, no blanks around '=', no comments,
  // and options in the order given, so b stays before a.
  const std::string text =
      "[DEFAULT]\n"
      "plugin_folder=/opt/plugins\n"
      "\n"
      "[zeta]\n"
      "b=2\n"
      "a=1\n"
      "\n"
      "[alpha:one]\n"
      "empty=\n"
      "\n"
      "[alpha:two]\n"
      "path=/a b/c#d\n";
  // The same content written loosely, with comments, indentation, blanks around '=' and a carriage
  // return. The "#d" stays in the path because '#' opens a comment only at the start of a line.
  const Config config = Config::from_text(
      "# leading comment\n"
      "[DEFAULT]\n"
      "plugin_folder = /opt/plugins\n"
      "[zeta]\n"
      "  b = 2\r\n"
      "a=1\n"
      "[alpha:one]\n"
      "# inside\n"
      "empty=\n"
      "[alpha:two]\n"
      "path=/a b/c#d\n");
  EXPECT_EQ(config.to_text(), text);
  // Parsing the written form and writing it again must change nothing.
  const Config again = Config::from_text(config.to_text());
  EXPECT_EQ(again.to_text(), text);

  const auto sections = again.sections();
  ASSERT_EQ(sections.size(), 3u);
  EXPECT_EQ(sections[0]->name, "zeta");
  EXPECT_EQ(sections[1]->key, "one");
  // An empty value is present, while a missing option gives nullopt.
  EXPECT_EQ(sections[1]->get("empty"), std::optional<std::string>(""));
  EXPECT_FALSE(sections[1]->get("missing").has_value());
  // [alpha:two] has only a path; the lookup falls back to [DEFAULT].
  EXPECT_EQ(sections[2]->get("plugin_folder"), std::optional<std::string>("/opt/plugins"));
  EXPECT_EQ(again.get_default_section().name, "DEFAULT");
}

TEST(harness_config, SyntaxErrorsNameTheLine) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"[a]\nb\n", "line 2: expected option=value"},
      {"x=1\n", "line 1: option outside of a section"},
      {"[a\n", "line 1: section header lacks its closing ']'"},
      {"[a]\n[a]\n", "line 2: section [a] given twice"},
      {"[a:k]\nx=1\nx=2\n", "line 3: option 'x' given twice in [a:k]"},
      {"[a b]\n", "line 1: invalid section name 'a b'"},
      {"[a:]\n", "line 1: invalid section key in 'a:'"},
      {"[DEFAULT:k]\n", "line 1: [DEFAULT] takes no key"},
  };
  for (const auto& c : cases) {
    try {
      (void)Config::from_text(c.text);
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const ConfigSyntaxError& e) {
      EXPECT_STREQ(e.what(), c.message) << c.text;
    }
  }
}

class TestExposer : public SectionConfigExposer {
 public:
  using SectionConfigExposer::SectionConfigExposer;
  void expose() override {
    // The last argument marks an option as common: "shared" is recorded under {"common", ""}
    // instead of the plugin's own section.
    expose_option("size", int64_t{12}, int64_t{8}, false);
    expose_option("shared", std::string("x"), std::monostate{}, true);
  }
};

TEST(harness_config, ExposerRecordsIntoTheDump) {
  clear_exposure_dump();
  const Config config;
  // The first argument selects the mode: true is recorded as 0, false as 1. Two exposers with two
  // options each give the four entries expected below.
  TestExposer(true, config.get_default_section(), {"plugin", "k"}).expose();
  TestExposer(false, config.get_default_section(), {"plugin", ""}).expose();
  const auto dump = exposure_dump();
  ASSERT_EQ(dump.size(), 4u);
  EXPECT_EQ(dump[0], (ExposedOption{{"plugin", "k"}, 0, "size", int64_t{12}, int64_t{8}}));
  EXPECT_EQ(dump[1], (ExposedOption{{"common", ""}, 0, "shared", std::string("x"), {}}));
  EXPECT_EQ(dump[2].mode, 1);
  EXPECT_EQ(to_string(dump[0]), "plugin:k size=12 (default 8)");
  EXPECT_EQ(to_string(dump[3]), "common shared=\"x\" (default null)");
  clear_exposure_dump();
}

TEST(harness_config, SetErrorKeepsTheFirstReport) {
  PluginFuncEnv env(nullptr);
  EXPECT_EQ(get_app_info(&env), nullptr);
  // The format is filled in at once, "%s=%d" with "a" and 1 giving "a=1", and the second report
  // changes neither type nor message.
  set_error(&env, ErrorType::kConfigInvalidArgument, "%s=%d", "a", 1);
  set_error(&env, ErrorType::kRuntimeError, "later");
  ASSERT_TRUE(env.error().has_value());
  EXPECT_EQ(env.error()->type, ErrorType::kConfigInvalidArgument);
  EXPECT_EQ(env.error()->message, "a=1");
}

TEST(harness_config, ExceptionsBecomeErrorKinds) {
  const auto report = [](auto thrower) {
    PluginFuncEnv env(nullptr);
    try {
      thrower();
    } catch (...) {
      // This must run inside the handler, because the current exception exists only there.
      set_error_from_current_exception(&env);
    }
    return *env.error();
  };
  const auto config = report([] { throw std::invalid_argument("bad option"); });
  EXPECT_EQ(config.type, ErrorType::kConfigInvalidArgument);
  EXPECT_EQ(config.message, "bad option");
  const auto runtime = report([] { throw std::runtime_error("no memory map"); });
  EXPECT_EQ(runtime.type, ErrorType::kRuntimeError);
  EXPECT_EQ(runtime.message, "no memory map");
  // An int has no what(), so a fixed message stands in.
  const auto other = report([] { throw 42; });
  EXPECT_EQ(other.type, ErrorType::kUndefinedError);
  EXPECT_EQ(other.message, "Unexpected exception");
}

TEST(harness_config, JoinTable) {
  EXPECT_EQ(join(std::vector<std::string>{}, ", "), "");
  EXPECT_EQ(join(std::vector<std::string>{"a"}, ", "), "a");
  EXPECT_EQ(join(std::vector<std::string>{"a", "b", "c"}, ", "), "a, b, c");
}

}  // namespace
}  // namespace quarn_harness
