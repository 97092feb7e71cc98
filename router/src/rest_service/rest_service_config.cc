/*
 * Turns the configuration into a list of checked ServiceSettings, or throws on the first bad
 * value. read_service_settings() first collects the realm keys, then passes each matching section
 * to read_one(), which reads the options through ServiceOptions and its helpers. The folder is
 * resolved before the module, since the module is checked against it. Paths are compared across
 * sections last, once each section is valid by itself.
 */
#include "router/src/rest_service/rest_service_config.h"

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "router/harness/plugin_config.h"
#include "router/harness/string_utils.h"
#include "router/src/rest_service/path_inside_folder.h"
#include "router/src/rest_service/rest_service_path.h"

namespace rest_service {

namespace {

namespace fs = std::filesystem;
using quarn_harness::ConfigSection;
using quarn_harness::IntOption;
using quarn_harness::StringOption;

// require_realm is listed although read_one() accepts it empty: a service without a realm is a
// choice to be written down, not an omission.
constexpr std::string_view kRequired[] = {"path",     "module_folder", "module",       "object",
                                          "function", "database",      "require_realm"};

class ServiceOptions : public quarn_harness::BasePluginConfig {
 public:
  using BasePluginConfig::BasePluginConfig;

  // Options other than timeout_ms fall back to empty text, so read_one() asks has() before it
  // reads max_heap_size as a number.
  std::string get_default(std::string_view option) const override {
    return option == "timeout_ms" ? "5000" : "";
  }
  bool is_required(std::string_view option) const override {
    return std::find(std::begin(kRequired), std::end(kRequired), option) != std::end(kRequired);
  }
};

// Returns the folder with its links resolved, because is_inside_folder() compares path elements: a
// link left in the folder's path would not match the resolved path of a module below it.
fs::path read_module_folder(const ServiceOptions& options, const ConfigSection* section) {
  const fs::path folder = options.get_option(section, "module_folder", StringOption{});
  const std::string description = options.get_option_description(section, "module_folder");
  if (!folder.is_absolute()) {
    throw std::invalid_argument(description + " needs an absolute path, was '" +
                                folder.string() + "'");
  }
  std::error_code ec;
  const fs::path real = fs::canonical(folder, ec);
  if (ec || !fs::is_directory(real, ec)) {
    throw std::invalid_argument(description + " needs an existing folder, was '" +
                                folder.string() + "'");
  }
  return real;
}

std::string read_module(const ServiceOptions& options, const ConfigSection* section,
                        const fs::path& folder) {
  const fs::path module = options.get_option(section, "module", StringOption{});
  const std::string description = options.get_option_description(section, "module");
  const bool has_dot_dot =
      std::any_of(module.begin(), module.end(), [](const fs::path& part) { return part == ".."; });
  std::error_code ec;
  const fs::path path = (folder / module).lexically_normal();
  const fs::path real = fs::canonical(path, ec);
  // An absolute module would have replaced the folder in the join above. ec is tested before
  // is_regular_file(), which overwrites it.
  if (module.empty() || module.is_absolute() || has_dot_dot || ec || !is_inside_folder(real, folder) ||
      !fs::is_regular_file(real, ec)) {
    throw std::invalid_argument(description + " needs a file inside " + folder.string() +
                                ", was '" + module.string() + "'");
  }
  return path.string();
}

std::string read_name(const ServiceOptions& options, const ConfigSection* section,
                      const char* option) {
  std::string name = options.get_option(section, option, StringOption{});
  if (name.empty()) {
    throw std::invalid_argument(options.get_option_description(section, option) +
                                " needs a name, was ''");
  }
  return name;
}

ServiceSettings read_one(const ConfigSection* section, const std::set<std::string>& realms) {
  if (section->key.empty()) {
    throw std::invalid_argument(std::string("[") + kSectionName +
                                "] section needs a key, the service id, as in [" + kSectionName +
                                ":NAME]");
  }
  const ServiceOptions options(section);
  ServiceSettings settings;
  settings.id = section->key;
  settings.label = options.get_section_name(section);

  settings.path = options.get_option(section, "path", StringOption{});
  if (!is_valid_service_path(settings.path)) {
    throw std::invalid_argument(
        options.get_option_description(section, "path") +
        " needs a path like /example/items: segments of letters, digits, '_', '.' and '-', "
        "none empty, '.' or '..', and not /swagger.json, was '" +
        settings.path + "'");
  }
  settings.module_folder = read_module_folder(options, section);
  settings.module_path = read_module(options, section, settings.module_folder);
  settings.object = read_name(options, section, "object");
  settings.function = read_name(options, section, "function");

  const std::string database = read_name(options, section, "database");
  // A relative database path is taken from the working directory of the process. Its existence is
  // not checked here.
  settings.database = fs::absolute(database).lexically_normal().string();

  settings.timeout_ms = options.get_option(section, "timeout_ms", IntOption<int>(1, 600000));
  // Without the option max_heap_size stays empty, which keeps "not set" distinct from any number.
  if (section->has("max_heap_size")) {
    settings.max_heap_size =
        options.get_option(section, "max_heap_size", IntOption<std::uint64_t>(256, 32768));
  }

  settings.require_realm = options.get_option(section, "require_realm", StringOption{});
  if (!settings.require_realm.empty() && !realms.contains(settings.require_realm)) {
    throw std::invalid_argument(
        options.get_option_description(section, "require_realm") +
        " names no [http_auth_realm:" + settings.require_realm + "] section" +
        (realms.empty() ? std::string()
                        : "; known: " + quarn_harness::join(realms, ", ")));
  }
  return settings;
}

}  // namespace

std::vector<ServiceSettings> read_service_settings(const quarn_harness::Config& config) {
  // Collected in a pass of its own, so that a service section may stand before the realm it names.
  std::set<std::string> realms;
  for (const ConfigSection* section : config.sections()) {
    if (section->name == "http_auth_realm") realms.insert(section->key);
  }
  std::vector<ServiceSettings> services;
  std::map<std::string, std::string> label_of_path;
  for (const ConfigSection* section : config.sections()) {
    if (section->name != kSectionName) continue;
    ServiceSettings settings = read_one(section, realms);
    // emplace leaves an existing entry untouched, so on a clash it->second is still the label of
    // the earlier section. Paths clash only when their text is identical.
    const auto [it, inserted] = label_of_path.emplace(settings.path, settings.label);
    if (!inserted) {
      throw std::invalid_argument("[" + it->second + "] and [" + settings.label +
                                  "] both serve the path " + settings.path);
    }
    services.push_back(std::move(settings));
  }
  return services;
}

}  // namespace rest_service
