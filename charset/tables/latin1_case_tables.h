// Case maps of the latin1 (cp1252) records. The lower-case map also normalises collation and
// character-set names in the registry.
#ifndef CHARSET_TABLES_LATIN1_CASE_TABLES_H_
#define CHARSET_TABLES_LATIN1_CASE_TABLES_H_

#include <cstdint>

extern const uint8_t qn_to_lower_latin1[256];
extern const uint8_t qn_to_upper_latin1[256];

#endif  // CHARSET_TABLES_LATIN1_CASE_TABLES_H_
