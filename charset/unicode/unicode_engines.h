// The engines that every Unicode charset shares through its collation tables: the wildcard
// matcher over code points and the two sort-key builders.
#ifndef CHARSET_UNICODE_UNICODE_ENGINES_H_
#define CHARSET_UNICODE_UNICODE_ENGINES_H_

#include <cstddef>
#include <cstdint>

#include "qn_charset_info.h"

// LIKE over characters decoded with the record's decode_char. With case pages, characters
// match when their general weights are equal, without when their code points are. 0 match,
// 1 no match, -1 no match at any later start either (the text ran out while a many wildcard
// was expanded, or the depth limit of records/wildcard_depth.h refused a level).
int qn_wildcmp_unicode(const CHARSET_INFO* cs, const char* text, const char* text_end,
                       const char* pattern, const char* pattern_end, int escape, int one, int many,
                       const QN_CASE_PAGES* pages);
int qn_wildcmp_unicode_level(const CHARSET_INFO* cs, const char* text, const char* text_end,
                             const char* pattern, const char* pattern_end, int escape, int one,
                             int many, const QN_CASE_PAGES* pages, int level);

namespace quarn::charset {

// As qn_wildcmp_unicode_level, but decoding with decode instead of the record's slot.
int wildcmp_unicode_decoded(decltype(QN_CHARSET_OPS::decode_char) decode, const CHARSET_INFO* cs,
                            const char* text, const char* text_end, const char* pattern,
                            const char* pattern_end, int escape, int one, int many,
                            const QN_CASE_PAGES* pages, int level);

}  // namespace quarn::charset

// Two bytes per character, high byte first: the code point for a CS_STATE_BINARY record, else
// the general weight; up to the first undecodable character, then 00 20 for every weight still
// wanted (and with qn_sort_key_pad_flag up to dstlen). A last odd byte takes the high byte of
// the next weight, or 00 in the padding. The utf8mb3 general collation reads its texts as
// UTF-8 whatever the record's codec (filename's), so its keys are made so too.
size_t qn_make_sort_key_unicode(const CHARSET_INFO* cs, uint8_t* dst, size_t dstlen,
                                unsigned nweights, const uint8_t* src, size_t srclen,
                                unsigned flags);
// Three bytes per character: its code point, most significant first; 00 00 20 padding.
size_t qn_make_sort_key_unicode_full_bin(const CHARSET_INFO* cs, uint8_t* dst, size_t dstlen,
                                         unsigned nweights, const uint8_t* src, size_t srclen,
                                         unsigned flags);
// (length + 3) / max_char_bytes * 3.
size_t qn_sort_key_length_unicode_full_bin(const CHARSET_INFO* cs, size_t length);

#endif  // CHARSET_UNICODE_UNICODE_ENGINES_H_
