/*
 * Reads the configuration sections of the REST layer into one RestApiSettings, in two passes. The
 * first reads the server options, loads the password files and sets the realm sections aside; the
 * second ties each realm to its loaded backend, so sections may stand in any order. The realm that
 * [rest_api] requires is checked last, against the finished table. The checks made here throw
 * std::invalid_argument with the section or option at fault, and sections of other names are
 * passed over.
 */
#include "router/src/rest_api/rest_api_config.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string_view>

#include "router/harness/plugin_config.h"

namespace rest_api {

namespace {

using platform::HttpServerSettings;
using quarn_harness::ConfigSection;

constexpr const char* kLogDomain = "rest_api";

// The [http_server] options besides bind_address and port. Each bounds what one client,
// slow or hostile, can cost; the defaults are those of HttpServerSettings.
struct ServerOption {
  // The key in the configuration, which can differ from the member's name: connection_timeout
  // fills connection_timeout_seconds.
  const char* name;
  // Used with .* in both directions: to take the default from a fresh HttpServerSettings and to
  // store the value read. One row therefore covers an option's default, its place among the
  // supported names, its range and its target.
  uint32_t HttpServerSettings::*field;
  uint32_t min;
  // Has to fit uint32_t. The largest here, 1024 * 1024 * 1024 = 1'073'741'824, is a quarter of
  // that type's range.
  uint32_t max;
};

constexpr ServerOption kServerOptions[] = {
    // Threads that poll the connections; a connection costs no thread of its own.
    {"io_threads", &HttpServerSettings::io_threads, 1, 64},
    // Threads that run handlers (default: one per core). A handler that waits holds one.
    {"worker_threads", &HttpServerSettings::worker_threads, 1, 4096},
    // Requests that may wait for a worker; past them a request is answered 503 at once.
    {"worker_queue_size", &HttpServerSettings::worker_queue_size, 0, 1'000'000},
    // Seconds a connection may stay silent, mid-request or idle between requests.
    {"connection_timeout", &HttpServerSettings::connection_timeout_seconds, 1, 86'400},
    // Bytes of memory for one connection's request head; a larger head gets 431.
    {"max_header_size", &HttpServerSettings::max_header_size, 4096, 16 * 1024 * 1024},
    // Bytes of a request body; a larger one gets 413.
    {"max_body_size", &HttpServerSettings::max_body_size, 0, 1024 * 1024 * 1024},
    // Connections open at once; past it a new connection is closed at once.
    {"max_connections", &HttpServerSettings::max_connections, 1, 1'000'000},
};

constexpr std::string_view kAddressOptions[] = {"bind_address", "port"};
// Keep in step with the options read for the section below; a name that is read but not listed
// would be reported as unsupported.
constexpr std::string_view kBackendOptions[] = {"backend", "filename"};
constexpr std::string_view kRealmOptions[] = {"backend", "method", "name"};

// An option reader over a table: each option has a default, or is required.
class TableConfig : public quarn_harness::BasePluginConfig {
 public:
  TableConfig(const ConfigSection* section,
              std::map<std::string, std::string, std::less<>> defaults,
              std::vector<std::string> required)
      : BasePluginConfig(section), defaults_(std::move(defaults)), required_(std::move(required)) {}

  // An option without an entry gives an empty string, required or not; is_required tells the two
  // apart.
  std::string get_default(std::string_view option) const override {
    const auto it = defaults_.find(option);
    return it == defaults_.end() ? std::string() : it->second;
  }
  bool is_required(std::string_view option) const override {
    return std::find(required_.begin(), required_.end(), option) != required_.end();
  }

 private:
  // std::less<> lets find take the string_view directly, without building a std::string.
  std::map<std::string, std::string, std::less<>> defaults_;
  std::vector<std::string> required_;
};

std::string section_label(const ConfigSection& section) {
  // Gives "http_server" for a section without a key and "http_auth_backend:main" for one with the
  // key "main".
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

// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool is_utf8(std::string_view text) {
  // Each round takes one character. For 0xc3 0xa9 the lead gives length 2 and code 3, the next
  // byte makes it (3 << 6) | 0x29 = 233, which is U+00E9, and i moves on by 2.
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    size_t length = 0;
    uint32_t code = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    }
    // 0xc0 and 0xc1 are left out because they could only start overlong forms of ASCII. Together
    // with stray continuation bytes and leads above 0xf4 they end in the last branch.
    if (lead >= 0xc2 && lead <= 0xdf) {
      length = 2;
      code = lead & 0x1f;
    } else if (lead >= 0xe0 && lead <= 0xef) {
      length = 3;
      code = lead & 0x0f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
      length = 4;
      code = lead & 0x07;
    } else {
      return false;
    }
    // A sequence cut off by the end of the text is refused before its bytes are read.
    if (i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xc0) != 0x80) return false;
      code = (code << 6) | (next & 0x3f);
    }
    // Indexed by length, so entries 0 and 1 are just padding. It catches the overlong forms the
    // lead byte does not show: 0xe0 0x80 0xaf decodes to 0x2f, below the 0x800 that three bytes
    // need. Likewise 0xf4 0x90 0x80 0x80 decodes to 0x110000 and fails the upper limit.
    constexpr uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[length] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) {
      return false;
    }
    i += length;
  }
  return true;
}

// A path every request can name exactly as it stands: no encoding, no empty or dot
// segment whose meaning a client or a proxy might resolve differently.
bool is_plain_base_path(std::string_view path) {
  // The size check refuses both the empty path and "/". A trailing slash is refused because
  // RestApiComponent::handle_request adds its own: base "/api/" would only match requests that
  // start with "/api//".
  if (path.size() < 2 || path.front() != '/' || path.back() == '/' ||
      path.find_first_of("?#%") != std::string_view::npos ||
      path.find("//") != std::string_view::npos || !is_utf8(path)) {
    return false;
  }
  // Walks the segments between slashes. "/api/v1" gives "api" (1 to 4) and "v1" (5 to 7), then
  // start is 8 and the loop ends. "/a/.." fails at its second segment, while a name such as "..."
  // passes.
  for (size_t start = 1; start <= path.size();) {
    // Without a further slash find returns npos, and the minimum turns that into the end of the
    // path.
    const size_t end = std::min(path.find('/', start), path.size());
    const std::string_view segment = path.substr(start, end - start);
    if (segment == "." || segment == "..") return false;
    start = end + 1;
  }
  return true;
}

bool has_control_character(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    // The unsigned value lets UTF-8 bytes from 0x80 up pass; a signed char would make them
    // negative and so smaller than 0x20. A blank is allowed.
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f;
  });
}

void read_server_options(const quarn_harness::Config& config, const ConfigSection* section,
                         RestApiSettings& settings) {
  // Source of the numeric defaults. This function runs only for a [http_server] section; without
  // one, the settings keep the values they were constructed with.
  const HttpServerSettings defaults;
  std::map<std::string, std::string, std::less<>> default_texts = {{"bind_address", "127.0.0.1"},
                                                                   {"port", "0"}};
  std::vector<std::string_view> supported(std::begin(kAddressOptions), std::end(kAddressOptions));
  for (const ServerOption& option : kServerOptions) {
    // Defaults go in as text because get_default returns text; they are then parsed like a
    // configured value.
    default_texts.emplace(option.name, std::to_string(defaults.*option.field));
    supported.push_back(option.name);
  }
  // Has to follow the loop, which completes the list of supported names.
  quarn_harness::warn_unsupported_options(kLogDomain, config, *section, supported);
  const TableConfig options(section, std::move(default_texts), {});
  settings.bind_address =
      options.get_option(section, "bind_address", quarn_harness::StringOption{});
  settings.port = options.get_option(section, "port", quarn_harness::IntOption<uint16_t>(0, 65535));
  for (const ServerOption& option : kServerOptions) {
    // The bounds come from the option's row, so a value is checked against the same table that
    // supplies its name.
    settings.server.*option.field = options.get_option(
        section, option.name, quarn_harness::IntOption<uint32_t>(option.min, option.max));
  }
}

}  // namespace

RestApiSettings read_rest_api_settings(const quarn_harness::Config& config) {
  RestApiSettings settings;
  bool seen_rest_api = false;
  bool seen_server = false;
  // Loaded password files by section key. They are shared pointers because several realms may name
  // the same backend.
  std::map<std::string, std::shared_ptr<const PasswordFile>> backends;
  std::vector<const ConfigSection*> realm_sections;

  for (const ConfigSection* section : config.sections()) {
    if (section->name == "rest_api") {
      expect_no_key(*section);
      if (seen_rest_api) throw std::invalid_argument("[rest_api] section given twice");
      seen_rest_api = true;
      // An empty require_realm means that no realm is demanded, and the check at the end is
      // skipped.
      const TableConfig options(section, {{"base_path", "/api/v1"}, {"require_realm", ""}}, {});
      settings.base_path = options.get_option(section, "base_path", quarn_harness::StringOption{});
      if (!is_plain_base_path(settings.base_path)) {
        throw std::invalid_argument(options.get_option_description(section, "base_path") +
                                    " needs a path like /api/v1, was '" + settings.base_path + "'");
      }
      settings.require_realm =
          options.get_option(section, "require_realm", quarn_harness::StringOption{});
    } else if (section->name == "http_server") {
      expect_no_key(*section);
      if (seen_server) throw std::invalid_argument("[http_server] section given twice");
      seen_server = true;
      read_server_options(config, section, settings);
    } else if (section->name == "http_auth_backend") {
      expect_key(*section);
      quarn_harness::warn_unsupported_options(kLogDomain, config, *section, kBackendOptions);
      const TableConfig options(section, {}, {"backend", "filename"});
      const auto kind = options.get_option(section, "backend", quarn_harness::StringOption{});
      if (kind != "file") {
        throw std::invalid_argument(options.get_option_description(section, "backend") +
                                    " needs the value file, was '" + kind + "'");
      }
      const auto filename = options.get_option(section, "filename", quarn_harness::StringOption{});
      try {
        // Loaded even if no realm names the backend, so a file that fails to load stops the whole
        // configuration. The loader's runtime_error becomes an invalid_argument that carries the
        // section label.
        backends[section->key] = std::make_shared<PasswordFile>(PasswordFile::load(filename));
      } catch (const std::runtime_error& e) {
        throw std::invalid_argument("[" + section_label(*section) + "] " + e.what());
      }
    } else if (section->name == "http_auth_realm") {
      expect_key(*section);
      quarn_harness::warn_unsupported_options(kLogDomain, config, *section, kRealmOptions);
      // Only noted for now, since the backend it names may come later in the configuration.
      realm_sections.push_back(section);
    }
  }

  auto realms = std::make_shared<HttpAuthRealms>();
  for (const ConfigSection* section : realm_sections) {
    // Without a name option the realm takes its section key: [http_auth_realm:admins] is presented
    // as "admins".
    const TableConfig options(section, {{"method", "basic"}, {"name", section->key}}, {"backend"});
    const auto method = options.get_option(section, "method", quarn_harness::StringOption{});
    if (method != "basic") {
      throw std::invalid_argument(options.get_option_description(section, "method") +
                                  " needs the value basic, was '" + method + "'");
    }
    // A quote or backslash would change how a quoted header value is read, and a line break would
    // end the header early.
    const auto name = options.get_option(section, "name", quarn_harness::StringOption{});
    // The name goes into a header of every challenge.
    if (name.empty() || name.find_first_of("\"\\") != std::string::npos ||
        has_control_character(name)) {
      throw std::invalid_argument(options.get_option_description(section, "name") +
                                  " needs a text without quotes, backslashes or control "
                                  "characters, was '" +
                                  name + "'");
    }
    const auto backend = options.get_option(section, "backend", quarn_harness::StringOption{});
    // Looked up with find, since operator[] would insert a null backend for an unknown name and
    // hide the mistake.
    const auto it = backends.find(backend);
    if (it == backends.end()) {
      throw std::invalid_argument(options.get_option_description(section, "backend") +
                                  " names no [http_auth_backend:" + backend + "] section");
    }
    // Filed under the section key, not under the name shown to clients; require_realm refers to
    // this key.
    realms->add(section->key, HttpAuthRealm{name, it->second});
  }
  // Possible only now that every realm has been added.
  if (!settings.require_realm.empty() && realms->find(settings.require_realm) == nullptr) {
    throw std::invalid_argument("option require_realm in [rest_api] names no [http_auth_realm:" +
                                settings.require_realm + "] section");
  }
  settings.realms = std::move(realms);
  return settings;
}

}  // namespace rest_api
