// quarn_router: runs the plugins that a configuration file names until SIGINT or SIGTERM.
//
//   quarn_router -c FILE [--plugin-folder DIR] [--show-config]
//
// The plugin folder is, in this order: --plugin-folder, the [DEFAULT] option
// plugin_folder, the folder "plugins" beside the program's own folder. [logger] level
// sets how much reaches standard error. Exits 0 after a clean stop, 1 on any failure.

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "router/harness/config.h"
#include "router/harness/config_exposer.h"
#include "router/harness/loader.h"
#include "router/harness/logging.h"
#include "router/harness/scoped_callback.h"
#include "router/harness/string_utils.h"

namespace {

using quarn_harness::Config;
using quarn_harness::Loader;

constexpr const char* kProgram = "quarn_router";

int usage() {
  std::fprintf(stderr, "usage: %s -c FILE [--plugin-folder DIR] [--show-config]\n", kProgram);
  return 1;
}

std::filesystem::path default_plugin_folder(const char* argv0) {
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) self = std::filesystem::absolute(argv0, ec);
  return self.parent_path().parent_path() / "plugins";
}

std::optional<std::string> logger_level(const Config& config) {
  for (const auto* section : config.sections()) {
    if (section->name == "logger") return section->get("level");
  }
  return std::nullopt;
}

int fail(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", kProgram, message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string config_file;
  std::string plugin_folder;
  bool show_config = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if ((arg == "-c" || arg == "--config") && i + 1 < argc) {
      config_file = argv[++i];
    } else if (arg == "--plugin-folder" && i + 1 < argc) {
      plugin_folder = argv[++i];
    } else if (arg == "--show-config") {
      show_config = true;
    } else {
      return usage();
    }
  }
  if (config_file.empty()) return usage();

  // Every thread started from here on inherits the mask; the watcher below takes them.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  try {
    Config config = Config::from_file(config_file);
    if (const auto level_text = logger_level(config)) {
      quarn_harness::LogLevel level;
      if (!quarn_harness::parse_log_level(*level_text, &level)) {
        return fail(
            "option level in [logger] needs one of fatal, error, warning, info, note, "
            "debug, was '" +
            *level_text + "'");
      }
      quarn_harness::set_stderr_log_level(level);
    }
    if (plugin_folder.empty()) {
      plugin_folder = config.get_default_section()
                          .get("plugin_folder")
                          .value_or(default_plugin_folder(argv[0]).string());
    }

    Loader loader(std::move(config), plugin_folder, kProgram);
    loader.load();
    loader.init();

    if (show_config) {
      loader.expose_configuration(true);
      for (const auto& option : quarn_harness::exposure_dump()) {
        std::printf("%s\n", quarn_harness::to_string(option).c_str());
      }
      loader.shutdown();
      return 0;
    }

    std::jthread watcher([&loader, signals] {
      for (;;) {
        int signal = 0;
        if (sigwait(&signals, &signal) != 0 || signal == SIGUSR1) return;
        quarn_harness::logging::log_info("harness", "signal %d received, stopping", signal);
        loader.request_shutdown();
      }
    });
    // The watcher waits for signals only, so it is told to end; also when starting throws,
    // or joining it would wait for ever.
    const auto end_watcher = [&watcher] {
      if (!watcher.joinable()) return;
      pthread_kill(watcher.native_handle(), SIGUSR1);
      watcher.join();
    };
    const quarn_harness::ScopedCallback watcher_ends(end_watcher);
    loader.start();
    loader.wait_until_ready();
    const auto names = loader.plugin_names();
    quarn_harness::logging::log_info("harness", "plugins running: %s",
                                     quarn_harness::join(names, ", ").c_str());
    loader.wait_for_shutdown_request();
    end_watcher();
    loader.shutdown();
    if (const auto failure = loader.failure()) return fail(*failure);
    return 0;
  } catch (const std::exception& e) {
    return fail(e.what());
  }
}
