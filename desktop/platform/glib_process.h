// GLib implementations of the child-process and main-thread services of the backend launch.
#ifndef DESKTOP_PLATFORM_GLIB_PROCESS_H_
#define DESKTOP_PLATFORM_GLIB_PROCESS_H_

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "desktop/core/process_spawner.h"

namespace craftdeck {

// Children started with GSubprocess; GLib's own worker reaps them, so is_running() needs no
// main loop.
class Gsubprocess_spawner : public Process_spawner {
 public:
  [[nodiscard]] std::unique_ptr<Child_process> spawn(
      const std::vector<std::string>& argv, const std::vector<std::string>& environment) override;
};

// Work queued on the default main context, at default priority.
class Glib_main_dispatcher : public Main_thread_dispatcher {
 public:
  void post(std::function<void()> work) override;
};

// Runs the default main context on the calling thread until `done` holds or `timeout`
// passes; returns `done`'s last value. For programs without a toolkit main loop (tests).
[[nodiscard]] bool run_main_loop_until(const std::function<bool()>& done,
                                       std::chrono::milliseconds timeout);

}  // namespace craftdeck

#endif  // DESKTOP_PLATFORM_GLIB_PROCESS_H_
