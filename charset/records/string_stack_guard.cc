/*
 * Defines the optional recursion hook; while it is null, only kMaxWildcardDepth limits matching.
 */
#include "qn_charsets.h"

int (*qn_string_stack_guard)(int depth) = nullptr;
