// The codec of the filename character set (the rest of its operations are utf8mb3's, and its
// collation reads the encoded bytes as UTF-8, that is as ASCII).
//
// Its LIKE maximum is the largest code point, U+FFFF, encoded: '@ffff'. '@' weighs below every
// letter, so 'az' lies above the maximum of 'a%'; a range built from the bounds misses it. Kept:
// the record is internal, in neither registry list.
#ifndef CHARSET_UNICODE_FILENAME_OPS_H_
#define CHARSET_UNICODE_FILENAME_OPS_H_

#include <cstdint>

#include "qn_charset_info.h"

// A safe byte (the NUL, digits, letters, '_') as itself; '@' and a two-character code (3
// bytes), '@@@' for U+0000, or '@' and four lower-case hexadecimal digits (5 bytes). Input cut
// short is never read past: -103 before a code, -104 or -105 inside the hexadecimal form.
int qn_decode_char_filename(const CHARSET_INFO* cs, uint64_t* code, const uint8_t* p,
                            const uint8_t* end);
// The shortest of those forms; U+0000 as '@@@', so that no name holds a NUL. The hexadecimal
// form asks for six bytes of room (-105 with less); 0 above U+FFFF, which it cannot hold.
int qn_encode_char_filename(const CHARSET_INFO* cs, uint64_t code, uint8_t* p, uint8_t* end);

#endif  // CHARSET_UNICODE_FILENAME_OPS_H_
