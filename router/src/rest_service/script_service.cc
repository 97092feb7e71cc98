/*
 * Runs the calls of one service and maps their outcomes to replies. call() passes the gate, parses
 * the body and hands the parameters to run(), which gets a context for the service's id and
 * executes the function in it. Exceptions that run() does not map travel back to call(), which
 * logs them and answers 500.
 */
#include "router/src/rest_service/script_service.h"

#include <exception>
#include <stdexcept>
#include <utility>

#include "router/harness/logging.h"
#include "router/src/rest_service/module_folder_file_system.h"
#include "router/src/rest_service/rest_service_parameters.h"
#include "router/src/rest_service/service_callbacks.h"
#include "script_runner_component.h"
#include "script_runner_errors.h"

namespace rest_service {

namespace {

constexpr const char* kLogDomain = "rest_service";

}  // namespace

// Members are initialised in the order of their declaration, so settings_ and timeouts_ are ready
// when callbacks_ is built from them.
ScriptService::ScriptService(ServiceSettings settings)
    : settings_(std::move(settings)),
      timeouts_(std::make_shared<std::atomic<std::uint64_t>>(0)),
      callbacks_(make_service_callbacks(settings_.id, settings_.database, timeouts_)) {
  config_.file_system = std::make_shared<ModuleFolderFileSystem>(settings_.module_folder);
  config_.module_files = {settings_.module_path};
  config_.globals = std::make_shared<shcore::Value::Map_type>();
  config_.max_heap_size = settings_.max_heap_size;
}

ServiceReply ScriptService::call(std::string_view body) {
  // Held until the reply is built, which is what makes close() wait for this call.
  const CallGate::Pass pass(gate_);
  if (!pass) return error_reply(503, "The service is stopping");
  try {
    return run(parse_parameters(body));
  } catch (const BadRequestBody& e) {
    return error_reply(400, e.what());
  } catch (const std::exception& e) {
    quarn_harness::logging::log_error(kLogDomain, "call of the service %s failed: %s",
                                      settings_.id.c_str(), e.what());
  } catch (...) {
    quarn_harness::logging::log_error(kLogDomain, "call of the service %s failed: %s",
                                      settings_.id.c_str(), "Unexpected exception");
  }
  return error_reply(500, "Internal error");
}

ServiceReply ScriptService::run(const std::vector<shcore::Value>& parameters) {
  std::shared_ptr<script_runner::IContextHandle> handle;
  try {
    // Has a try block of its own because the same exception means different things: a
    // std::runtime_error gives 503 here, but 400 when execute throws it.
    handle = script_runner::ScriptRunnerComponent::get_instance().get_context(settings_.id, config_,
                                                                              "", false);
  } catch (const std::exception& e) {
    return error_reply(503, e.what());
  }
  if (!handle || handle->get() == nullptr) return error_reply(503, "The service is stopping");
  // std::invalid_argument is a std::logic_error, so the handler for std::runtime_error would not
  // catch it.
  try {
    return {200, handle->get()->execute(settings_.module_path, settings_.object,
                                        settings_.function, parameters, settings_.timeout_ms,
                                        script_runner::ResultType::Json, callbacks_)};
  } catch (const script_runner::TimeoutError&) {
    return error_reply(504, "Timeout");
  } catch (const script_runner::MemoryError& e) {
    // The message is already a JSON text and becomes the body as it is; error_reply would wrap it
    // a second time.
    return {503, e.what()};
  } catch (const std::invalid_argument& e) {
    // Parameters the executor cannot pass: refused before anything ran.
    return error_reply(400, e.what());
  } catch (const std::runtime_error& e) {
    return {400, e.what()};
  }
}

void ScriptService::close() {
  // The gate comes first, so that no call is still using a context when the runtime is deleted.
  gate_.close();
  script_runner::ScriptRunnerComponent::get_instance().delete_context(settings_.id);
}

}  // namespace rest_service
