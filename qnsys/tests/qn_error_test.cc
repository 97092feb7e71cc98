// Numbered reports, registered ranges, the default printers and error texts.
#include "qn_error.h"

#include <string.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "qn_flags.h"
#include "qn_sys_globals.h"
#include "qnsys/tests/error_hook_recorder.h"

namespace {

using qnsys_test::Error_hook_recorder;

TEST(qnsys_runtime, ErrorFormatsTheNumbersText) {
  Error_hook_recorder recorder;
  qn_error(QN_EE_OUTOFMEMORY, 0, 100);
  qn_error(8, 0);  // an empty entry
  qn_error(5000, 0);
  qn_error(QN_EE_OPEN_WARNING, QN_MSG_BELL, 2, 0);
  qn_error(0, 0);
  const std::string long_text(600, 'x');
  // 600 letters and the '.' do not fit: the report keeps the first 511 bytes, so the '.' is lost
  // too.
  qn_error(43, 0, long_text.c_str());  // "%s."
  // The cut falls inside a two-byte sequence, whose lead then stands alone.
  const std::string cut_inside = std::string(510, 'x') + "\xC3\xA9";
  // 510 letters and the lead byte C3 fill the 511 bytes. A9 and the '.' are cut off, and the lead
  // left alone becomes '?'.
  qn_error(43, 0, cut_inside.c_str());

  const auto& reports = Error_hook_recorder::reports();
  ASSERT_EQ(reports.size(), 7u);
  EXPECT_EQ(reports[0].number, 5u);
  EXPECT_EQ(reports[0].text, "Out of memory (Needed 100 bytes)");
  EXPECT_EQ(reports[0].flags, 0);
  EXPECT_EQ(reports[1].text, "Unknown error 8");
  EXPECT_EQ(reports[2].text, "Unknown error 5000");
  EXPECT_EQ(reports[2].number, 5000u);
  EXPECT_EQ(reports[3].text, "Warning: 2 files and 0 streams are left open");
  EXPECT_EQ(reports[3].flags, QN_MSG_BELL);
  EXPECT_EQ(reports[4].text, "Unknown error 0");
  EXPECT_EQ(reports[5].text, std::string(511, 'x'));
  EXPECT_EQ(reports[6].text, std::string(510, 'x') + "?");
}

TEST(qnsys_runtime, ErrorPassesReadyAndCallerFormattedTexts) {
  Error_hook_recorder recorder;
  // The third argument is the flags value; the arguments of the format come after it.
  qn_printf_error(700, "%s=%d", 3, "x", 7);
  qn_message(701, "ready", 0x10);
  const auto& reports = Error_hook_recorder::reports();
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].number, 700u);
  EXPECT_EQ(reports[0].text, "x=7");
  EXPECT_EQ(reports[0].flags, 3);
  EXPECT_EQ(reports[1].number, 701u);
  EXPECT_EQ(reports[1].text, "ready");
  EXPECT_EQ(reports[1].flags, 0x10);
}

TEST(qnsys_runtime, ErrorTextsAreMadeValidUtf8) {
  struct Case {
    const char* input;
    const char* output;
  };
  // A byte that belongs to no valid sequence becomes one '?', so the length in bytes stays the
  // same: E2 82 at the end gives two. A valid byte after a broken lead is kept, as the '(' of C3
  // 28 shows.
  const std::vector<Case> cases = {
      {"plain", "plain"},
      {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},  // two-byte sequences kept
      {"\xE2\x82\xAC", "\xE2\x82\xAC"},            // three-byte kept
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},    // four-byte kept
      {"\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},    // U+10FFFF kept
      {"\xC3\x28", "?("},                          // lead without continuation
      {"\x80x", "?x"},                             // lone continuation
      {"\xC0\xAF", "??"},                          // overlong two-byte
      {"\xE0\x80\x80", "???"},                     // overlong three-byte
      {"\xED\xA0\x80", "???"},                     // surrogate
      {"\xF0\x80\x80\x80", "????"},                // overlong four-byte
      {"\xF4\x90\x80\x80", "????"},                // above U+10FFFF
      {"\xF5\x80", "??"},                          // no such lead
      {"ab\xE2\x82", "ab??"},                      // cut at the end
  };
  Error_hook_recorder recorder;
  // Text 43 is "%s.", so a '.' follows the input, and the comparison below adds it to the expected
  // output.
  for (const Case& c : cases) qn_error(43, 0, c.input);
  const auto& reports = Error_hook_recorder::reports();
  ASSERT_EQ(reports.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(reports[i].text, std::string(cases[i].output) + ".") << "case " << i;
  }
}

// For a number without a text this function answers null and mid_texts an empty string. Both must
// count as no text.
const char* low_texts(int number) { return number == 97 ? "low %d" : nullptr; }
const char* mid_texts(int number) { return number == 120 ? "mid" : ""; }
const char* high_texts(int) { return "high"; }

TEST(qnsys_runtime, ErrorRangesRegisterInAscendingOrder) {
  // The functions answer true when they refuse, so answer is true for the steps that must fail.
  struct Step {
    const char* what;
    bool (*act)();
    bool answer;
  };
  // The steps share one registry, so their order matters. 97-120 is refused because 95-99 is
  // already in; 100-150 fits exactly behind 99 and must be put before 200-300, which was
  // registered earlier.
  const std::vector<Step> steps = {
      {"95-99", [] { return qn_error_register(&low_texts, 95, 99); }, false},
      {"97-120 overlaps", [] { return qn_error_register(&mid_texts, 97, 120); }, true},
      {"200-300", [] { return qn_error_register(&high_texts, 200, 300); }, false},
      {"100-150 before it", [] { return qn_error_register(&mid_texts, 100, 150); }, false},
      {"90-96 overlaps the own range", [] { return qn_error_register(&low_texts, 90, 96); }, true},
      {"reversed bounds", [] { return qn_error_register(&low_texts, 400, 350); }, true},
      {"own range kept", [] { return qn_error_unregister(1, 94); }, true},
      {"no such bounds", [] { return qn_error_unregister(200, 299); }, true},
  };
  for (const Step& step : steps) EXPECT_EQ(step.act(), step.answer) << step.what;

  EXPECT_STREQ(qn_get_err_msg(97), "low %d");
  EXPECT_EQ(qn_get_err_msg(98), nullptr);  // NULL text
  EXPECT_STREQ(qn_get_err_msg(120), "mid");
  EXPECT_EQ(qn_get_err_msg(121), nullptr);  // empty text
  // 160 lies after 150 and before 200. high_texts would answer for any number, so the null shows
  // that the bounds are checked first.
  EXPECT_EQ(qn_get_err_msg(160), nullptr);  // between ranges
  EXPECT_STREQ(qn_get_err_msg(250), "high");
  // The built-in numbers start at 1, hence index 0.
  EXPECT_STREQ(qn_get_err_msg(1), globerrs[0]);
  EXPECT_EQ(qn_get_err_msg(8), nullptr);
  {
    Error_hook_recorder recorder;
    // A registered text serves as a format like the built-in ones: "low %d" with 42.
    qn_error(97, 0, 42);
    ASSERT_EQ(Error_hook_recorder::reports().size(), 1u);
    EXPECT_EQ(Error_hook_recorder::reports()[0].text, "low 42");
  }

  // Only the exact bounds name a range: 200-299 was refused above, 200-300 works once, and the
  // second try finds nothing left.
  EXPECT_FALSE(qn_error_unregister(200, 300));
  EXPECT_EQ(qn_get_err_msg(250), nullptr);
  EXPECT_TRUE(qn_error_unregister(200, 300));
  // Drops the two remaining added ranges but keeps the built-in one, as number 5 shows.
  qn_error_unregister_all();
  EXPECT_EQ(qn_get_err_msg(97), nullptr);
  EXPECT_EQ(qn_get_err_msg(120), nullptr);
  EXPECT_STREQ(qn_get_err_msg(5), "Out of memory (Needed %u bytes)");
  // The same bounds can be taken again once they have been released.
  EXPECT_FALSE(qn_error_register(&low_texts, 95, 99));
  // The registry is process-wide; later tests count on 5000 and the like having no text.
  qn_error_unregister_all();
}

std::string system_text(int number) {
  char scratch[256];
  // This is the GNU strerror_r, which returns the text and may leave scratch unused, so the
  // returned pointer is what counts.
  return strerror_r(number, scratch, sizeof scratch);
}

TEST(qnsys_runtime, StrerrorGivesEngineAndSystemTexts) {
  struct Case {
    int number;
    size_t size;
    std::string expected;
  };
  // size includes the terminating zero: 8 keeps the seven characters "The tab", and 1 leaves room
  // for the zero alone.
  const std::vector<Case> cases = {
      {155, 64, "The table does not exist in engine"},
      {120, 64, "Didn't find key on read or update"},
      {147, 80, "Lock table is full;  Restart program with a larger locktable"},
      {209, 64, "Too many nested sub-expressions in a full-text search"},
      {155, 8, "The tab"},
      {0, 64, system_text(0)},
      {ENOENT, 64, system_text(ENOENT)},
      {ENOENT, 8, system_text(ENOENT).substr(0, 7)},
      {100000, 64, system_text(100000)},
      {5, 1, ""},
  };
  for (const Case& c : cases) {
    char buffer[128];
    // Filled with 'z' so that a text without its terminating zero would compare unequal.
    std::memset(buffer, 'z', sizeof buffer);
    EXPECT_EQ(qn_strerror(buffer, c.size, c.number), buffer);
    EXPECT_EQ(std::string(buffer), c.expected) << c.number << " in " << c.size;
  }
  // Without this, the case for 0 above would also pass with two empty texts.
  EXPECT_FALSE(system_text(0).empty());
}

TEST(qnsys_runtime, MessageStderrPrefixesTheProgramName) {
  struct Case {
    const char* progname;
    int flags;
    const char* printed;
  };
  // Only what follows the last '/' is printed, so "/x/" gives an empty name and keeps the ": ",
  // while a null name drops both. The bell comes before the name, and the flag 0x10 changes
  // nothing in the output.
  const std::vector<Case> cases = {
      {"/x/prog", 0, "prog: some text\n"}, {"/x/prog", QN_MSG_BELL, "\aprog: some text\n"},
      {"prog", 0x10, "prog: some text\n"}, {"/x/", 0, ": some text\n"},
      {nullptr, 0, "some text\n"},
  };
  const char* saved = qn_progname;
  for (const Case& c : cases) {
    qn_progname = c.progname;
    testing::internal::CaptureStderr();
    qn_message_stderr(7, "some text", c.flags);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.printed);
  }
  // qn_progname is process-wide, so the value found at the start is put back.
  qn_progname = saved;
}

TEST(qnsys_runtime, LocalMessagesCarryTheirLevel) {
  const char* saved = qn_progname;
  // With no program name, a line starts with its level.
  qn_progname = nullptr;
  testing::internal::CaptureStderr();
  qn_message_local(QN_LOG_ERROR, QN_EE_OPEN_WARNING, 2, 0);
  qn_message_local(QN_LOG_WARNING, 43, "careful");
  // A level that is neither error nor warning is printed as a note.
  qn_message_local(static_cast<loglevel>(9), 43, "fyi");
  // A number without a text still gets its line and keeps its level.
  qn_message_local(QN_LOG_ERROR, 5000);
  qn_message_local(QN_LOG_NOTE, 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[ERROR] Warning: 2 files and 0 streams are left open\n"
            "[Warning] careful.\n"
            "[Note] fyi.\n"
            "[ERROR] Unknown error 5000\n"
            "[Note] Unknown error 0\n");
  qn_progname = saved;
}

}  // namespace
