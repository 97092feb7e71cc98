// The charset fuzz targets' choice of record: the collation whose id the input's first two
// bytes give (low byte first), from a registry started once per process. Ids that name no
// record, and records whose operation tables are still placeholders (their slots abort),
// are skipped, so each charset joins the targets as soon as its operations are built.
#ifndef CHARSET_TESTS_FUZZ_FUZZ_RECORDS_H_
#define CHARSET_TESTS_FUZZ_FUZZ_RECORDS_H_

#include <cstddef>
#include <cstdint>

#include "qn_charset_info.h"

namespace charset_fuzz {

struct Chosen_record {
  const CHARSET_INFO* cs;  // NULL when the input chooses none
  const uint8_t* rest;     // the input after the two bytes
  size_t rest_size;
};

// The record chosen by data[0..1].
Chosen_record choose_record(const uint8_t* data, size_t size);

// The record by name when it can be used, else NULL.
const CHARSET_INFO* usable_record(const char* name);

}  // namespace charset_fuzz

#endif  // CHARSET_TESTS_FUZZ_FUZZ_RECORDS_H_
