// The rest_service plugin: serves functions of script modules at REST paths, one
// [rest_service:<id>] section per service (see rest_service_config.h). A POST to a
// service's path calls its function with the elements of the JSON array in the body as
// parameters; the executor of the script_runner plugin runs it. Paths are served from
// start until stop; each service's runtime is deleted from the executor at stop.

#ifndef ROUTER_SRC_REST_SERVICE_REST_SERVICE_PLUGIN_H_
#define ROUTER_SRC_REST_SERVICE_REST_SERVICE_PLUGIN_H_

#include "router/harness/export.h"
#include "router/harness/plugin.h"

QUARN_PLUGIN_EXPORT const quarn_harness::Plugin harness_plugin_rest_service;

#endif  // ROUTER_SRC_REST_SERVICE_REST_SERVICE_PLUGIN_H_
