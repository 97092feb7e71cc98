// A plugin for the REST layer's tests, run by the real router. It registers:
//   GET  /echo/<text>   {"echo":"<text>"}
//   GET  /sleep/<ms>    {"slept":<ms>} after sleeping that long, as a slow handler would;
//                       it logs "sleeping <ms>" first
//   POST /body          {"length":<bytes of the body>}

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "router/harness/logging.h"
#include "router/harness/plugin.h"
#include "router/harness/plugin_func_env.h"
#include "router/src/rest_api/rest_api_component.h"
#include "router/src/rest_api/rest_api_handler.h"
#include "router/src/rest_api/rest_api_utils.h"

QUARN_PLUGIN_EXPORT const quarn_harness::Plugin harness_plugin_rest_api_probe;

namespace {

// The caller supplies the document because the value may hold text from its allocator. SetObject
// replaces only the root value and leaves that memory alone.
void send_member(HttpRequest& request, const char* name, rapidjson::Value value,
                 rapidjson::Document& document) {
  document.SetObject();
  // StringRef keeps the pointer without copying, so the name must outlive the document; the
  // handlers here pass literals. AddMember moves the value and leaves a null behind.
  document.AddMember(rapidjson::StringRef(name), value, document.GetAllocator());
  send_json_document(request, 200, document);
}

class EchoHandler : public RestApiHandler {
 public:
  // The empty realm turns authentication off, and allowing GET brings HEAD with it.
  EchoHandler() : RestApiHandler("", HttpMethod::Get) {}
  bool on_handle_request(HttpRequest& request, const std::string& /*base_path*/,
                         const std::vector<std::string>& matches) override {
    rapidjson::Document document;
    // Index 0 is the whole match and 1 the first group. The text is copied into the document's
    // allocator; if it is not valid UTF-8, send_json_document answers 500 instead.
    send_member(request, "echo",
                rapidjson::Value(matches.at(1).data(),
                                 static_cast<rapidjson::SizeType>(matches.at(1).size()),
                                 document.GetAllocator()),
                document);
    return true;
  }
};

class SleepHandler : public RestApiHandler {
 public:
  SleepHandler() : RestApiHandler("", HttpMethod::Get) {}
  bool on_handle_request(HttpRequest& request, const std::string& /*base_path*/,
                         const std::vector<std::string>& matches) override {
    // Cannot throw for a registered path: the pattern admits one to five digits, so the largest
    // value is 99999, which fits an int.
    const int ms = std::stoi(matches.at(1));
    // Logged before the sleep, so that a test can tell from the log that the request is in
    // progress.
    quarn_harness::logging::log_info("rest_api_probe", "sleeping %d", ms);
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    rapidjson::Document document;
    send_member(request, "slept", rapidjson::Value(ms), document);
    return true;
  }
};

class BodyHandler : public RestApiHandler {
 public:
  BodyHandler() : RestApiHandler("", HttpMethod::Post) {}
  bool on_handle_request(HttpRequest& request, const std::string& /*base_path*/,
                         const std::vector<std::string>& /*matches*/) override {
    rapidjson::Document document;
    // Counts bytes, not characters, and gives 0 for an empty body.
    send_member(request, "length", rapidjson::Value(static_cast<uint64_t>(request.get_body().size())),
                document);
    return true;
  }
};

// The group may be empty, so "/echo/" answers with an empty text, but it cannot span a slash:
// "/echo/a/b" does not match.
constexpr const char* kEchoPath = "^/echo/([^/]*)$";
// Five digits bound the sleep to just under 100 seconds; "/sleep/100000" does not match.
constexpr const char* kSleepPath = "^/sleep/(\\d{1,5})$";
constexpr const char* kBodyPath = "^/body$";

// Registers the paths before reporting readiness, so that a test that waits for it can send
// requests at once. The function then blocks until the stop.
void start(quarn_harness::PluginFuncEnv* env) {
  auto& component = RestApiComponent::get_instance();
  component.add_path(kEchoPath, std::make_unique<EchoHandler>());
  component.add_path(kSleepPath, std::make_unique<SleepHandler>());
  component.add_path(kBodyPath, std::make_unique<BodyHandler>());
  quarn_harness::on_service_ready(env);
  quarn_harness::wait_for_stop(env, 0);
  // Removal goes by the same pattern text that was used to add each path, which is why the
  // patterns are shared constants.
  for (const char* path : {kEchoPath, kSleepPath, kBodyPath}) component.remove_path(path);
}

// The handlers are registered with the REST component, so the rest_api plugin has to be loaded
// too.
const char* const kRequired[] = {"logger", "rest_api"};

}  // namespace

// There is nothing to do in init, deinit or stop: start both adds the paths and removes them when
// its wait ends.
const quarn_harness::Plugin harness_plugin_rest_api_probe = {
    .abi_version = quarn_harness::kPluginAbiVersion,
    .arch_descriptor = "x86_64/Linux/*",
    .brief = "REST_API_PROBE",
    .plugin_version = 1,
    .requires_length = std::size(kRequired),
    .requires_plugins = kRequired,
    .conflicts_length = 0,
    .conflicts_plugins = nullptr,
    .init = nullptr,
    .deinit = nullptr,
    .start = start,
    .stop = nullptr,
    .declares_readiness = true,
    .supported_options_length = 0,
    .supported_options = nullptr,
    .expose_configuration = nullptr,
};
