/*
 * Defines the externally linked character group table from the first five kUcaCharGroups entries.
 */
#include "uca/uca_params.h"

extern const QN_CHAR_GROUP_RANGE qn_uca_char_groups[QN_CHAR_GROUP_COUNT] = {
    kUcaCharGroups[0], kUcaCharGroups[1], kUcaCharGroups[2], kUcaCharGroups[3], kUcaCharGroups[4],
};
