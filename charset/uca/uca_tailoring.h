// Tailoring: the init and uninit slots of every Unicode collation table, which give a record its
// defaults and, for a record with a rule text, build a private weight record on top of the
// static data.
//
// A tailored copy (what CHARSET_INFO::uca_data points at while the record is initialised):
//   - page_lengths, pages and every page marked in page_owned come from the loader's
//     alloc_block; the record, page_owned, the contraction trie and the flag bytes from the
//     heap;
//   - pages not marked owned are the parent's own;
//   - parent is the static record the copy derives from, restored by uninit.
//
// Threads: the registry runs init and uninit under its lock, one record at a time; they write
// only that record and the copy it owns.
#ifndef CHARSET_UCA_UCA_TAILORING_H_
#define CHARSET_UCA_UCA_TAILORING_H_

#include <cstddef>
#include <cstdint>

#include "qn_charset_info.h"
#include "uca/coll_rules.h"
#include "uca/uca_data.h"

// True on failure; a reported failure leaves its number and argument in *errmsg and the record
// as it was before the call.
bool qn_uca_collation_init(CHARSET_INFO* cs, QN_CHARSET_LOADER* loader, QN_CHARSET_ERRMSG* errmsg);

// Frees what init built and gives the record back its parent data.
void qn_uca_collation_uninit(CHARSET_INFO* cs, QN_CHARSET_LOADER* loader);

// The can_propagate slot of the 9.0.0 table: true when the record's data has no contractions.
bool qn_can_propagate_uca900(const CHARSET_INFO* cs, const uint8_t* text, size_t length);

// Gives the copy its own zeroed page of copy->page_lengths[page] cells per code point, filled
// from the source page (or, where the source has none, with the weights that the scanner
// computes for a code point without a page). True when the loader has no memory.
bool qn_uca_copy_page(const CHARSET_INFO* cs, QN_CHARSET_LOADER* loader, const QN_UCA_DATA* source,
                      QN_UCA_DATA* copy, unsigned page);

// The weights of the rule's reset (reset_length code points), read from the copy, written to
// target every stride cells up to capacity cells and ended by 0. Returns how many were
// written. (count_cell is the element count of the 9.0.0 layout; NULL for the older ones.)
size_t qn_uca_sequence_weights(const QN_UCA_DATA* copy, uint16_t* target, size_t stride,
                               size_t capacity, uint16_t* count_cell, const QN_TAILORING_RULE& rule,
                               size_t reset_length, QN_UCA_VERSION version);

#endif  // CHARSET_UCA_UCA_TAILORING_H_
