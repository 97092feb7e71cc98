// The OpenAPI description of the three cache resources, added to the REST document.

#ifndef ROUTER_SRC_REST_RESOLVER_MEMO_SRC_REST_RESOLVER_MEMO_SPEC_H_
#define ROUTER_SRC_REST_RESOLVER_MEMO_SRC_REST_RESOLVER_MEMO_SPEC_H_

#include "router/src/rest_api/rest_api_component.h"
#include "router/src/rest_resolver_memo/src/rest_resolver_memo_export.h"

// Appends the tag, sets the three definitions and the three paths (replacing what stood
// there). The document must hold a "tags" array.
REST_RESOLVER_MEMO_EXPORT void append_specification(SpecDocument& spec);

#endif  // ROUTER_SRC_REST_RESOLVER_MEMO_SRC_REST_RESOLVER_MEMO_SPEC_H_
