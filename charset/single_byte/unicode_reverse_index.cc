// The charset init of the table-driven single-byte charsets: the code point to byte index
// that qn_encode_char_8bit walks.
#include <algorithm>
#include <array>
#include <cstring>

#include "qn_charset_loader.h"
#include "single_byte/charset_8bit.h"

namespace {

struct Page {
  unsigned number = 0;  // code point >> 8
  unsigned count = 0;   // bytes that map into the page
  uint16_t first = 0;
  uint16_t last = 0;
};

}  // namespace

bool qn_charset_init_8bit(CHARSET_INFO* cs, QN_CHARSET_LOADER* loader, QN_CHARSET_ERRMSG*) {
  const uint16_t* const map = cs->unicode_map;
  if (map == nullptr || cs->ctype_map == nullptr || cs->lower_map == nullptr ||
      cs->upper_map == nullptr || loader == nullptr) {
    return true;
  }
  // Built-in records already hold these; a record of a charset file may not.
  if (cs->upcase_growth != 1) cs->upcase_growth = 1;
  if (cs->downcase_growth != 1) cs->downcase_growth = 1;
  if (cs->pad_char_code != ' ') cs->pad_char_code = ' ';

  std::array<Page, 256> pages{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    const uint16_t code = map[byte];
    if (byte != 0 && code == 0) continue;
    Page& page = pages[code >> 8];
    if (page.count++ == 0) {
      page.first = page.last = code;
    } else {
      page.first = std::min(page.first, code);
      page.last = std::max(page.last, code);
    }
  }
  for (unsigned i = 0; i < 256; ++i) pages[i].number = i;
  // The encoder walks the ranges in order: the most used page first.
  std::sort(pages.begin(), pages.end(), [](const Page& a, const Page& b) {
    if (a.count != b.count) return a.count > b.count;
    return a.number < b.number;
  });
  const auto used = static_cast<size_t>(
      std::find_if(pages.begin(), pages.end(), [](const Page& p) { return p.count == 0; }) -
      pages.begin());

  auto* ranges =
      static_cast<QN_UNICODE_RANGE*>(loader->alloc_lasting((used + 1) * sizeof(QN_UNICODE_RANGE)));
  if (ranges == nullptr) return true;
  for (size_t i = 0; i < used; ++i) {
    const Page& page = pages[i];
    const size_t size = static_cast<size_t>(page.last - page.first) + 1;
    auto* table = static_cast<uint8_t*>(loader->alloc_lasting(size));
    if (table == nullptr) return true;
    std::memset(table, 0, size);
    for (unsigned byte = 1; byte < 256; ++byte) {
      const uint16_t code = map[byte];
      if (code == 0 || code < page.first || code > page.last) continue;
      uint8_t& slot = table[code - page.first];
      if (slot == 0) slot = static_cast<uint8_t>(byte);
    }
    ranges[i] = QN_UNICODE_RANGE{page.first, page.last, table};
  }
  ranges[used] = QN_UNICODE_RANGE{0, 0, nullptr};
  cs->unicode_reverse_index = ranges;
  return false;
}
