// Every operation table of the library, declared in one place.
//
// A table is defined in the source of the character set or collation that it serves; until
// then the generated catalogue defines a placeholder in its place (see
// catalogue/placeholder_ops.h and the STATUS column of charset/data/catalogue.txt).
#ifndef CHARSET_CATALOGUE_CHARSET_OPS_TABLES_H_
#define CHARSET_CATALOGUE_CHARSET_OPS_TABLES_H_

#include "qn_charset_info.h"

// Character sets.
extern const QN_CHARSET_OPS qn_charset_ops_8bit;
extern const QN_CHARSET_OPS qn_charset_ops_ascii;
extern const QN_CHARSET_OPS qn_charset_ops_latin1;
extern const QN_CHARSET_OPS qn_charset_ops_tis620;
extern const QN_CHARSET_OPS qn_charset_ops_binary;
// A const at namespace scope has internal linkage in C++ unless an earlier declaration makes it
// extern. The definitions of the big5, gb2312 and gbk tables do not say extern themselves, so
// their source has to include this header; without it each table would stay local to its source
// and users elsewhere would fail to link.
extern const QN_CHARSET_OPS qn_charset_ops_big5;
extern const QN_CHARSET_OPS qn_charset_ops_cp932;
extern const QN_CHARSET_OPS qn_charset_ops_euckr;
extern const QN_CHARSET_OPS qn_charset_ops_eucjpms;
extern const QN_CHARSET_OPS qn_charset_ops_gb2312;
extern const QN_CHARSET_OPS qn_charset_ops_gbk;
extern const QN_CHARSET_OPS qn_charset_ops_sjis;
extern const QN_CHARSET_OPS qn_charset_ops_ujis;
extern const QN_CHARSET_OPS qn_charset_ops_gb18030;
extern const QN_CHARSET_OPS qn_charset_ops_gb18030_uca;
extern const QN_CHARSET_OPS qn_charset_ops_utf8mb3;
// The filename charset shares its recognisers with utf8mb3, so a change to that pair of functions
// reaches this table too.
extern const QN_CHARSET_OPS qn_charset_ops_filename;
extern const QN_CHARSET_OPS qn_charset_ops_utf8mb4;
extern const QN_CHARSET_OPS qn_charset_ops_ucs2;
extern const QN_CHARSET_OPS qn_charset_ops_utf16;
// Byte order decides where the surrogate bits of a unit lie, hence an is_mb_char apart from that
// of utf16: the unit D800 is stored as D8 00 in big-endian text but as 00 D8 here.
extern const QN_CHARSET_OPS qn_charset_ops_utf16le;
extern const QN_CHARSET_OPS qn_charset_ops_utf32;

// Collations.
extern const QN_COLLATION_OPS qn_collation_ops_8bit_simple;
extern const QN_COLLATION_OPS qn_collation_ops_8bit_bin;
extern const QN_COLLATION_OPS qn_collation_ops_mb_bin;
extern const QN_COLLATION_OPS qn_collation_ops_binary;
extern const QN_COLLATION_OPS qn_collation_ops_latin1_german2_ci;
extern const QN_COLLATION_OPS qn_collation_ops_latin2_czech_cs;
extern const QN_COLLATION_OPS qn_collation_ops_cp1250_czech_cs;
extern const QN_COLLATION_OPS qn_collation_ops_tis620_thai_ci;
// Comparison and sort key use different pair values in this table, so equal keys do not prove
// equal strings. Code that orders or groups by key needs compare to separate pairs of one stroke
// group.
extern const QN_COLLATION_OPS qn_collation_ops_big5_chinese_ci;
// Unlike the big5 and gbk tables, this one has no pair weights of its own: it takes the 8-bit
// compare functions and the generic multibyte sort key, so changes to those shared functions
// change gb2312 ordering.
extern const QN_COLLATION_OPS qn_collation_ops_gb2312_chinese_ci;
extern const QN_COLLATION_OPS qn_collation_ops_gbk_chinese_ci;
extern const QN_COLLATION_OPS qn_collation_ops_gb18030_chinese_ci;
extern const QN_COLLATION_OPS qn_collation_ops_gb18030_unicode_520_ci;
extern const QN_COLLATION_OPS qn_collation_ops_sjis_japanese_ci;
extern const QN_COLLATION_OPS qn_collation_ops_cp932_japanese_ci;
extern const QN_COLLATION_OPS qn_collation_ops_ujis_japanese_ci;
extern const QN_COLLATION_OPS qn_collation_ops_eucjpms_japanese_ci;
extern const QN_COLLATION_OPS qn_collation_ops_euckr_korean_ci;
extern const QN_COLLATION_OPS qn_collation_ops_utf8mb3_general;
extern const QN_COLLATION_OPS qn_collation_ops_utf8mb3_bin;
extern const QN_COLLATION_OPS qn_collation_ops_utf8mb4_general;
extern const QN_COLLATION_OPS qn_collation_ops_utf8mb4_bin;
extern const QN_COLLATION_OPS qn_collation_ops_filename;
extern const QN_COLLATION_OPS qn_collation_ops_ucs2_general;
extern const QN_COLLATION_OPS qn_collation_ops_ucs2_bin;
extern const QN_COLLATION_OPS qn_collation_ops_utf16_general;
extern const QN_COLLATION_OPS qn_collation_ops_utf16_bin;
extern const QN_COLLATION_OPS qn_collation_ops_utf32_general;
extern const QN_COLLATION_OPS qn_collation_ops_utf32_bin;
extern const QN_COLLATION_OPS qn_collation_ops_uca_utf8;
extern const QN_COLLATION_OPS qn_collation_ops_uca_ucs2;
extern const QN_COLLATION_OPS qn_collation_ops_uca_utf16;
extern const QN_COLLATION_OPS qn_collation_ops_uca_utf32;
extern const QN_COLLATION_OPS qn_collation_ops_uca900;
extern const QN_COLLATION_OPS qn_collation_ops_utf8mb4_0900_bin;

#endif  // CHARSET_CATALOGUE_CHARSET_OPS_TABLES_H_
