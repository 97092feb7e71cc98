// Marks what librest_api.so exports to the plugins that register REST resources.

#ifndef ROUTER_SRC_REST_API_REST_API_EXPORT_H_
#define ROUTER_SRC_REST_API_REST_API_EXPORT_H_

#define REST_API_EXPORT __attribute__((visibility("default")))

#endif  // ROUTER_SRC_REST_API_REST_API_EXPORT_H_
