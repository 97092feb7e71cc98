// Marks what libresolver_memo.so exports: the published component and the records that
// cross to the REST plugin, which links this library.

#ifndef ROUTER_SRC_RESOLVER_MEMO_SRC_RESOLVER_MEMO_EXPORT_H_
#define ROUTER_SRC_RESOLVER_MEMO_SRC_RESOLVER_MEMO_EXPORT_H_

#define RESOLVER_MEMO_EXPORT __attribute__((visibility("default")))

#endif  // ROUTER_SRC_RESOLVER_MEMO_SRC_RESOLVER_MEMO_EXPORT_H_
