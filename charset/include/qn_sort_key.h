/* Sort-key flags that callers pass to a collation's make_sort_key slot.

   This header is valid C. */
#ifndef CHARSET_INCLUDE_QN_SORT_KEY_H_
#define CHARSET_INCLUDE_QN_SORT_KEY_H_

#include "qn_charset_info.h"
#include "qn_export.h"

QN_EXTERN_C_BEGIN

/* flags with every bit but qn_sort_key_pad_flag (0x80) cleared: the flags that the slots
   understand. */
QN_EXPORT unsigned qn_strxfrm_flag_normalize(unsigned flags);

QN_EXTERN_C_END

#endif /* CHARSET_INCLUDE_QN_SORT_KEY_H_ */
