/* The charset and collation record and its two operation tables.

   Every string function of the library works on a CHARSET_INFO: one record per collation,
   holding its number and names, state bits, the byte tables of its character set and
   collation, a few sizes, and two tables of operations, one for the character set
   (QN_CHARSET_OPS) and one for the collation (QN_COLLATION_OPS). All charset- and
   collation-specific behaviour is reached through these tables.

   The record layout is shared with the family's other programs: the fields keep this order and
   their natural alignment, and nothing may be inserted between them.

   Threads: records are shared by all threads. Only the registry (at start and inside the init
   slots, under its mutex) writes a record after load; `state` is read and written through
   std::atomic_ref (see records/charset_state.h). Once CS_STATE_READY is set, every slot other
   than init and uninit may run on any number of threads at once.

   This header is valid C. */
#ifndef CHARSET_INCLUDE_QN_CHARSET_INFO_H_
#define CHARSET_INCLUDE_QN_CHARSET_INFO_H_

#include <stddef.h>
#include <stdint.h>

#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
class QN_CHARSET_LOADER;
#else
typedef struct QN_CHARSET_LOADER QN_CHARSET_LOADER;
#endif

typedef struct CHARSET_INFO CHARSET_INFO;
typedef struct QN_CHARSET_ERRMSG QN_CHARSET_ERRMSG;
typedef struct QN_CHARSET_OPS QN_CHARSET_OPS;
typedef struct QN_COLLATION_OPS QN_COLLATION_OPS;
/* Unicode collation data and parameters; defined with the collation algorithm. */
typedef struct QN_UCA_DATA QN_UCA_DATA;
typedef struct QN_COLLATION_PARAMS QN_COLLATION_PARAMS;

/* Number of collation ids; ids run from 1 to QN_ALL_CHARSETS_SIZE - 1. */
#define QN_ALL_CHARSETS_SIZE 2048

/* State bits (CHARSET_INFO::state). Bits 0x2 and 0x4 are never set. */
#define CS_STATE_BUILT_IN 0x1u         /* compiled into the library */
#define CS_STATE_TABLES_LOADED 0x8u    /* a charset file supplied complete tables */
#define CS_STATE_BINARY 0x10u          /* a binary collation of its charset */
#define CS_STATE_PRIMARY 0x20u         /* the default collation of its charset */
#define CS_STATE_COMPLEX_SORT 0x40u    /* kept for callers; the library does not read it */
#define CS_STATE_UNICODE 0x80u         /* a Unicode charset */
#define CS_STATE_READY 0x100u          /* both init slots have succeeded */
#define CS_STATE_AVAILABLE 0x200u      /* registered; lookups may return it */
#define CS_STATE_CASE_SENSITIVE 0x400u /* a case-sensitive collation */
#define CS_STATE_INTERNAL 0x800u       /* not for users (the filename record) */
#define CS_STATE_ASCII_ONLY 0x1000u    /* every character is ASCII */
#define CS_STATE_NOT_ASCII 0x2000u     /* ASCII is not encoded as itself in single bytes */
#define CS_STATE_SUPPLEMENTARY 0x4000u /* reaches beyond the Basic Multilingual Plane */
#define CS_STATE_LOWER_WEIGHTS 0x8000u /* general collation weighs by the lower-case field */
#define CS_STATE_TABLE_ENTRY 0x10000u  /* an entry of the registry's compiled table */

/* Class bits of ctype_map, one byte per character. */
#define CT_UPPER 0x01u   /* upper-case letter */
#define CT_LOWER 0x02u   /* lower-case letter */
#define CT_DIGIT 0x04u   /* decimal digit */
#define CT_SPACE 0x08u   /* white space */
#define CT_PUNCT 0x10u   /* punctuation */
#define CT_CONTROL 0x20u /* control character */
#define CT_BLANK 0x40u   /* the blank character */
#define CT_HEX 0x80u     /* hexadecimal digit */

/* pad_mode values. */
#define QN_PAD_SPACE 0u /* the shorter text compares as if padded with spaces */
#define QN_NO_PAD 1u    /* trailing spaces count like any other character */

/* Results of decode_char, encode_char and char_type (every table):
     > 0  bytes used or written;
     0    an invalid sequence (decode) or a code point the charset cannot represent (encode);
     QN_CS_TOO_SMALL(n) = -(100 + n)  the character needs n bytes and fewer remain; -101 means
          no byte is left at all;
     QN_CS_UNMAPPED(n) = -n  a well-formed sequence of n bytes that maps to no code point
          (East-Asian multibyte decoders), and -1 for a non-zero byte without a code point
          (the table-driven 8-bit decoder).
   The decoders never read, and the encoders never write, at or past end. */
#define QN_CS_ILLEGAL_SEQUENCE 0
#define QN_CS_TOO_SMALL(n) (-(100 + (n)))
#define QN_CS_NO_BYTES_LEFT QN_CS_TOO_SMALL(1)
#define QN_CS_UNMAPPED(n) (-(n))

/* make_sort_key flag: pad the key on to the destination length. */
enum { qn_sort_key_pad_flag = 0x80 };

/* One page of a code point to byte index (unicode_reverse_index of 8-bit charsets): the byte
   of code point c (first <= c <= last) is table[c - first], 0 where none. A list of ranges
   ends at an element whose table is NULL; a code point is looked up in the first range that
   holds it. */
typedef struct QN_UNICODE_RANGE {
  uint16_t first;
  uint16_t last;
  const uint8_t* table;
} QN_UNICODE_RANGE;

/* Case information of one code point (or, in the East-Asian charsets, of one native code). */
typedef struct QN_CASE_ENTRY {
  uint32_t upper;
  uint32_t lower;
  uint32_t sort;
} QN_CASE_ENTRY;

/* Case pages: page p covers codes p * 256 to p * 256 + 255 and is an array of 256 entries, or
   NULL when no code of the page has a mapping. pages holds (largest >> 8) + 1 pointers. */
typedef struct QN_CASE_PAGES {
  uint64_t largest;
  const QN_CASE_ENTRY* const* pages;
} QN_CASE_PAGES;

/* The error record that lookups pass down to the init slots. A lookup without a record of its
   own passes a zeroed one; an init slot that fails sets both fields and answers true. */
#define QN_CHARSET_ERRMSG_ARGUMENT_SIZE 192
struct QN_CHARSET_ERRMSG {
  uint32_t code;                                  /* a runtime error number; 0 when none */
  char argument[QN_CHARSET_ERRMSG_ARGUMENT_SIZE]; /* NUL-terminated text argument */
};

/* Result of find_substring. */
typedef struct QN_SUBSTRING_MATCH {
  uint32_t byte_offset; /* where the match starts */
  uint32_t char_count;  /* characters before it */
} QN_SUBSTRING_MATCH;

/* The charset record. Pointer fields of built-in records point at constant data; in a record
   made from a charset file they point at the loader's alloc_lasting blocks. */
struct CHARSET_INFO {
  uint32_t id;              /* collation number, 1 to 2047, unique; index into all_charsets */
  uint32_t primary_id;      /* 0 in every record the library makes or carries */
  uint32_t binary_id;       /* 0 in every record the library makes or carries */
  uint32_t state;           /* CS_STATE_ bits; access through std::atomic_ref only */
  const char* charset_name; /* lower case; the charset file is this name + ".xml" */
  const char* name;         /* collation name; a compiled list ends at a record without one */
  const char* description;  /* charset description, or NULL */
  const char* rules_text;   /* tailoring rules of a Unicode collation; NULL when untailored */
  const QN_COLLATION_PARAMS* collation_params;
  const uint8_t* ctype_map;     /* 257 bytes: classes of byte b at index b + 1 */
  const uint8_t* lower_map;     /* 256 bytes */
  const uint8_t* upper_map;     /* 256 bytes */
  const uint8_t* collation_map; /* 256 bytes: weight of each byte; NULL where unused */
  const QN_UCA_DATA* uca_data;
  const uint16_t* unicode_map; /* 256 entries: code point of each byte (8-bit charsets) */
  const QN_UNICODE_RANGE* unicode_reverse_index;
  const QN_CASE_PAGES* unicode_case_info;
  uint8_t* lexer_state_map;     /* 512 bytes, built by the registry */
  uint8_t* lexer_ident_map;     /* 256 bytes, built by the registry */
  uint32_t sort_key_multiplier; /* sort-key bytes per text byte; 0 counts as 1 */
  uint8_t upcase_growth;        /* worst-case byte growth of upper-casing */
  uint8_t downcase_growth;      /* the same for lower-casing */
  uint32_t min_char_bytes;
  uint32_t max_char_bytes;
  uint32_t max_char_length_bytes; /* bytes needed to know a character's length: 1 or 2 */
  uint64_t min_sort_code;         /* smallest character code like_bounds writes */
  uint64_t max_sort_code;         /* largest character code like_bounds writes */
  uint8_t pad_char_code;
  uint8_t backslash_escape_unsafe; /* 1 where a multibyte character may contain 0x5C */
  uint8_t compare_levels;
  const QN_CHARSET_OPS* charset_ops;
  const QN_COLLATION_OPS* collation_ops;
  uint32_t pad_mode; /* QN_PAD_SPACE or QN_NO_PAD */
};

/* Operations of a character set. Every slot takes the record first. Only init and is_mb_char
   may be NULL. Ranges are [begin, end). */
struct QN_CHARSET_OPS {
  /* True on failure; may build tables through the loader and set fields of the record. */
  bool (*init)(CHARSET_INFO* cs, QN_CHARSET_LOADER* loader, QN_CHARSET_ERRMSG* errmsg);
  /* Length (2 or more) of a valid multibyte character at begin; 0 for a single byte, an
     invalid sequence or begin at end. NULL in single-byte charsets. */
  unsigned (*is_mb_char)(const CHARSET_INFO* cs, const char* begin, const char* end);
  /* Length announced by a first byte: 1 for a single-byte character, 0 for a byte that starts
     no character or does not tell the length alone. Where max_char_length_bytes is 2 it also
     takes the first two bytes as one number (first * 256 + second). */
  unsigned (*mbcharlen)(const CHARSET_INFO* cs, unsigned first_byte);
  /* Characters in the range; a byte that starts no valid character counts as one. */
  size_t (*char_count)(const CHARSET_INFO* cs, const char* begin, const char* end);
  /* Byte offset of character n (from 0); above end - begin when the range is shorter. */
  size_t (*char_offset)(const CHARSET_INFO* cs, const char* begin, const char* end, size_t n);
  /* Bytes of the longest prefix of at most n whole valid characters; *error is 1 when it
     stopped at an invalid or cut character before end, else 0. */
  size_t (*well_formed_length)(const CHARSET_INFO* cs, const char* begin, const char* end, size_t n,
                               int* error);
  size_t (*length_without_trailing_spaces)(const CHARSET_INFO* cs, const char* text, size_t length);
  /* Display cells; wide East-Asian characters count two. */
  size_t (*display_cells)(const CHARSET_INFO* cs, const char* begin, const char* end);
  int (*decode_char)(const CHARSET_INFO* cs, uint64_t* code, const uint8_t* p, const uint8_t* end);
  int (*encode_char)(const CHARSET_INFO* cs, uint64_t code, uint8_t* p, uint8_t* end);
  /* As decode_char; *char_class receives the CT_ bits of the character (0 when undecodable). */
  int (*char_type)(const CHARSET_INFO* cs, int* char_class, const uint8_t* p, const uint8_t* end);
  /* Case-convert a NUL-terminated text in place; return its new length. */
  size_t (*upcase_cstr)(const CHARSET_INFO* cs, char* text);
  size_t (*downcase_cstr)(const CHARSET_INFO* cs, char* text);
  /* Bytes written to dst; callers size dst by the growth factors. Single-byte charsets
     convert in place (callers pass dst equal to src) and return srclen. */
  size_t (*upcase)(const CHARSET_INFO* cs, char* src, size_t srclen, char* dst, size_t dstlen);
  size_t (*downcase)(const CHARSET_INFO* cs, char* src, size_t srclen, char* dst, size_t dstlen);
  /* printf-style text in the charset's encoding. */
  size_t (*format)(const CHARSET_INFO* cs, char* dst, size_t size, const char* format, ...);
  /* Decimal digits of value; a negative radix makes the value signed. */
  size_t (*long_to_decimal)(const CHARSET_INFO* cs, char* dst, size_t size, int radix, long value);
  size_t (*longlong_to_decimal)(const CHARSET_INFO* cs, char* dst, size_t size, int radix,
                                long long value);
  /* Fill length bytes with the character code. */
  void (*fill)(const CHARSET_INFO* cs, char* dst, size_t length, int code);
  /* The parsers store the stop position in *end and 0, EDOM (no digits) or ERANGE (out of
     range) in *error. */
  long (*parse_long)(const CHARSET_INFO* cs, const char* text, size_t length, int base,
                     const char** end, int* error);
  unsigned long (*parse_ulong)(const CHARSET_INFO* cs, const char* text, size_t length, int base,
                               const char** end, int* error);
  long long (*parse_longlong)(const CHARSET_INFO* cs, const char* text, size_t length, int base,
                              const char** end, int* error);
  unsigned long long (*parse_ulonglong)(const CHARSET_INFO* cs, const char* text, size_t length,
                                        int base, const char** end, int* error);
  double (*parse_double)(const CHARSET_INFO* cs, char* text, size_t length, char** end, int* error);
  /* *end: in, the end of the text or NULL for a NUL-terminated text; out, the stop. */
  long long (*parse_longlong10)(const CHARSET_INFO* cs, const char* text, const char** end,
                                int* error);
  /* Rounded from fraction and exponent. */
  unsigned long long (*parse_ulonglong10_rounded)(const CHARSET_INFO* cs, const char* text,
                                                  size_t length, int unsigned_flag,
                                                  const char** end, int* error);
  /* Kind 1: length of a point followed by zeros (0 when begin is no point); kind 2: length of
     leading white space; other kinds 0. */
  size_t (*scan)(const CHARSET_INFO* cs, const char* begin, const char* end, int kind);
};

/* Operations of a collation. Every slot takes the record first. Compare slots return any
   negative, zero or positive int; callers test only the sign. */
struct QN_COLLATION_OPS {
  /* True on failure; may set *errmsg. */
  bool (*init)(CHARSET_INFO* cs, QN_CHARSET_LOADER* loader, QN_CHARSET_ERRMSG* errmsg);
  /* Frees what init built through the loader. */
  void (*uninit)(CHARSET_INFO* cs, QN_CHARSET_LOADER* loader);
  /* With b_is_prefix, a text a that begins with b compares equal. */
  int (*compare)(const CHARSET_INFO* cs, const uint8_t* a, size_t alen, const uint8_t* b,
                 size_t blen, bool b_is_prefix);
  /* As compare under the record's pad mode. */
  int (*compare_pad)(const CHARSET_INFO* cs, const uint8_t* a, size_t alen, const uint8_t* b,
                     size_t blen);
  /* Key bytes written; keys compare bytewise as the texts compare. */
  size_t (*make_sort_key)(const CHARSET_INFO* cs, uint8_t* dst, size_t dstlen, unsigned nchars,
                          const uint8_t* src, size_t srclen, unsigned flags);
  /* Key bytes a text of length bytes may need. */
  size_t (*sort_key_length)(const CHARSET_INFO* cs, size_t length);
  /* Smallest and largest texts (result_length bytes each) that the pattern's fixed prefix can
     match; false when the bounds describe the pattern. */
  bool (*like_bounds)(const CHARSET_INFO* cs, const char* pattern, size_t length, char escape,
                      char one, char many, size_t result_length, char* min, char* max,
                      size_t* min_length, size_t* max_length);
  /* 0 match, 1 no match, -1 no match and no later start can match (also when
     qn_string_stack_guard refuses the recursion depth). */
  int (*wildcmp)(const CHARSET_INFO* cs, const char* text, const char* text_end,
                 const char* pattern, const char* pattern_end, int escape, int one, int many);
  /* Case-insensitive compare of NUL-terminated texts. NULL in some Unicode tables: test it
     before calling. */
  int (*compare_nocase_cstr)(const CHARSET_INFO* cs, const char* a, const char* b);
  /* 1 when found (an empty needle at 0), else 0; match, when not NULL, receives the first
     match. match_count is not read. */
  unsigned (*find_substring)(const CHARSET_INFO* cs, const char* text, size_t length,
                             const char* needle, size_t needle_length, QN_SUBSTRING_MATCH* match,
                             unsigned match_count);
  /* Folds the key's weights into the caller's accumulators; texts equal under compare_pad
     hash equal. */
  void (*hash)(const CHARSET_INFO* cs, const uint8_t* key, size_t length, uint64_t* nr1,
               uint64_t* nr2);
  /* Whether texts equal under the collation may stand for each other. */
  bool (*can_propagate)(const CHARSET_INFO* cs, const uint8_t* text, size_t length);
};

#endif /* CHARSET_INCLUDE_QN_CHARSET_INFO_H_ */
