// Write access to a tailored weight record while its init builds it, and its release.
//
// Readers see QN_UCA_DATA through const pointers; a tailored copy's arrays were allocated
// writable by the init that owns them, so that init (and the uninit that frees them) may write
// through these views.
#ifndef CHARSET_UCA_UCA_TAILORED_COPY_H_
#define CHARSET_UCA_UCA_TAILORED_COPY_H_

#include <cstdint>
#include <memory>
#include <vector>

#include "qn_charset_info.h"
#include "uca/uca_data.h"

namespace quarn::charset::uca {

[[nodiscard]] inline uint16_t** writable_pages(QN_UCA_DATA* copy) {
  return const_cast<uint16_t**>(copy->pages);
}
[[nodiscard]] inline uint8_t* writable_page_lengths(QN_UCA_DATA* copy) {
  return const_cast<uint8_t*>(copy->page_lengths);
}
[[nodiscard]] inline std::vector<QN_UCA_CONTRACTION>* writable_contractions(QN_UCA_DATA* copy) {
  return const_cast<std::vector<QN_UCA_CONTRACTION>*>(copy->contractions);
}
[[nodiscard]] inline uint8_t* writable_contraction_flags(QN_UCA_DATA* copy) {
  return const_cast<uint8_t*>(copy->contraction_flags);
}

[[nodiscard]] inline uint64_t page_count(const QN_UCA_DATA* uca) { return (uca->max_char + 1) / 256; }

// Whether the record is one of the static ones (which nothing frees).
[[nodiscard]] bool is_static_data(const QN_UCA_DATA* uca);

// Frees the copy's trie, flags, owned pages, arrays and the record itself.
void free_copy(QN_UCA_DATA* copy, QN_CHARSET_LOADER* loader);

struct Copy_deleter {
  QN_CHARSET_LOADER* loader;
  void operator()(QN_UCA_DATA* copy) const { free_copy(copy, loader); }
};
using Copy_ptr = std::unique_ptr<QN_UCA_DATA, Copy_deleter>;

}  // namespace quarn::charset::uca

#endif  // CHARSET_UCA_UCA_TAILORED_COPY_H_
