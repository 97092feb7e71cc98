// The binary pseudo-charset and the byte-order (_bin) collations.
//
// Three collation tables order texts by their bytes: binary (a character is a byte; nothing is
// padded), the single-byte _bin collations and the multibyte _bin collations of the
// East-Asian charsets (both PAD SPACE: trailing spaces do not count). All functions are
// stateless and may run on any number of threads.
#ifndef CHARSET_BINARY_BINARY_OPS_H_
#define CHARSET_BINARY_BINARY_OPS_H_

#include <cstddef>
#include <cstdint>

#include "qn_charset_info.h"

// Charset operations of binary.
size_t qn_length_without_trailing_spaces_binary(const CHARSET_INFO* cs, const char* text,
                                                size_t length);
int qn_decode_char_binary(const CHARSET_INFO* cs, uint64_t* code, const uint8_t* p,
                          const uint8_t* end);
int qn_encode_char_binary(const CHARSET_INFO* cs, uint64_t code, uint8_t* p, uint8_t* end);
// Binary has no case: nothing changes. The cstr form answers 0, the other the length.
size_t qn_case_cstr_binary(const CHARSET_INFO* cs, char* text);
size_t qn_case_binary(const CHARSET_INFO* cs, char* src, size_t srclen, char* dst, size_t dstlen);

// memcmp over the shorter length; then the length difference, where with b_is_prefix a text a
// that starts with all of b is equal. The three are one function under three names.
int qn_compare_binary(const CHARSET_INFO* cs, const uint8_t* a, size_t alen, const uint8_t* b,
                      size_t blen, bool b_is_prefix);
int qn_compare_8bit_bin(const CHARSET_INFO* cs, const uint8_t* a, size_t alen, const uint8_t* b,
                        size_t blen, bool b_is_prefix);
int qn_compare_mb_bin(const CHARSET_INFO* cs, const uint8_t* a, size_t alen, const uint8_t* b,
                      size_t blen, bool b_is_prefix);

// NO PAD: a and a followed by a space differ.
int qn_compare_pad_binary(const CHARSET_INFO* cs, const uint8_t* a, size_t alen, const uint8_t* b,
                          size_t blen);
// PAD SPACE: the longer text's tail compares with spaces.
int qn_compare_pad_8bit_bin(const CHARSET_INFO* cs, const uint8_t* a, size_t alen, const uint8_t* b,
                            size_t blen);
int qn_compare_pad_mb_bin(const CHARSET_INFO* cs, const uint8_t* a, size_t alen, const uint8_t* b,
                          size_t blen);

// The key is the bytes themselves; with qn_sort_key_pad_flag the rest of the key is filled
// with pad_char_code (0 in binary).
size_t qn_make_sort_key_binary(const CHARSET_INFO* cs, uint8_t* dst, size_t dstlen,
                               unsigned nweights, const uint8_t* src, size_t srclen,
                               unsigned flags);
// The bytes, then spaces for the weights still owed.
size_t qn_make_sort_key_8bit_bin(const CHARSET_INFO* cs, uint8_t* dst, size_t dstlen,
                                 unsigned nweights, const uint8_t* src, size_t srclen,
                                 unsigned flags);

// Every byte (binary), or the bytes without trailing spaces (the PAD SPACE ones).
void qn_hash_binary(const CHARSET_INFO* cs, const uint8_t* key, size_t length, uint64_t* nr1,
                    uint64_t* nr2);
void qn_hash_8bit_bin(const CHARSET_INFO* cs, const uint8_t* key, size_t length, uint64_t* nr1,
                      uint64_t* nr2);
void qn_hash_mb_bin(const CHARSET_INFO* cs, const uint8_t* key, size_t length, uint64_t* nr1,
                    uint64_t* nr2);

// strcmp: case is significant.
int qn_compare_nocase_cstr_bin(const CHARSET_INFO* cs, const char* a, const char* b);
int qn_compare_nocase_cstr_mb_bin(const CHARSET_INFO* cs, const char* a, const char* b);

// Byte-exact search; both fields of the match receive the byte position.
unsigned qn_find_substring_bin(const CHARSET_INFO* cs, const char* text, size_t length,
                               const char* needle, size_t needle_length, QN_SUBSTRING_MATCH* match,
                               unsigned match_count);

// Sets max_sort_code to 255.
bool qn_collation_init_8bit_bin(CHARSET_INFO* cs, QN_CHARSET_LOADER* loader,
                                QN_CHARSET_ERRMSG* errmsg);

// The wildcard matcher over raw bytes. (qn_wildcmp_mb_bin, its multibyte form, is exported:
// see qn_string_ops.h.)
int qn_wildcmp_bin(const CHARSET_INFO* cs, const char* text, const char* text_end,
                   const char* pattern, const char* pattern_end, int escape, int one, int many);

#endif  // CHARSET_BINARY_BINARY_OPS_H_
