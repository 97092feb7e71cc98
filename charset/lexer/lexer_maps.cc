/*
 * Builds two lookup tables for a charset record: one gives each byte a state and a hint, the other
 * tells which bytes continue an identifier. Defaults come from the record's ctype_map and
 * mbcharlen, then fixed lists override single bytes, and the results are copied into loader memory
 * and attached to the record. The order of the loops matters, because the identifier table is
 * derived from the states before the literal starts overwrite some of them.
 */
#include "qn_lexer_maps.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "qn_charset_loader.h"

namespace {

using State_map = std::array<uint8_t, QN_LEXER_STATE_MAP_SIZE>;
using Ident_map = std::array<uint8_t, QN_LEXER_IDENT_MAP_SIZE>;

// States fill entries 0 to 255 and hints start at 256, so '.' (46) has its state 15 at entry 46
// and its hint 5 at entry 302.
constexpr std::size_t kHintOffset = 256;

struct Byte_code {
  unsigned char byte;
  uint8_t code;
};

// Bytes whose hint does not follow from their class.
constexpr Byte_code kHintBytes[] = {{'\n', 10}, {'"', 6},  {'$', 8}, {'\'', 11}, {'*', 0},
                                    {'.', 5},   {'/', 12}, {'@', 1}, {'_', 8},   {'`', 2}};

// Bytes whose state does not follow from their class.
constexpr Byte_code kStateBytes[] = {{'\0', 17}, {'!', 8},   {'"', 32}, {'#', 11}, {'$', 2},
                                     {'&', 16},  {'\'', 10}, {'*', 19}, {'.', 15}, {'/', 18},
                                     {':', 21},  {';', 20},  {'<', 9},  {'=', 8},  {'>', 8},
                                     {'@', 22},  {'_', 2},   {'`', 25}, {'|', 16}};

// Bytes that may also start a literal (such as X'..' or N'..'); set only after the
// identifier map is taken, so that they still continue identifiers as their class says.
constexpr Byte_code kLiteralStartBytes[] = {{'X', 28}, {'x', 28}, {'B', 29}, {'b', 29},
                                            {'N', 30}, {'n', 30}, {'$', 31}};

constexpr uint8_t kStateIdent = 2;
constexpr uint8_t kStateNumber = 13;

// A byte for which mbcharlen gives 0 still counts as multibyte when max_char_length_bytes is 2.
bool starts_multibyte(const CHARSET_INFO& cs, unsigned byte) {
  const unsigned length = cs.charset_ops->mbcharlen(&cs, byte);
  return length > 1 || (length == 0 && cs.max_char_length_bytes == 2);
}

void fill_maps(const CHARSET_INFO& cs, State_map& state_map, Ident_map& ident_map) {
  for (unsigned byte = 0; byte < 256; ++byte) {
    // ctype_map is shifted by one entry, so 'A' (65) is read at 66 and byte 255 needs entry 256.
    const unsigned char_class = cs.ctype_map[byte + 1];
    const bool letter = (char_class & (CT_UPPER | CT_LOWER)) != 0;
    const bool digit = (char_class & CT_DIGIT) != 0;
    const bool space = (char_class & CT_SPACE) != 0;
    const bool multibyte = starts_multibyte(cs, byte);

    // Multibyte is tested first here but after letter and digit for the state, so a byte that is
    // both letter and multibyte gets hint 9 and state 2.
    uint8_t hint = 3;
    if (multibyte) {
      hint = 9;
    } else if (letter) {
      hint = 8;
    } else if (digit) {
      hint = 4;
    } else if (space) {
      hint = 13;
    }
    state_map[kHintOffset + byte] = hint;

    uint8_t state = 1;
    if (letter) {
      state = kStateIdent;
    } else if (digit) {
      state = kStateNumber;
    } else if (multibyte) {
      state = kStateIdent;
    } else if (space) {
      state = 24;
    }
    state_map[byte] = state;
  }
  for (const Byte_code& entry : kHintBytes) state_map[kHintOffset + entry.byte] = entry.code;
  for (const Byte_code& entry : kStateBytes) state_map[entry.byte] = entry.code;
  // '$' still has state 2 from kStateBytes here and is marked 1, although the next loop changes
  // its state to 31.
  for (unsigned byte = 0; byte < 256; ++byte) {
    ident_map[byte] = state_map[byte] == kStateIdent || state_map[byte] == kStateNumber;
  }
  for (const Byte_code& entry : kLiteralStartBytes) state_map[entry.byte] = entry.code;
}

}  // namespace

// Returns true when an allocation fails, false on success or when both maps are already set. A
// record holding only one of them gets both built anew.
extern "C" bool qn_lexer_maps_build(QN_CHARSET_LOADER* loader, CHARSET_INFO* cs) {
  if (cs->lexer_state_map != nullptr && cs->lexer_ident_map != nullptr) return false;

  State_map state_map;
  Ident_map ident_map;
  fill_maps(*cs, state_map, ident_map);

  auto* state_block = static_cast<uint8_t*>(loader->alloc_lasting(state_map.size()));
  if (state_block == nullptr) return true;
  std::memcpy(state_block, state_map.data(), state_map.size());
  cs->lexer_state_map = state_block;

  auto* ident_block = static_cast<uint8_t*>(loader->alloc_lasting(ident_map.size()));
  if (ident_block == nullptr) return true;
  std::memcpy(ident_block, ident_map.data(), ident_map.size());
  cs->lexer_ident_map = ident_block;
  return false;
}
