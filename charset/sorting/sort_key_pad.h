// Padding of the sort keys of PAD SPACE collations.
#ifndef CHARSET_SORTING_SORT_KEY_PAD_H_
#define CHARSET_SORTING_SORT_KEY_PAD_H_

#include <cstddef>
#include <cstdint>

#include "qn_charset_info.h"

// Finishes a key written from key up to pos (key_end is the end of its room): writes the pad
// character, through the record's fill slot, for the weights still owed (weights_owed times
// min_char_bytes bytes, as far as there is room), and with qn_sort_key_pad_flag in flags on to
// key_end. Returns the key's length.
size_t qn_sort_key_pad(const CHARSET_INFO* cs, uint8_t* key, uint8_t* pos, uint8_t* key_end,
                       unsigned weights_owed, unsigned flags);

#endif  // CHARSET_SORTING_SORT_KEY_PAD_H_
