/* Compiled as C so that the record headers stay valid C. */
#include "qn_charset_info.h"
#include "qn_charsets.h"

unsigned charset_records_mbcharlen_from_c(unsigned byte);

/* A C program calls a slot through the record, as the family's programs do. */
unsigned charset_records_mbcharlen_from_c(unsigned byte) {
  const CHARSET_INFO* cs = default_charset_info;
  return cs->charset_ops->mbcharlen(cs, byte);
}
