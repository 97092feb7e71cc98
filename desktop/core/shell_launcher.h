// Starts the backend `quarnsh` through a login shell on a free local port, copies its output
// into the log while it starts, waits until the port accepts connections and reports the
// port or an error text on the main thread.
//
// Thread safety: launchShell(), terminate() and the queries are called on the main thread;
// the launch body runs on a thread owned by the launcher.
#ifndef DESKTOP_CORE_SHELL_LAUNCHER_H_
#define DESKTOP_CORE_SHELL_LAUNCHER_H_

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <variant>

#include "desktop/core/output_pump.h"
#include "desktop/core/process_spawner.h"

namespace craftdeck {

// Why the backend could not be started; `message` is shown to the user.
struct ShellLaunchError {
  std::string message;
};

using Launch_result = std::variant<std::uint16_t, ShellLaunchError>;

inline constexpr std::uint16_t kFixedPort = 3001;

// "<dir of the running program>/../share/quarn-shell-craftdeck".
[[nodiscard]] std::string default_resource_directory();

// "<resources>/<inSubdirectory>/bin/<named>" when that file exists.
[[nodiscard]] std::optional<std::string> findBundledBinary(const std::string& resource_directory,
                                                           const std::string& named,
                                                           const std::string& inSubdirectory);

// A port that was free a moment ago (the system's choice for port 0), or kFixedPort when
// the probe fails.
[[nodiscard]] std::uint16_t probe_free_port();

// One non-blocking connection attempt to 127.0.0.1:`port`, given up after `timeout`.
[[nodiscard]] bool port_accepts_connections(std::uint16_t port, std::chrono::milliseconds timeout);

class Shell_launcher {
 public:
  struct Options {
    std::string resource_directory = default_resource_directory();
    std::chrono::milliseconds deadline{15000};  // measured on the monotonic clock
  };
  using Completion = std::function<void(Launch_result)>;

  Shell_launcher(Process_spawner& spawner, Main_thread_dispatcher& main_thread, Options options);
  // Ends a wait that is still running (its completion is then never called) and joins.
  ~Shell_launcher();
  Shell_launcher(const Shell_launcher&) = delete;
  Shell_launcher& operator=(const Shell_launcher&) = delete;

  // Starts the launch at most once and returns at once. `completion` runs once on the main
  // thread, unless terminate() or destruction ends the launch first. In debug mode nothing
  // is started and the result is kFixedPort.
  void launchShell(bool debug, std::string token, Completion completion);

  // The quit-time stop: asks a running backend to terminate, also one spawned after this
  // call by a launch still in progress. Does not wait for the child to exit.
  void terminate();

  [[nodiscard]] bool is_running() const;
  // The backend's process id while it exists.
  [[nodiscard]] std::optional<int> backend_pid() const;
  // Waits until the backend's output pipes have closed (the backend and its descendants are
  // gone); false after `timeout`.
  [[nodiscard]] bool wait_for_output_end(std::chrono::milliseconds timeout);

 private:
  enum class Outcome { ready, exited, timed_out, stopped };

  void run(std::stop_token stop, bool debug, const std::string& token,
           const Completion& completion);
  Outcome wait_until_ready(std::stop_token stop, std::uint16_t port,
                           std::chrono::steady_clock::time_point deadline);
  void deliver(const Completion& completion, Launch_result result);

  Process_spawner& spawner_;
  Main_thread_dispatcher& main_thread_;
  const Options options_;

  mutable std::mutex mutex_;
  std::condition_variable_any stop_wait_;
  bool terminating_ = false;              // guarded by mutex_
  std::unique_ptr<Child_process> child_;  // guarded by mutex_; set once
  std::unique_ptr<Output_pump> pump_;     // guarded by mutex_; set once
  std::jthread thread_;                   // last: joined before the members it uses go
};

}  // namespace craftdeck

#endif  // DESKTOP_CORE_SHELL_LAUNCHER_H_
