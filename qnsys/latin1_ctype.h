// The latin1 class table, defined with the charset tables.
#ifndef QNSYS_LATIN1_CTYPE_H_
#define QNSYS_LATIN1_CTYPE_H_

#include <cstdint>

// Classes of byte b at index b + 1; bit 0x08 marks white space.
extern const uint8_t qn_ctype_latin1[257];

#endif  // QNSYS_LATIN1_CTYPE_H_
