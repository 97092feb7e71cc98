// The parameter records of the 9.0.0 collations (CHARSET_INFO::collation_params) and the
// reorder records they share. The scanner and the tailoring recognise the Japanese and Chinese
// ones by identity.
#ifndef CHARSET_UCA_UCA_COLLATION_PARAMS_H_
#define CHARSET_UCA_UCA_COLLATION_PARAMS_H_

#include "uca/uca_params.h"

// Latin, then Cyrillic: hr, sr_latn and bs.
extern const QN_REORDER_PARAMS qn_latin_cyrillic_reorder_params;
extern const QN_COLLATION_PARAMS qn_hr_collation_params;
// Cyrillic first: ru, bg and mn_cyrl.
extern const QN_REORDER_PARAMS qn_cyrillic_reorder_params;
extern const QN_COLLATION_PARAMS qn_ru_collation_params;
// Latin, then Kana, then Han; every other script's primaries behind the lead 0xFB86.
extern const QN_REORDER_PARAMS qn_ja_reorder_params;
extern const QN_COLLATION_PARAMS qn_ja_collation_params;
// One fixed range for the Chinese order of Han characters, which the tailoring applies.
extern const QN_REORDER_PARAMS qn_zh_reorder_params;
extern const QN_COLLATION_PARAMS qn_zh_collation_params;
// Upper case first.
extern const QN_COLLATION_PARAMS qn_da_collation_params;
// Tailored characters carry their precomposed forms along.
extern const QN_COLLATION_PARAMS qn_vi_collation_params;
// Nothing beyond the rules (nb and nn).
extern const QN_COLLATION_PARAMS qn_nb_collation_params;

#endif  // CHARSET_UCA_UCA_COLLATION_PARAMS_H_
