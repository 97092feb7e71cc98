// The one number-formatting function that the shell core relies on. It is defined by the
// character-set library and reaches the plugin through the database client layer, so the
// shell core only declares it here and never links that library itself.

#ifndef ROUTER_SRC_SCRIPT_RUNNER_SRC_UTILS_QN_GCVT_H_
#define ROUTER_SRC_SCRIPT_RUNNER_SRC_UTILS_QN_GCVT_H_

#include <stddef.h>

extern "C" {

// What the value stands for: a float is written with at most 6 significant digits, a
// double with as many as the width allows (never more than its shortest round-trip form).
typedef enum qn_gcvt_arg_type { QN_GCVT_ARG_FLOAT = 0, QN_GCVT_ARG_DOUBLE = 1 } qn_gcvt_arg_type;

// Writes the decimal text of `value` (fixed notation for magnitudes from 1e-15 to below
// 1e15 when it fits, else "1.5e-20" style) in at most `width` characters into `text`, which
// holds width + 1 bytes; returns the length without the terminator. NaN and infinity give
// "0" with *error set; `error` may be null.
__attribute__((visibility("default"))) size_t qn_gcvt(double value, qn_gcvt_arg_type type,
                                                      int width, char* text, bool* error);

}  // extern "C"

#endif  // ROUTER_SRC_SCRIPT_RUNNER_SRC_UTILS_QN_GCVT_H_
