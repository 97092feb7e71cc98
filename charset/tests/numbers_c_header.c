/* Compiled as C so that the public header stays valid C. */
#include "qn_numbers.h"

size_t numbers_gcvt_from_c(double value, char* text, bool* error);

size_t numbers_gcvt_from_c(double value, char* text, bool* error) {
  return qn_gcvt(value, QN_GCVT_ARG_DOUBLE, 32, text, error);
}
