// Collectables: the holders that keep native data alive while a script proxy refers to it,
// and the registry of an isolate that owns every holder until it can be deleted.
//
// A holder is added when its proxy is made and moved to the released list by the proxy's
// destroy callback, which the engine runs on its cleaner thread; released holders are deleted
// by clean(), on the thread that finalizes a language or the isolate. The registry's
// operations are thread-safe (one mutex, taken by nothing else); clean_unsafe() is for an
// owner that knows no other thread can reach the registry.

#ifndef ROUTER_SRC_SCRIPT_RUNNER_SRC_NATIVE_WRAPPERS_POLYGLOT_COLLECTABLE_H_
#define ROUTER_SRC_SCRIPT_RUNNER_SRC_NATIVE_WRAPPERS_POLYGLOT_COLLECTABLE_H_

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <unordered_set>
#include <utility>
#include <vector>

namespace shcore::polyglot {

class Polyglot_language;
class Collectable_registry;

// The kind of native data behind a proxy (1 is not used).
enum class Collectable_type {
  Object = 0,  // a native object, a file system or a byte channel
  Method = 2,
  Array = 3,
  Map = 4,
  Iterator = 5,
};

class ICollectable {
 public:
  // Keeps the language weakly and the registry of its common context. Throws
  // std::logic_error when the language is already gone.
  ICollectable(Collectable_type type, std::weak_ptr<Polyglot_language> language);
  ICollectable(const ICollectable&) = delete;
  ICollectable& operator=(const ICollectable&) = delete;
  virtual ~ICollectable() = default;

  [[nodiscard]] Collectable_type type() const { return m_type; }
  // Empty once the language is gone.
  [[nodiscard]] std::shared_ptr<Polyglot_language> language() const;
  [[nodiscard]] Collectable_registry* registry() const;
  // Whether the holder was made for `language`, without reaching the language itself.
  [[nodiscard]] bool belongs_to(const std::weak_ptr<Polyglot_language>& language) const {
    return !m_language.owner_before(language) && !language.owner_before(m_language);
  }

 private:
  Collectable_type m_type;
  std::weak_ptr<Polyglot_language> m_language;
  Collectable_registry* m_registry = nullptr;
};

// A holder of shared native data of one kind.
template <typename T, Collectable_type kind>
class Collectable : public ICollectable {
 public:
  Collectable(std::shared_ptr<T> data, std::weak_ptr<Polyglot_language> language)
      : ICollectable(kind, std::move(language)), m_data(std::move(data)) {}

  [[nodiscard]] const std::shared_ptr<T>& data() const { return m_data; }

 private:
  std::shared_ptr<T> m_data;
};

class Collectable_registry {
 public:
  Collectable_registry() = default;
  Collectable_registry(const Collectable_registry&) = delete;
  Collectable_registry& operator=(const Collectable_registry&) = delete;
  // Deletes every holder still listed, live ones first.
  ~Collectable_registry();

  // Takes ownership of the holder.
  void add(ICollectable* target);
  // Moves a live holder to the released list; a holder that is not live is left alone.
  void remove(ICollectable* target);
  // Deletes the released holders.
  void clean();
  // Deletes the released holders of one language, on that language's thread.
  void clean(const std::weak_ptr<Polyglot_language>& language);
  void clean_unsafe();

  [[nodiscard]] bool is_live(ICollectable* target) const;
  [[nodiscard]] std::size_t live_count() const;
  // The released holders not yet deleted, in the order they were released.
  [[nodiscard]] std::vector<ICollectable*> released() const;
  // Waits until at least `count` holders are released and not yet deleted; false when
  // `limit` passed first.
  bool wait_for_released(std::size_t count, std::chrono::milliseconds limit) const;

 private:
  mutable std::mutex m_mutex;
  mutable std::condition_variable m_released_more;
  std::unordered_set<ICollectable*> m_live;
  std::vector<ICollectable*> m_released;
};

}  // namespace shcore::polyglot

#endif  // ROUTER_SRC_SCRIPT_RUNNER_SRC_NATIVE_WRAPPERS_POLYGLOT_COLLECTABLE_H_
