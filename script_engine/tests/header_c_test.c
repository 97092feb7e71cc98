/* The public header compiles as C, and the record layouts are what callers rely on. */
#include <stddef.h>

#include "scriptrunner/poly_api.h"

_Static_assert(sizeof(poly_extended_error_info) == 24, "error record is 24 bytes");
_Static_assert(offsetof(poly_extended_error_info, error_message) == 0, "message at 0");
_Static_assert(offsetof(poly_extended_error_info, error_code) == 20, "status at 20");
_Static_assert(offsetof(poly_isolate_params, argc) == 32, "argc at 32");
_Static_assert(offsetof(poly_isolate_params, argv) == 40, "argv at 40");
_Static_assert(offsetof(poly_isolate_params, reserved_setting_48) == 48, "setting at 48");
_Static_assert(offsetof(poly_isolate_params, reserved_flag_52) == 52, "flag at 52");
_Static_assert(offsetof(poly_isolate_params, reserved_flag_53) == 53, "flag at 53");
_Static_assert(sizeof(poly_status) == 4, "statuses are 32-bit");

/* Referenced so that the unit is linked and its declarations are type-checked as C. */
int poly_header_compiles_as_c(void) { return poly_ok + poly_generic_failure + poly_pending_exception; }
