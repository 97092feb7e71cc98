// Lexer maps built from a record's classes and character lengths.
#include <cstdint>

#include <gtest/gtest.h>

#include "qn_charsets.h"
#include "qn_lexer_maps.h"
#include "tests/test_charset_loader.h"

// Checks how qn_lexer_maps_build gives a charset record its two lexer maps, with memory drawn from
// a loader that counts allocations. Each test copies a built-in record, clears or replaces the map
// pointers, runs the build and reads the maps back through small byte lookups. A build returns
// false on success and true on failure, so the lookups come after that check. Single-byte classes,
// multibyte lead bytes, maps already present and a failing allocation are covered in turn.
extern CHARSET_INFO* qn_builtin_collation_table[];

namespace {

using charset_test::Test_charset_loader;

// A copy of a built-in record without maps, so that each test builds its own.
CHARSET_INFO without_maps(const CHARSET_INFO& cs) {
  // The copy is shallow: clearing its map pointers leaves the built-in record as it was, but
  // whatever else it points to is still shared.
  CHARSET_INFO copy = cs;
  copy.lexer_state_map = nullptr;
  copy.lexer_ident_map = nullptr;
  return copy;
}

const CHARSET_INFO& builtin(const char* name) {
  // A null entry ends the table, so no count is needed.
  for (CHARSET_INFO** entry = qn_builtin_collation_table; *entry != nullptr; ++entry) {
    if (std::string_view((*entry)->name) == name) return **entry;
  }
  // ADD_FAILURE does not stop the test, so a valid record must still be returned.
  ADD_FAILURE() << "no built-in record " << name;
  return qn_charset_bin;
}

uint8_t state(const CHARSET_INFO& cs, unsigned char byte) { return cs.lexer_state_map[byte]; }
// The state map holds two tables of 256 bytes, states first and hints after them: the hint of 'A'
// (65) is at index 321.
uint8_t hint(const CHARSET_INFO& cs, unsigned char byte) { return cs.lexer_state_map[256 + byte]; }
uint8_t ident(const CHARSET_INFO& cs, unsigned char byte) { return cs.lexer_ident_map[byte]; }

TEST(charset_lexer, Latin1SwedishStatesHintsAndIdentifierBytes) {
  Test_charset_loader loader;
  CHARSET_INFO cs = without_maps(qn_charset_latin1);
  ASSERT_NE(cs.ctype_map, nullptr);
  ASSERT_FALSE(qn_lexer_maps_build(&loader, &cs));
  // One allocation for each map.
  EXPECT_EQ(loader.lasting_allocations, 2);

  const struct {
    unsigned char byte;
    int state, hint, ident;
  } rows[] = {
      {'A', 2, 8, 1},   {'X', 28, 8, 1}, {'0', 13, 4, 1}, {' ', 24, 13, 0}, {'\t', 24, 13, 0},
      {'\0', 17, 3, 0}, {'$', 31, 8, 1}, {'-', 1, 3, 0},  {'_', 2, 8, 1},   {'\n', 24, 10, 0},
      {'x', 28, 8, 1},  {'b', 29, 8, 1}, {'N', 30, 8, 1}, {'@', 22, 1, 0},  {'`', 25, 2, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << "byte 0x" << std::hex << int{row.byte});
    EXPECT_EQ(state(cs, row.byte), row.state);
    EXPECT_EQ(hint(cs, row.byte), row.hint);
    EXPECT_EQ(ident(cs, row.byte), row.ident);
  }
}

TEST(charset_lexer, MultibyteLeadBytesStartIdentifiers) {
  Test_charset_loader loader;
  CHARSET_INFO big5 = without_maps(builtin("big5_chinese_ci"));
  ASSERT_FALSE(qn_lexer_maps_build(&loader, &big5));
  for (unsigned byte = 0x80; byte < 0x100; ++byte) {
    SCOPED_TRACE(byte);
    const bool lead = big5.charset_ops->mbcharlen(&big5, byte) == 2;
    EXPECT_EQ(lead, byte >= 0xA1 && byte <= 0xF9);
    EXPECT_EQ(state(big5, byte), lead ? 2 : 1);
    EXPECT_EQ(hint(big5, byte), lead ? 9 : 3);
    EXPECT_EQ(ident(big5, byte), lead ? 1 : 0);
  }

  // gb18030 needs two bytes to tell a length: a lead byte alone answers 0 and still starts
  // a multibyte character.
  CHARSET_INFO gb18030 = without_maps(builtin("gb18030_chinese_ci"));
  ASSERT_FALSE(qn_lexer_maps_build(&loader, &gb18030));
  EXPECT_EQ(gb18030.charset_ops->mbcharlen(&gb18030, 0x81), 0u);
  EXPECT_EQ(state(gb18030, 0x81), 2);
  EXPECT_EQ(hint(gb18030, 0x81), 9);
  EXPECT_EQ(ident(gb18030, 0x81), 1);
  EXPECT_EQ(state(gb18030, 0x80), 1);
}

TEST(charset_lexer, RecordWithBothMapsKeepsThemAndAllocatesNothing) {
  Test_charset_loader loader;
  // The 7 lands in element 0 only and marks the array, so that an overwritten map would show.
  uint8_t state_map[QN_LEXER_STATE_MAP_SIZE] = {7};
  uint8_t ident_map[QN_LEXER_IDENT_MAP_SIZE] = {7};
  CHARSET_INFO cs = without_maps(qn_charset_bin);
  cs.lexer_state_map = state_map;
  cs.lexer_ident_map = ident_map;
  EXPECT_FALSE(qn_lexer_maps_build(&loader, &cs));
  EXPECT_EQ(loader.lasting_allocations, 0);
  EXPECT_EQ(cs.lexer_state_map, state_map);
  EXPECT_EQ(cs.lexer_ident_map, ident_map);
  EXPECT_EQ(state_map[0], 7);
}

TEST(charset_lexer, FailedAllocationKeepsTheMapAlreadyMade) {
  Test_charset_loader loader;
  // One allocation succeeds and the next fails; the state map is built first, so it is the one
  // that remains.
  loader.lasting_left = 1;
  CHARSET_INFO cs = without_maps(qn_charset_bin);
  EXPECT_TRUE(qn_lexer_maps_build(&loader, &cs));
  ASSERT_NE(cs.lexer_state_map, nullptr);
  EXPECT_EQ(cs.lexer_ident_map, nullptr);
  EXPECT_EQ(state(cs, 'A'), 2);
}

}  // namespace
