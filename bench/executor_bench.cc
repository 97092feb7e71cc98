// The script executor against the floor of its work. The call row is a caller's whole
// request (get_context, execute of a module function with one 32-byte string, Json result,
// handle dropped); its cost beyond running the function on the engine directly is set
// against a bare hand-off between two threads. The throughput rows run the call from
// several callers on one service; the new-context row creates a pooled context and runs
// its first call, against a fresh isolate, context and module on the engine directly.
//
// Every row is in real time: the work of a call is done on the executor's threads, not the
// caller's.
//
// The engine is initialised once per process, by the executor: every engine-direct row
// runs after a service has started.

#include <benchmark/benchmark.h>
#include <v8.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_goal.h"
#include "languages/tests/memory_file_system.h"
#include "script_runner_call_statement.h"
#include "script_runner_component.h"

namespace {

using script_runner::ResultType;
using script_runner::ScriptRunnerComponent;

constexpr const char* kModulePath = "/m/echo.mjs";
// f returns its argument unchanged, so the rows measure the cost of the call and not of script
// work.
constexpr const char* kModule = "export const o = { f(x) { return x; } };\n";
constexpr int kTimeoutMs = 30'000;
constexpr const char* kService = "bench-call";
// The throughput rows leave many idle contexts behind; the call rows keep a service of one.
constexpr const char* kThroughputService = "bench-throughput";

// A fixed seed gives the same 32 letters in every run. Lower-case letters need no escaping in
// JSON, which lets expected_result and main build the expected texts by adding quotes alone.
std::string input_text() {
  std::mt19937 engine(42);
  std::uniform_int_distribution<int> letter('a', 'z');
  std::string text(32, ' ');
  for (char& c : text) c = static_cast<char>(letter(engine));
  return text;
}

const std::string& input() {
  static const std::string text = input_text();
  return text;
}

// The module is served from a file system object that holds this one file, so the rows do not
// depend on a file on disk.
script_runner::ServiceHandlerConfig service_config() {
  auto files = std::make_shared<shcore::polyglot::test::Memory_file_system>();
  files->add_file(kModulePath, kModule);
  script_runner::ServiceHandlerConfig config;
  config.file_system = files;
  // Large enough that no caller waits at the pool's heap limit.
  config.max_heap_size = 8192;
  return config;
}

// Built on the first call and then shared, so all requests pass the same file system object and
// the rows do not time its construction. Initialisation of a local static is thread-safe, which
// the throughput rows' callers rely on.
const script_runner::ServiceHandlerConfig& config() {
  static const script_runner::ServiceHandlerConfig value = service_config();
  return value;
}

const script_runner::GlobalCallbacks& callbacks() {
  static const script_runner::GlobalCallbacks value;
  return value;
}

// One whole request. The handle is a local variable, so it is dropped on return, after the result
// text has been made; a row that times this function therefore times the drop too.
std::string call_once(const std::string& service) {
  auto handle = ScriptRunnerComponent::get_instance().get_context(service, config(), "", false);
  return handle->get()->execute(kModulePath, "o", "f", {shcore::Value(input())}, kTimeoutMs,
                                ResultType::Json, callbacks());
}

// ---- the engine directly -------------------------------------------------------------

v8::MaybeLocal<v8::Module> no_imports(v8::Local<v8::Context>, v8::Local<v8::String>,
                                      v8::Local<v8::FixedArray>, v8::Local<v8::Module>) {
  // InstantiateModule demands a resolver for imports. The module imports nothing, so V8 has no
  // reason to call it; an empty result would make the instantiation fail.
  return {};
}

// An isolate with one context and the module evaluated; f is the module's o.f.
class DirectEngine {
 public:
  DirectEngine()
      : m_allocator(v8::ArrayBuffer::Allocator::NewDefaultAllocator()),
        m_isolate(make_isolate(m_allocator.get())) {
    // Handles can be made only inside a handle scope of an entered isolate, and compiling and
    // calling need an entered context, so the scopes open in this order.
    v8::Isolate::Scope isolate_scope(m_isolate);
    v8::HandleScope scope(m_isolate);
    v8::Local<v8::Context> context = v8::Context::New(m_isolate);
    m_context.Reset(m_isolate, context);
    v8::Context::Scope context_scope(context);
    v8::Local<v8::Object> object;
    v8::Local<v8::Function> function;
    load_module(context, &object, &function);
    // The local handles end with the scope above. The globals keep the context, the object and the
    // function alive for later calls.
    m_object.Reset(m_isolate, object);
    m_function.Reset(m_isolate, function);
  }
  ~DirectEngine() {
    // The globals must let go before Dispose, since releasing a handle of a disposed isolate is
    // not allowed. Their own destructors run after this body and then find them empty.
    m_function.Reset();
    m_object.Reset();
    m_context.Reset();
    m_isolate->Dispose();
  }
  DirectEngine(const DirectEngine&) = delete;
  DirectEngine& operator=(const DirectEngine&) = delete;

  // Static, so that BM_new_context_peer makes its isolates in the same way. The isolate does not
  // own the allocator: the caller keeps it alive until the isolate is disposed.
  static v8::Isolate* make_isolate(v8::ArrayBuffer::Allocator* allocator) {
    v8::Isolate::CreateParams params;
    params.array_buffer_allocator = allocator;
    return v8::Isolate::New(params);
  }

  // Compiles and evaluates the module, and finds o and o.f.
  void load_module(v8::Local<v8::Context> context, v8::Local<v8::Object>* object,
                   v8::Local<v8::Function>* function) {
    // The last argument marks the source as a module, which CompileModule requires; as a plain
    // script the export statement would not parse.
    v8::ScriptOrigin origin(m_isolate, text(kModulePath), 0, 0, false, -1,
                            v8::Local<v8::Value>(), false, false, true);
    v8::ScriptCompiler::Source source(text(kModule), origin);
    v8::Local<v8::Module> module =
        v8::ScriptCompiler::CompileModule(m_isolate, &source).ToLocalChecked();
    // Instantiation links the module and must come before evaluation. Check and ToLocalChecked end
    // the process on failure, so a module that does not load cannot lead to a measurement.
    module->InstantiateModule(context, no_imports).Check();
    // The module has no top-level await, so its body has run when Evaluate returns and the exports
    // can be read at once.
    module->Evaluate(context).ToLocalChecked();
    auto exports = module->GetModuleNamespace().As<v8::Object>();
    *object = exports->Get(context, text("o")).ToLocalChecked().As<v8::Object>();
    *function = (*object)->Get(context, text("f")).ToLocalChecked().As<v8::Function>();
  }

  // f(argument), JSON.stringify'd.
  std::string call(const std::string& argument) {
    // Each call opens its own scopes. The handle scope releases the argument, the result and the
    // JSON string at the end; without it, handles would pile up over the iterations.
    v8::Isolate::Scope isolate_scope(m_isolate);
    v8::HandleScope scope(m_isolate);
    v8::Local<v8::Context> context = m_context.Get(m_isolate);
    v8::Context::Scope context_scope(context);
    return call_in(context, m_object.Get(m_isolate), m_function.Get(m_isolate), argument);
  }

  // Passes object as the receiver, as the expression o.f(x) would. The caller must have entered
  // the isolate and the context.
  std::string call_in(v8::Local<v8::Context> context, v8::Local<v8::Object> object,
                      v8::Local<v8::Function> function, const std::string& argument) {
    v8::Local<v8::Value> arguments[] = {text(argument)};
    v8::Local<v8::Value> result =
        function->Call(context, object, 1, arguments).ToLocalChecked();
    // Utf8Value copies the characters out of the V8 heap and the returned string copies them
    // again, so the result outlives the scopes. The quotes are part of it: 32 letters give 34
    // bytes.
    v8::String::Utf8Value json(m_isolate, v8::JSON::Stringify(context, result).ToLocalChecked());
    return std::string(*json, json.length());
  }

  v8::Isolate* isolate() { return m_isolate; }

 private:
  v8::Local<v8::String> text(const std::string& value) {
    return v8::String::NewFromUtf8(m_isolate, value.data(), v8::NewStringType::kNormal,
                                   static_cast<int>(value.size()))
        .ToLocalChecked();
  }

  // Must stay declared before m_isolate: members are initialised in order of declaration, and
  // make_isolate needs the allocator. It is also destroyed after the destructor's body has
  // disposed the isolate that uses it.
  std::unique_ptr<v8::ArrayBuffer::Allocator> m_allocator;
  v8::Isolate* m_isolate;
  v8::Global<v8::Context> m_context;
  v8::Global<v8::Object> m_object;
  v8::Global<v8::Function> m_function;
};

// Made after the service has started, and disposed before the program returns.
std::unique_ptr<DirectEngine> g_direct_engine;

DirectEngine& direct_engine() { return *g_direct_engine; }

// ---- the bare hand-off ---------------------------------------------------------------

// One queue of texts, guarded by a mutex and signalled by a condition variable.
class TextQueue {
 public:
  void push(std::string text) {
    {
      std::lock_guard lock(m_mutex);
      m_items.push_back(std::move(text));
    }
    // Notifies after the lock is released, so the woken thread does not run straight into a mutex
    // that is still held.
    m_ready.notify_one();
  }
  std::string pop() {
    std::unique_lock lock(m_mutex);
    // The predicate covers a text that was pushed before the wait began, whose notification nobody
    // heard, and spurious wake-ups. The mutex is free while the thread sleeps and held again when
    // wait returns, so front is never taken from an empty queue.
    m_ready.wait(lock, [this] { return !m_items.empty(); });
    std::string text = std::move(m_items.front());
    m_items.pop_front();
    return text;
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_ready;
  std::deque<std::string> m_items;
};

// A worker thread that answers every statement with the fixed result text.
class HandOff {
 public:
  explicit HandOff(std::string result) : m_result(std::move(result)) {
    // Started in the constructor's body, when m_result and both queues exist, because the thread
    // uses them at once.
    m_worker = std::thread([this] {
      for (;;) {
        std::string statement = m_in.pop();
        // An empty text is the signal to stop, so a real statement must not be empty: its caller
        // would wait for an answer that never comes.
        if (statement.empty()) return;
        benchmark::DoNotOptimize(statement.data());
        m_out.push(m_result);
      }
    });
  }
  ~HandOff() {
    // The worker must have ended before the queues it uses are destroyed, and destroying a thread
    // that is still joinable terminates the program.
    m_in.push({});
    m_worker.join();
  }
  HandOff(const HandOff&) = delete;
  HandOff& operator=(const HandOff&) = delete;

  // One round trip: the worker is woken, and the caller sleeps until the answer wakes it. The
  // queues do not tie an answer to its statement, so the pairing holds for one caller at a time.
  std::string call(const std::string& statement) {
    m_in.push(statement);
    return m_out.pop();
  }

 private:
  std::string m_result;
  TextQueue m_in;
  TextQueue m_out;
  std::thread m_worker;
};

// Declared ahead of its definition because hand_off passes the result to the worker.
std::string expected_result();

HandOff& hand_off() {
  static HandOff value(expected_result());
  return value;
}

// Built once, so the peer row copies a ready text and does not time the building of the statement.
const std::string& statement() {
  static const std::string text =
      script_runner::call_statement(kModulePath, "o", "f", {shcore::Value(input())});
  return text;
}

// For an input of abc this is {"status":"ok","result":"abc"}. Main compares the executor's answer
// with it byte for byte, so the order of the fields and the absence of spaces count.
std::string expected_result() { return R"({"status":"ok","result":")" + input() + "\"}"; }

// ---- the rows ------------------------------------------------------------------------

void BM_call_ours(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(call_once(kService));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_call_ours)->UseRealTime();

void BM_call_peer(benchmark::State& state) {
  HandOff& peer = hand_off();
  for (auto _ : state) benchmark::DoNotOptimize(peer.call(statement()));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_call_peer)->UseRealTime();

void BM_execute_ours(benchmark::State& state) {
  // The handle is taken once, outside the loop, so this row times execute alone, without
  // get_context and the drop that BM_call_ours includes.
  auto handle = ScriptRunnerComponent::get_instance().get_context(kService, config(), "", false);
  for (auto _ : state) {
    benchmark::DoNotOptimize(handle->get()->execute(kModulePath, "o", "f",
                                                    {shcore::Value(input())}, kTimeoutMs,
                                                    ResultType::Json, callbacks()));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_execute_ours)->UseRealTime();

// Serves two rows: it is the peer of the execute row, and main names it as the cost to take off
// BM_call_ours before the call row's ratio is formed.
void BM_execute_peer(benchmark::State& state) {
  DirectEngine& engine = direct_engine();
  for (auto _ : state) benchmark::DoNotOptimize(engine.call(input()));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_execute_peer)->UseRealTime();

// Where a call's time goes, without goals: get_context alone, and the handle's drop after
// an execute (the pool waits for the context to settle).
void BM_breakdown_get(benchmark::State& state) {
  auto& component = ScriptRunnerComponent::get_instance();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    auto handle = component.get_context(kService, config(), "", false);
    // The clock is read while the handle still lives. Its drop comes at the end of the loop body
    // and is not counted.
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}
BENCHMARK(BM_breakdown_get)->UseManualTime();

void BM_breakdown_drop(benchmark::State& state) {
  auto& component = ScriptRunnerComponent::get_instance();
  for (auto _ : state) {
    auto handle = component.get_context(kService, config(), "", false);
    benchmark::DoNotOptimize(handle->get()->execute(kModulePath, "o", "f",
                                                    {shcore::Value(input())}, kTimeoutMs,
                                                    ResultType::Json, callbacks()));
    const auto start = std::chrono::steady_clock::now();
    handle.reset();
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}
// Only the drop is timed: a fixed count keeps the untimed calls around it from taking minutes.
BENCHMARK(BM_breakdown_drop)->UseManualTime()->Iterations(20'000);

// The highest context id seen by any caller of the throughput rows, plus one.
std::atomic<std::uint64_t> g_contexts_live{0};

// The body of both sides of the throughput rows; they differ only in the number of threads that
// run it. Each thread makes whole requests of its own against the one shared service.
void calls(benchmark::State& state) {
  auto& component = ScriptRunnerComponent::get_instance();
  std::uint64_t highest = 0;
  for (auto _ : state) {
    auto handle = component.get_context(kThroughputService, config(), "", false);
    highest = std::max(highest, handle->get()->id() + 1);
    benchmark::DoNotOptimize(handle->get()->execute(kModulePath, "o", "f",
                                                    {shcore::Value(input())}, kTimeoutMs,
                                                    ResultType::Json, callbacks()));
  }
  std::uint64_t seen = g_contexts_live.load();
  // Raises the shared maximum without a lock. A failed exchange loads the current value into seen,
  // so the loop ends once this value is stored or another thread has stored one at least as high:
  // with highest 5 and seen 3, a rival's 7 makes seen 7 and the loop stops.
  while (highest > seen && !g_contexts_live.compare_exchange_weak(seen, highest)) {
  }
  // The library adds a counter up over the threads, and kAvgThreads divides the sum by their
  // number. Without it, four threads that each report 5 would show 20.
  state.counters["contexts"] = benchmark::Counter(static_cast<double>(g_contexts_live.load()),
                                                 benchmark::Counter::kAvgThreads);
  state.SetItemsProcessed(state.iterations());
}

// hardware_concurrency may return 0 when the number is unknown; the maximum keeps at least one
// caller, and keeps main's goal from dividing by zero.
int all_threads() { return std::max(1, static_cast<int>(std::thread::hardware_concurrency())); }

void BM_throughput_4_ours(benchmark::State& state) { calls(state); }
BENCHMARK(BM_throughput_4_ours)->Threads(4)->UseRealTime();
void BM_throughput_4_peer(benchmark::State& state) { calls(state); }
// The peer is the same code with a single caller, so the ratio shows how the service scales and
// not how it compares with another engine.
BENCHMARK(BM_throughput_4_peer)->Threads(1)->UseRealTime();
void BM_throughput_all_ours(benchmark::State& state) { calls(state); }
BENCHMARK(BM_throughput_all_ours)->Threads(all_threads())->UseRealTime();
void BM_throughput_all_peer(benchmark::State& state) { calls(state); }
BENCHMARK(BM_throughput_all_peer)->Threads(1)->UseRealTime();

// A service of its own per iteration, started with one context held, untimed.
void BM_new_context_ours(benchmark::State& state) {
  auto& component = ScriptRunnerComponent::get_instance();
  int round = 0;
  for (auto _ : state) {
    // A new name in each round gives a service that has no idle context from the round before,
    // which get_context could otherwise hand out again.
    const std::string service = "bench-new-" + std::to_string(round++);
    // Held during the timed part, so the service's first context is taken and the next get_context
    // has to create another. The cost of starting the service stays outside the clock.
    auto held = component.get_context(service, config(), "", false);
    const auto start = std::chrono::steady_clock::now();
    auto handle = component.get_context(service, config(), "", false);
    benchmark::DoNotOptimize(handle->get()->execute(kModulePath, "o", "f",
                                                    {shcore::Value(input())}, kTimeoutMs,
                                                    ResultType::Json, callbacks()));
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    // The clock has stopped. Both handles are dropped before their service is deleted, and
    // deleting it in each round keeps the 40 services from adding up.
    handle.reset();
    held.reset();
    component.delete_context(service);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_new_context_ours)->UseManualTime()->Iterations(40);

void BM_new_context_peer(benchmark::State& state) {
  // Shared by all rounds and made outside the clock. As a local of the function it outlives each
  // isolate that uses it.
  std::unique_ptr<v8::ArrayBuffer::Allocator> allocator(
      v8::ArrayBuffer::Allocator::NewDefaultAllocator());
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    v8::Isolate* isolate = DirectEngine::make_isolate(allocator.get());
    {
      // The block around these scopes ends before Dispose, because an isolate must not be disposed
      // while a thread is inside it. Closing the scopes still falls within the timed part.
      v8::Isolate::Scope isolate_scope(isolate);
      v8::HandleScope scope(isolate);
      v8::Local<v8::Context> context = v8::Context::New(isolate);
      v8::Context::Scope context_scope(context);
      auto text = [isolate](const std::string& value) {
        return v8::String::NewFromUtf8(isolate, value.data(), v8::NewStringType::kNormal,
                                       static_cast<int>(value.size()))
            .ToLocalChecked();
      };
      v8::ScriptOrigin origin(isolate, text(kModulePath), 0, 0, false, -1,
                              v8::Local<v8::Value>(), false, false, true);
      v8::ScriptCompiler::Source source(text(kModule), origin);
      v8::Local<v8::Module> module =
          v8::ScriptCompiler::CompileModule(isolate, &source).ToLocalChecked();
      // The same steps as in DirectEngine's load_module and call_in, but on an isolate that lives
      // for one round, so compiling and the first call are timed each time.
      module->InstantiateModule(context, no_imports).Check();
      module->Evaluate(context).ToLocalChecked();
      auto exports = module->GetModuleNamespace().As<v8::Object>();
      auto object = exports->Get(context, text("o")).ToLocalChecked().As<v8::Object>();
      auto function = object->Get(context, text("f")).ToLocalChecked().As<v8::Function>();
      v8::Local<v8::Value> arguments[] = {text(input())};
      v8::Local<v8::Value> result =
          function->Call(context, object, 1, arguments).ToLocalChecked();
      v8::String::Utf8Value json(isolate, v8::JSON::Stringify(context, result).ToLocalChecked());
      benchmark::DoNotOptimize(std::string(*json, json.length()));
    }
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    // Disposed after the clock has been read, just as the other side drops its handles and deletes
    // its service untimed.
    isolate->Dispose();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_new_context_peer)->UseManualTime()->Iterations(40);

}  // namespace

int main(int argc, char** argv) {
  // Starting the service initialises the engine; every row compares the same result.
  const std::string ours = call_once(kService);
  g_direct_engine = std::make_unique<DirectEngine>();
  const std::string direct = direct_engine().call(input());
  const std::string handed = hand_off().call(statement());
  // The engine returns just the JSON of the value, so it is checked against the quoted input,
  // while the other two must give the whole answer with its status. For abc that is "abc" against
  // {"status":"ok","result":"abc"}.
  if (ours != expected_result() || direct != "\"" + input() + "\"" || handed != ours) {
    std::fprintf(stderr, "the executor and its peers answer differently:\n  ours: %s\n"
                 "  engine: %s\n  hand-off: %s\n", ours.c_str(), direct.c_str(), handed.c_str());
    // On both ways out the direct engine goes first, while the service whose start initialised V8
    // still exists.
    g_direct_engine.reset();
    ScriptRunnerComponent::get_instance().delete_context(kService);
    return 1;
  }

  // With medians of, say, 12 for the call, 3 for the engine alone and 4 for the hand-off, the
  // ratio is (12 - 3) / 4 = 2.25, which meets the goal of 3.
  quarn_bench::add_goal("call", 3, "(ours - engine direct) <= 3x a bare hand-off", "execute_peer");
  const int threads = all_threads();
  // Goals are ratios of time per call, so a gain in throughput is turned upside down: 0.8 x 4 =
  // 3.2 times the calls per second means at most 1 / 3.2 = 0.3125 of the time per call.
  quarn_bench::add_goal("throughput_4", 1.0 / (0.8 * 4), ">= 0.8 x 4 the calls/s of 1 caller");
  // The limit follows the machine: 16 threads give 1 / 12.8, about 0.078, while a single thread
  // gives 1.25.
  quarn_bench::add_goal("throughput_all", 1.0 / (0.8 * threads),
                        ">= 0.8 x " + std::to_string(threads) + " the calls/s of 1 caller");
  quarn_bench::add_goal("new_context", 3, "<= 3x a fresh isolate, context and module");
  // The status is kept, not returned at once, so that the engine and both long-lived services are
  // taken down first, also when the arguments were rejected.
  const int status = quarn_bench::run_benchmarks(argc, argv);
  g_direct_engine.reset();
  ScriptRunnerComponent::get_instance().delete_context(kService);
  ScriptRunnerComponent::get_instance().delete_context(kThroughputService);
  return status;
}
