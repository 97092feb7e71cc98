// The tailoring rule parser: rule texts against the rule lists they give, and malformed texts
// against the argument text of their error.
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "uca/coll_rules.h"

namespace {

// One rule as "base < chars [diffs]", code points in hex, then " before N" and " context".
std::string describe(const QN_TAILORING_RULE& rule) {
  // A list ends at its first zero or after QN_TAILORING_LENGTH entries, so a full list needs no
  // zero at its end. {0x61, 0xA48C, 0} gives "0061 A48C".
  const auto codes = [](const uint64_t* list) {
    std::string out;
    for (unsigned i = 0; i < QN_TAILORING_LENGTH && list[i] != 0; ++i) {
      // Room for the blank, the 16 hex digits a 64-bit value can take and the closing zero, 18
      // bytes in all.
      char code[24];
      // The width 4 is a minimum: 0x61 becomes 0061, while 0x1F600 keeps its five digits. The
      // blank is left out while out is still empty, so the list starts without one.
      std::snprintf(code, sizeof code, "%s%04llX", out.empty() ? "" : " ",
                    static_cast<unsigned long long>(list[i]));
      out += code;
    }
    return out;
  };
  std::string out = codes(rule.base) + " < " + codes(rule.chars) + " [";
  // The counts are joined without a separator, so "[2100]" can be read back level by level as long
  // as no count reaches 10.
  for (int d : rule.diff) out += std::to_string(d);
  out += "]";
  if (rule.before_level != 0) out += " before " + std::to_string(rule.before_level);
  if (rule.with_context) out += " context";
  return out;
}

// Holds copies in strings, since parse frees the rule list before it returns.
struct Parsed {
  bool ok;
  std::vector<std::string> rules;
  std::string error;
  // The base data as the parser left it, which a version option in the text may have changed from
  // the one passed to parse.
  const QN_UCA_DATA* uca;
  QN_SHIFT_METHOD shift_method;
};

// Runs the parser over one text and takes down everything the tests look at. A failed parse is not
// a test failure here; the caller judges ok.
Parsed parse(const std::string& text, const QN_UCA_DATA* uca = &qn_uca_400_data,
             const char* name = "test_ci") {
  QN_CHARSET_ERRMSG errmsg{};
  QN_TAILORING_RULES rules{};
  rules.uca = uca;
  rules.errmsg = &errmsg;
  rules.collation_name = name;
  Parsed parsed{};
  parsed.ok = qn_coll_rules_parse(text.data(), text.size(), &rules);
  // Done whatever ok says, so that rules added ahead of an error can be checked too.
  for (int64_t i = 0; i < rules.count; ++i) parsed.rules.push_back(describe(rules.rules[i]));
  if (!parsed.ok) {
    // Malformed texts are all expected to give this one code; what tells them apart is the
    // argument text.
    EXPECT_EQ(errmsg.code, 85u) << text;
    parsed.error = errmsg.argument;
  }
  parsed.uca = rules.uca;
  parsed.shift_method = rules.shift_method;
  // Has to come after the rules are described, since describe reads the list that is released
  // here.
  qn_tailoring_rules_free(&rules);
  return parsed;
}

// The description becomes part of the test's name, so it has to be unique within the suite and
// made of letters, digits and underscores.
struct Rules_case {
  const char* description;
  std::string text;
  std::vector<std::string> rules;
};

class uca_rules : public testing::TestWithParam<Rules_case> {};

TEST_P(uca_rules, GivesTheRuleList) {
  const Parsed parsed = parse(GetParam().text);
  // Stops here on a failed parse, so that the output shows the parser's message and not a puzzling
  // difference between lists.
  ASSERT_TRUE(parsed.ok) << parsed.error;
  EXPECT_EQ(parsed.rules, GetParam().rules);
}

// A shift adds one at its own level and clears the levels below it, counting from the previous
// rule of the same group: "&a <<< b << c <<<< d < e" goes 0010, 0100, 0101, 1000. "=" leaves the
// counts as they are. Characters after "/" go to the base and those after "|" to the chars, so
// "b|c/d" after "&a" gives base 0061 0064 and chars 0062 0063. An escape takes all hex digits that
// follow and keeps the low 32 bits: 1000000041 becomes 0041.
INSTANTIATE_TEST_SUITE_P(
    Texts, uca_rules,
    testing::ValuesIn(std::vector<Rules_case>{
        {"Plain", "&a<b", {"0061 < 0062 [1000]"}},
        {"BlanksTabsAndLineBreaks", " &\t a \n<\r\n b ", {"0061 < 0062 [1000]"}},
        {"EscapedCharacters", "&\\u00E1 <<< \\u00C1", {"00E1 < 00C1 [0010]"}},
        {"Utf8Characters", "&\xC3\xA1 <<< \xC3\x81", {"00E1 < 00C1 [0010]"}},
        {"EscapeTakesEveryHexDigit", "&a < \\u1F600", {"0061 < 1F600 [1000]"}},
        {"EscapeKeptIn32Bits", "&a < \\u1000000041", {"0061 < 0041 [1000]"}},
        {"LowerCaseHexDigits", "&a < \\u00e9", {"0061 < 00E9 [1000]"}},
        {"BackslashWithoutU", "&\\x < b", {"005C 0078 < 0062 [1000]"}},
        {"BackslashAtTheEnd", "&a < \\", {"0061 < 005C [1000]"}},
        {"BackslashUWithoutDigit", "&a < \\uz", {"0061 < 005C 0075 007A [1000]"}},
        {"ThreeByteCharacter", "&\xE4\xB8\x80 < \xE4\xB8\x81", {"4E00 < 4E01 [1000]"}},
        {"DifferencesAccumulate",
         "&a < b < c << d = e",
         {"0061 < 0062 [1000]", "0061 < 0063 [2000]", "0061 < 0064 [2100]",
          "0061 < 0065 [2100]"}},
        {"LowerLevelsRestart",
         "&a <<< b << c <<<< d < e",
         {"0061 < 0062 [0010]", "0061 < 0063 [0100]", "0061 < 0064 [0101]",
          "0061 < 0065 [1000]"}},
        {"GroupsStartAgain", "&a < b &c < d", {"0061 < 0062 [1000]", "0063 < 0064 [1000]"}},
        {"BeforeSecondary", "&[before 2]a << b", {"0061 < 0062 [0100] before 2"}},
        {"BeforeWords",
         "&[before tertiary]a <<< b &[BEFORE Quaternary]a <<<< c",
         {"0061 < 0062 [0010] before 3", "0061 < 0063 [0001] before 4"}},
        {"BeforePrimaryAppendsTheLastNonIgnorable",
         "&[before 1]b < \xC3\xA1",
         {"0062 A48C < 00E1 [1000] before 1"}},
        {"LogicalPosition", "&[last variable] < x", {"2183 < 0078 [1000]"}},
        {"FirstNonIgnorable", "&[first non-ignorable] < x", {"0009 < 0078 [1000]"}},
        {"BeforeAndLogicalPosition",
         "&[before 3][last primary ignorable] <<< x",
         {"20EA < 0078 [0010] before 3"}},
        {"Context", "&a < b|c", {"0061 < 0062 0063 [1000] context"}},
        {"ContextOfSeveral", "&a < b|cde", {"0061 < 0062 0063 0064 0065 [1000] context"}},
        {"ContextAndExtension", "&a < b|c/d", {"0061 0064 < 0062 0063 [1000] context"}},
        {"ResetOfTwo", "&ab < c", {"0061 0062 < 0063 [1000]"}},
        {"ContractionOfSix", "&a < bcdefg", {"0061 < 0062 0063 0064 0065 0066 0067 [1000]"}},
        {"ExtensionForOneRuleOnly",
         "&a < b/c < d",
         {"0061 0063 < 0062 [1000]", "0061 < 0064 [2000]"}},
        {"ContextForOneRuleOnly",
         "&a < b|c < d",
         {"0061 < 0062 0063 [1000] context", "0061 < 0064 [2000]"}},
        {"Empty", "", {}},
        {"BlanksOnly", " \t\r\n", {}},
        {"OptionsOnly", "[version 5.2.0][shift-after-method simple]", {}},
        {"ShiftAfterMethodExpand",
         "[shift-after-method expand] &a < b",
         {"0061 A48C < 0062 [1000]"}},
        {"ExpandThenSimple", "[shift-after-method expand][shift-after-method simple]&a<b",
         {"0061 < 0062 [1000]"}},
    }),
    [](const testing::TestParamInfo<Rules_case>& info) { return info.param.description; });

// The argument is compared whole: what the parser expected, the excerpt in quotes, then the
// collation name.
struct Error_case {
  const char* description;
  std::string text;
  std::string argument;
};

class uca_rules_errors : public testing::TestWithParam<Error_case> {};

TEST_P(uca_rules_errors, GiveTheArgumentText) {
  const Parsed parsed = parse(GetParam().text);
  EXPECT_FALSE(parsed.ok);
  EXPECT_EQ(parsed.error, GetParam().argument);
}

// The excerpt starts right behind the last token accepted, so blanks before the offending one are
// in it: "&a < " gives ' '. It runs for 29 bytes at most. Six characters is the limit for both
// lists, and what is added counts too: in "&abc < x/defg" the base holds abc and def, and g is one
// too many. "[before 1]" needs a place for the character it appends, so there a reset of six fails
// behind its last letter.
INSTANTIATE_TEST_SUITE_P(
    Texts, uca_rules_errors,
    testing::ValuesIn(std::vector<Error_case>{
        {"FifthLessThanStartsANewShift", "&a <<<<< b",
         "Character expected at '< b' for COLLATION : test_ci"},
        {"ShiftAtTheEnd", "&a <", "Character expected at '' for COLLATION : test_ci"},
        {"ShiftAndBlankAtTheEnd", "&a < ", "Character expected at ' ' for COLLATION : test_ci"},
        {"OptionAfterTheRules", "&a < b [version 5.2.0]",
         "EOF expected at ' [version 5.2.0]' for COLLATION : test_ci"},
        {"NoReset", "a < b", "EOF expected at 'a < b' for COLLATION : test_ci"},
        {"NoShift", "&a & b", "Shift expected at ' & b' for COLLATION : test_ci"},
        {"ResetAtTheEnd", "&a", "Shift expected at '' for COLLATION : test_ci"},
        {"EmptyReset", "&< b", "Character expected at '< b' for COLLATION : test_ci"},
        {"SevenInAContraction", "&a < bcdefgh",
         "Contraction is too long at 'h' for COLLATION : test_ci"},
        {"SevenInAReset", "&abcdefg < x",
         "Expansion is too long at 'g < x' for COLLATION : test_ci"},
        {"SixInAResetWithBeforePrimary", "&[before 1]abcdef < x",
         "Expansion is too long at ' < x' for COLLATION : test_ci"},
        {"ExtensionTooLong", "&abc < x/defg",
         "Expansion is too long at 'g' for COLLATION : test_ci"},
        {"ContextTooLong", "&a < b|cdefgh", "context is too long at 'h' for COLLATION : test_ci"},
        {"ContextWithoutCharacter", "&a < b|", "Character expected at '' for COLLATION : test_ci"},
        {"UnknownOption", "[foo] &a<b", "Syntax error at '[foo] &a<b' for COLLATION : test_ci"},
        {"NestedBracketsInAnOption", "[a[b]c] &a<b",
         "Syntax error at '[a[b]c] &a<b' for COLLATION : test_ci"},
        {"OtherVersion", "[version 9.0.0] &a<b",
         "Syntax error at '[version 9.0.0] &a<b' for COLLATION : test_ci"},
        {"BeforeOfAnotherLevel", "&[before 5]a < b",
         "Syntax error at '[before 5]a < b' for COLLATION : test_ci"},
        {"UnknownPosition", "&[last regular] < b",
         "Syntax error at '[last regular] < b' for COLLATION : test_ci"},
        {"OptionInsideAGroup", "&a < [first variable]",
         "Character expected at ' [first variable]' for COLLATION : test_ci"},
        {"UnterminatedOption", "&[before 1", "Character expected at '[before 1' for COLLATION : test_ci"},
        {"ControlByte", "&a < \x01", "Character expected at ' \x01' for COLLATION : test_ci"},
        {"DeleteByte", "&a < \x7F", "Character expected at ' \x7F' for COLLATION : test_ci"},
        {"FourByteUtf8", "&a < \xF0\x9F\x98\x80",
         "Character expected at ' \xF0\x9F\x98\x80' for COLLATION : test_ci"},
        {"MalformedUtf8", "&a < \xC3", "Character expected at ' \xC3' for COLLATION : test_ci"},
        {"ExcerptOf29Bytes", "&a < b [version 5.2.0] and some more text after it",
         "EOF expected at ' [version 5.2.0] and some mor' for COLLATION : test_ci"},
    }),
    [](const testing::TestParamInfo<Error_case>& info) { return info.param.description; });

TEST(uca_rules, VersionOptionsSwitchTheBaseData) {
  EXPECT_EQ(parse("[version 5.2.0] &a < b").uca, &qn_uca_520_data);
  // The option wins over the data the caller passed, and its keyword is read without regard to
  // case.
  EXPECT_EQ(parse("[VERSION 4.0.0] &a < b", &qn_uca_520_data).uca, &qn_uca_400_data);
  EXPECT_EQ(parse("&a < b", &qn_uca_900_data).uca, &qn_uca_900_data);
  // A text of options alone is enough to set the method; no rule has to follow.
  EXPECT_EQ(parse("[shift-after-method expand]").shift_method, QN_SHIFT_EXPAND);
}

TEST(uca_rules, LogicalPositionsComeFromTheBaseData) {
  // The same position gives another character under other base data, so the text alone does not
  // settle the base.
  EXPECT_EQ(parse("&[last variable] < x").rules[0], "2183 < 0078 [1000]");
  EXPECT_EQ(parse("&[last variable] < x", &qn_uca_520_data).rules[0], "1D371 < 0078 [1000]");
  EXPECT_EQ(parse("&[last variable] < x", &qn_uca_900_data).rules[0], "1D371 < 0078 [1000]");
  // The option is read before the group, so the position is looked up in the 5.2.0 data although
  // parse passes the 4.0.0 data.
  EXPECT_EQ(parse("[version 5.2.0] &[last non-ignorable] < x").rules[0], "1342E < 0078 [1000]");
}

TEST(uca_rules, ExpandingShiftsAddNothingTo900Data) {
  // With the 4.0.0 data the same text gives the base "0061 A48C".
  EXPECT_EQ(parse("[shift-after-method expand] &a < b", &qn_uca_900_data).rules,
            std::vector<std::string>{"0061 < 0062 [1000]"});
  // The level is still recorded in the rule; just the extra base character is left out.
  EXPECT_EQ(parse("&[before 1]b < c", &qn_uca_900_data).rules,
            std::vector<std::string>{"0062 < 0063 [1000] before 1"});
}

TEST(uca_rules, LongListsGrow) {
  std::string text = "&a";
  // Each round adds one rule of the same group, and "=" raises no count, so even the last one has
  // [0000].
  for (int i = 0; i < 300; ++i) text += " = b";
  const Parsed parsed = parse(text);
  ASSERT_TRUE(parsed.ok);
  EXPECT_EQ(parsed.rules.size(), 300u);
  // Looks at the last rule as well as the number, so that entries written after the list has grown
  // are checked.
  EXPECT_EQ(parsed.rules.back(), "0061 < 0062 [0000]");
}

TEST(uca_rules, TheArgumentIsCutAt190Bytes) {
  const std::string name(300, 'n');
  const Parsed parsed = parse("&a <", &qn_uca_400_data, name.c_str());
  // 190 bytes with the closing zero leave 189 characters. The fixed part takes 41 of them, so 148
  // of the 300 letters remain.
  EXPECT_EQ(parsed.error.size(), 189u);
  EXPECT_EQ(parsed.error.substr(0, 47), "Character expected at '' for COLLATION : nnnnnn");
}

TEST(uca_rules, RulesBeforeAnErrorStayForTheCaller) {
  // "&d" has no shift behind it and fails after b and c were added, so the count stands at 2.
  const Parsed parsed = parse("&a < b < c &d");
  EXPECT_FALSE(parsed.ok);
  EXPECT_EQ(parsed.rules.size(), 2u);
}

TEST(uca_rules, LexerTokens) {
  const std::string text = " <<<<<\t=/|[a[b]c]\\u41x &";
  QN_COLL_TOKEN token{};
  // The token is also the lexer's cursor: position and end are set once, and the same object goes
  // into each call.
  token.position = text.data();
  token.end = text.data() + text.size();
  std::vector<std::string> seen;
  // The test stands at the end of the loop so that the closing token is recorded too. An error
  // also ends the loop and then shows up as a difference in the list.
  do {
    qn_coll_rule_lex(&token);
    std::string item = std::to_string(token.kind);
    if (token.kind == QN_TOKEN_SHIFT) item += ":" + std::to_string(token.level);
    if (token.kind == QN_TOKEN_CHAR) item += ":" + std::to_string(token.code);
    seen.push_back(item);
  } while (token.kind != QN_TOKEN_END && token.kind != QN_TOKEN_ERROR);
  EXPECT_EQ(seen, (std::vector<std::string>{"1:4", "1:1", "1:0", "8", "9", "7", "5:65", "5:120",
                                            "4", "0"}));
}

}  // namespace
