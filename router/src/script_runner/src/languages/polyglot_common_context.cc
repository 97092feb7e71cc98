/*
 * Brings an engine isolate up, keeps it observable while it runs and takes it down again in a
 * fixed order. Initialization creates the isolate first, because the scope, the callbacks, the
 * engine and the counters all need its thread. Runtime reports come back through static callbacks
 * that turn their data pointer into the context and call its virtual handlers. The heap and
 * collector queries read counters directly from the runtime's memory, guarded by one atomic flag
 * that is set once the counters are found and cleared before teardown.
 */
#include "languages/polyglot_common_context.h"

#include <chrono>
#include <limits>
#include <thread>

#include "utils/polyglot_error.h"
#include "utils/utils_string.h"

namespace shcore::polyglot {

namespace {

constexpr char k_teardown_failure[] = "polyglot error while tearing down the isolate";

// The runtime may update the counter while another thread reads it, hence the atomic access.
// Relaxed order is enough because the number stands alone. The const_cast is there because
// atomic_ref is used on a non-const type; nothing is written.
int64_t read_counter(const int64_t* counter) {
  return std::atomic_ref<int64_t>(*const_cast<int64_t*>(counter)).load(std::memory_order_relaxed);
}

// A maximum capacity, given the runtime a moment to publish it; 0 when it never does.
int64_t published_maximum(const int64_t* counter) {
  using Clock = std::chrono::steady_clock;
  const auto give_up = Clock::now() + std::chrono::seconds(1);
  for (;;) {
    const int64_t value = read_counter(counter);
    // Reads before checking the time, so a published value is returned without sleeping, while a
    // counter that stays 0 costs the full second.
    if (value != 0 || Clock::now() >= give_up) return value;
    // The runtime offers no notification for this; a short poll is all there is.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Null stands for a counter the runtime does not offer; callers leave it out and carry on.
int64_t* find_counter(poly_thread thread, const std::string& key) {
  int64_t* address = nullptr;
  if (poly_perf_data_get_address_of_int64_t(thread, key.c_str(), &address) != poly_ok) {
    return nullptr;
  }
  return address;
}

Polyglot_common_context* context_of(void* data) {
  return static_cast<Polyglot_common_context*>(data);
}

}  // namespace

Polyglot_common_context::~Polyglot_common_context() = default;

void Polyglot_common_context::initialize(const IsolateArgs& args) {
  create_isolate(args);
  m_isolate_alive = std::make_unique<Isolate_liveness>(m_isolate);

  // Closes an existing scope first: a plain assignment would open the new one before the old one
  // is destroyed.
  m_global_scope.reset();
  m_global_scope = std::make_unique<Polyglot_scope>(m_thread);

  if (const poly_status status = poly_register_log_handler_callbacks(
          m_thread, &log_callback, &flush_callback, &fatal_error_callback, this);
      status != poly_ok) {
    throw Polyglot_error(m_thread, status);
  }

  init_engine();
  find_counters();
}

void Polyglot_common_context::create_isolate(const IsolateArgs& args) {
  std::vector<std::string> texts;
  const auto add_size = [&texts](const char* option, const std::optional<uint64_t>& megabytes) {
    if (megabytes) {
      // A size of 512 for the maximum heap becomes "-Xmx512m".
      texts.push_back(str_format("%s%llum", option, static_cast<unsigned long long>(*megabytes)));
    }
  };
  add_size("-Xms", args.initial_heap_size);
  add_size("-Xmx", args.maximum_heap_size);
  add_size("-Xmn", args.young_generation_size);

  if (texts.empty()) {
    if (const int status = poly_create_isolate(nullptr, &m_isolate, &m_thread); status != 0) {
      throw Polyglot_generic_error(str_format("Error creating polyglot isolate: %d", status));
    }
    return;
  }

  // The engine keeps the vector without copying it until the isolate is made.
  std::vector<char*> argv{nullptr};
  // The options follow a null entry in slot 0 and argc counts it, so two sizes give 3. The
  // pointers lead into texts, which must not grow or go away until the isolate is made.
  for (std::string& text : texts) argv.push_back(text.data());
  poly_isolate_params params{};
  if (set_isolate_params(&params, static_cast<int>(argv.size()), argv.data()) != 0) {
    throw Polyglot_generic_error("Error creating polyglot isolate params");
  }
  if (const int status = poly_create_isolate(&params, &m_isolate, &m_thread); status != 0) {
    throw Polyglot_generic_error(str_format("Error creating polyglot isolate: %d (%s)", status,
                                            str_join(texts, " ").c_str()));
  }
}

void Polyglot_common_context::find_counters() {
  m_gc_in_progress = find_counter(m_thread, "com.pelmor.urt.gcInProgress");
  m_maximum_heap = 0;
  m_capacities.clear();
  if (const int64_t* generations = find_counter(m_thread, "zel.gc.policy.generations")) {
    const int64_t count = read_counter(generations);
    // A count of zero or less leaves the list empty. Slots start as null, and a generation skipped
    // below keeps its null, so it adds to neither the maximum nor the usage.
    m_capacities.assign(count > 0 ? static_cast<std::size_t>(count) : 0, nullptr);
    for (std::size_t i = 0; i < m_capacities.size(); ++i) {
      const std::string prefix = "zel.gc.generation." + std::to_string(i) + ".";
      const int64_t* maximum = find_counter(m_thread, prefix + "maxCapacity");
      if (maximum == nullptr) continue;
      const int64_t bytes = published_maximum(maximum);
      if (bytes == 0) continue;
      m_maximum_heap += bytes;
      m_capacities[i] = find_counter(m_thread, prefix + "capacity");
    }
  }
  // The release pairs with the acquire in the readers: whoever sees true also sees the finished
  // list and maximum.
  m_counters_valid.store(true, std::memory_order_release);
}

void Polyglot_common_context::finalize() {
  m_engine.reset(true);
  m_global_scope.reset();
  // Native data of released proxies can hold script values: they go while the isolate is
  // still there.
  m_registry.clean();
  if (m_isolate != nullptr && m_thread != nullptr) {
    // Cleared before the teardown, since the counters' memory goes with the isolate. If the
    // teardown fails, the flag stays false and the queries answer NaN and "Unknown", while the
    // isolate and thread are kept.
    m_counters_valid.store(false, std::memory_order_release);
    if (poly_detach_all_threads_and_tear_down_isolate(m_thread) != 0) {
      log(k_teardown_failure, sizeof(k_teardown_failure) - 1);
    } else {
      // The thread records are freed with the isolate.
      m_isolate_alive.reset();
      m_isolate = nullptr;
      m_thread = nullptr;
    }
  }
  // Runs again for objects whose proxies were released since the first pass, and also when there
  // was no isolate to tear down.
  m_registry.clean();
}

poly_engine Polyglot_common_context::create_engine() { return nullptr; }

Garbage_collector::Config Polyglot_common_context::gc_config() { return {}; }

void Polyglot_common_context::init_engine() {
  // A null engine leaves m_engine as it is, which is the case with the base create_engine.
  if (poly_engine engine = create_engine()) m_engine = Store(m_thread, engine);
}

double Polyglot_common_context::get_heap_usage_percent() const {
  // Without counters (none found, or the isolate is gone) this is 0/0, which compares
  // false with any threshold.
  if (!m_counters_valid.load(std::memory_order_acquire)) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  uint64_t used = 0;
  for (const int64_t* capacity : m_capacities) {
    // Adds up the generations' current capacities, not the bytes occupied by objects. Capacities
    // of 50 and 150 MB against maximums of 100 and 300 MB give 200 * 100 / 400 = 50 percent.
    if (capacity != nullptr) used += static_cast<uint64_t>(read_counter(capacity));
  }
  return static_cast<double>(used) * 100.0 / static_cast<double>(m_maximum_heap);
}

std::string Polyglot_common_context::get_gc_status() const {
  if (!m_counters_valid.load(std::memory_order_acquire) || m_gc_in_progress == nullptr) {
    return "Unknown";
  }
  switch (read_counter(m_gc_in_progress)) {
    case 0:
      return "Idle";
    case 1:
      return "Running";
    default:
      return "Unknown";
  }
}

void Polyglot_common_context::clean_collectables() { m_registry.clean(); }

void Polyglot_common_context::log_callback(const char* bytes, std::size_t length, void* data) {
  context_of(data)->log(bytes, length);
}

void Polyglot_common_context::flush_callback(void* data) { context_of(data)->flush(); }

void Polyglot_common_context::fatal_error_callback(void* data) { context_of(data)->fatal_error(); }

int Polyglot_common_context::set_isolate_params(poly_isolate_params* params, int argc,
                                                char** argv) {
  // Virtual so that a derived class can step in before the isolate is made; create_isolate takes
  // any result but 0 as a failure and throws.
  return poly_set_isolate_params(params, argc, argv);
}

}  // namespace shcore::polyglot
