#include "script_runner_component.h"

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <limits>
#include <stdexcept>

#include "script_runner_memory_budget.h"
#include "script_runner_service_handlers_factory.h"

namespace script_runner {

namespace {

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b
             ? std::numeric_limits<std::uint64_t>::max()
             : a + b;
}

}  // namespace

ScriptRunnerComponent& ScriptRunnerComponent::get_instance() {
  // The exit handler is registered once the first service has started, so that it runs
  // before the statics the engine makes while starting (exit handlers and statics go in
  // the reverse order of their making), and this component, made earlier, outlives them.
  static ScriptRunnerComponent instance(
      std::make_unique<ServiceHandlersFactory>(ServiceHandlers::default_surroundings()),
      [] { std::atexit([] { get_instance().tear_down_services(); }); });
  return instance;
}

ScriptRunnerComponent::ScriptRunnerComponent(std::unique_ptr<IServiceFactory> factory,
                                             std::function<void()> on_first_start)
    : m_factory(std::move(factory)), m_on_first_start(std::move(on_first_start)) {}

ScriptRunnerComponent::~ScriptRunnerComponent() {
  // Retired services join their teardown threads; running ones tear down here.
  m_retired_services.clear();
  m_services.clear();
}

std::shared_ptr<IContextHandle> ScriptRunnerComponent::get_context(
    const std::string& service_id, const ServiceHandlerConfig& config,
    const std::string& debug_port, bool reset) {
  std::lock_guard lock(m_mutex);
  try {
    return find_or_start(service_id, config, debug_port, reset);
  } catch (const std::exception&) {
    if (reset) throw;
  }
  return find_or_start(service_id, config, debug_port, true);
}

std::shared_ptr<IContextHandle> ScriptRunnerComponent::find_or_start(
    const std::string& service_id, const ServiceHandlerConfig& config,
    const std::string& debug_port, bool rebuild) {
  auto found = m_services.find(service_id);
  if (found == m_services.end() || rebuild) {
    update_active_contexts({service_id, m_factory->create(config)});
    found = m_services.find(service_id);
    if (found == m_services.end()) {
      const auto error = m_service_errors.find(service_id);
      throw std::runtime_error(error != m_service_errors.end() ? error->second
                                                               : k_no_service_error);
    }
  }
  // May wait in the service's pool, with the mutex held, for a context to come back.
  return found->second->get_context(debug_port);
}

void ScriptRunnerComponent::update_active_contexts(
    std::pair<std::string, std::shared_ptr<IServiceHandlers>> new_service) {
  drop_finished_retired_services();
  auto old = std::move(m_services);
  m_services.clear();
  std::unordered_map<std::string, std::shared_ptr<IServiceHandlers>> fresh;
  std::uint64_t units = 0;
  for (auto& [id, service] : old) {
    service->teardown();
    m_retired_services.push_back(service);
    if (id == new_service.first) continue;
    if (m_settings.maximum_idle_time && service->idle_time() >= *m_settings.maximum_idle_time) {
      continue;
    }
    units = saturating_add(units, service->memory_units());
    fresh.emplace(id, m_factory->copy(*service));
  }
  if (!new_service.first.empty()) {
    units = saturating_add(units, new_service.second->memory_units());
    fresh.emplace(std::move(new_service));
  }

  if (units != 0 && m_settings.maximum_ram_usage) {
    const double ratio = budget_ratio(*m_settings.maximum_ram_usage, units);
    for (auto& [id, service] : fresh) {
      service->set_max_heap_size(budget_share(service->memory_units(), ratio));
    }
  }

  for (auto& [id, service] : fresh) {
    if (service->init()) {
      m_services.emplace(id, service);
    } else {
      m_service_errors.emplace(id, service->error());
    }
  }
  if (!m_services.empty() && m_on_first_start) {
    std::exchange(m_on_first_start, nullptr)();
  }
  // Services whose start failed are destroyed with `fresh`, tearing down on this thread.
}

void ScriptRunnerComponent::drop_finished_retired_services() {
  std::erase_if(m_retired_services, [this](const std::shared_ptr<IServiceHandlers>& service) {
    return m_factory->teardown_finished(*service);
  });
}

void ScriptRunnerComponent::delete_context(const std::string& service_id) {
  std::shared_ptr<IServiceHandlers> service;
  {
    std::lock_guard lock(m_mutex);
    const auto found = m_services.find(service_id);
    if (found == m_services.end()) return;
    service = std::move(found->second);
    m_services.erase(found);
    service->teardown();
  }
  // Dropping the last reference waits for the teardown, which may wait for a handle that
  // a caller drops only after its next request: never with the mutex held.
  service.reset();
}

void ScriptRunnerComponent::stop_debug_context(const std::string& service_id) {
  std::shared_ptr<IContextHandle> debug_context;
  {
    std::lock_guard lock(m_mutex);
    const auto found = m_services.find(service_id);
    if (found == m_services.end()) return;
    debug_context = m_factory->take_debug_context(*found->second);
  }
  // The last reference joins the context's run thread, which may still run a script.
  debug_context.reset();
}

std::optional<PoolCounts> ScriptRunnerComponent::pool_counts(const std::string& service_id) {
  std::lock_guard lock(m_mutex);
  const auto found = m_services.find(service_id);
  if (found == m_services.end()) return std::nullopt;
  return m_factory->pool_counts(*found->second);
}

void ScriptRunnerComponent::update_global_config(const std::string& json_text) {
  const GlobalSettings settings = parse_global_settings(json_text);
  std::lock_guard lock(m_mutex);
  if (settings == m_settings) return;
  m_settings = settings;
  update_active_contexts({});
}

void ScriptRunnerComponent::tear_down_services() {
  std::unordered_map<std::string, std::shared_ptr<IServiceHandlers>> services;
  std::vector<std::shared_ptr<IServiceHandlers>> retired;
  {
    std::lock_guard lock(m_mutex);
    services = std::move(m_services);
    m_services.clear();
    retired = std::move(m_retired_services);
    m_retired_services.clear();
    for (auto& [id, service] : services) service->teardown();
  }
  services.clear();
  retired.clear();
}

}  // namespace script_runner
