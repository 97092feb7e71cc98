/*
 * Runs one isolate from bring-up to teardown on a single thread. Two flag-and-condition pairs link
 * that thread to its owner: one reports the outcome of initialize to start(), the other holds the
 * thread until finish() asks for finalize. Sources and language are built on top of the base
 * context, so they are released before it.
 */
#include "script_runner_common_context.h"

#include <exception>
#include <utility>

#include "qn_thread.h"
#include "router/harness/logging.h"
#include "script_runner_call_statement.h"
#include "script_runner_javascript.h"
#include "utils/polyglot_error.h"

namespace script_runner {

namespace {

constexpr const char* k_domain = "script_runner_plugin";

}  // namespace

std::atomic<bool> CommonContext::m_global_fatal_error{false};

CommonContext::CommonContext(std::shared_ptr<shcore::polyglot::IFile_system> file_system,
                             std::vector<std::string> module_files,
                             std::shared_ptr<shcore::Value::Map_type> globals,
                             shcore::polyglot::IsolateArgs isolate_args)
    : m_file_system(std::move(file_system)),
      m_module_files(std::move(module_files)),
      m_globals(std::move(globals)),
      m_isolate_args(isolate_args) {}

CommonContext::~CommonContext() { finish(); }

// A second call, such as the base destructor's after a derived one's, finds the thread already
// joined and does nothing; the same holds when start() was never called.
void CommonContext::finish() {
  {
    std::lock_guard lock(m_finish_mutex);
    m_finish_requested = true;
    m_finish.notify_all();
  }
  if (m_life_cycle_thread.joinable()) m_life_cycle_thread.join();
}

bool CommonContext::start() {
  m_life_cycle_thread = std::thread([this] { life_cycle_thread(); });
  std::unique_lock lock(m_state_mutex);
  // The predicate also covers a thread that reports before this wait begins.
  m_started.wait(lock, [this] { return m_initialized || m_failed; });
  return !m_failed;
}

std::string CommonContext::error() const {
  std::lock_guard lock(m_state_mutex);
  return m_error;
}

void CommonContext::life_cycle_thread() {
  qn_thread_self_setname("Jit-Common");
  std::string failure;
  bool failed = false;
  try {
    initialize(m_isolate_args);
  } catch (const std::exception& error) {
    failed = true;
    failure = error.what();
    quarn_harness::logging::log_error(k_domain, "Error initializing the service's isolate: %s",
                                      failure.c_str());
  }
  {
    std::lock_guard lock(m_state_mutex);
    if (failed) {
      // The text is stored before the flag is raised, because failed() reads the flag without the
      // mutex.
      m_error = std::move(failure);
      m_failed = true;
    } else {
      m_initialized = true;
    }
    m_started.notify_all();
  }
  // A failed start skips the wait and goes straight to finalize, which therefore has to cope with
  // a partly built state.
  if (!failed) {
    std::unique_lock lock(m_finish_mutex);
    m_finish.wait(lock, [this] { return m_finish_requested; });
  }
  // An exception that left the thread function would end the process through std::terminate.
  try {
    finalize();
  } catch (const std::exception& error) {
    quarn_harness::logging::log_error(k_domain, "Error finalizing the service's isolate: %s",
                                      error.what());
  }
}

void CommonContext::initialize(const shcore::polyglot::IsolateArgs& args) {
  // The base comes first because the language is created on this context and the stores need its
  // thread.
  Polyglot_common_context::initialize(args);
  m_language = std::make_shared<JavaScript>(this, "");
  m_language->initialize(m_file_system);
  for (const std::string& file : m_module_files) {
    const poly_source source = m_language->create_source(file, import_statement(file));
    // Stored before the evaluation, so finalize releases the source whatever the evaluation gives.
    m_module_sources.emplace_back(m_language->thread(), source);
    poly_value ignored = nullptr;
    (void)m_language->eval(source, &ignored);
  }
}

void CommonContext::finalize() {
  while (!m_module_sources.empty()) {
    m_module_sources.back().reset(false);
    m_module_sources.pop_back();
  }
  // Null when initialize failed before it made the language.
  if (m_language) {
    m_language->finalize();
    m_language.reset();
  }
  Polyglot_common_context::finalize();
}

void CommonContext::fatal_error() { m_global_fatal_error = true; }

void CommonContext::flush() {}

void CommonContext::log(const char* bytes, std::size_t length) {
  // The length is passed as the precision, so the bytes need no terminating null.
  quarn_harness::logging::log_debug(k_domain, "%.*s", static_cast<int>(length), bytes);
}

poly_engine CommonContext::create_engine() {
  poly_engine engine = nullptr;
  if (const poly_status status = poly_create_engine(thread(), &engine); status != poly_ok) {
    throw shcore::polyglot::Polyglot_error(thread(), status);
  }
  return engine;
}

shcore::polyglot::Garbage_collector::Config CommonContext::gc_config() {
  return {.interval = 10, .first_event_threshold = std::nullopt, .second_event_threshold = 10};
}

}  // namespace script_runner
