#include "router/src/rest_api/rest_api_config.h"

#include <algorithm>
#include <map>
#include <stdexcept>

#include "router/harness/plugin_config.h"

namespace rest_api {

namespace {

using quarn_harness::ConfigSection;

// An option reader over a table: each option has a default, or is required.
class TableConfig : public quarn_harness::BasePluginConfig {
 public:
  TableConfig(const ConfigSection* section,
              std::map<std::string, std::string, std::less<>> defaults,
              std::vector<std::string> required)
      : BasePluginConfig(section), defaults_(std::move(defaults)), required_(std::move(required)) {}

  std::string get_default(std::string_view option) const override {
    const auto it = defaults_.find(option);
    return it == defaults_.end() ? std::string() : it->second;
  }
  bool is_required(std::string_view option) const override {
    return std::find(required_.begin(), required_.end(), option) != required_.end();
  }

 private:
  std::map<std::string, std::string, std::less<>> defaults_;
  std::vector<std::string> required_;
};

std::string section_label(const ConfigSection& section) {
  return section.key.empty() ? section.name : section.name + ":" + section.key;
}

void expect_no_key(const ConfigSection& section) {
  if (!section.key.empty()) {
    throw std::invalid_argument("[" + section.name + "] section does not expect a key, found '" +
                                section.key + "'");
  }
}

void expect_key(const ConfigSection& section) {
  if (section.key.empty()) {
    throw std::invalid_argument("[" + section.name + "] section needs a key, as in [" +
                                section.name + ":NAME]");
  }
}

}  // namespace

RestApiSettings read_rest_api_settings(const quarn_harness::Config& config) {
  RestApiSettings settings;
  bool seen_rest_api = false;
  bool seen_server = false;
  std::map<std::string, std::shared_ptr<const PasswordFile>> backends;
  std::vector<const ConfigSection*> realm_sections;

  for (const ConfigSection* section : config.sections()) {
    if (section->name == "rest_api") {
      expect_no_key(*section);
      if (seen_rest_api) throw std::invalid_argument("[rest_api] section given twice");
      seen_rest_api = true;
      const TableConfig options(section, {{"base_path", "/api/v1"}, {"require_realm", ""}}, {});
      settings.base_path = options.get_option(section, "base_path", quarn_harness::StringOption{});
      if (settings.base_path.size() < 2 || settings.base_path.front() != '/' ||
          settings.base_path.back() == '/' ||
          settings.base_path.find_first_of("?#") != std::string::npos) {
        throw std::invalid_argument(options.get_option_description(section, "base_path") +
                                    " needs a path like /api/v1, was '" + settings.base_path + "'");
      }
      settings.require_realm =
          options.get_option(section, "require_realm", quarn_harness::StringOption{});
    } else if (section->name == "http_server") {
      expect_no_key(*section);
      if (seen_server) throw std::invalid_argument("[http_server] section given twice");
      seen_server = true;
      const TableConfig options(section, {{"bind_address", "127.0.0.1"}, {"port", "0"}}, {});
      settings.bind_address =
          options.get_option(section, "bind_address", quarn_harness::StringOption{});
      settings.port =
          options.get_option(section, "port", quarn_harness::IntOption<uint16_t>(0, 65535));
    } else if (section->name == "http_auth_backend") {
      expect_key(*section);
      const TableConfig options(section, {}, {"backend", "filename"});
      const auto kind = options.get_option(section, "backend", quarn_harness::StringOption{});
      if (kind != "file") {
        throw std::invalid_argument(options.get_option_description(section, "backend") +
                                    " needs the value file, was '" + kind + "'");
      }
      const auto filename = options.get_option(section, "filename", quarn_harness::StringOption{});
      try {
        backends[section->key] = std::make_shared<PasswordFile>(PasswordFile::load(filename));
      } catch (const std::runtime_error& e) {
        throw std::invalid_argument("[" + section_label(*section) + "] " + e.what());
      }
    } else if (section->name == "http_auth_realm") {
      expect_key(*section);
      realm_sections.push_back(section);
    }
  }

  auto realms = std::make_shared<HttpAuthRealms>();
  for (const ConfigSection* section : realm_sections) {
    const TableConfig options(section, {{"method", "basic"}, {"name", section->key}}, {"backend"});
    const auto method = options.get_option(section, "method", quarn_harness::StringOption{});
    if (method != "basic") {
      throw std::invalid_argument(options.get_option_description(section, "method") +
                                  " needs the value basic, was '" + method + "'");
    }
    const auto name = options.get_option(section, "name", quarn_harness::StringOption{});
    if (name.empty() || name.find_first_of("\"\\") != std::string::npos) {
      throw std::invalid_argument(options.get_option_description(section, "name") +
                                  " needs a text without quotes or backslashes, was '" + name +
                                  "'");
    }
    const auto backend = options.get_option(section, "backend", quarn_harness::StringOption{});
    const auto it = backends.find(backend);
    if (it == backends.end()) {
      throw std::invalid_argument(options.get_option_description(section, "backend") +
                                  " names no [http_auth_backend:" + backend + "] section");
    }
    realms->add(section->key, HttpAuthRealm{name, it->second});
  }
  if (!settings.require_realm.empty() && realms->find(settings.require_realm) == nullptr) {
    throw std::invalid_argument("option require_realm in [rest_api] names no [http_auth_realm:" +
                                settings.require_realm + "] section");
  }
  settings.realms = std::move(realms);
  return settings;
}

}  // namespace rest_api
