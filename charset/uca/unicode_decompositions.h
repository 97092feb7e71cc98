// The Unicode 9.0.0 decomposition mappings and canonical combining classes that the tailoring
// of 9.0.0 collations consults (generated at build time from the Unicode Character Database by
// charset/tools/gen_uca_data.py; constant).
#ifndef CHARSET_UCA_UNICODE_DECOMPOSITIONS_H_
#define CHARSET_UCA_UNICODE_DECOMPOSITIONS_H_

#include <cstddef>
#include <cstdint>

// Decomposition types: canonical, or the compatibility tag of the mapping.
enum QN_DECOMPOSITION_TYPE : uint32_t {
  QN_DECOMPOSITION_CANONICAL = 0,
  QN_DECOMPOSITION_CIRCLE,
  QN_DECOMPOSITION_COMPAT,
  QN_DECOMPOSITION_FINAL,
  QN_DECOMPOSITION_FONT,
  QN_DECOMPOSITION_FRACTION,
  QN_DECOMPOSITION_INITIAL,
  QN_DECOMPOSITION_ISOLATED,
  QN_DECOMPOSITION_MEDIAL,
  QN_DECOMPOSITION_NARROW,
  QN_DECOMPOSITION_NO_BREAK,
  QN_DECOMPOSITION_SMALL,
  QN_DECOMPOSITION_SQUARE,
  QN_DECOMPOSITION_SUB,
  QN_DECOMPOSITION_SUPER,
  QN_DECOMPOSITION_VERTICAL,
  QN_DECOMPOSITION_WIDE,
};

inline constexpr unsigned QN_DECOMPOSITION_LENGTH = 6;

// One character with a decomposition mapping (Hangul syllables, which decompose by
// arithmetic, have none here).
struct QN_UNICODE_DECOMPOSITION {
  uint64_t code;
  // Index of the general category in the order Lu Ll Lt Lm Lo Mn Mc Me Nd Nl No Pc Pd Ps Pe
  // Pi Pf Po Sm Sc Sk So Zs Zl Zp Cc Cf Cs Co Cn; nothing in the library reads it.
  uint32_t general_category;
  uint32_t type;  // QN_DECOMPOSITION_TYPE
  // Zero-padded. A canonical mapping is the full decomposition (applied again to each part
  // until nothing decomposes; at most 4 code points in 9.0.0). A compatibility mapping is the
  // one-step mapping of the database, cut to 6 code points (U+321D, U+FDFA and U+FDFB are
  // longer); only its type is used.
  uint64_t decomposition[QN_DECOMPOSITION_LENGTH];
};

struct QN_UNICODE_COMBINING_CLASS {
  uint64_t code;
  uint32_t combining_class;
};

// Every 9.0.0 character with a decomposition mapping, sorted by code point.
extern const QN_UNICODE_DECOMPOSITION qn_unicode_decompositions[];
extern const size_t qn_unicode_decompositions_count;

// Every 9.0.0 code point with a non-zero canonical combining class, sorted by code point.
extern const QN_UNICODE_COMBINING_CLASS qn_unicode_combining_classes[];
extern const size_t qn_unicode_combining_classes_count;

// The entry of code point code, or NULL when it has no decomposition mapping.
[[nodiscard]] const QN_UNICODE_DECOMPOSITION* qn_unicode_decomposition_find(uint64_t code);

// The canonical combining class of code point code (0 when the table lacks it).
[[nodiscard]] uint32_t qn_unicode_combining_class(uint64_t code);

#endif  // CHARSET_UCA_UNICODE_DECOMPOSITIONS_H_
