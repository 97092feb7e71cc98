/*
 * Pins the binary and numeric contract of the charset records: field offsets, slot table sizes,
 * return codes, state bits and the ASCII byte tables. Most tests compare constants or table
 * entries directly, while one goes through a C function to call a slot by way of a record. The
 * loader test runs a minimal subclass so that the memory methods inherited from the base class are
 * what it exercises. The tests share no mutable state and can run in any order.
 */
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue/ascii_byte_tables.h"
#include "qn_charset_info.h"
#include "qn_charset_loader.h"
#include "records/charset_state.h"

// The definition is compiled as C, so C linkage is needed here for the linker to match the name.
extern "C" unsigned charset_records_mbcharlen_from_c(unsigned byte);

namespace {

// The family's programs read records compiled elsewhere: every field keeps its LP64 offset.
TEST(charset_records, RecordLayoutKeepsFieldOrderAndNaturalAlignment) {
  // Four 4-byte fields fill the first 16 bytes, and 8-byte pointers follow from there. Inserting,
  // removing or reordering a field shifts everything behind it.
  EXPECT_EQ(offsetof(CHARSET_INFO, id), 0u);
  EXPECT_EQ(offsetof(CHARSET_INFO, primary_id), 4u);
  EXPECT_EQ(offsetof(CHARSET_INFO, binary_id), 8u);
  EXPECT_EQ(offsetof(CHARSET_INFO, state), 12u);
  EXPECT_EQ(offsetof(CHARSET_INFO, charset_name), 16u);
  EXPECT_EQ(offsetof(CHARSET_INFO, name), 24u);
  EXPECT_EQ(offsetof(CHARSET_INFO, description), 32u);
  EXPECT_EQ(offsetof(CHARSET_INFO, rules_text), 40u);
  EXPECT_EQ(offsetof(CHARSET_INFO, collation_params), 48u);
  EXPECT_EQ(offsetof(CHARSET_INFO, ctype_map), 56u);
  EXPECT_EQ(offsetof(CHARSET_INFO, lower_map), 64u);
  EXPECT_EQ(offsetof(CHARSET_INFO, upper_map), 72u);
  EXPECT_EQ(offsetof(CHARSET_INFO, collation_map), 80u);
  EXPECT_EQ(offsetof(CHARSET_INFO, uca_data), 88u);
  EXPECT_EQ(offsetof(CHARSET_INFO, unicode_map), 96u);
  EXPECT_EQ(offsetof(CHARSET_INFO, unicode_reverse_index), 104u);
  EXPECT_EQ(offsetof(CHARSET_INFO, unicode_case_info), 112u);
  EXPECT_EQ(offsetof(CHARSET_INFO, lexer_state_map), 120u);
  EXPECT_EQ(offsetof(CHARSET_INFO, lexer_ident_map), 128u);
  EXPECT_EQ(offsetof(CHARSET_INFO, sort_key_multiplier), 136u);
  EXPECT_EQ(offsetof(CHARSET_INFO, upcase_growth), 140u);
  EXPECT_EQ(offsetof(CHARSET_INFO, downcase_growth), 141u);
  // Two one-byte fields end at 142, so two bytes of padding bring the next 4-byte field to 144. In
  // the same way 156 is padded to 160 for the sort codes.
  EXPECT_EQ(offsetof(CHARSET_INFO, min_char_bytes), 144u);
  EXPECT_EQ(offsetof(CHARSET_INFO, max_char_bytes), 148u);
  EXPECT_EQ(offsetof(CHARSET_INFO, max_char_length_bytes), 152u);
  EXPECT_EQ(offsetof(CHARSET_INFO, min_sort_code), 160u);
  EXPECT_EQ(offsetof(CHARSET_INFO, max_sort_code), 168u);
  EXPECT_EQ(offsetof(CHARSET_INFO, pad_char_code), 176u);
  EXPECT_EQ(offsetof(CHARSET_INFO, backslash_escape_unsafe), 177u);
  EXPECT_EQ(offsetof(CHARSET_INFO, compare_levels), 178u);
  EXPECT_EQ(offsetof(CHARSET_INFO, charset_ops), 184u);
  EXPECT_EQ(offsetof(CHARSET_INFO, collation_ops), 192u);
  EXPECT_EQ(offsetof(CHARSET_INFO, pad_mode), 200u);
  EXPECT_EQ(sizeof(CHARSET_INFO), 208u);

  // Slots are found by position, so the table sizes are pinned together with a few indexes: scan
  // at index 26 is the last of 27 slots.
  EXPECT_EQ(sizeof(QN_CHARSET_OPS), 27 * sizeof(void*));
  EXPECT_EQ(sizeof(QN_COLLATION_OPS), 12 * sizeof(void*));
  EXPECT_EQ(offsetof(QN_CHARSET_OPS, decode_char), 8 * sizeof(void*));
  EXPECT_EQ(offsetof(QN_CHARSET_OPS, scan), 26 * sizeof(void*));
  EXPECT_EQ(offsetof(QN_COLLATION_OPS, compare_nocase_cstr), 8 * sizeof(void*));
  EXPECT_EQ(offsetof(QN_CHARSET_ERRMSG, argument), 4u);
  EXPECT_EQ(sizeof(QN_CHARSET_ERRMSG), 196u);
  EXPECT_EQ(sizeof(QN_UNICODE_RANGE), 16u);
  EXPECT_EQ(sizeof(QN_CASE_ENTRY), 12u);
  EXPECT_EQ(sizeof(QN_SUBSTRING_MATCH), 8u);
}

TEST(charset_records, CProgramsReachSlotsThroughTheRecord) {
  EXPECT_EQ(charset_records_mbcharlen_from_c(0xE9), 1u);
}

TEST(charset_records, ReturnCodesFollowTheConvention) {
  EXPECT_EQ(QN_CS_NO_BYTES_LEFT, -101);
  // The argument is the number of bytes needed, giving -100 - n. One byte needed would be -101,
  // the value of QN_CS_NO_BYTES_LEFT.
  EXPECT_EQ(QN_CS_TOO_SMALL(2), -102);
  EXPECT_EQ(QN_CS_TOO_SMALL(4), -104);
  EXPECT_EQ(QN_CS_UNMAPPED(3), -3);
  EXPECT_EQ(QN_CS_ILLEGAL_SEQUENCE, 0);
  EXPECT_EQ(qn_sort_key_pad_flag, 0x80);
}

// A loader as the family's programs write one: only the pure slots are its own.
class Quiet_loader : public QN_CHARSET_LOADER {
 public:
  void report(loglevel, unsigned, ...) override {}
  void* load_file(const char*, size_t*) override { return nullptr; }
};

TEST(charset_records, LoaderKeepsLastingBlocksUntilItIsDestroyed) {
  // The sanitizer build reports any block the destructor fails to free.
  std::vector<unsigned char*> blocks;
  {
    // The inner scope ends the loader's life before the test returns, which runs the destructor
    // under test.
    Quiet_loader loader;
    for (size_t size : {1u, 512u, 256u, 65536u}) {
      auto* block = static_cast<unsigned char*>(loader.alloc_lasting(size));
      ASSERT_NE(block, nullptr);
      std::memset(block, 0xA5, size);
      blocks.push_back(block);
    }
    EXPECT_EQ(blocks[1][511], 0xA5);  // earlier blocks stay valid while later ones come
    // Unlike lasting blocks, this one is handed back explicitly through free_block.
    void* scratch = loader.alloc_block(100);
    ASSERT_NE(scratch, nullptr);
    loader.free_block(scratch);
  }
}

TEST(charset_records, StateHelpersPublishReadyAndKeepOtherBits) {
  CHARSET_INFO cs{};
  // The starting bits must survive each later call; a helper that assigned the state instead of
  // combining bits would fail the last check.
  cs.state = CS_STATE_BUILT_IN | CS_STATE_PRIMARY;
  EXPECT_FALSE(quarn::charset::is_ready(cs));
  quarn::charset::set_state_bits(cs, CS_STATE_AVAILABLE);
  quarn::charset::publish_ready(cs);
  EXPECT_TRUE(quarn::charset::is_ready(cs));
  quarn::charset::clear_state_bits(cs, CS_STATE_READY);
  EXPECT_FALSE(quarn::charset::is_ready(cs));
  EXPECT_EQ(quarn::charset::state_bits(cs),
            CS_STATE_BUILT_IN | CS_STATE_PRIMARY | CS_STATE_AVAILABLE);
}

// The classes of an ASCII byte, from the C library in the "C" locale.
unsigned ascii_class(int b) {
  // Classes add up as bits: TAB is white space (0x08) and control (0x20), giving 0x28.
  unsigned c = 0;
  if (std::isupper(b)) c |= CT_UPPER;
  if (std::islower(b)) c |= CT_LOWER;
  if (std::isdigit(b)) c |= CT_DIGIT;
  if (std::isspace(b)) c |= CT_SPACE;
  if (std::ispunct(b)) c |= CT_PUNCT;
  if (std::iscntrl(b)) c |= CT_CONTROL;
  if (b == ' ') c |= CT_BLANK;
  if (std::isxdigit(b)) c |= CT_HEX;
  return c;
}

TEST(charset_records, AsciiByteTablesFollowTheClassAndCaseRules) {
  // The class tables hold one extra entry in front, so byte b is found at b + 1. The case tables
  // have no such entry and are indexed by b itself.
  EXPECT_EQ(qn_ctype_ascii_classes[0], 0);
  EXPECT_EQ(qn_ctype_utf8[0], 0);
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    const unsigned ascii = b < 0x80 ? ascii_class(b) : 0;
    EXPECT_EQ(qn_ctype_ascii_classes[b + 1], ascii);
    // Bytes 0x80 to 0xFE count as both upper and lower case in the utf8 table; 0xFF has no class.
    EXPECT_EQ(qn_ctype_utf8[b + 1], b < 0x80 ? ascii : b < 0xFF ? CT_UPPER | CT_LOWER : 0);
    EXPECT_EQ(qn_to_lower_ascii[b], b < 0x80 ? std::tolower(b) : b);
    EXPECT_EQ(qn_to_upper_ascii[b], b < 0x80 ? std::toupper(b) : b);
    EXPECT_EQ(qn_byte_identity[b], b);
  }
  // The classes that the record contract spells out.
  const auto at = [](char c) { return qn_ctype_ascii_classes[static_cast<unsigned char>(c) + 1]; };
  // Literal values pin the CT_ bits themselves, which the loop above cannot do because it uses the
  // same constants on both sides.
  EXPECT_EQ(at('\0'), 0x20);
  EXPECT_EQ(at('\t'), 0x28);
  EXPECT_EQ(at('\n'), 0x28);
  EXPECT_EQ(at(' '), 0x48);
  EXPECT_EQ(at('!'), 0x10);
  EXPECT_EQ(at('0'), 0x84);
  EXPECT_EQ(at('A'), 0x81);
  EXPECT_EQ(at('G'), 0x01);
  EXPECT_EQ(at('a'), 0x82);
  EXPECT_EQ(at('g'), 0x02);
}

}  // namespace
