// The resolution cache that the resolver_memo plugin registers for cache policies 1 and
// 2: fresh answers from memory, one resolution per name at a time (later callers wait for
// it), successful and host-not-found answers kept for a jittered TTL, the size bounded by
// least-recent use, and counters for the statistics interface.
//
// Any thread may call resolve_host. The cache's lock is held only briefly; the resolution
// itself runs with no lock held. Callers that join a resolution in flight wait for it
// without a time limit, so a lookup backend that never returns holds them all.

#ifndef ROUTER_SRC_RESOLVER_MEMO_SRC_RESOLVER_MEMO_H_
#define ROUTER_SRC_RESOLVER_MEMO_SRC_RESOLVER_MEMO_H_

#include <memory>
#include <string>

#include "router/harness/resolver.h"
#include "router/src/resolver_memo/src/resolver_memo_component.h"
#include "router/src/resolver_memo/src/resolver_memo_export.h"

class RESOLVER_MEMO_EXPORT ResolverMemo : public quarn_harness::resolver::ResolverInterface {
 public:
  explicit ResolverMemo(std::shared_ptr<ResolverMemoConfig> config);
  ~ResolverMemo() override;

  // Policy 1 may answer from the memo; any other policy resolves afresh (joining a
  // resolution of the same name in flight) and stores the answer. Every failure reaches
  // the caller as host not found.
  quarn_harness::resolver::ResolveResult resolve_host(
      const std::string& name, quarn_harness::resolver::CachePolicy policy) override;

  // The cache's statistics; they share the cache's ownership.
  [[nodiscard]] std::shared_ptr<ResolverMemoStatisticsComponent> get_statistics() const;

  class ResolverMemoImpl;

 private:
  std::shared_ptr<ResolverMemoImpl> impl;
};

#endif  // ROUTER_SRC_RESOLVER_MEMO_SRC_RESOLVER_MEMO_H_
