// The XML reader and the charset-file reader, on small texts.
#include <cstdio>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "catalogue/ascii_byte_tables.h"
#include "catalogue/charset_ops_tables.h"
#include "qn_charsets.h"
#include "qn_collation.h"
#include "records/charset_state.h"
#include "registry/charset_file.h"
#include "registry/collation_registry.h"
#include "tests/charset_file_texts.h"
#include "tests/test_charset_loader.h"

namespace {

using charset_test::eight_bit_charset;
using charset_test::hex_map;
using charset_test::Loader_report;
using charset_test::Test_charset_loader;
using quarn::collation::CollationRegistry;
using quarn::collation::Name;

// Fixture that feeds small charset XML texts to the reader and checks what lands in the collation
// registry and in the loader's reports. SetUp starts the collation library with the fixture's own
// loader and TearDown shuts it down; gtest builds a new fixture for each test, so ids such as 1305
// can recur in different tests. A test calls parse() first, then looks records up by name or id.
// Malformed text shows up in the parse result, while skipped or unknown items show up in
// loader_.reports.
class charset_xml : public testing::Test {
 protected:
  void SetUp() override { quarn::collation::initialize(nullptr, &loader_); }
  void TearDown() override { quarn::collation::shutdown(); }

  struct Parsed {
    // True means the parse failed, following the return value of qn_charset_file_parse.
    bool failed;
    // Position and reason when the text is malformed. Tests that expect success stream it into the
    // assertion, so a surprise failure explains itself.
    std::string argument;
  };

  Parsed parse(const std::string& text) {
    QN_CHARSET_ERRMSG error{};
    const bool failed = qn_charset_file_parse(&loader_, text.data(), text.size(), &error);
    // The argument is copied into a std::string, so the result outlives the local error struct.
    return {failed, error.argument};
  }

  // Gives null for a name that was not registered, which the tests use to prove that a collation
  // was skipped. The lookup ignores letter case: "x_general_ci" finds a record named
  // "X_General_CI".
  static CHARSET_INFO* record(const char* name) {
    return CollationRegistry::current()->peek_by_name(Name(name));
  }

  // Yields all state bits as one number, so an equality check also fails on a bit that should not
  // be set.
  static uint32_t state(const CHARSET_INFO& cs) { return quarn::charset::state_bits(cs); }

  // The library holds this address from SetUp on. gtest destroys the fixture only after TearDown,
  // so the loader is still alive during shutdown.
  Test_charset_loader loader_;
};

TEST_F(charset_xml, EmptyCharsetsReadWithoutAddingAnything) {
  // Taken after SetUp, so allocations made by initialization do not count against the two parses.
  // The second text names a charset but gives it no collation, and that must leave nothing behind
  // either.
  const int allocations = loader_.lasting_allocations;
  for (const char* text : {"<charsets/>",
                           "<?xml version='1.0' encoding=\"utf-8\"?>\n<!-- none -->\n<charsets>\n"
                           "  <charset><name>t</name></charset>\n</charsets>\n"}) {
    SCOPED_TRACE(text);
    const Parsed parsed = parse(text);
    EXPECT_FALSE(parsed.failed) << parsed.argument;
  }
  EXPECT_TRUE(loader_.reports.empty());
  EXPECT_EQ(loader_.lasting_allocations, allocations);
}

TEST_F(charset_xml, MalformedTextsFailWithLineAndPosition) {
  const struct {
    std::string text;
    std::string argument;
  } rows[] = {
      {"<charsets><charset>", "at line 1 pos 19: unexpected END-OF-INPUT"},
      {"<charsets>\n <charset>\n", "at line 3 pos 1: unexpected END-OF-INPUT"},
      {"<a></b>", "at line 1 pos 6: '</b>' unexpected ('</a>' wanted)"},
      {"<charsets>\n</charset>",
       "at line 2 pos 10: '</charset>' unexpected ('</charsets>' wanted)"},
      {"</a>", "at line 1 pos 3: '</a>' unexpected (END-OF-INPUT wanted)"},
      {"<=>", "at line 1 pos 2: '=' unexpected (ident or '/' wanted)"},
      {"<a b=>", "at line 1 pos 6: '>' unexpected (ident or string wanted)"},
      {"<a></>", "at line 1 pos 6: '>' unexpected (ident wanted)"},
      {"<?xml v='1'>", "at line 1 pos 12: '>' unexpected ('?' wanted)"},
      {"<a x", "at line 1 pos 4: END-OF-INPUT unexpected ('>' wanted)"},
      {"<a <", "at line 1 pos 4: '<' unexpected ('>' wanted)"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    const Parsed parsed = parse(row.text);
    EXPECT_TRUE(parsed.failed);
    EXPECT_EQ(parsed.argument, row.argument);
  }
}

TEST_F(charset_xml, UnknownElementsAreWarningsAndReadingGoesOn) {
  const Parsed parsed =
      parse("<charsets><charset><name>t</name><shape side='1'/></charset></charsets>");
  EXPECT_FALSE(parsed.failed) << parsed.argument;
  // An assertion that stops the test, because the lines below index into the reports. The one
  // unknown element gives two: one for shape itself and one for its side attribute, which is named
  // in the path like a child element.
  ASSERT_EQ(loader_.reports.size(), 2u);
  const Loader_report& element = loader_.reports[0];
  EXPECT_EQ(element.level, QN_LOG_WARNING);
  EXPECT_EQ(element.code, 90u);
  EXPECT_EQ(element.text, "Unknown LDML tag: 'charsets/charset/shape'.");
  EXPECT_EQ(loader_.reports[1].text, "Unknown LDML tag: 'charsets/charset/shape/side'.");
}

// Three collations share one charset and differ in what they declare: a binary flag, a map of
// their own, or neither. The flag is written once as an attribute and once as a nested element,
// and both forms must work.
TEST_F(charset_xml, EightBitCollationsGetTablesAndStateFromTheirMaps) {
  const std::string collation_map = hex_map(qn_to_upper_ascii, 256, 2);
  const Parsed parsed =
      parse("<charsets>\n" +
            eight_bit_charset("xbin",
                              "<collation name=\"x_ci\" id=\"1300\" "
                              "flag=\"binary\"/>\n"
                              "<collation name='X_General_CI' id='1301'>"
                              "<flag>primary</flag><map>" +
                                  collation_map +
                                  "</map></collation>\n"
                                  "<collation name='x_partial_ci' id='1302'/>\n") +
            "</charsets>\n");
  ASSERT_FALSE(parsed.failed) << parsed.argument;

  const CHARSET_INFO* binary = record("x_ci");
  ASSERT_NE(binary, nullptr);
  EXPECT_EQ(binary->id, 1300u);
  // The binary flag is enough to count as loaded although no collation map exists, since its
  // handler is the _bin one. The flag decides this, not the name, which ends in _ci.
  EXPECT_EQ(state(*binary), CS_STATE_BINARY | CS_STATE_AVAILABLE | CS_STATE_TABLES_LOADED);
  EXPECT_STREQ(binary->charset_name, "xbin");
  EXPECT_EQ(binary->charset_ops, &qn_charset_ops_8bit);
  EXPECT_EQ(binary->collation_ops, &qn_collation_ops_8bit_bin);
  EXPECT_EQ(binary->min_char_bytes, 1u);
  EXPECT_EQ(binary->max_char_bytes, 1u);
  EXPECT_EQ(binary->collation_map, nullptr);
  ASSERT_NE(binary->unicode_map, nullptr);
  EXPECT_EQ(binary->unicode_map[0xE9], 0xE9);
  ASSERT_NE(binary->ctype_map, nullptr);
  // Compares 257 bytes because the ctype table has one entry more than the 256 byte values.
  EXPECT_EQ(std::memcmp(binary->ctype_map, qn_ctype_ascii_classes, 257), 0);
  EXPECT_NE(binary->lexer_state_map, nullptr);
  EXPECT_NE(binary->lexer_ident_map, nullptr);
  EXPECT_EQ(CollationRegistry::current()->peek_binary(Name("xbin")), binary);
  EXPECT_EQ(CollationRegistry::current()->peek_by_id(1300), binary);

  const CHARSET_INFO* general = record("x_general_ci");
  ASSERT_NE(general, nullptr);
  EXPECT_STREQ(general->name, "X_General_CI");  // names are kept as written
  EXPECT_EQ(state(*general), CS_STATE_PRIMARY | CS_STATE_AVAILABLE | CS_STATE_TABLES_LOADED);
  EXPECT_EQ(general->collation_ops, &qn_collation_ops_8bit_simple);
  ASSERT_NE(general->collation_map, nullptr);
  EXPECT_EQ(general->collation_map['a'], 'A');
  EXPECT_EQ(CollationRegistry::current()->peek_primary(Name("xbin")), general);

  // Neither a collation map nor the binary flag: the tables are not complete.
  const CHARSET_INFO* partial = record("x_partial_ci");
  ASSERT_NE(partial, nullptr);
  EXPECT_EQ(state(*partial), CS_STATE_AVAILABLE);
  // An incomplete collation is registered without any warning; only its missing
  // CS_STATE_TABLES_LOADED bit tells it apart.
  EXPECT_TRUE(loader_.reports.empty());
}

TEST_F(charset_xml, DeclarationsWhoseStringsHoldSlashesClose) {
  const std::string collation_map = hex_map(qn_to_upper_ascii, 256, 2);
  // The DOCTYPE strings contain the same slash that separates components in element paths. If
  // closing the declaration cut at the last slash, part of it would stay open and </charsets>
  // would no longer match.
  const Parsed parsed = parse(
      "<?xml version='1.0'?>\n"
      "<!DOCTYPE charsets PUBLIC \"-//X//DTD Charsets//EN\" \"charsets.dtd\">\n"
      "<charsets>\n" +
      eight_bit_charset("xdoc", "<collation name='xdoc_general_ci' id='1305'><map>" +
                                    collation_map + "</map></collation>\n") +
      "</charsets>\n");
  ASSERT_FALSE(parsed.failed) << parsed.argument;
  const CHARSET_INFO* general = record("xdoc_general_ci");
  ASSERT_NE(general, nullptr);
  EXPECT_EQ(general->id, 1305u);
  EXPECT_EQ(general->collation_ops, &qn_collation_ops_8bit_simple);

  // A closing name still has to be the whole innermost component.
  for (const char* text : {"<a><b></a/b>", "<ab></b>"}) {
    SCOPED_TRACE(text);
    // "</a/b>" must not close two levels at once, and "</b>" must not match the tail of "ab".
    EXPECT_TRUE(parse(text).failed);
  }
}

TEST_F(charset_xml, UnicodeMapsDecideTheAsciiStates) {
  uint16_t shifted[256];
  uint16_t low[256];
  for (unsigned i = 0; i < 256; ++i) {
    // A single changed entry is enough: byte 0x41 maps to 0x391 instead of itself, so the charset
    // must be marked as not ASCII.
    shifted[i] = static_cast<uint16_t>(i == 'A' ? 0x391 : i);
    // Folds the upper half onto the lower, for example 0xE9 to 0x69, so every mapped value stays
    // below 0x80 and the charset counts as ASCII only.
    low[i] = static_cast<uint16_t>(i & 0x7F);
  }
  const auto charset = [](const char* name, const std::string& unicode, const char* collation) {
    return std::string("<charset name='") + name + "'><unicode><map>" + unicode +
           "</map></unicode>" + collation + "</charset>";
  };
  const Parsed parsed = parse(
      "<charsets>" +
      charset("shifted", hex_map(shifted, 256, 4), "<collation name='s_ci' id='1303'/>") +
      charset("low", hex_map(low, 256, 4), "<collation name='l_ci' id='1304'/>") + "</charsets>");
  ASSERT_FALSE(parsed.failed) << parsed.argument;
  // CS_STATE_TABLES_LOADED is absent because these charsets supply just a Unicode map, with no
  // collation map or binary flag.
  EXPECT_EQ(state(*record("s_ci")), CS_STATE_AVAILABLE | CS_STATE_NOT_ASCII);
  EXPECT_EQ(state(*record("l_ci")), CS_STATE_AVAILABLE | CS_STATE_ASCII_ONLY);
}

TEST_F(charset_xml, RulesBecomeTheRuleTextOfUnicodeCollations) {
  const Parsed parsed = parse(R"(<charsets>
<charset name="UTF8">
<collation name="utf8_Test_ci" id="1350">
<rules>
  <reset>a</reset><p>b</p>
  <pc>xyz</pc>
  <x><context>c</context><s>v</s></x>
  <x><t>w</t><extend>e</extend></x>
  <reset><before>2</before>o</reset><i>q</i>
  <reset><first_primary_ignorable/></reset><q>r</q>
  <pc>\u00E9é</pc>
</rules>
<settings strength="2"/>
</collation>
</charset>
<charset name="ucs2"><collation name="ucs2_test_ci" id="1351"/></charset>
</charsets>)");
  ASSERT_FALSE(parsed.failed) << parsed.argument;

  // The utf8 prefix becomes utf8mb3 and the name is lowercased, unlike the eight-bit names, which
  // stay as written.
  const CHARSET_INFO* utf8 = record("utf8mb3_test_ci");
  ASSERT_NE(utf8, nullptr);
  EXPECT_EQ(utf8->id, 1350u);
  EXPECT_STREQ(utf8->name, "utf8mb3_test_ci");
  EXPECT_STREQ(utf8->charset_name, "utf8mb3");
  // Each rule element becomes an operator: p gives <, s gives <<, t gives <<<, q gives <<<< and i
  // gives =. <pc>xyz</pc> expands to <x<y<z, a context goes before the character with a bar, an
  // extend follows a slash, and the strength setting ends the text.
  EXPECT_STREQ(utf8->rules_text,
               " &a<b<x<y<z<<c|v<<<w / e &[before 2]o=q &[first primary ignorable]<<<<r"
               "<\\u00E9<\xC3\xA9[strength 2]");
  EXPECT_EQ(state(*utf8),
            CS_STATE_COMPLEX_SORT | CS_STATE_UNICODE | CS_STATE_TABLES_LOADED | CS_STATE_AVAILABLE);
  // Handlers and ctype map are the very pointers of the compiled utf8mb3 Unicode collation, so the
  // new record shares them.
  EXPECT_EQ(utf8->collation_ops, qn_charset_utf8mb3_unicode_ci.collation_ops);
  EXPECT_EQ(utf8->charset_ops, qn_charset_utf8mb3_unicode_ci.charset_ops);
  EXPECT_EQ(utf8->ctype_map, qn_charset_utf8mb3_unicode_ci.ctype_map);
  EXPECT_EQ(utf8->sort_key_multiplier, 8u);
  EXPECT_EQ(utf8->max_char_bytes, 3u);
  EXPECT_NE(utf8->lexer_state_map, nullptr);

  const CHARSET_INFO* ucs2 = record("ucs2_test_ci");
  ASSERT_NE(ucs2, nullptr);
  // Without a rules element the text stays null, yet the state below still counts the tables as
  // loaded.
  EXPECT_EQ(ucs2->rules_text, nullptr);
  EXPECT_EQ(state(*ucs2), CS_STATE_COMPLEX_SORT | CS_STATE_UNICODE | CS_STATE_TABLES_LOADED |
                              CS_STATE_NOT_ASCII | CS_STATE_AVAILABLE);
  EXPECT_EQ(ucs2->min_char_bytes, 2u);
  // No lexer maps are built here, in contrast to utf8mb3; a ucs2 character takes at least two
  // bytes.
  EXPECT_EQ(ucs2->lexer_state_map, nullptr);
}

TEST_F(charset_xml, IdsBeyondTheLastCollationFailTheReading) {
  // The second id is 2^32 + 33. Cut to 32 bits it would become 33, the id of a compiled collation.
  for (const char* id : {"2048", "4294967329"}) {
    SCOPED_TRACE(id);
    // The loader lives through both rounds, so old reports must go before the count of one can
    // hold.
    loader_.reports.clear();
    const Parsed parsed =
        parse(std::string("<charsets><charset name='big'><collation name='big_ci' id='") + id +
              "'/></charset></charsets>");
    EXPECT_TRUE(parsed.failed);
    ASSERT_EQ(loader_.reports.size(), 1u);
    EXPECT_EQ(loader_.reports[0].level, QN_LOG_ERROR);
    EXPECT_EQ(loader_.reports[0].code, 85u);
    EXPECT_EQ(loader_.reports[0].text, std::string("Too big collation id: ") + id + ".");
    EXPECT_EQ(record("big_ci"), nullptr);
  }
  // 4294967329 does not wrap around to 33.
  EXPECT_EQ(CollationRegistry::current()->peek_by_id(33), &qn_charset_utf8mb3_general_ci);
}

TEST_F(charset_xml, CompiledRecordsAndTheirIdsAreNeverTaken) {
  // Remembered before the parse, because the compiled record is a global that a faulty merge would
  // change in place.
  const uint8_t* const compiled_map = qn_charset_latin1.collation_map;
  ASSERT_NE(compiled_map, nullptr);
  const std::string map = hex_map(qn_to_upper_ascii, 256, 2);
  const Parsed parsed =
      parse("<charsets>" +
            eight_bit_charset("latin1", "<collation name='latin1_swedish_ci' id='8'><map>" + map +
                                            "</map></collation>") +
            eight_bit_charset("other",
                              "<collation name='other_ci' id='33' flag='primary'/>"
                              "<collation name='other_bin' id='1305'/>") +
            "</charsets>");
  ASSERT_FALSE(parsed.failed) << parsed.argument;

  // The compiled record of the same name is left as it is, without a report.
  EXPECT_EQ(qn_charset_latin1.collation_map, compiled_map);
  EXPECT_EQ(record("latin1_swedish_ci"), &qn_charset_latin1);

  // Only the clash over id 33 is reported. It is a warning and the parse goes on, whereas an id
  // that is too big is an error that ends it.
  ASSERT_EQ(loader_.reports.size(), 1u);
  EXPECT_EQ(loader_.reports[0].level, QN_LOG_WARNING);
  EXPECT_EQ(loader_.reports[0].code, 85u);
  EXPECT_EQ(loader_.reports[0].text, "Collation id 33 is already used by utf8mb3_general_ci.");
  EXPECT_EQ(record("other_ci"), nullptr);
  EXPECT_EQ(CollationRegistry::current()->peek_by_id(33), &qn_charset_utf8mb3_general_ci);

  // The skipped collation's flag does not carry over to the next one.
  const CHARSET_INFO* next = record("other_bin");
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(state(*next) & CS_STATE_PRIMARY, 0u);
}

TEST_F(charset_xml, FileRecordsAreFilledAgain) {
  // Declares the collation without maps or flag, so the record exists but its tables are
  // incomplete.
  const std::string declared =
      "<charsets><charset name='late'><collation name='late_ci' id='1306'/>"
      "</charset></charsets>";
  const std::string complete =
      "<charsets>" +
      eight_bit_charset("late", "<collation name='late_ci' id='1306' flag='binary'/>") +
      "</charsets>";
  ASSERT_FALSE(parse(declared).failed);
  CHARSET_INFO* late = record("late_ci");
  ASSERT_NE(late, nullptr);
  EXPECT_EQ(state(*late), CS_STATE_AVAILABLE);

  // Another id for the same name is skipped silently.
  ASSERT_FALSE(parse("<charsets><charset name='late'><collation name='late_ci' id='1307' "
                     "flag='binary'/></charset></charsets>")
                   .failed);
  // The skipped text carried a binary flag, so an unchanged state proves that nothing of it
  // reached the record.
  EXPECT_EQ(state(*late), CS_STATE_AVAILABLE);
  EXPECT_EQ(CollationRegistry::current()->peek_by_id(1307), nullptr);

  ASSERT_FALSE(parse(complete).failed);
  // The second complete declaration, with matching name and id, fills the existing record in
  // place. Pointers handed out earlier stay valid and see the new state.
  EXPECT_EQ(record("late_ci"), late);
  EXPECT_EQ(state(*late), CS_STATE_BINARY | CS_STATE_AVAILABLE | CS_STATE_TABLES_LOADED);
  EXPECT_NE(late->unicode_map, nullptr);
  EXPECT_TRUE(loader_.reports.empty());
}

}  // namespace
