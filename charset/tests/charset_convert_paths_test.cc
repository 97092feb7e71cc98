// qn_convert inlines the codecs it knows and copies ASCII bytes itself. Each seeded text is
// converted by the records as they are and by copies whose codecs are called through slots
// of their own and which claim no ASCII (so that every character takes the general loop):
// both must write the same bytes and count the same replacements, also into short targets.
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qn_charset_conv.h"
#include "tests/compare_answers.h"
#include "tests/test_records.h"

namespace {

using charset_test::Record_copy;

// The record each copy stands for.
std::map<const CHARSET_INFO*, const CHARSET_INFO*>& originals() {
  // Entries are keyed by the address of a copy and are not taken out again, so a copy must stay at
  // its address for as long as it is used in conversions.
  static std::map<const CHARSET_INFO*, const CHARSET_INFO*> map;
  return map;
}

// The record passed in is the copy. The original's codec is called with the original record, so it
// sees its own tables and state, and its answer, errors included, goes back unchanged. A record
// that was not registered makes at() throw.
int decode_through_original(const CHARSET_INFO* cs, uint64_t* code, const uint8_t* p,
                            const uint8_t* end) {
  const CHARSET_INFO* original = originals().at(cs);
  return original->charset_ops->decode_char(original, code, p, end);
}

int encode_through_original(const CHARSET_INFO* cs, uint64_t code, uint8_t* p, uint8_t* end) {
  const CHARSET_INFO* original = originals().at(cs);
  return original->charset_ops->encode_char(original, code, p, end);
}

// The codec slots are replaced in the copy's own operations, so the original keeps its codecs.
// Objects of this type must not be copied or moved after construction: the map holds the address
// of copy.cs, and a moved object would not be found by the two functions above.
struct General_path {
  explicit General_path(const CHARSET_INFO& original) : copy(original) {
    copy.charset_ops.decode_char = &decode_through_original;
    copy.charset_ops.encode_char = &encode_through_original;
    copy.cs.state |= CS_STATE_NOT_ASCII;
    originals()[&copy.cs] = &original;
  }
  Record_copy copy;
};

// Bytes that make up characters of every length of the records below, with invalid, cut and
// unmapped sequences among them.
std::string seeded_text(std::mt19937& engine) {
  // What a piece means depends on the source charset: 81 40 is one character in gbk but an invalid
  // byte and an @ in utf8mb4. Neighbours also join up, so the cut E4 B8 followed by the piece 80
  // makes a whole U+4E00.
  static const std::vector<std::string> kPieces = {"a",
                                                   "Z",
                                                   " ",
                                                   "'",
                                                   "\\",
                                                   "\x7F",
                                                   "\xC3\xA9",
                                                   "\xD0\x96",
                                                   "\xE4\xB8\x80",
                                                   "\xE2\x82\xAC",
                                                   "\xF0\x9F\x98\x80",
                                                   "\x80",
                                                   "\x81",
                                                   "\x9D",
                                                   "\xC3",
                                                   "\xE4\xB8",
                                                   "\xFF",
                                                   "\xED\xA0\x80",
                                                   "\x81\x40",
                                                   "\xB0\xA1",
                                                   "\x82\xA0",
                                                   "\xA4\x40",
                                                   "\xA1",
                                                   "\xDF",
                                                   "\x81\x7F",
                                                   "\xFE\x50",
                                                   "\xF4\x90\x80\x80",
                                                   "\xE9",
                                                   "\xA0",
                                                   "\x90",
                                                   "\xF6"};
  std::string text;
  // There are 0 to 23 pieces, so empty texts occur too. Plain remainders of the engine's output
  // give the same texts with each standard library, which the standard distributions would not
  // promise.
  const size_t pieces = engine() % 24;
  for (size_t i = 0; i < pieces; ++i) text += kPieces[engine() % kPieces.size()];
  return text;
}

struct Converted {
  std::string bytes;
  unsigned errors;
  bool operator==(const Converted&) const = default;
};

Converted convert(const CHARSET_INFO& to, const CHARSET_INFO& from, const std::string& text,
                  size_t room) {
  std::string out(room, '#');
  unsigned errors = 999;
  // Cutting the buffer to the returned length leaves the filler out of the comparison as long as
  // the conversion reports what it wrote.
  out.resize(qn_convert(out.data(), out.size(), &to, text.data(), text.size(), &from, &errors));
  return {out, errors};
}

// The ten records are paired with each other in both roles, a record with itself included, which
// makes 100 pairs for each of the 3000 texts. Both vectors follow the order of kNames, so one
// index names a record and its copy.
TEST(charset_convert_paths, InlinedCodecsAnswerAsTheGeneralLoop) {
  static const char* const kNames[] = {
      "latin1_swedish_ci", "cp1251_general_ci", "utf8mb4_general_ci", "utf8mb3_general_ci",
      "gbk_chinese_ci",    "sjis_japanese_ci",  "big5_chinese_ci",    "euckr_korean_ci",
      "ascii_general_ci",  "tis620_thai_ci"};
  std::vector<const CHARSET_INFO*> records;
  std::vector<std::unique_ptr<General_path>> general;
  for (const char* name : kNames) {
    records.push_back(&charset_test::registry_record(name));
    // The pointer keeps each object in place while the vector grows; objects stored directly would
    // be moved and leave stale keys in the map.
    general.push_back(std::make_unique<General_path>(*records.back()));
  }
  // The fixed seed repeats the same texts and sizes on each run, so a reported failure can be
  // reproduced.
  std::mt19937 engine(51);
  for (int round = 0; round < 3000; ++round) {
    const std::string text = seeded_text(engine);
    // About a quarter of the rounds get a target of 0 to 7 bytes, which often ends in the middle
    // of the text or of a character. The others have four bytes for each source byte, enough even
    // if each byte became a character of the longest kind.
    const size_t room = engine() % 4 == 0 ? engine() % 8 : text.size() * 4 + 4;
    for (size_t from = 0; from < records.size(); ++from) {
      for (size_t to = 0; to < records.size(); ++to) {
        ASSERT_EQ(convert(*records[to], *records[from], text, room),
                  convert(general[to]->copy.cs, general[from]->copy.cs, text, room))
            << kNames[from] << " to " << kNames[to] << ", room " << room << ": " << text;
      }
    }
  }
}

}  // namespace
