// The child-process and main-thread services that the backend launch needs from the
// toolkit layer.
#ifndef DESKTOP_CORE_PROCESS_SPAWNER_H_
#define DESKTOP_CORE_PROCESS_SPAWNER_H_

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace craftdeck {

// A started child whose standard output and standard error are pipes.
// is_running() and terminate() may be called from any thread.
class Child_process {
 public:
  virtual ~Child_process() = default;  // does not stop the child
  [[nodiscard]] virtual bool is_running() const = 0;
  // Sends the termination signal when the child still runs.
  virtual void terminate() = 0;
  [[nodiscard]] virtual int pid() const = 0;
  // Reading ends of the pipes; they stay open as long as this object lives.
  [[nodiscard]] virtual int stdout_fd() const = 0;
  [[nodiscard]] virtual int stderr_fd() const = 0;
};

class Spawn_error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Process_spawner {
 public:
  virtual ~Process_spawner() = default;
  // `argv[0]` is the program path; `environment` ("NAME=value") replaces the whole
  // environment. Throws Spawn_error with the reason when the child cannot be started.
  [[nodiscard]] virtual std::unique_ptr<Child_process> spawn(
      const std::vector<std::string>& argv, const std::vector<std::string>& environment) = 0;
};

// Runs work on the main thread, always later (never inside post()). Callable from any thread.
class Main_thread_dispatcher {
 public:
  virtual ~Main_thread_dispatcher() = default;
  virtual void post(std::function<void()> work) = 0;
};

}  // namespace craftdeck

#endif  // DESKTOP_CORE_PROCESS_SPAWNER_H_
