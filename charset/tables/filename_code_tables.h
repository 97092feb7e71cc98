// The code tables of the filename character set, generated at build time by
// charset/tools/gen_filename_codes.py from charset/data/filename_codes.txt.
#ifndef CHARSET_TABLES_FILENAME_CODE_TABLES_H_
#define CHARSET_TABLES_FILENAME_CODE_TABLES_H_

#include <cstdint>

// The code point of the two-character code xy at index (x - 0x30) * 80 + (y - 0x30); 0 where
// no character has that code.
inline constexpr int kFilenameCodeCount = 5994;
extern const uint16_t qn_filename_codes[kFilenameCodeCount];

// The code index of each code point from first to last; 0 where the code point encodes in the
// hexadecimal form.
struct QN_FILENAME_RANGE {
  uint16_t first;
  uint16_t last;
  const uint16_t* index;
};
inline constexpr int kFilenameRangeCount = 5;
extern const QN_FILENAME_RANGE qn_filename_ranges[kFilenameRangeCount];

#endif  // CHARSET_TABLES_FILENAME_CODE_TABLES_H_
