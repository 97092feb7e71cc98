// A bounded key-value memo with a replaceable replacement policy, and its
// least-recently-used policy. Not thread-safe: the owner guards it.
//
// The policy keeps the keys in use order (most recent first) and chooses the key to evict
// when a new key meets a full memo; the memo keeps the values in key order.

#ifndef ROUTER_HARNESS_LRU_CACHE_H_
#define ROUTER_HARNESS_LRU_CACHE_H_

#include <cstddef>
#include <list>
#include <map>
#include <utility>

namespace quarn_harness::utility::cache {

namespace policy {

struct Lru {
  template <typename K>
  class AlgorithmDynamic {
   public:
    explicit AlgorithmDynamic(size_t capacity) : capacity(capacity) {}

    // Moves `key` to the front: nothing when the order is empty or `key` is already
    // first; otherwise every occurrence is removed and `key` is put first.
    void access(const K& key) {
      if (order.empty() || order.front() == key) return;
      order.remove(key);
      order.push_front(key);
    }

    // Puts `key` first. When the order is full, its last key is evicted first: it moves
    // into evicted_key and *evicted points at it. Otherwise *evicted is left as it is.
    void push(const K& key, const K** evicted) {
      if (!order.empty() && order.size() >= capacity) {
        evicted_key = std::move(order.back());
        order.pop_back();
        *evicted = &evicted_key;
      }
      order.push_front(key);
    }

    void remove(const K& key) { order.remove(key); }

    std::list<K> order;  // most recently used first
    K evicted_key{};
    size_t capacity;
  };
};

}  // namespace policy

template <typename K, typename V, typename Policy>
class Cache {
 public:
  using map_type = std::map<K, V>;

  explicit Cache(size_t capacity) : policy_(capacity) {}

  // Stores `value` under `key` and answers the stored value. A present key keeps its
  // place in the map, is overwritten and becomes the most recent; a new key may evict the
  // least recent one, whose map node is reused.
  V* set_impl(const K& key, V value) {
    if (const auto it = map_.find(key); it != map_.end()) {
      policy_.access(key);
      it->second = std::move(value);
      return &it->second;
    }
    const K* evicted = nullptr;
    policy_.push(key, &evicted);
    if (evicted != nullptr) {
      if (auto node = map_.extract(*evicted)) {
        node.key() = key;
        node.mapped() = std::move(value);
        return &map_.insert(std::move(node)).position->second;
      }
    }
    return &map_.emplace(key, std::move(value)).first->second;
  }

  [[nodiscard]] V* find(const K& key) {
    const auto it = map_.find(key);
    return it == map_.end() ? nullptr : &it->second;
  }

  // Removes the key from the use order and from the map.
  void erase(const K& key) {
    policy_.remove(key);
    map_.erase(key);
  }

  [[nodiscard]] size_t size() const { return map_.size(); }
  [[nodiscard]] Policy& policy() { return policy_; }
  [[nodiscard]] const Policy& policy() const { return policy_; }
  [[nodiscard]] const map_type& map() const { return map_; }

 private:
  Policy policy_;
  map_type map_;
};

}  // namespace quarn_harness::utility::cache

#endif  // ROUTER_HARNESS_LRU_CACHE_H_
