// The case pages of the Unicode charsets (CHARSET_INFO::unicode_case_info), generated at build
// time by charset/tools/gen_case_pages.py. An entry holds a code point's simple upper- and
// lower-case mappings and the weight that the general collations give it.
//
//   default   3.0.0 mappings, largest U+FFFF; sort: the folded base letter, U+00DF as U+0053.
//   quarn500  as default, but U+00DF sorts as itself.
//   turkish   as quarn500, and I lower-cases to dotless i, i upper-cases to I with dot above.
//   520       5.2.0 mappings, largest U+10FFFF; sort: the folded base letter.
//   900       9.0.0 mappings, largest U+10FFFF; sort: the simple title-case mapping.
#ifndef CHARSET_TABLES_UNICODE_CASE_PAGES_H_
#define CHARSET_TABLES_UNICODE_CASE_PAGES_H_

#include "qn_charset_info.h"

extern const QN_CASE_PAGES qn_case_pages_default;
extern const QN_CASE_PAGES qn_case_pages_quarn500;
extern const QN_CASE_PAGES qn_case_pages_turkish;
extern const QN_CASE_PAGES qn_case_pages_520;
extern const QN_CASE_PAGES qn_case_pages_900;

#endif  // CHARSET_TABLES_UNICODE_CASE_PAGES_H_
