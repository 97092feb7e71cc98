// The interface that the executor's caller programs against: the runtime of a service
// (IServiceHandlers), a handle on an execution context (IContextHandle), the context itself
// (IContext), the configuration of a service, the callbacks of one call and the kinds of
// result.
//
// A context is used by one caller at a time: the holder of its handle. Services are
// reached only through the component, which serialises them.

#ifndef ROUTER_SRC_SCRIPT_RUNNER_SRC_SCRIPT_RUNNER_INTERFACE_H_
#define ROUTER_SRC_SCRIPT_RUNNER_SRC_SCRIPT_RUNNER_INTERFACE_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "script_runner_db_interface.h"
#include "script_runner_export.h"
#include "script_runner_value.h"

namespace shcore::polyglot {
class IFile_system;
}  // namespace shcore::polyglot

namespace script_runner {

// The share of the RAM budget of a service that does not say.
inline constexpr std::uint64_t k_default_memory_units = 10;

// How execute gives its result. Every value other than Json behaves as Text.
enum class ResultType : int {
  Json = 0,  // a JSON object with "status" and "result" (or the error's members)
  Text = 1,  // the result's description text
};

enum class ResultState : int {
  Ok = 0,
  Error = 1,
  ResourceExhausted = 2,  // the context's heap ran out; the context stops
};

// Filled by the caller and copied into the service.
struct SCRIPT_RUNNER_EXPORT ServiceHandlerConfig {
  // Through which scripts load modules.
  std::shared_ptr<shcore::polyglot::IFile_system> file_system;
  // Imported once when the service's isolate starts.
  std::vector<std::string> module_files;
  // Set as globals in every context of the service.
  std::shared_ptr<shcore::Value::Map_type> globals;
  // The service's share of the RAM budget; empty means k_default_memory_units.
  std::optional<std::uint64_t> memory_units;
  // The isolate's maximum heap in MB when no RAM budget is configured.
  std::optional<std::uint64_t> max_heap_size;
};

// Passed to every execute; the script's global functions call them on the context's run
// thread while the call lasts.
struct SCRIPT_RUNNER_EXPORT GlobalCallbacks {
  std::function<std::shared_ptr<db::ISession>(bool read_only)> session_factory;
  std::function<std::optional<std::string>()> current_user_id;
  std::function<std::string(const std::string& path)> content_set_path;
  // Called by execute when it gives up waiting; may be empty.
  std::function<void()> timeout_notification;
};

// The contexts of a service's pool at one moment: those alive and, of them, the idle ones.
struct SCRIPT_RUNNER_EXPORT PoolCounts {
  std::uint64_t live = 0;
  std::uint64_t idle = 0;
};

class SCRIPT_RUNNER_EXPORT IContext {
 public:
  virtual ~IContext() = default;

  // Calls `function` of the object `object` exported by `module` with `parameters`, and
  // gives the result text. Throws std::runtime_error for an error result, MemoryError when
  // the heap ran out and TimeoutError when no result came within timeout_ms.
  virtual std::string execute(const std::string& module, const std::string& object,
                              const std::string& function,
                              const std::vector<shcore::Value>& parameters, int timeout_ms,
                              ResultType result_type, const GlobalCallbacks& callbacks) = 0;
  // Waits a grace period for a busy context; true when it is idle.
  virtual bool wait_for_idle() = 0;
  virtual bool is_idle() = 0;
  virtual std::uint64_t id() = 0;
};

class SCRIPT_RUNNER_EXPORT IContextHandle {
 public:
  // Dropping the last reference gives the context back (or ends a debug context).
  virtual ~IContextHandle() = default;

  virtual IContext* get() = 0;
};

class SCRIPT_RUNNER_EXPORT IServiceHandlers {
 public:
  virtual ~IServiceHandlers() = default;

  // A pooled context for an empty debug port, else the service's one debug context. Empty
  // while the service tears down.
  virtual std::shared_ptr<IContextHandle> get_context(const std::string& debug_port) = 0;
  virtual void release_debug_context() = 0;
  // Starts the service; false leaves the reason in error().
  virtual bool init() = 0;
  virtual std::string error() = 0;
  // Starts tearing the service down and returns; at most once per object.
  virtual void teardown() = 0;
  // Whole seconds since the service was last asked for a context.
  [[nodiscard]] virtual std::uint64_t idle_time() const = 0;
  [[nodiscard]] virtual std::uint64_t memory_units() const = 0;
  virtual void set_max_heap_size(std::uint64_t megabytes) = 0;
};

}  // namespace script_runner

#endif  // ROUTER_SRC_SCRIPT_RUNNER_SRC_SCRIPT_RUNNER_INTERFACE_H_
