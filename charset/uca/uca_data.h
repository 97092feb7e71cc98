// The Unicode collation weight data behind CHARSET_INFO::uca_data: the weight pages of one
// algorithm version, the contraction trie and its flag table, and the reads every scanner
// makes of them.
//
// Page layouts. A page covers the 256 code points p * 256 .. p * 256 + 255.
//   4.0.0 and 5.2.0: 256 slots of L = page_lengths[p] cells. The slot of code point c starts at
//     cell (c & 0xFF) * L and holds its primary weights, ended by 0 (so at most L - 1 of them;
//     none for a code point whose elements are all primary-ignorable).
//   9.0.0: rows of 256 cells. Row 0 holds each code point's number of collation elements n;
//     element k of code point c has its primary in row 1 + 3k, its secondary in row 2 + 3k and
//     its tertiary in row 3 + 3k, at column c & 0xFF. One level of a code point's elements is
//     thus read with the stride QN_UCA900_ELEMENT_STRIDE.
// A code point whose page pointer is NULL (or that lies above max_char) has no table weights;
// the scanners compute implicit weights for it.
//
// A static record is constant; a tailored collation builds a private copy on top of one during
// its init slot (under the registry's lock) and frees it in its uninit slot. Every reader works
// on a record that no thread writes any more.
#ifndef CHARSET_UCA_UCA_DATA_H_
#define CHARSET_UCA_UCA_DATA_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "qn_charset_info.h"

// Algorithm version of a weight record.
enum QN_UCA_VERSION : uint32_t {
  QN_UCA_400 = 0,
  QN_UCA_520 = 1,
  QN_UCA_900 = 2,
};

// Bits of QN_UCA_DATA::contraction_flags, indexed by code point modulo 4096. Code points that
// agree modulo 4096 share their bits, so a set bit only permits a trie lookup.
inline constexpr uint8_t QN_CNT_FIRST = 0x01;   // first code point of a contraction
inline constexpr uint8_t QN_CNT_LAST = 0x02;    // last code point of a contraction
inline constexpr uint8_t QN_CNT_SECOND = 0x04;  // second to fifth code point of a longer one
inline constexpr uint8_t QN_CNT_THIRD = 0x08;
inline constexpr uint8_t QN_CNT_FOURTH = 0x10;
inline constexpr uint8_t QN_CNT_FIFTH = 0x20;
inline constexpr uint8_t QN_CONTEXT_PREVIOUS = 0x40;  // the code point before a context one
inline constexpr uint8_t QN_CONTEXT_CURRENT = 0x80;   // the weighted code point of a context one
inline constexpr unsigned QN_CONTRACTION_FLAGS_SIZE = 4096;

// One node of the contraction trie. The contraction of code points c1..ck is the path c1 (top
// level) -> c2 (in c1's children) -> ... -> ck. A previous-context contraction (c weighted
// apart when p precedes it) is the top-level node c with p among its context_children. Both
// vectors are sorted by ascending code and searched by bisection.
struct QN_UCA_CONTRACTION {
  uint64_t code;
  std::vector<QN_UCA_CONTRACTION> children;
  std::vector<QN_UCA_CONTRACTION> context_children;
  // The weights of the contraction that ends here. Versions 4.0.0 and 5.2.0: primaries, ended
  // by 0 (at most 24). Version 9.0.0: collation elements as (primary, secondary, tertiary)
  // triples in cells 0..23 and their number in cell 24 (at most 8).
  uint16_t weights[25];
  bool is_tail;     // a contraction ends at this node (else the node is only a prefix)
  uint64_t length;  // code points of that contraction
};

struct QN_UCA_DATA {
  QN_UCA_VERSION version;
  const QN_UCA_DATA* parent;  // the record a tailored copy derives from; NULL in a static one
  uint64_t max_char;          // the largest code point with table weights
  // Per page: 16-bit cells per code point (4.0.0, 5.2.0). NULL in the static 9.0.0 record.
  const uint8_t* page_lengths;
  std::vector<uint8_t>* page_owned;  // per page, 1 where a tailored copy allocated it
  const uint16_t* const* pages;      // (max_char + 1) / 256 pointers, NULL for a page without
  bool has_contractions;
  const std::vector<QN_UCA_CONTRACTION>* contractions;  // top level, sorted; or NULL
  const uint8_t* contraction_flags;                     // QN_CONTRACTION_FLAGS_SIZE bytes, or NULL
  // Code points of the logical reset positions.
  uint64_t first_non_ignorable;
  uint64_t last_non_ignorable;
  uint64_t first_primary_ignorable;
  uint64_t last_primary_ignorable;
  uint64_t first_secondary_ignorable;
  uint64_t last_secondary_ignorable;
  uint64_t first_tertiary_ignorable;
  uint64_t last_tertiary_ignorable;
  uint64_t first_trailing;
  uint64_t last_trailing;
  uint64_t first_variable;
  uint64_t last_variable;
  // The extra collation element that 9.0.0 tailorings append.
  uint16_t extra_primary;
  uint16_t extra_secondary;
  uint16_t extra_tertiary;
};

// The static records of the three versions: no parent, no owned pages, no contractions.
//   qn_uca_400_data  max_char 0xFFFF, 256 pages, primaries only;
//   qn_uca_520_data  max_char 0x10FFFF, 4352 pages, primaries only;
//   qn_uca_900_data  max_char 0x10FFFF, 4352 pages, three levels; page_lengths NULL.
extern const QN_UCA_DATA qn_uca_400_data;
extern const QN_UCA_DATA qn_uca_520_data;
extern const QN_UCA_DATA qn_uca_900_data;

// Cells of one 9.0.0 row, and the distance between one element's weight at a level and the
// next element's weight at the same level.
inline constexpr unsigned QN_UCA900_ROW = 256;
inline constexpr unsigned QN_UCA900_ELEMENT_STRIDE = 3 * QN_UCA900_ROW;

// The page that holds code point c, or NULL when c has no table weights.
[[nodiscard]] inline const uint16_t* qn_uca_page(const QN_UCA_DATA* uca, uint64_t c) {
  return c <= uca->max_char ? uca->pages[c >> 8] : nullptr;
}

// 4.0.0 and 5.2.0: the primary weights of c, ended by 0, or NULL when c has no table weights.
[[nodiscard]] inline const uint16_t* qn_uca_table_weights(const QN_UCA_DATA* uca, uint64_t c) {
  const uint16_t* page = qn_uca_page(uca, c);
  return page != nullptr ? page + (c & 0xFF) * uca->page_lengths[c >> 8] : nullptr;
}

// 9.0.0, on the page of c (from qn_uca_page): the number of collation elements of c, and the
// weight of element k at level 0 (primary), 1 (secondary) or 2 (tertiary).
[[nodiscard]] inline unsigned qn_uca900_element_count(const uint16_t* page, uint64_t c) {
  return page[c & 0xFF];
}
[[nodiscard]] inline uint16_t qn_uca900_weight(const uint16_t* page, uint64_t c, unsigned k,
                                               unsigned level) {
  return page[QN_UCA900_ROW * (1 + 3 * k + level) + (c & 0xFF)];
}

// The node for code point code in a sorted node vector (bisection), or NULL.
[[nodiscard]] const QN_UCA_CONTRACTION* qn_uca_contraction_find(
    const std::vector<QN_UCA_CONTRACTION>& nodes, uint64_t code);

// The contraction made of exactly the count code points (the path codes[0] at the top level,
// codes[1] among its children, ...), or NULL when the path is missing, ends at a node that is
// only a prefix, count is 0, or contractions is NULL.
[[nodiscard]] const QN_UCA_CONTRACTION* qn_uca_contraction_lookup(
    const std::vector<QN_UCA_CONTRACTION>* contractions, const uint64_t* codes, size_t count);

// The weights of the contraction made of exactly the two code points, or NULL (also for a NULL
// vector). Reads the top level and one level of children by bisection.
[[nodiscard]] const uint16_t* qn_uca_pair_contraction(
    const std::vector<QN_UCA_CONTRACTION>* contractions, uint64_t first, uint64_t second);

// Whether the record's contraction flags allow a contraction that starts (QN_CNT_FIRST) or ends
// (QN_CNT_LAST) with the code point; false for a record without contractions.
[[nodiscard]] inline bool qn_uca_contraction_flag(const QN_UCA_DATA* uca, uint64_t code,
                                                  uint8_t flag) {
  return uca != nullptr && uca->contraction_flags != nullptr &&
         (uca->contraction_flags[code % QN_CONTRACTION_FLAGS_SIZE] & flag) != 0;
}

#endif  // CHARSET_UCA_UCA_DATA_H_
