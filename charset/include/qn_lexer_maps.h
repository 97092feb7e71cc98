/* Lexer maps: the byte-class tables that the family's SQL lexers read from a record.

   lexer_state_map holds 512 bytes: a state map of 256 bytes followed by a hint map of 256
   bytes; lexer_ident_map holds 256 bytes, 1 where a byte may continue an identifier. The
   numbers are the lexers' own state and hint codes; the library only produces them.

   This header is valid C. */
#ifndef CHARSET_INCLUDE_QN_LEXER_MAPS_H_
#define CHARSET_INCLUDE_QN_LEXER_MAPS_H_

#include "qn_charset_info.h"
#include "qn_export.h"

QN_EXTERN_C_BEGIN

#define QN_LEXER_STATE_MAP_SIZE 512
#define QN_LEXER_IDENT_MAP_SIZE 256

/* Builds both maps of a record from its ctype map and its mbcharlen slot, in memory from the
   loader's alloc_lasting. A record that has both maps keeps them and nothing is allocated.
   REQUIRES: cs has a ctype map and min_char_bytes 1; the caller keeps other threads off the
   record (the registry builds maps at start and under its mutex).
   Returns true when an allocation failed; a map allocated before the failure stays in the
   record. */
QN_EXPORT bool qn_lexer_maps_build(QN_CHARSET_LOADER* loader, CHARSET_INFO* cs);

QN_EXTERN_C_END

#endif /* CHARSET_INCLUDE_QN_LEXER_MAPS_H_ */
