// The resolver_memo plugin: reads the one "resolver_memo" section, puts the cache in
// front of the router's resolver and publishes its configuration and statistics.

#ifndef ROUTER_SRC_RESOLVER_MEMO_SRC_RESOLVER_MEMO_PLUGIN_H_
#define ROUTER_SRC_RESOLVER_MEMO_SRC_RESOLVER_MEMO_PLUGIN_H_

#include "router/harness/export.h"
#include "router/harness/plugin.h"

QUARN_PLUGIN_EXPORT const quarn_harness::Plugin harness_plugin_resolver_memo;

#endif  // ROUTER_SRC_RESOLVER_MEMO_SRC_RESOLVER_MEMO_PLUGIN_H_
