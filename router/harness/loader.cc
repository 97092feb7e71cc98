/*
 * Runs plugins from shared libraries through load, init, start and shutdown, called in that order.
 * Loading turns configuration sections into LoadedPlugin records sorted so that requirements come
 * first; later forward passes use that order, and stopping and deinitializing walk it backwards.
 * Start functions run on their own threads and meet through each plugin's env, which carries
 * readiness, stop requests and errors. The mutex guards the shutdown request and the first
 * failure, which running plugins may set from their threads.
 */
#include "router/harness/loader.h"

#include <dlfcn.h>
#include <pthread.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <set>
#include <span>
#include <thread>
#include <utility>

#include "router/harness/logging.h"
#include "router/harness/plugin.h"
#include "router/harness/plugin_config.h"

namespace quarn_harness {

namespace {

constexpr const char* kLogDomain = "harness";

// Sections that configure the harness or the REST layer and name no plugin library.
constexpr std::string_view kConfigurationOnlySections[] = {"http_server", "http_auth_realm",
                                                           "http_auth_backend", "logger", "io"};

// Requirements the harness satisfies itself.
constexpr std::string_view kBuiltInPlugins[] = {"logger", "io"};

bool contains(std::span<const std::string_view> names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// "name (>=1.0)" requires the plugin "name"; versions are not compared.
std::string_view requirement_name(std::string_view text) {
  // Without a blank or parenthesis, end is npos and substr returns the whole text.
  const auto end = text.find_first_of(" (");
  return text.substr(0, end);
}

std::string abi_text(uint32_t version) {
  char text[16];
  // Pads to four hex digits, so 0x102 reads "0x0102"; even a full 32-bit value fits the buffer.
  std::snprintf(text, sizeof text, "0x%04x", version);
  return text;
}

}  // namespace

// The state of one plugin, held by unique_ptr so that its address survives the reordering in
// load() and the raw pointers in required stay valid. The thread is declared last and so is
// destroyed first: its join ends before the env that the start function uses goes away.
struct Loader::LoadedPlugin {
  std::string name;
  const Plugin* record = nullptr;
  std::vector<std::string> keys;  // of its sections, in configuration order, no repeats
  std::unique_ptr<PluginFuncEnv> env;
  std::vector<LoadedPlugin*> required;  // loaded plugins it requires
  bool initialized = false;
  bool stop_called = false;  // its stop function ran, or it has none to run
  std::jthread thread;
};

Loader::Loader(Config config, std::filesystem::path plugin_folder, std::string program)
    : config_(std::move(config)),
      plugin_folder_(plugin_folder.string()),
      program_(std::move(program)) {
  // app_info_ points into this object's own members, so the strings must not change afterwards and
  // the Loader must not be copied.
  app_info_.program = program_.c_str();
  app_info_.plugin_folder = plugin_folder_.c_str();
  app_info_.config = &config_;
}

// Works after an explicit shutdown() too, since each step there skips what has already been done.
Loader::~Loader() { shutdown(); }

Loader::LoadedPlugin* Loader::find(std::string_view name) {
  for (auto& plugin : plugins_) {
    if (plugin->name == name) return plugin.get();
  }
  return nullptr;
}

// Everything is gathered in a local list and handed to plugins_ only at the end, so a throw on a
// first load leaves the Loader without plugins. Libraries opened by then stay mapped.
void Loader::load() {
  std::vector<std::unique_ptr<LoadedPlugin>> loaded;
  const auto find_loaded = [&loaded](std::string_view name) -> LoadedPlugin* {
    for (auto& plugin : loaded) {
      if (plugin->name == name) return plugin.get();
    }
    return nullptr;
  };

  std::error_code ec;
  // The error_code overload does not throw, so a failed lookup reaches the user as a LoaderError
  // instead of a filesystem_error.
  const auto folder_status = std::filesystem::status(plugin_folder_, ec);
  if (!std::filesystem::exists(folder_status)) {
    throw LoaderError("plugin folder '" + plugin_folder_ + "' does not exist");
  }
  if (!std::filesystem::is_directory(folder_status)) {
    throw LoaderError("plugin folder '" + plugin_folder_ + "' is not a folder");
  }

  for (const ConfigSection* section : config_.sections()) {
    if (contains(kConfigurationOnlySections, section->name)) continue;
    // A repeated name adds its key to the plugin already loaded: [a:x], [b] and [a:y] give plugin
    // a with keys x and y, then plugin b.
    if (LoadedPlugin* plugin = find_loaded(section->name)) {
      if (std::find(plugin->keys.begin(), plugin->keys.end(), section->key) == plugin->keys.end()) {
        plugin->keys.push_back(section->key);
      }
      continue;
    }
    const std::filesystem::path path =
        std::filesystem::path(plugin_folder_) / ("lib" + section->name + ".so");
    if (!std::filesystem::exists(path, ec)) {
      // A section names a plugin only when its library is there; any other section is
      // configuration read by the plugins. Said aloud, since it may be a misspelt name.
      logging::log_warning(kLogDomain, "section [%s] names no plugin (%s does not exist)",
                           section->name.c_str(), path.c_str());
      continue;
    }
    // RTLD_NODELETE: the library stays mapped even if a handle were ever closed.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (handle == nullptr) {
      const char* why = dlerror();
      throw LoaderError("cannot load plugin '" + section->name + "': " + (why ? why : "?"));
    }
    // The symbol carries the section name, so section [foo] needs libfoo.so to export
    // harness_plugin_foo.
    const std::string symbol = "harness_plugin_" + section->name;
    const auto* record = static_cast<const Plugin*>(dlsym(handle, symbol.c_str()));
    if (record == nullptr) {
      throw LoaderError("plugin '" + section->name + "' (" + path.string() + ") exports no " +
                        symbol);
    }
    const uint32_t abi = record->abi_version;
    // The high part must match exactly and the low byte may not exceed the harness's. With a
    // harness at 0x0102, a plugin at 0x0101 is accepted, while 0x0103 and 0x0201 are refused.
    if ((abi >> 8) != (kPluginAbiVersion >> 8) || (abi & 0xff) > (kPluginAbiVersion & 0xff)) {
      throw LoaderError("plugin '" + section->name + "' has ABI version " + abi_text(abi) +
                        ", the harness supports " + abi_text(kPluginAbiVersion));
    }
    auto plugin = std::make_unique<LoadedPlugin>();
    plugin->name = section->name;
    plugin->record = record;
    plugin->keys.push_back(section->key);
    plugin->env = std::make_unique<PluginFuncEnv>(&app_info_);
    logging::log_debug(kLogDomain, "loaded plugin '%s' from %s", plugin->name.c_str(),
                       path.c_str());
    loaded.push_back(std::move(plugin));
  }

  // Serving nothing would look like success to whoever started the router.
  if (loaded.empty()) throw LoaderError("no plugin to run");
  warn_unsupported_plugin_options(loaded);

  // A separate pass after all libraries are loaded, so that a plugin may require or conflict with
  // one whose section comes later.
  for (auto& plugin : loaded) {
    const Plugin& record = *plugin->record;
    for (size_t i = 0; i < record.requires_length; ++i) {
      const std::string_view needed = requirement_name(record.requires_plugins[i]);
      // Built-in requirements have no LoadedPlugin, hence nothing to order or wait for.
      if (contains(kBuiltInPlugins, needed)) continue;
      LoadedPlugin* other = find_loaded(needed);
      if (other == nullptr) {
        throw LoaderError("plugin '" + plugin->name + "' requires plugin '" + std::string(needed) +
                          "', which is not loaded (the configuration has no [" +
                          std::string(needed) + "] section)");
      }
      plugin->required.push_back(other);
    }
    for (size_t i = 0; i < record.conflicts_length; ++i) {
      const std::string_view other = requirement_name(record.conflicts_plugins[i]);
      if (find_loaded(other) != nullptr) {
        throw LoaderError("plugin '" + plugin->name + "' conflicts with plugin '" +
                          std::string(other) + "'");
      }
    }
  }

  // Requirement order, ties in configuration order.
  std::vector<std::unique_ptr<LoadedPlugin>> ordered;
  // Depth-first sort: visiting holds the plugins on the current path, done those already placed.
  // If A requires B and the configuration lists A, B, C, the result is B, A, C.
  std::set<LoadedPlugin*> done;
  std::set<LoadedPlugin*> visiting;
  const std::function<void(LoadedPlugin*)> visit = [&](LoadedPlugin* plugin) {
    if (done.contains(plugin)) return;
    // Meeting a plugin that is still on the path means it requires itself through some chain, so
    // no valid order exists.
    if (!visiting.insert(plugin).second) {
      throw LoaderError("plugin '" + plugin->name + "' takes part in a cycle of requirements");
    }
    for (LoadedPlugin* other : plugin->required) visit(other);
    visiting.erase(plugin);
    done.insert(plugin);
    // Ownership moves to ordered and leaves a null slot in loaded; the outer loop skips such
    // slots.
    for (auto& owned : loaded) {
      if (owned.get() == plugin) ordered.push_back(std::move(owned));
    }
  };
  for (size_t i = 0; i < loaded.size(); ++i) {
    if (loaded[i]) visit(loaded[i].get());
  }
  plugins_ = std::move(ordered);
}

void Loader::warn_unsupported_plugin_options(
    const std::vector<std::unique_ptr<LoadedPlugin>>& plugins) const {
  for (const auto& plugin : plugins) {
    const Plugin& record = *plugin->record;
    const std::vector<std::string_view> supported(
        record.supported_options, record.supported_options + record.supported_options_length);
    // Checked section by section, because a plugin with several keys has its options spread over
    // several sections.
    for (const ConfigSection* section : config_.sections()) {
      if (section->name == plugin->name) {
        warn_unsupported_options(kLogDomain, config_, *section, supported);
      }
    }
  }
}

void Loader::init() {
  for (auto& plugin : plugins_) {
    if (plugin->record->init != nullptr) {
      try {
        plugin->record->init(plugin->env.get());
      } catch (const std::exception& e) {
        // An exception is turned into an env error, so thrown and reported failures take the same
        // path below.
        plugin->env->report_error(ErrorType::kRuntimeError, e.what());
      } catch (...) {
        plugin->env->report_error(ErrorType::kUndefinedError, "Unexpected exception");
      }
    }
    if (const auto error = plugin->env->error()) {
      // The failing plugin is not yet marked initialized, so its own deinit is not called; those
      // before it are undone in reverse order.
      deinit_all();
      throw LoaderError("plugin '" + plugin->name + "' failed to initialize: " + error->message);
    }
    plugin->initialized = true;
  }
}

void Loader::start() {
  if (started_) return;
  // Set before any thread exists; call_stop reads it to decide whether stop functions may run.
  started_ = true;
  for (auto& plugin : plugins_) {
    if (plugin->record->start == nullptr) {
      // Ready must come before finished: a dependent that saw this plugin finished without being
      // ready would report a failure.
      if (plugin->record->declares_readiness) plugin->env->mark_ready();
      plugin->env->mark_finished();
      continue;
    }
    LoadedPlugin* raw = plugin.get();
    // Captures the plugin's address by value, since the loop variable is gone by the time the
    // thread runs.
    plugin->thread = std::jthread([this, raw] { run_start(*raw); });
  }
}

// Body of a start thread: waits for the requirements, runs the plugin's start function and records
// a failure. Each way out marks the plugin finished, which frees dependents and wait_until_ready
// from waiting on it.
void Loader::run_start(LoadedPlugin& plugin) {
  // Linux limits thread names to 15 characters plus the terminator and rejects longer ones, so
  // "rest_metadata_cache" becomes "rest_metadata_c".
  pthread_setname_np(pthread_self(), plugin.name.substr(0, 15).c_str());
  PluginFuncEnv& env = *plugin.env;
  for (LoadedPlugin* other : plugin.required) {
    if (!other->record->declares_readiness) continue;
    if (!other->env->wait_until_ready_or_finished()) {
      // During a shutdown a requirement may well finish before being ready; that is expected and
      // not recorded as a failure.
      if (!env.is_stop_requested()) {
        record_failure("plugin '" + plugin.name + "' not started: plugin '" + other->name +
                       "' stopped before it was ready");
      }
      env.mark_finished();
      return;
    }
  }
  // A stop may have been requested while waiting above; the start function is then skipped.
  if (!env.is_stop_requested()) {
    try {
      plugin.record->start(&env);
    } catch (const std::exception& e) {
      env.report_error(ErrorType::kRuntimeError, e.what());
    } catch (...) {
      env.report_error(ErrorType::kUndefinedError, "Unexpected exception");
    }
    if (const auto error = env.error()) {
      record_failure("plugin '" + plugin.name + "' failed: " + error->message);
    }
  }
  env.mark_finished();
}

void Loader::record_failure(std::string message) {
  logging::log_error(kLogDomain, "%s", message.c_str());
  {
    std::lock_guard lock(mutex_);
    // Only the first failure is kept, as later ones are often its consequences; each is still
    // logged.
    if (!failure_) failure_ = std::move(message);
  }
  // Called after the lock is released, because request_shutdown takes the same non-recursive
  // mutex.
  request_shutdown();
}

void Loader::expose_configuration(bool initial) {
  for (auto& plugin : plugins_) {
    if (plugin->record->expose_configuration == nullptr) continue;
    for (const std::string& key : plugin->keys) {
      // Exceptions become a LoaderError naming the plugin, which ends the pass; plugins after it
      // are not asked.
      try {
        plugin->record->expose_configuration(plugin->env.get(), key.c_str(), initial);
      } catch (const std::exception& e) {
        throw LoaderError("plugin '" + plugin->name +
                          "' cannot expose its configuration: " + e.what());
      } catch (...) {
        throw LoaderError("plugin '" + plugin->name +
                          "' cannot expose its configuration: Unexpected exception");
      }
    }
  }
}

void Loader::call_stop(LoadedPlugin& plugin) {
  // The request comes first and unconditionally, so a start function blocked in wait_for_stop is
  // released even when the plugin has no stop function.
  plugin.env->request_stop();
  if (plugin.stop_called) return;
  // Set even if nothing is run below, so that stop_plugin followed by shutdown() calls a stop
  // function at most once.
  plugin.stop_called = true;
  if (!started_ || !plugin.initialized || plugin.record->stop == nullptr) return;
  // Shutdown goes on whatever one plugin's stop does: the others still need theirs.
  try {
    plugin.record->stop(plugin.env.get());
  } catch (const std::exception& e) {
    logging::log_error(kLogDomain, "plugin '%s' failed to stop: %s", plugin.name.c_str(), e.what());
  } catch (...) {
    logging::log_error(kLogDomain, "plugin '%s' failed to stop: Unexpected exception",
                       plugin.name.c_str());
  }
}

void Loader::stop_plugin(std::string_view name) {
  LoadedPlugin* plugin = find(name);
  if (plugin == nullptr) return;
  call_stop(*plugin);
  // Must not be reached from the plugin's own start thread, since a thread cannot join itself. An
  // unknown name is ignored, and deinit is left to shutdown().
  if (plugin->thread.joinable()) plugin->thread.join();
}

void Loader::wait_until_ready() {
  for (auto& plugin : plugins_) {
    if (plugin->record->declares_readiness) (void)plugin->env->wait_until_ready_or_finished();
  }
}

void Loader::request_shutdown() {
  {
    std::lock_guard lock(mutex_);
    // Changed under the mutex so that a waiter cannot miss it between testing the flag and going
    // to sleep.
    shutdown_requested_ = true;
    shutdown_cond_.notify_all();
  }
  // Releases every wait_for_stop; the stop functions run in shutdown(), on its thread.
  for (auto& plugin : plugins_) plugin->env->request_stop();
}

void Loader::wait_for_shutdown_request() {
  std::unique_lock lock(mutex_);
  // The predicate covers spurious wakeups and returns at once if the request came before the wait.
  shutdown_cond_.wait(lock, [this] { return shutdown_requested_; });
}

void Loader::shutdown() {
  // All plugins are told to stop before any thread is joined; joining in the same loop could block
  // on one plugin while others had not yet been told. Going backwards stops dependents before what
  // they require.
  for (auto it = plugins_.rbegin(); it != plugins_.rend(); ++it) call_stop(**it);
  for (auto it = plugins_.rbegin(); it != plugins_.rend(); ++it) {
    if ((*it)->thread.joinable()) (*it)->thread.join();
  }
  // Runs only after the joins, so no start function is still using what deinit releases.
  deinit_all();
}

void Loader::deinit_all() {
  for (auto it = plugins_.rbegin(); it != plugins_.rend(); ++it) {
    LoadedPlugin& plugin = **it;
    if (!plugin.initialized) continue;
    // Cleared before the call, so neither an exception nor a second pass can deinitialize a plugin
    // twice.
    plugin.initialized = false;
    if (plugin.record->deinit == nullptr) continue;
    try {
      plugin.record->deinit(plugin.env.get());
    } catch (const std::exception& e) {
      logging::log_error(kLogDomain, "plugin '%s' failed to deinitialize: %s", plugin.name.c_str(),
                         e.what());
    } catch (...) {
      logging::log_error(kLogDomain, "plugin '%s' failed to deinitialize: Unexpected exception",
                         plugin.name.c_str());
    }
  }
}

std::optional<std::string> Loader::failure() const {
  std::lock_guard lock(mutex_);
  // Returns a copy made under the lock, as a plugin thread may be recording a failure at the same
  // time.
  return failure_;
}

std::vector<std::string> Loader::plugin_names() const {
  std::vector<std::string> names;
  for (const auto& plugin : plugins_) names.push_back(plugin->name);
  return names;
}

}  // namespace quarn_harness
