// The registry's compiled records (the exported ones are in qn_charsets.h).
//
// Every built-in record is in exactly one of the two arrays, except the filename record, which
// is reached only through qn_charset_filename. The registry starts with the list records and
// then the table records.
#ifndef CHARSET_CATALOGUE_BUILTIN_COLLATIONS_H_
#define CHARSET_CATALOGUE_BUILTIN_COLLATIONS_H_

#include "qn_charset_info.h"

// The single-byte collations served by the table-driven 8-bit and ascii operation tables
// (less five that have operations of their own), ended by a record whose name is NULL.
extern CHARSET_INFO qn_builtin_collation_list[];

// Every other built-in record but filename, ended by NULL. Exported records appear here as
// the exported objects themselves.
extern CHARSET_INFO* qn_builtin_collation_table[];

#endif  // CHARSET_CATALOGUE_BUILTIN_COLLATIONS_H_
