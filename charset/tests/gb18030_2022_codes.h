// The codes where glibc's GB18030, the 2022 edition, differs from the 2005 edition of the
// library: it maps these Private Use Area characters of the two-byte codes to their standard
// code points, and leaves the four-byte codes of those code points without a character.
#ifndef CHARSET_TESTS_GB18030_2022_CODES_H_
#define CHARSET_TESTS_GB18030_2022_CODES_H_

#include <cstdint>
#include <set>

namespace charset_test {

inline const std::set<uint32_t> kGb18030TwoByte2022 = {
    0xA6D9, 0xA6DA, 0xA6DB, 0xA6DC, 0xA6DD, 0xA6DE, 0xA6DF, 0xA6EC, 0xA6ED, 0xA6F3, 0xFE51, 0xFE52,
    0xFE53, 0xFE59, 0xFE61, 0xFE66, 0xFE67, 0xFE6C, 0xFE6D, 0xFE76, 0xFE7E, 0xFE90, 0xFE91, 0xFEA0};
inline const std::set<uint32_t> kGb18030FourByte2022 = {
    0x82359037, 0x82359038, 0x82359039, 0x82359130, 0x82359131, 0x82359132,
    0x82359133, 0x82359134, 0x84318236, 0x84318237, 0x84318238, 0x84318239,
    0x84318330, 0x84318331, 0x84318332, 0x84318333, 0x84318334, 0x84318335};

}  // namespace charset_test

#endif  // CHARSET_TESTS_GB18030_2022_CODES_H_
