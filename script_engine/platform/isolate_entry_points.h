// The runtime's isolate and thread entry points: creation, attachment, detachment and
// teardown, behind the eight isolate and thread functions. One process-wide registry knows
// every live isolate, so that stale isolate pointers are refused and threads that end while
// attached are detached.
//
// Lock order: the registry mutex, then anything an isolate or context takes.
#ifndef SCRIPT_ENGINE_PLATFORM_ISOLATE_ENTRY_POINTS_H_
#define SCRIPT_ENGINE_PLATFORM_ISOLATE_ENTRY_POINTS_H_

#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "script_engine/platform/isolate.h"
#include "script_engine/platform/isolate_thread.h"
#include "scriptrunner/poly_api.h"

namespace scriptrunner::platform {

// The runtime codes of the isolate and thread functions.
enum IsolateResult : int {
  kIsolateOk = 0,
  kIsolateRefused = 1,
  kIsolateNullArgument = 2,
  kIsolateUnknown = 3,
  kIsolateInvalidOption = 4,
  kIsolateBusy = 5,
};

class IsolateEntryPoints {
 public:
  [[nodiscard]] static IsolateEntryPoints& instance();

  [[nodiscard]] int create(const poly_isolate_params* params, poly_isolate* isolate,
                           poly_thread* thread);
  [[nodiscard]] int attach(poly_isolate isolate, poly_thread* thread);
  [[nodiscard]] int detach(poly_thread thread);
  [[nodiscard]] poly_thread current_thread(poly_isolate isolate);
  [[nodiscard]] poly_isolate isolate_of(poly_thread thread);
  // With `all` false the teardown is refused while another thread is attached.
  [[nodiscard]] int tear_down(poly_thread thread, bool all);

  // Detaches the attachments of an OS thread that ends.
  void detach_exiting(std::vector<std::shared_ptr<IsolateThread>>& attachments);

 private:
  IsolateEntryPoints() = default;

  // The calling OS thread's attachment to `isolate`, or null. Requires mutex_.
  [[nodiscard]] std::shared_ptr<IsolateThread> find_current(const Isolate& isolate);
  // Removes `thread` from its isolate and from the calling OS thread. Requires mutex_.
  void unlink(IsolateThread& thread);

  std::mutex mutex_;
  std::unordered_map<Isolate*, std::unique_ptr<Isolate>> isolates_;
  uint64_t next_id_ = 1;
};

}  // namespace scriptrunner::platform

#endif  // SCRIPT_ENGINE_PLATFORM_ISOLATE_ENTRY_POINTS_H_
