// Per-code-point byte properties of U+0000..U+FFFF, kept as 256 pages of 256 code points.
//
// A page whose code points all share one value holds it as page_value and no table; any
// other page has a 256-byte table. The tables are generated at build time from the Unicode
// Character Database (charset/tools/gen_unicode_pages.py) and are constant.
#ifndef CHARSET_TABLES_UNICODE_PAGES_H_
#define CHARSET_TABLES_UNICODE_PAGES_H_

#include <cstdint>

struct QN_UNICODE_PAGE {
  int page_value;        // the value of every code point of the page, when table is NULL
  const uint8_t* table;  // 256 values, or NULL
};

// CT_ class bits by the class rule of the single-byte charsets' tables (0 for unassigned code
// points and surrogates). Shared by the multibyte and the Unicode charsets.
extern const QN_UNICODE_PAGE qn_unicode_class_pages[256];

// Extra display cells: 1 for the East Asian wide and fullwidth characters, else 0.
extern const QN_UNICODE_PAGE qn_display_width_pages[256];

// The value of code point code (at most 0xFFFF) in a page table.
[[nodiscard]] inline int qn_unicode_page_value(const QN_UNICODE_PAGE* pages, uint32_t code) {
  const QN_UNICODE_PAGE& page = pages[(code >> 8) & 0xFF];
  return page.table != nullptr ? page.table[code & 0xFF] : page.page_value;
}

#endif  // CHARSET_TABLES_UNICODE_PAGES_H_
