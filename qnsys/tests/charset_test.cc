// The charset front end over the library's own loader and real files.
#include "qnsys/charset.h"

#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "charset/tests/dynamic_symbols.h"
#include "qn_charsets.h"
#include "qn_file.h"
#include "qn_flags.h"
#include "qn_psi.h"
#include "qn_psi_keys.h"
#include "qnsys/tests/child_process.h"
#include "qnsys/tests/error_hook_recorder.h"
#include "qnsys/tests/temp_dir.h"

namespace {

using qnsys_test::Error_hook_recorder;
using qnsys_test::expect_in_child;
using qnsys_test::Temp_dir;

// Checks charset and collation lookups against the built-in records and against XML files written
// by the tests. The file tests write Index.xml and sometimes dict.xml, point the front end at them
// with use_charsets_dir, cause loading through a lookup, and then examine the registry and the
// logs. The report and event logs are static and are not cleared, so the exact counts need a body
// that starts with empty ones; the registry tests run their bodies through expect_in_child. The
// last test looks at the library's exported symbols instead.
constexpr const char* kDefaultIndex = "/usr/local/quarn/share/charsets/Index.xml";

// Index.xml names the set; its own file has the (shortest complete) tables and one more
// collation.
const char* const kIndex =
    "<?xml version='1.0'?>\n<charsets>\n<charset name='dict'>\n"
    "<collation name='dict_ci' id='1310'/>\n</charset>\n</charsets>\n";
// dict_bin stands only in this file and not in Index.xml, so whether it can be looked up tells the
// tests if dict.xml was read.
const char* const kDictFile =
    "<charsets><charset name='dict'><ctype><map>00</map></ctype><lower><map>00</map></lower>"
    "<upper><map>00</map></upper><unicode><map>0000</map></unicode>"
    "<collation name='dict_ci' id='1310'><map>00</map></collation>"
    "<collation name='dict_bin' id='1311' flag='binary'/></charset></charsets>";

// Starts the front end again over a charsets directory of the test's own.
void use_charsets_dir(const std::string& directory) {
  // charsets_dir is a bare pointer, so the text must outlive this call and the caller's string;
  // the static copy does.
  static std::string kept;
  kept = directory;
  // Without the uninit a registry that is already started would not read the new directory's
  // Index.xml. The next lookup starts it again.
  charset_uninit();
  charsets_dir = kept.c_str();
}

// Keeps the finished text, because the va_list of a report cannot be used once the hook has
// returned.
struct Charset_report {
  loglevel level;
  unsigned code;
  std::string text;
};

// The error reporter is a plain function pointer and can capture nothing, so it reaches its log
// through this function.
std::vector<Charset_report>& charset_reports() {
  static std::vector<Charset_report> reports;
  return reports;
}

void record_charset_report(loglevel level, unsigned code, va_list arguments) {
  char text[1024];
  // The format must fit the arguments: code 85 carries one string, while "%.*s" takes an int and a
  // pointer. The added dot is why the expected texts end in one, even after a newline.
  std::vsnprintf(text, sizeof text, code == 85 ? "%s." : "Unknown LDML tag: '%.*s'.", arguments);
  charset_reports().push_back({level, code, text});
}

TEST(charset_registry, LookupsByNumber) {
  expect_in_child([] {
    Error_hook_recorder recorder;
    // The default record comes as it is, without its init slots.
    EXPECT_EQ(get_charset(8, 0), &qn_charset_latin1);
    EXPECT_EQ(get_charset(63, 0), &qn_charset_bin);
    // 0 and 2048 give null without a report although one is asked for, unlike 100 below.
    EXPECT_EQ(get_charset(0, QN_FLAG_REPORT), nullptr);
    EXPECT_EQ(get_charset(2048, QN_FLAG_REPORT), nullptr);
    EXPECT_EQ(get_charset(100, 0), nullptr);
    // Has to come before the next lookup, which does report.
    EXPECT_TRUE(recorder.reports().empty());

    // The same number as above, now with the flag: only the flag makes the difference between
    // silence and a report.
    EXPECT_EQ(get_charset(100, QN_FLAG_REPORT), nullptr);
    ASSERT_EQ(recorder.reports().size(), 1u);
    EXPECT_EQ(recorder.reports()[0].number, 22u);
    EXPECT_EQ(recorder.reports()[0].flags, 0);
    EXPECT_EQ(recorder.reports()[0].text,
              std::string("Character set '#100' is not a compiled character set and is not "
                          "specified in the '") +
                  kDefaultIndex + "' file");

    EXPECT_STREQ(get_collation_name(33), "utf8mb3_general_ci");
    // An unknown number gives a printable "?" and not null, so the answer can go straight into a
    // message.
    EXPECT_STREQ(get_collation_name(9999), "?");
  });
}

TEST(charset_registry, LookupsByNameWithAliases) {
  expect_in_child([] {
    Error_hook_recorder recorder;
    EXPECT_EQ(get_charset_by_name("UTF8_GENERAL_CI", 0), &qn_charset_utf8mb3_general_ci);
    EXPECT_EQ(get_collation_number("utf8_general_ci"), 0u);  // no alias without init
    EXPECT_EQ(get_collation_number("UTF8MB3_General_ci"), 33u);
    EXPECT_EQ(get_charset_by_csname("utf8", CS_STATE_PRIMARY, 0), &qn_charset_utf8mb3_general_ci);
    // The alias is found in any letter case, and the state flag picks which collation of the set
    // is answered.
    EXPECT_EQ(get_charset_by_csname("UTF8", CS_STATE_BINARY, 0), &qn_charset_utf8mb3_bin);
    EXPECT_EQ(get_charset_by_csname("utf8mb4", CS_STATE_BINARY, 0), &qn_charset_utf8mb4_bin);
    EXPECT_EQ(get_charset_by_csname("binary", CS_STATE_PRIMARY, 0), &qn_charset_bin);
    // Without a primary or binary flag no collation qualifies, even for a known set; the number
    // lookup below answers 0 for the same reason.
    EXPECT_EQ(get_charset_by_csname("binary", 0, 0), nullptr);
    EXPECT_EQ(get_charset_number("latin1", 0), 0u);
    EXPECT_EQ(get_charset_number("latin1", CS_STATE_PRIMARY), 8u);
    EXPECT_EQ(get_charset_number("utf8mb4", CS_STATE_BINARY), 46u);

    const CHARSET_INFO* resolved = nullptr;
    // False means that the name was found; the default passed as second argument is then not used.
    EXPECT_FALSE(resolve_collation("utf8mb4_bin", &qn_charset_bin, &resolved));
    EXPECT_EQ(resolved, &qn_charset_utf8mb4_bin);
    // True means that the name is unknown and the default was stored instead, so resolved is
    // usable either way.
    EXPECT_TRUE(resolve_charset("nosuchset", &qn_charset_bin, &resolved));
    EXPECT_EQ(resolved, &qn_charset_bin);
    EXPECT_TRUE(recorder.reports().empty());

    // Reports name the collation as looked up: aliased, lower-cased, cut to 256 bytes.
    const std::string long_name = "utf8_" + std::string(295, 'X');
    // The name has 5 + 295 = 300 bytes. The alias turns "utf8_" into the 8 bytes "utf8mb3_", and
    // the cut to 256 leaves 248 of the lower-cased x.
    EXPECT_EQ(qn_collation_get_by_name(long_name.c_str(), QN_FLAG_REPORT, nullptr), nullptr);
    EXPECT_EQ(qn_charset_get_by_name("NoSet", CS_STATE_PRIMARY, QN_FLAG_REPORT, nullptr), nullptr);
    ASSERT_EQ(recorder.reports().size(), 2u);
    EXPECT_EQ(recorder.reports()[0].number, 28u);
    EXPECT_EQ(recorder.reports()[0].text,
              "Collation 'utf8mb3_" + std::string(248, 'x') +
                  "' is not a compiled collation and is not specified in the '" + kDefaultIndex +
                  "' file");
    EXPECT_EQ(recorder.reports()[1].number, 22u);
    // Unlike the collation name above, the set's name is reported in the letter case of the call.
    EXPECT_EQ(recorder.reports()[1].text,
              std::string("Character set 'NoSet' is not a compiled character set and is not "
                          "specified in the '") +
                  kDefaultIndex + "' file");
  });
}

TEST(charset_registry, CharsetsDirectoryEndsWithASlash) {
  expect_in_child([] {
    char buffer[512];
    // Null selects the built-in default directory.
    charsets_dir = nullptr;
    char* end = get_charsets_dir(buffer);
    EXPECT_STREQ(buffer, "/usr/local/quarn/share/charsets/");
    // The answer points at the terminator, so a caller can append a file name there.
    EXPECT_EQ(end, buffer + std::strlen(buffer));
    charsets_dir = "/opt/sets";
    get_charsets_dir(buffer);
    // The missing slash is added.
    EXPECT_STREQ(buffer, "/opt/sets/");
  });
}

TEST(charset_registry, UninitThenLookupStartsAgain) {
  expect_in_child([] {
    ASSERT_EQ(get_charset(33, 0), &qn_charset_utf8mb3_general_ci);
    EXPECT_NE(qn_charset_utf8mb3_general_ci.state & CS_STATE_READY, 0u);
    EXPECT_EQ(all_charsets[33], &qn_charset_utf8mb3_general_ci);
    charset_uninit();
    // Uninit takes back the ready state but leaves the record registered, so the same address must
    // come back from the next lookup.
    EXPECT_EQ(qn_charset_utf8mb3_general_ci.state & CS_STATE_READY, 0u);
    EXPECT_EQ(all_charsets[33], &qn_charset_utf8mb3_general_ci);
    EXPECT_EQ(get_charset(33, 0), &qn_charset_utf8mb3_general_ci);
    EXPECT_NE(qn_charset_utf8mb3_general_ci.state & CS_STATE_READY, 0u);
  });
}

TEST(charset_registry, UninitThenLookupInitialisesUnicodeCollationsAgain) {
  expect_in_child([] {
    const auto compare = [](const CHARSET_INFO* cs, const char* a, const char* b) {
      return cs->collation_ops->compare(cs, reinterpret_cast<const uint8_t*>(a), std::strlen(a),
                                        reinterpret_cast<const uint8_t*>(b), std::strlen(b), false);
    };
    const char* const ya = "\xD1\x8F";
    // The second round repeats the checks on records that an uninit has been through, which fails
    // if a lookup does not build their data again.
    for (int round = 0; round < 2; ++round) {
      const CHARSET_INFO* root = get_charset(255, 0);
      ASSERT_EQ(root, &qn_charset_utf8mb4_0900_ai_ci);
      EXPECT_NE(root->state & CS_STATE_READY, 0u);
      EXPECT_EQ(compare(root, "a", "A"), 0);
      const CHARSET_INFO* ru = get_charset(306, 0);
      ASSERT_NE(ru, nullptr);
      // The default Unicode order puts Cyrillic after Latin, so this holds only while the
      // collation's own reordering is in force.
      EXPECT_LT(compare(ru, ya, "a"), 0);
      // Kept only to be compared after the uninit; what it points to must not be read then.
      const QN_UCA_DATA* tailored = ru->uca_data;
      charset_uninit();
      EXPECT_EQ(root->state & CS_STATE_READY, 0u);
      EXPECT_EQ(ru->state & CS_STATE_READY, 0u);
      // A record that still pointed at the old tailoring would carry it into the next round.
      EXPECT_NE(ru->uca_data, tailored);
    }
  });
}

TEST(charset_registry, CharsetDirectoryAddsCollations) {
  expect_in_child([] {
    Temp_dir directory;
    directory.write("Index.xml", kIndex);
    directory.write("dict.xml", kDictFile);
    use_charsets_dir(directory.path());

    // Index.xml's collations are known at once, without init.
    EXPECT_EQ(get_collation_number("dict_ci"), 1310u);
    ASSERT_NE(all_charsets[1310], nullptr);
    EXPECT_STREQ(all_charsets[1310]->name, "dict_ci");
    // Index.xml gives only name and number. The tables are in dict.xml, which no lookup has needed
    // yet.
    EXPECT_EQ(all_charsets[1310]->state & CS_STATE_TABLES_LOADED, 0u);
    // Looking up an unknown name does not make the registry read dict.xml.
    EXPECT_EQ(get_collation_number("dict_bin"), 0u);

    // Its first use reads the set's file, which adds a collation that only lookups reach.
    (void)get_charset(1310, 0);
    EXPECT_NE(all_charsets[1310]->state & CS_STATE_TABLES_LOADED, 0u);
    EXPECT_EQ(get_collation_number("dict_bin"), 1311u);
    EXPECT_EQ(all_charsets[1311], nullptr);
  });
}

// Stands in for read and asks for one byte less, so the loader gets fewer bytes than the file's
// size promised. count must be at least 1, or count - 1 wraps.
ssize_t read_one_byte_less(int fd, void* buffer, std::size_t count) {
  return read(fd, buffer, count - 1);
}

TEST(charset_registry, FilesTooLargeShortOrMalformedAreSkipped) {
  expect_in_child([] {
    Temp_dir directory;
    directory.write("Index.xml", kIndex);
    qn_charset_error_reporter = &record_charset_report;

    // Over 1 MiB.
    std::string large = kDictFile;
    // The blanks alone reach the limit, so the file is over it with the rest. They sit in an XML
    // comment, which leaves the size as the only ground for refusing the file.
    large += "<!--" + std::string(Qnsys_charset_loader::kMaxFileSize, ' ') + "-->";
    directory.write("dict.xml", large);
    use_charsets_dir(directory.path());
    (void)get_charset(1310, 0);
    // dict_bin would be known if the oversized file had been parsed.
    EXPECT_EQ(get_collation_number("dict_bin"), 0u);

    // Shorter than its size said.
    directory.write("dict.xml", kDictFile);
    use_charsets_dir(directory.path());
    ASSERT_EQ(get_collation_number("dict_ci"), 1310u);  // Index.xml is read in full
    // Set only after Index.xml has been read; earlier, that file would come up short too and
    // dict_ci would not be known.
    mock_read = &read_one_byte_less;
    (void)get_charset(1310, 0);
    // Put back before the next part, which needs its files read in full.
    mock_read = nullptr;
    EXPECT_EQ(get_collation_number("dict_bin"), 0u);
    // Oversized and short files are passed over silently; only a parse failure below makes a
    // report.
    EXPECT_TRUE(charset_reports().empty());

    // A file that does not parse is reported; what it added before the failure stays.
    const std::string broken =
        "<charsets><charset name='dict'><collation name='dict_bin' id='1311'/>";
    // The charset elements are never closed, so the parser meets the end of the text after it has
    // already handed over dict_bin.
    directory.write("dict.xml", broken);
    use_charsets_dir(directory.path());
    (void)get_charset(1310, 0);
    EXPECT_EQ(get_collation_number("dict_bin"), 1311u);
    // A single report also shows that the earlier parts of this test left none behind.
    ASSERT_EQ(charset_reports().size(), 1u);
    EXPECT_EQ(charset_reports()[0].level, QN_LOG_ERROR);
    EXPECT_EQ(charset_reports()[0].code, 85u);
    // The text is one line and the failure comes at its end, so the position is its length. The
    // newline before the last dot belongs to the parser's message.
    EXPECT_EQ(charset_reports()[0].text, "Error while parsing " + directory.file("dict.xml") +
                                             ": at line 1 pos " + std::to_string(broken.size()) +
                                             ": unexpected END-OF-INPUT\n.");
  });
}

TEST(charset_registry, ReportsOfRefusedCollationsReachTheHook) {
  expect_in_child([] {
    Temp_dir directory;
    // 33 belongs to a built-in collation. 4294967329 is 2^32 + 33, which would become 33 as well
    // if it were cut to 32 bits, so the test also shows that the number is checked before it is
    // narrowed.
    directory.write("Index.xml",
                    "<charsets><charset name='dict'><collation name='taken_ci' id='33'/>"
                    "<collation name='huge_ci' id='4294967329'/></charset></charsets>");
    qn_charset_error_reporter = &record_charset_report;
    use_charsets_dir(directory.path());
    // This first lookup makes the registry read Index.xml, and the built-in record must keep its
    // number.
    EXPECT_EQ(get_charset(33, 0), &qn_charset_utf8mb3_general_ci);
    EXPECT_EQ(get_collation_number("taken_ci"), 0u);
    EXPECT_EQ(get_collation_number("huge_ci"), 0u);
    // One warning for the taken number, one error for the large one, and the parse error that
    // follows from it. The taken number alone does not stop the parse, or huge_ci would not be
    // reached.
    ASSERT_EQ(charset_reports().size(), 3u);
    EXPECT_EQ(charset_reports()[0].level, QN_LOG_WARNING);
    EXPECT_EQ(charset_reports()[0].text, "Collation id 33 is already used by utf8mb3_general_ci.");
    EXPECT_EQ(charset_reports()[1].level, QN_LOG_ERROR);
    EXPECT_EQ(charset_reports()[1].text, "Too big collation id: 4294967329.");
    EXPECT_EQ(charset_reports()[2].level, QN_LOG_ERROR);
    // rfind from position 0 answers 0 only when the text starts with the prefix; the rest of the
    // message is left open.
    EXPECT_EQ(
        charset_reports()[2].text.rfind("Error while parsing " + directory.file("Index.xml"), 0),
        0u);
  });
}

// A file service that logs the operations it is told of.
struct File_event {
  // Names the callback. Callbacks fill in only the values they have and leave the others 0, and
  // the end calls use operation for their outcome.
  std::string what;
  qn_psi_key key;
  int operation;
  std::size_t bytes;
};

std::vector<File_event>& file_events() {
  static std::vector<File_event> events;
  return events;
}

// The state's address serves as the locker. It is never read through here, but it must not be
// null, because callers skip the start and end calls for a null locker, as delete_link does.
QN_PSI_FILE_LOCKER* locker_of(QN_PSI_FILE_LOCKER_STATE* state) {
  return reinterpret_cast<QN_PSI_FILE_LOCKER*>(state);
}

void register_files(const char*, QN_PSI_KEY_INFO* info, int count) {
  // Keys start at 40, so none is 0, the value that the test takes for an unregistered key.
  for (int i = 0; i < count; ++i) *info[i].key = static_cast<qn_psi_key>(40 + i);
}

QN_PSI_FILE_LOCKER* name_locker(QN_PSI_FILE_LOCKER_STATE* state, qn_psi_key key, int operation,
                                const char*, const void*) {
  file_events().push_back({"name", key, operation, 0});
  return locker_of(state);
}

QN_PSI_FILE_LOCKER* descriptor_locker(QN_PSI_FILE_LOCKER_STATE* state, int, int operation) {
  // No key comes with a descriptor, so 0 is logged.
  file_events().push_back({"descriptor", 0, operation, 0});
  return locker_of(state);
}

void start_open(QN_PSI_FILE_LOCKER*, const char*, unsigned) {
  file_events().push_back({"start open", 0, 0, 0});
}
// Descriptor numbers vary between runs, so only success is logged, as 1.
void end_open(QN_PSI_FILE_LOCKER*, int fd) { file_events().push_back({"end open", 0, fd >= 0, 0}); }
void start_wait(QN_PSI_FILE_LOCKER*, std::size_t count, const char*, unsigned) {
  file_events().push_back({"start wait", 0, 0, count});
}
void end_wait(QN_PSI_FILE_LOCKER*, std::size_t bytes) {
  file_events().push_back({"end wait", 0, 0, bytes});
}
void start_close(QN_PSI_FILE_LOCKER*, const char*, unsigned) {
  file_events().push_back({"start close", 0, 0, 0});
}
void end_close(QN_PSI_FILE_LOCKER*, int result) {
  file_events().push_back({"end close", 0, result, 0});
}

TEST(charset_registry, CharsetFilesAreReadUnderTheirFileKey) {
  expect_in_child([] {
    // Starts from a copy of the service in use, so the entries that are not replaced keep working.
    QN_PSI_FILE_SERVICE table = *psi_file_service;
    table.register_keys = &register_files;
    table.name_locker = &name_locker;
    table.descriptor_locker = &descriptor_locker;
    table.start_open_wait = &start_open;
    table.end_open_wait_and_bind = &end_open;
    table.start_wait = &start_wait;
    table.end_wait = &end_wait;
    table.start_close_wait = &start_close;
    table.end_close_wait = &end_close;
    // Only the address is handed over, so table must stay alive for as long as files are used
    // through the service.
    set_psi_file_service(&table);
    // Comes after the service is set, so that register_files is the one that hands out the keys.
    qn_init_qnsys_psi_keys();
    ASSERT_NE(key_file_charset, 0u);

    Temp_dir directory;
    const std::string index = kIndex;
    directory.write("Index.xml", index);
    use_charsets_dir(directory.path());
    ASSERT_EQ(get_collation_number("dict_ci"), 1310u);

    // The order is part of the check. The file is read by a single call for exactly its size, with
    // no further read to find the end, and the descriptor is closed after it.
    const std::vector<File_event> expected = {
        {"name", key_file_charset, QN_PSI_FILE_OPEN, 0},
        {"start open", 0, 0, 0},
        {"end open", 0, 1, 0},
        {"descriptor", 0, QN_PSI_FILE_READ, 0},
        {"start wait", 0, 0, index.size()},
        {"end wait", 0, 0, index.size()},
        {"descriptor", 0, QN_PSI_FILE_CLOSE, 0},
        {"start close", 0, 0, 0},
        {"end close", 0, 0, 0},
    };
    // Stops here on a different count, since the loop would otherwise index past the end of the
    // shorter log.
    ASSERT_EQ(file_events().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      SCOPED_TRACE(expected[i].what);
      EXPECT_EQ(file_events()[i].what, expected[i].what);
      EXPECT_EQ(file_events()[i].key, expected[i].key);
      EXPECT_EQ(file_events()[i].operation, expected[i].operation);
      EXPECT_EQ(file_events()[i].bytes, expected[i].bytes);
    }
  });
}

// First uses from several threads at once, while one of them makes the registry read a
// charset file. Clean under ThreadSanitizer.
TEST(charset_registry, ConcurrentFirstUseAndFileLoad) {
  expect_in_child([] {
    Temp_dir directory;
    directory.write("Index.xml", kIndex);
    directory.write("dict.xml", kDictFile);
    // Done before any thread starts, because it changes charsets_dir and the registry without a
    // lock of its own.
    use_charsets_dir(directory.path());

    std::atomic<int> wrong{0};
    std::vector<std::jthread> threads;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([&, t] {
        for (int i = 0; i < 200; ++i) {
          // One thread loads dict.xml halfway through its loop, so that the load can fall among
          // the lookups of the others.
          if (t == 0 && i == 100) (void)get_charset(1310, 0);
          if (get_charset(33, 0) != &qn_charset_utf8mb3_general_ci ||
              get_charset_by_csname("utf8mb4", CS_STATE_BINARY, 0) != &qn_charset_utf8mb4_bin ||
              get_collation_number("dict_ci") != 1310) {
            wrong.fetch_add(1);
          }
          // Whether the load has happened yet depends on timing, so both 0 and 1311 are right; any
          // other number is not.
          const unsigned added = get_collation_number("dict_bin");
          if (added != 0 && added != 1311) wrong.fetch_add(1);
        }
      });
    }
    // Destroying a jthread joins it, so the checks below run after all the lookups and the load
    // are over.
    threads.clear();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(get_collation_number("dict_bin"), 1311u);
  });
}

// The defaulted comparison covers both texts and both lengths, so one EXPECT_EQ compares whole
// results.
struct Like_bounds {
  std::string min;
  std::string max;
  size_t min_length;
  size_t max_length;
  friend bool operator==(const Like_bounds&, const Like_bounds&) = default;
};

Like_bounds like_bounds(const CHARSET_INFO* cs, const std::string& pattern) {
  // The buffers hold exactly the 8 bytes asked for below. Bytes the call does not write stay '?'
  // and show up in a comparison.
  Like_bounds bounds{std::string(8, '?'), std::string(8, '?'), 0, 0};
  // False means that the bounds were made; the three characters are the escape, the one-character
  // and the any-length wildcard.
  EXPECT_FALSE(cs->collation_ops->like_bounds(cs, pattern.data(), pattern.size(), '\\', '_', '%', 8,
                                              bounds.min.data(), bounds.max.data(),
                                              &bounds.min_length, &bounds.max_length));
  return bounds;
}

// The default record comes without its init; a lookup by name runs it. Both give the same
// bounds, because the record holds the largest character that its init computes.
TEST(charset_8bit, DefaultRecordAndItsLookupByNameGiveTheSameLikeBounds) {
  expect_in_child([] {
    const CHARSET_INFO* by_number = get_charset(8, 0);
    ASSERT_EQ(by_number, &qn_charset_latin1);
    // Shows that the first bounds really come from a record whose init has not run.
    EXPECT_EQ(by_number->state & CS_STATE_READY, 0u);
    const Like_bounds before = like_bounds(by_number, "ab_d%");
    // "ab" and "d" are kept, '_' becomes one \xB5 and '%' fills the rest: 2 + 1 + 1 + 4 = 8 bytes.
    // The literal is split because "\xB5d" would be read as one longer hex escape.
    EXPECT_EQ(before.max, std::string("ab\xB5"
                                      "d\xB5\xB5\xB5\xB5"));

    const CHARSET_INFO* by_name = get_charset_by_name("latin1_swedish_ci", 0);
    ASSERT_EQ(by_name, &qn_charset_latin1);
    EXPECT_NE(by_name->state & CS_STATE_READY, 0u);
    EXPECT_EQ(like_bounds(by_name, "ab_d%"), before);
    // The lookup by number now meets the initialised record and must still agree.
    EXPECT_EQ(like_bounds(get_charset(8, 0), "ab_d%"), before);
  });
}

TEST(charset_registry, LookupsAreExportedUnderUnmangledNames) {
  const auto symbols = charset_test::dynamic_symbols(QUARN_DEPS_LIBRARY);
  // An empty table means that the listing failed; stopping here keeps that apart from a missing
  // export.
  ASSERT_FALSE(symbols.empty()) << "nm found no symbols in " << QUARN_DEPS_LIBRARY;
  for (const char* name : {"get_charset",
                           "get_charset_by_name",
                           "qn_collation_get_by_name",
                           "get_charset_by_csname",
                           "qn_charset_get_by_name",
                           "get_collation_number",
                           "get_charset_number",
                           "get_collation_name",
                           "resolve_charset",
                           "resolve_collation",
                           "get_charsets_dir",
                           "charset_uninit",
                           "qn_init",
                           "qn_end",
                           "qn_convert",
                           "qn_string_repertoire",
                           "qn_charset_repertoire",
                           "qn_mbcharlen_ptr",
                           "qn_is_prefixidx_cand",
                           "qn_lexer_maps_build"}) {
    const auto symbol = symbols.find(name);
    ASSERT_NE(symbol, symbols.end()) << name << " is not exported under its C name";
    // nm marks a global function with T. A function without C linkage would be listed under its
    // mangled name and not be found above.
    EXPECT_EQ(symbol->second, 'T') << name;
  }
  for (const char* name : {"charsets_dir", "qn_charset_error_reporter"}) {
    const auto symbol = symbols.find(name);
    ASSERT_NE(symbol, symbols.end()) << name;
    // D is initialised data and B is zero-filled data; which one a variable gets depends on its
    // starting value, so both are accepted.
    EXPECT_TRUE(symbol->second == 'D' || symbol->second == 'B') << name;
  }
}

}  // namespace
