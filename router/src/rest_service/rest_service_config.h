// The services of the rest_service plugin, one keyed section each, read and checked:
//
//   [rest_service:items]         the key is the service id
//   path=/example/items          below the REST layer's base path
//   module_folder=/srv/scripts   absolute, an existing folder
//   module=items.mjs             a file inside the folder
//   object=items                 the call is module[object][function](...parameters)
//   function=list
//   database=/srv/items.db       the SQLite file of the service's sessions
//   timeout_ms=5000              1 to 600000
//   max_heap_size=512            MB, 256 to 32768; optional
//   require_realm=example        an [http_auth_realm:*] key; empty serves without one

#ifndef ROUTER_SRC_REST_SERVICE_REST_SERVICE_CONFIG_H_
#define ROUTER_SRC_REST_SERVICE_REST_SERVICE_CONFIG_H_

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "router/harness/config.h"

namespace rest_service {

inline constexpr const char* kSectionName = "rest_service";

struct ServiceSettings {
  std::string id;
  std::string label;  // "rest_service:<id>", for messages
  std::string path;
  std::filesystem::path module_folder;  // with every symbolic link resolved
  std::string module_path;              // absolute, inside module_folder
  std::string object;
  std::string function;
  std::string database;  // absolute
  int timeout_ms = 5000;
  std::optional<std::uint64_t> max_heap_size;
  std::string require_realm;
};

// Every [rest_service:*] section of the configuration, in its order. Throws
// std::invalid_argument with a message for the user on the first fault, among them a path
// that two sections share (naming both) and a realm that no [http_auth_realm:*] defines.
[[nodiscard]] std::vector<ServiceSettings> read_service_settings(
    const quarn_harness::Config& config);

}  // namespace rest_service

#endif  // ROUTER_SRC_REST_SERVICE_REST_SERVICE_CONFIG_H_
