// The collation registry: built-in records, names, lazy initialisation, charset files,
// restart, and lookups while a charset file is being read.
#include <atomic>
#include <latch>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue/ascii_byte_tables.h"
#include "qn_charsets.h"
#include "qn_collation.h"
#include "records/charset_state.h"
#include "registry/collation_registry.h"
#include "tests/charset_file_texts.h"
#include "tests/collation_pair_check.h"
#include "tests/like_bounds_check.h"
#include "tests/test_charset_loader.h"

namespace {

using charset_test::Test_charset_loader;
using quarn::collation::CollationRegistry;
using quarn::collation::Name;

bool is_ready(const CHARSET_INFO& cs) { return quarn::charset::is_ready(cs); }

// The registry and the built-in records are process-wide, so each test starts its own registry and
// the fixture stops it again. Without that, ready bits and map pointers would leak from one test
// into the next.
class charset_registry : public testing::Test {
 protected:
  // TearDown runs before the fixture's members are destroyed, so the registry is gone before the
  // loader whose memory it uses. Tests that already called shutdown themselves pass through here
  // as well.
  void TearDown() override { quarn::collation::shutdown(); }
  // Valid only between initialize and shutdown: current() is null afterwards and would be
  // dereferenced here.
  static CollationRegistry& registry() { return *CollationRegistry::current(); }

  // Outlives the registry, which is shut down first.
  Test_charset_loader loader;
};

// The find functions initialise a record before returning it, while the peek methods return what
// is registered and leave its state alone. Comparing addresses shows that the registry hands out
// the built-in record itself and not a copy.
TEST_F(charset_registry, BuiltInRecordsByNumberNameAndCharset) {
  quarn::collation::initialize(nullptr, nullptr);
  EXPECT_EQ(quarn::collation::find_by_id(63), &qn_charset_bin);
  EXPECT_EQ(quarn::collation::find_by_id(46), &qn_charset_utf8mb4_bin);
  EXPECT_EQ(quarn::collation::find_by_name(Name("UTF8MB3_General_CI")),
            &qn_charset_utf8mb3_general_ci);
  EXPECT_EQ(quarn::collation::find_primary(Name("Binary")), &qn_charset_bin);
  EXPECT_TRUE(is_ready(qn_charset_utf8mb3_general_ci));
  // Numbers without a collation give null and no failure.
  for (unsigned id : {0u, 100u, 2048u}) EXPECT_EQ(quarn::collation::find_by_id(id), nullptr);
  EXPECT_EQ(quarn::collation::find_by_name(Name("utf8_general_ci")), nullptr);

  EXPECT_EQ(registry().peek_primary(Name("utf8mb3")), &qn_charset_utf8mb3_general_ci);
  EXPECT_EQ(registry().peek_binary(Name("utf8mb3")), &qn_charset_utf8mb3_bin);
  // utf8mb4 has two binary collations; utf8mb4_bin is the one.
  EXPECT_EQ(registry().peek_binary(Name("utf8mb4")), &qn_charset_utf8mb4_bin);
  EXPECT_EQ(registry().peek_by_id(309), &qn_charset_utf8mb4_0900_bin);
  // A name that no registered collation carries gives null from peek as well.
  EXPECT_EQ(registry().peek_by_name(Name("filename")), nullptr);

  // Start marks every built-in record available, and the table's records as table entries.
  const CHARSET_INFO* german1 = registry().peek_by_name(Name("latin1_german1_ci"));
  // The assertion must stop the test here, since the next check dereferences the pointer.
  ASSERT_NE(german1, nullptr);
  // The mask keeps just the two bits under test, so other state bits of the record do not matter.
  EXPECT_EQ(quarn::charset::state_bits(*german1) & (CS_STATE_AVAILABLE | CS_STATE_TABLE_ENTRY),
            CS_STATE_AVAILABLE);
  EXPECT_EQ(
      quarn::charset::state_bits(qn_charset_latin1) & (CS_STATE_AVAILABLE | CS_STATE_TABLE_ENTRY),
      CS_STATE_AVAILABLE | CS_STATE_TABLE_ENTRY);
}

TEST_F(charset_registry, NamesFoldThroughLatin1AndAreCut) {
  // The literals are split because a hex escape takes in every hex digit that follows: \xC0Bc
  // would be read as one escape. Folding turns 0xC0 into 0xE0 and 0x8A into 0x9A, and leaves the
  // underscore as it is.
  EXPECT_EQ(Name("\xC0"
                 "Bc_\x8A")
                .text(),
            "\xE0"
            "bc_\x9A");
  // A null pointer stands for the empty name, even when a length of 5 is given with it. For real
  // text the length cuts, so 2 of "abc" leaves "ab".
  EXPECT_EQ(Name(nullptr), Name(""));
  EXPECT_EQ(Name(nullptr, 5), Name(""));
  EXPECT_EQ(Name("abc", 2), Name("ab"));
  const std::string long_name(300, 'X');
  // Of the 300 letters, 256 are kept, folded to lower case.
  EXPECT_EQ(Name(long_name.c_str()).text(), std::string(256, 'x'));
}

TEST_F(charset_registry, ShutdownLeavesRecordsToBeInitialisedAgain) {
  // With neither a directory nor a loader, only built-in records are available and the registry
  // uses a loader of its own.
  quarn::collation::initialize(nullptr, nullptr);
  ASSERT_EQ(quarn::collation::find_by_id(33), &qn_charset_utf8mb3_general_ci);
  // The test has not looked this record up: only id 33 was asked for, so its maps do not depend on
  // its own initialisation.
  ASSERT_NE(qn_charset_bin.lexer_state_map, nullptr);
  quarn::collation::shutdown();
  // After shutdown the lookup functions may still be called and answer null, but there is no
  // registry object to reach through current().
  EXPECT_EQ(CollationRegistry::current(), nullptr);
  EXPECT_EQ(quarn::collation::find_by_id(33), nullptr);
  // The ready bit lives in the global record and outlasts the registry, so shutdown has to clear
  // it. Otherwise the next start would take the record as initialised while its maps are gone.
  EXPECT_FALSE(is_ready(qn_charset_utf8mb3_general_ci));
  // The maps were the stopped registry's loader's memory.
  EXPECT_EQ(qn_charset_bin.lexer_state_map, nullptr);

  quarn::collation::initialize(nullptr, nullptr);
  EXPECT_EQ(quarn::collation::find_by_id(33), &qn_charset_utf8mb3_general_ci);
  EXPECT_TRUE(is_ready(qn_charset_utf8mb3_general_ci));
  EXPECT_NE(qn_charset_bin.lexer_state_map, nullptr);

  // With a loader of the caller's, the maps stay while the loader does, and the next start
  // builds them again in its own loader's memory.
  quarn::collation::initialize(nullptr, &loader);
  // No lookup comes between the start and this read, so the maps must have been built by
  // initialize itself.
  const uint8_t* maps = qn_charset_bin.lexer_state_map;
  const int allocations = loader.lasting_allocations;
  EXPECT_GT(allocations, 0);
  quarn::collation::shutdown();
  EXPECT_EQ(qn_charset_bin.lexer_state_map, maps);
  quarn::collation::initialize(nullptr, &loader);
  // Each start makes the same number of lasting allocations, hence exactly twice the first count.
  // The loader still holds the first blocks, so the new map cannot reuse the old address, which
  // the next check relies on.
  EXPECT_EQ(loader.lasting_allocations, 2 * allocations);
  EXPECT_NE(qn_charset_bin.lexer_state_map, maps);
}

// The trailing slash belongs to the value: the keys in loader.files are this prefix followed by
// the file name.
constexpr const char* kDirectory = "charsets/";

// Index.xml names a set whose tables are in its own file.
const char* const kIndex =
    "<charsets><charset name='dict'><collation name='dict_ci' id='1310'/></charset></charsets>";

// Builds the text of dict.xml. It repeats dict_ci from the index, now with a map, and adds
// dict_bin, which the index does not name. Extra collations get consecutive ids from 1400 and
// names numbered from 0, so number 7 is dict_7_ci with id 1407; they carry no map.
std::string dict_file(int extra_collations) {
  std::string collations =
      "<collation name='dict_ci' id='1310'><map>41 42</map></collation>"
      "<collation name='dict_bin' id='1311' flag='binary'/>";
  for (int i = 0; i < extra_collations; ++i) {
    collations += "<collation name='dict_" + std::to_string(i) + "_ci' id='" +
                  std::to_string(1400 + i) + "'/>";
  }
  return "<charsets>" + charset_test::eight_bit_charset("dict", collations) + "</charsets>";
}

TEST_F(charset_registry, CharsetFileIsReadOnceWhenItsCollationIsFirstUsed) {
  loader.files = {{"charsets/Index.xml", kIndex}, {"charsets/dict.xml", dict_file(0)}};
  quarn::collation::initialize(kDirectory, &loader);
  // Starting reads the index alone. The set's own file waits for the first lookup that needs it.
  EXPECT_EQ(loader.loaded, std::vector<std::string>{"charsets/Index.xml"});
  CHARSET_INFO* dict = registry().peek_by_id(1310);
  ASSERT_NE(dict, nullptr);
  // The whole state is compared: the record is known, but neither its tables are loaded nor is it
  // ready.
  EXPECT_EQ(quarn::charset::state_bits(*dict), CS_STATE_AVAILABLE);

  // Whatever the 8-bit init answers, the lookup reads the set's file first.
  (void)quarn::collation::find_by_id(1310);
  EXPECT_EQ(loader.loaded, (std::vector<std::string>{"charsets/Index.xml", "charsets/dict.xml"}));
  // The file fills the record that the index created, so pointers taken earlier stay valid.
  EXPECT_EQ(registry().peek_by_id(1310), dict);
  EXPECT_NE(quarn::charset::state_bits(*dict) & CS_STATE_TABLES_LOADED, 0u);
  // This collation appears only in dict.xml, so finding it shows that reading the file also
  // registers new records.
  EXPECT_NE(registry().peek_by_name(Name("dict_bin")), nullptr);

  (void)quarn::collation::find_by_name(Name("dict_ci"));
  // A second lookup, this time by name, adds no read to the list.
  EXPECT_EQ(loader.loaded.size(), 2u);
  EXPECT_TRUE(loader.reports.empty());
}

// Weights that put each upper-case letter just before its lower-case one: A < a < B.
std::string upper_first_weights() {
  // The letters get consecutive weights from 0x80: A is 0x80, a is 0x81, B is 0x82, and so on up
  // to z at 0xB3. Other bytes keep their own value, so some high bytes share a weight with a
  // letter; the test does not compare those.
  uint8_t weights[256];
  for (unsigned b = 0; b < 256; ++b) weights[b] = static_cast<uint8_t>(b);
  for (unsigned i = 0; i < 26; ++i) {
    weights['A' + i] = static_cast<uint8_t>(0x80 + 2 * i);
    weights['a' + i] = static_cast<uint8_t>(0x81 + 2 * i);
  }
  return charset_test::hex_map(weights, 256, 2);
}

TEST_F(charset_registry, CharsetFileCollationsAreFoundAndInitialised) {
  // The index gives just names and ids, and words.xml supplies the maps. Both collations belong to
  // one set, so the first lookup reads the tables for both.
  loader.files = {
      {"charsets/Index.xml",
       "<charsets><charset name='words'><collation name='words_cs' id='1340'/>"
       "<collation name='words_ci' id='1341'/></charset></charsets>"},
      {"charsets/words.xml",
       "<charsets>" +
           charset_test::eight_bit_charset(
               "words", "<collation name='words_cs' id='1340'><map>" + upper_first_weights() +
                            "</map></collation><collation name='words_ci' id='1341'><map>" +
                            charset_test::hex_map(qn_to_upper_ascii, 256, 2) +
                            "</map></collation>") +
           "</charsets>"}};
  quarn::collation::initialize(kDirectory, &loader);

  const CHARSET_INFO* cs = quarn::collation::find_by_name(Name("words_cs"));
  ASSERT_NE(cs, nullptr);
  // The file carries no flag for case sensitivity, yet this record gets the bit and words_ci below
  // does not. Comparing the complete state also rules out any stray bit.
  EXPECT_EQ(quarn::charset::state_bits(*cs),
            CS_STATE_AVAILABLE | CS_STATE_TABLES_LOADED | CS_STATE_CASE_SENSITIVE | CS_STATE_READY);
  const uint8_t upper[] = "A", lower[] = "a", next[] = "B";
  EXPECT_LT(cs->collation_ops->compare(cs, upper, 1, lower, 1, false), 0);
  EXPECT_LT(cs->collation_ops->compare(cs, lower, 1, next, 1, false), 0);
  // Byte 0xFF keeps weight 0xFF, which no other byte has, so it is the greatest sort code.
  EXPECT_EQ(cs->max_sort_code, 0xFFu);
  uint8_t byte = 0;
  // Encoding needs the way back from Unicode to bytes, so this shows that initialisation prepared
  // it. The end pointer leaves room for exactly one byte, and the result is the number of bytes
  // written.
  EXPECT_EQ(cs->charset_ops->encode_char(cs, 0xE9, &byte, &byte + 1), 1);
  EXPECT_EQ(byte, 0xE9);

  const CHARSET_INFO* ci = quarn::collation::find_by_id(1341);
  ASSERT_NE(ci, nullptr);
  EXPECT_EQ(quarn::charset::state_bits(*ci) & CS_STATE_CASE_SENSITIVE, 0u);
  // The upper-case table serves as weights here, so a weighs the same as A and the two compare
  // equal.
  EXPECT_EQ(ci->collation_ops->compare(ci, upper, 1, lower, 1, false), 0);
  EXPECT_EQ(ci->max_sort_code, 0xFFu);
  EXPECT_TRUE(loader.reports.empty());
}

// Identity weights with two bytes' weights swapped.
std::string swapped_weights(uint8_t first, uint8_t second) {
  // Every byte starts with its own value as weight. After the swap of 0x20 and 0x21, the space
  // weighs 0x21 and the exclamation mark 0x20, and all weights are still distinct.
  uint8_t weights[256];
  for (unsigned b = 0; b < 256; ++b) weights[b] = static_cast<uint8_t>(b);
  std::swap(weights[first], weights[second]);
  return charset_test::hex_map(weights, 256, 2);
}

TEST_F(charset_registry, CharsetFileCollationsPadAndBoundByWeight) {
  loader.files = {
      {"charsets/Index.xml",
       "<charsets><charset name='swaps'><collation name='swaps_space_ci' id='1342'/>"
       "<collation name='swaps_nul_ci' id='1343'/></charset></charsets>"},
      {"charsets/swaps.xml",
       "<charsets>" +
           charset_test::eight_bit_charset(
               "swaps", "<collation name='swaps_space_ci' id='1342'><map>" +
                            swapped_weights(0x20, 0x21) +
                            "</map></collation><collation name='swaps_nul_ci' id='1343'><map>" +
                            swapped_weights(0x00, 0xE4) + "</map></collation>") +
           "</charsets>"}};
  // Each collation has one swap: the first moves the weight of the space, the second gives the
  // lowest weight to a byte other than NUL.
  quarn::collation::initialize(kDirectory, &loader);

  // The space weighs 0x21: keys are padded with that weight, not with the space's byte.
  const CHARSET_INFO* space = quarn::collation::find_by_id(1342);
  ASSERT_NE(space, nullptr);
  // Makes a key of three weights in a buffer with room for eight, so the buffer size does not
  // limit the result.
  const auto key = [space](const std::string& text) {
    uint8_t buffer[8];
    const size_t length = space->collation_ops->make_sort_key(
        space, buffer, sizeof buffer, 3, reinterpret_cast<const uint8_t*>(text.data()), text.size(),
        0);
    return std::string(reinterpret_cast<const char*>(buffer), length);
  };
  // Trailing spaces weigh 0x21 each, the same as the padding, so both texts give the same three
  // bytes. Padding with 0x20 would make the keys differ although the texts compare equal.
  EXPECT_EQ(key("a  "), key("a"));
  EXPECT_EQ(key("a"), "a\x21\x21");
  // Only the first pair is equal. In the second, the exclamation mark weighs 0x20 and is compared
  // with padding of weight 0x21.
  EXPECT_EQ(charset_test::check_collation_pairs(
                *space, std::vector<charset_test::Text_pair>{{"a  ", "a"}, {"a!", "a"}})
                .equal,
            1u);

  // 0xE4 weighs 0, below every other byte: the LIKE minimum is made of it.
  const CHARSET_INFO* nul = quarn::collation::find_by_id(1343);
  ASSERT_NE(nul, nullptr);
  // The sort codes are bytes, not weights: 0xE4 is the byte whose weight is lowest, and 0xFF the
  // one whose weight is highest.
  EXPECT_EQ(nul->min_sort_code, 0xE4u);
  EXPECT_EQ(nul->max_sort_code, 0xFFu);
  EXPECT_EQ(charset_test::check_like_bounds(*nul, std::string("abc")), 4u);
  char min[3], max[3];
  size_t min_length = 0, max_length = 0;
  // The pattern is an "a" followed by the any-length wildcard, with three bytes of room. The
  // minimum keeps the "a" and fills the other two bytes with the lowest-sorting byte, giving a,
  // 0xE4, 0xE4.
  nul->collation_ops->like_bounds(nul, "a%", 2, '\\', '_', '%', 3, min, max, &min_length,
                                  &max_length);
  EXPECT_EQ(std::string(min, 3), "a\xE4\xE4");
  EXPECT_TRUE(loader.reports.empty());
}

TEST_F(charset_registry, UnicodeCollationsOfCharsetFilesAreTailoredByTheirRules) {
  // The rules stand in the index itself, so no separate file is supplied for this charset. The
  // second collation has a reset but no shift after it, which is an incomplete rule.
  loader.files = {{"charsets/Index.xml",
                   "<charsets><charset name='utf8mb4'>"
                   "<collation name='utf8mb4_after_a_ci' id='1360'>"
                   "<rules><reset>a</reset><p>b</p></rules></collation>"
                   "<collation name='utf8mb4_broken_ci' id='1361'>"
                   "<rules><reset>a</reset></rules></collation>"
                   "</charset></charsets>"}};
  quarn::collation::initialize(kDirectory, &loader);

  const CHARSET_INFO* cs = quarn::collation::find_by_name(Name("utf8mb4_after_a_ci"));
  ASSERT_NE(cs, nullptr);
  EXPECT_TRUE(is_ready(*cs));
  // Takes std::string so that each text brings its own length, and casts to the unsigned bytes
  // that the slot expects.
  const auto compare = [cs](const std::string& a, const std::string& b) {
    const auto* pa = reinterpret_cast<const uint8_t*>(a.data());
    const auto* pb = reinterpret_cast<const uint8_t*>(b.data());
    return cs->collation_ops->compare(cs, pa, a.size(), pb, b.size(), false);
  };
  // b sorts right after a: after every text that starts with a, before B.
  EXPECT_LT(compare("a", "b"), 0);
  // This is what tells a shift at the first level from a lesser one: if b differed from a only at
  // a lower level, the longer text would sort after it.
  EXPECT_LT(compare("azzz", "b"), 0);
  EXPECT_LT(compare("b", "B"), 0);
  EXPECT_TRUE(loader.reports.empty());

  // A record whose rules fail to parse is not handed out. The caller gets null, and the reason
  // goes to the loader's report.
  EXPECT_EQ(quarn::collation::find_by_name(Name("utf8mb4_broken_ci")), nullptr);
  ASSERT_EQ(loader.reports.size(), 1u);
  EXPECT_EQ(loader.reports[0].level, QN_LOG_ERROR);
  EXPECT_EQ(loader.reports[0].code, 85u);
  // The quoted text is empty because the rules end where the shift should begin.
  EXPECT_EQ(loader.reports[0].text, "Shift expected at '' for COLLATION : utf8mb4_broken_ci.");
  const CHARSET_INFO* broken = registry().peek_by_id(1361);
  // The failed record stays registered, so peek still finds it, but without the ready bit.
  ASSERT_NE(broken, nullptr);
  EXPECT_FALSE(is_ready(*broken));
}

TEST_F(charset_registry, FilesThatCannotBeUsedAreSkipped) {
  // Three failures in one index: a name that would leave the directory, a set whose file does not
  // exist, and a file that ends with its elements still open.
  loader.files = {
      {"charsets/Index.xml",
       "<charsets><charset name='../up'><collation name='up_ci' id='1320'/></charset>"
       "<charset name='gone'><collation name='gone_ci' id='1321'/></charset>"
       "<charset name='bad'><collation name='bad_ci' id='1322'/></charset></charsets>"},
      {"charsets/bad.xml", "<charsets><charset name='bad'><collation name='bad2_ci' id='1323'/>"}};
  quarn::collation::initialize(kDirectory, &loader);

  // A charset name that is no plain file name is not turned into a path.
  (void)quarn::collation::find_by_id(1320);
  // A missing file is no error.
  (void)quarn::collation::find_by_id(1321);
  // The list holds requested paths, including gone.xml, which the loader does not have. The
  // absence of a path for the first set therefore means that it was never asked for.
  EXPECT_EQ(loader.loaded, (std::vector<std::string>{"charsets/Index.xml", "charsets/gone.xml"}));
  EXPECT_TRUE(loader.reports.empty());

  // A file that does not parse is reported; what it added before stays.
  (void)quarn::collation::find_by_id(1322);
  // The assertion guards the indexing below. One report in total also shows that the two earlier
  // lookups stayed silent.
  ASSERT_EQ(loader.reports.size(), 1u);
  EXPECT_EQ(loader.reports[0].level, QN_LOG_ERROR);
  EXPECT_EQ(loader.reports[0].code, 85u);
  // Position 67 is the length of the text of bad.xml: the parser consumed all of it and then
  // missed the closing tags.
  EXPECT_EQ(loader.reports[0].text,
            "Error while parsing charsets/bad.xml: at line 1 pos 67: unexpected "
            "END-OF-INPUT\n.");
  // This id occurs only in bad.xml, so it was registered before the parser reached the error.
  EXPECT_NE(registry().peek_by_id(1323), nullptr);
}

TEST_F(charset_registry, ReadyRecordsAreNotFilledAgainByALaterFile) {
  // Both collations share one file, so looking up either of them brings in table data for both.
  loader.files = {{"charsets/Index.xml",
                   "<charsets><charset name='late'><collation name='late_ci' id='1330'/>"
                   "<collation name='late_bin' id='1331' flag='binary'/></charset></charsets>"},
                  {"charsets/late.xml", "<charsets>" +
                                            charset_test::eight_bit_charset(
                                                "late",
                                                "<collation name='late_ci' id='1330'><map>00</map>"
                                                "</collation><collation name='late_bin' "
                                                "id='1331' flag='binary'/>") +
                                            "</charsets>"}};
  quarn::collation::initialize(kDirectory, &loader);
  // Peeking leaves both records uninitialised and the file unread, which the next step depends on.
  CHARSET_INFO* in_use = registry().peek_by_id(1330);
  CHARSET_INFO* other = registry().peek_by_id(1331);
  ASSERT_NE(in_use, nullptr);
  ASSERT_NE(other, nullptr);
  // As if its init had run: lookups read it without locks from now on.
  quarn::charset::publish_ready(*in_use);

  (void)quarn::collation::find_by_id(1331);
  // Proves that the file with data for both records was really read; otherwise the null maps below
  // would show nothing.
  EXPECT_EQ(loader.loaded.back(), "charsets/late.xml");
  // The tables-loaded bit is missing and the maps stay null although the file had data for this
  // id. Writing to a ready record would race with readers that take no lock.
  EXPECT_EQ(quarn::charset::state_bits(*in_use), CS_STATE_AVAILABLE | CS_STATE_READY);
  EXPECT_EQ(in_use->collation_map, nullptr);
  EXPECT_EQ(in_use->unicode_map, nullptr);
  // The record that was not ready is filled from the same file, so the skip applies per record and
  // not to the whole file.
  EXPECT_NE(quarn::charset::state_bits(*other) & CS_STATE_TABLES_LOADED, 0u);
  EXPECT_NE(other->unicode_map, nullptr);
}

TEST_F(charset_registry, PathsTooLongForTheRuntimeAreNotRead) {
  // The directory has 506 characters, and with the 9 of Index.xml the path comes to 515.
  const std::string directory = std::string(505, 'd') + "/";
  loader.files = {{directory + "Index.xml", kIndex}};
  quarn::collation::initialize(directory.c_str(), &loader);
  // The loader does hold a file under this exact path, so an empty list means the path was
  // rejected before the loader was asked.
  EXPECT_TRUE(loader.loaded.empty());
}

// Readers look records up (by id, by name, names being added) while the main thread's lookup
// reads a charset file that adds many collations. Clean under ThreadSanitizer.
TEST_F(charset_registry, LookupsRunWhileACharsetFileIsRead) {
  // The added ids run from 1400 to 1599. The readers watch dict_0_ci, dict_7_ci, dict_14_ci and
  // dict_21_ci, and all of them also watch the last id.
  constexpr int kReaders = 4;
  constexpr int kAdded = 200;
  loader.files = {{"charsets/Index.xml", kIndex}, {"charsets/dict.xml", dict_file(kAdded)}};
  quarn::collation::initialize(kDirectory, &loader);
  // Ready before the readers start: a lookup that initialises would wait for the file read,
  // which waits for the readers.
  ASSERT_NE(quarn::collation::find_by_id(63), nullptr);
  ASSERT_NE(quarn::collation::find_by_id(33), nullptr);
  ASSERT_NE(quarn::collation::find_by_id(46), nullptr);

  // The wait on this latch is installed after initialize on purpose: the index is read through the
  // same loader, and at that time no reader exists to open the latch.
  std::latch readers_running(kReaders);
  std::atomic<bool> loaded{false};
  std::atomic<int> misses{0};
  // The file is read only once every reader is looking records up.
  loader.before_load = [&] { readers_running.wait(); };

  std::vector<std::jthread> readers;
  // The reader number is captured by value because the loop variable changes while the threads
  // run. Everything else is shared by reference and outlives the threads, which are joined before
  // the test ends.
  for (int r = 0; r < kReaders; ++r) {
    readers.emplace_back([&, r] {
      bool counted = false;
      const std::string added_name = "dict_" + std::to_string(r * 7) + "_ci";
      while (!loaded.load()) {
        // These three records are ready, so the lookups need no initialisation and must keep
        // giving the same addresses throughout the file read.
        if (quarn::collation::find_by_id(63) != &qn_charset_bin ||
            quarn::collation::find_by_name(Name("utf8mb3_general_ci")) !=
                &qn_charset_utf8mb3_general_ci ||
            quarn::collation::find_by_id(46) != &qn_charset_utf8mb4_bin) {
          misses.fetch_add(1);
        }
        // Names and ids that the file is adding: either not there yet, or complete.
        const CHARSET_INFO* added = registry().peek_by_name(Name(added_name.c_str()));
        // A name that is already visible must lead to a record with its id set: for reader 2 that
        // is dict_14_ci with id 1414.
        if (added != nullptr && added->id != static_cast<unsigned>(1400 + r * 7)) {
          misses.fetch_add(1);
        }
        // The same check through the id: once the last record can be found, its state must no
        // longer be zero.
        if (const CHARSET_INFO* last = registry().peek_by_id(1400 + kAdded - 1);
            last != nullptr && quarn::charset::state_bits(*last) == 0) {
          misses.fetch_add(1);
        }
        // Each reader counts down once, after a full round of lookups. Counting again would take
        // the latch below zero, which is undefined. The loop cannot end before the first round,
        // since loaded is set only after the file read that waits for this latch.
        if (!counted) {
          readers_running.count_down();
          counted = true;
        }
      }
    });
  }
  (void)quarn::collation::find_by_id(1310);
  // The flag has to be set before the threads are cleared: clearing joins them, and without the
  // flag they would loop forever.
  loaded.store(true);
  readers.clear();

  EXPECT_EQ(misses.load(), 0);
  // With the readers gone, all 200 collations must be present and reachable both by id and by name
  // as the same record.
  for (int i = 0; i < kAdded; ++i) {
    const CHARSET_INFO* added = registry().peek_by_id(1400 + i);
    ASSERT_NE(added, nullptr) << i;
    EXPECT_EQ(registry().peek_by_name(Name(added->name)), added);
  }
}

}  // namespace
