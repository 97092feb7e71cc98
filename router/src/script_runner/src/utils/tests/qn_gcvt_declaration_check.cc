// The shell core declares qn_gcvt itself instead of depending on the library that defines
// it; this translation unit sees only the defining library's header and fails to compile
// when that declaration drifts from the one the shell core calls.

#include <qn_numbers.h>

#include <cstddef>
#include <type_traits>

static_assert(std::is_same_v<decltype(&qn_gcvt),
                             std::size_t (*)(double, qn_gcvt_arg_type, int, char*, bool*)>);
static_assert(QN_GCVT_ARG_FLOAT == 0 && QN_GCVT_ARG_DOUBLE == 1);
static_assert(sizeof(qn_gcvt_arg_type) == sizeof(int));
