// Loads the plugins that a configuration names and runs their life cycle:
//
//   load      a section [name] (or [name:key]) names the plugin lib<name>.so of the plugin
//             folder; each plugin is loaded once however many sections carry its name.
//             Configuration-only sections load nothing; a configuration that loads no
//             plugin at all is refused. Requirements must be loaded plugins or built into
//             the harness ("logger", "io"). Options a plugin does not list among its
//             supported options are warned about.
//   init      every init, one at a time, in requirement order, on the calling thread.
//   start     every start on a thread of its own, each only after the plugins it requires
//             that declare readiness have called on_service_ready.
//   shutdown  releases wait_for_stop, joins every start thread, deinit in reverse order.
//
// Plugin libraries are never unloaded: other plugins and the harness keep pointers into
// them until the process ends. Failures are thrown as LoaderError with a message for the
// user; a failure of a running plugin is kept (failure()) and requests shutdown.

#ifndef ROUTER_HARNESS_LOADER_H_
#define ROUTER_HARNESS_LOADER_H_

#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "router/harness/config.h"
#include "router/harness/plugin_func_env.h"

namespace quarn_harness {

class LoaderError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Loader {
 public:
  Loader(Config config, std::filesystem::path plugin_folder, std::string program = "quarn_router");
  Loader(const Loader&) = delete;
  Loader& operator=(const Loader&) = delete;
  // Shuts down what still runs.
  ~Loader();

  void load();
  // On a failure, the plugins initialised before it are deinitialised again.
  void init();
  void start();

  // Calls every plugin's expose_configuration once per key of its sections.
  void expose_configuration(bool initial);

  // Stops one running plugin and joins its start thread; the others go on.
  void stop_plugin(std::string_view name);

  // Waits until every plugin that declares readiness is ready, or has stopped.
  void wait_until_ready();

  // Any thread: asks every plugin to stop and wakes wait_for_shutdown_request.
  void request_shutdown();
  void wait_for_shutdown_request();

  void shutdown();

  // The first failure of a running plugin, if any.
  [[nodiscard]] std::optional<std::string> failure() const;

  // Loaded plugins in start order.
  [[nodiscard]] std::vector<std::string> plugin_names() const;

  [[nodiscard]] const Config& config() const { return config_; }

 private:
  struct LoadedPlugin;

  void warn_unsupported_plugin_options(
      const std::vector<std::unique_ptr<LoadedPlugin>>& plugins) const;
  void run_start(LoadedPlugin& plugin);
  void call_stop(LoadedPlugin& plugin);
  void record_failure(std::string message);
  void deinit_all();
  [[nodiscard]] LoadedPlugin* find(std::string_view name);

  Config config_;
  std::string plugin_folder_;
  std::string program_;
  AppInfo app_info_;
  std::vector<std::unique_ptr<LoadedPlugin>> plugins_;  // in start order

  mutable std::mutex mutex_;
  std::condition_variable shutdown_cond_;
  bool shutdown_requested_ = false;
  std::optional<std::string> failure_;
  bool started_ = false;
};

}  // namespace quarn_harness

#endif  // ROUTER_HARNESS_LOADER_H_
