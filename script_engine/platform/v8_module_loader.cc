// ES modules of a context: resolution and reading through the context's file system, the
// module map, static imports linked before instantiation, and import().
//
// Everything here runs inside the context on the importing thread. Failures become script
// errors: no C++ exception leaves a function that V8 calls.
#include <algorithm>
#include <string>

#include "script_engine/platform/v8_context_state.h"

namespace scriptrunner::platform {
namespace {

// The last argument marks the source as a module, which CompileModule requires. The name becomes
// the resource name, which V8 hands back as the referrer when the module calls import().
v8::ScriptOrigin module_origin(v8::Isolate* isolate, v8::Local<v8::String> name) {
  return v8::ScriptOrigin(isolate, name, 0, 0, false, -1, v8::Local<v8::Value>(), false, false,
                          true);
}

// Compares module handles one by one, since V8 gives resolve_module only the referring module and
// not its path. The pointer is borrowed from the state, and null means that the module is in
// neither collection.
ModuleRecord* find_record(ContextState& state, v8::Isolate* isolate, v8::Local<v8::Module> module) {
  for (auto& [path, record] : state.modules) {
    if (record->module.Get(isolate) == module) return record.get();
  }
  for (auto& record : state.anonymous_modules) {
    if (record->module.Get(isolate) == module) return record.get();
  }
  return nullptr;
}

// Drops a module that is in the map only while it is being evaluated.
class AnonymousModule {
 public:
  // The record has to be registered before the module is instantiated, or resolve_module could not
  // find the referrer and its resolved imports.
  AnonymousModule(ContextState& state, v8::Isolate* isolate, v8::Local<v8::Module> module,
                  const std::string& base)
      : state_(state) {
    auto record = std::make_unique<ModuleRecord>();
    record->base = base;
    record->module.Reset(isolate, module);
    // The raw pointer stays good when the vector grows, because only the owning pointers move and
    // not the records.
    record_ = record.get();
    state_.anonymous_modules.push_back(std::move(record));
  }
  // A copy would hold the same record pointer, which is dangling as soon as one of the two
  // destructors has erased the record.
  AnonymousModule(const AnonymousModule&) = delete;
  AnonymousModule& operator=(const AnonymousModule&) = delete;
  ~AnonymousModule() {
    std::erase_if(state_.anonymous_modules,
                  [&](const auto& record) { return record.get() == record_; });
  }
  [[nodiscard]] ModuleRecord& record() const { return *record_; }

 private:
  ContextState& state_;
  // Not owning: the vector in the state holds the record until the destructor erases it.
  ModuleRecord* record_;
};

// Declared ahead because load() and link() call each other.
bool link(v8::Local<v8::Context> context, ModuleRecord& record);

// The module at `path`, compiled and its imports linked when first seen; null with a script
// error thrown.
ModuleRecord* load(v8::Local<v8::Context> context, const std::string& path) {
  v8::Isolate* isolate = context->GetIsolate();
  ContextState& state = ContextState::of(isolate);
  if (const auto found = state.modules.find(path); found != state.modules.end()) {
    ModuleRecord& record = *found->second;
    // A record can be found in three states. A linked one is ready. One that is still linking
    // belongs to an import cycle: if a imports b and b imports a, the inner load of a returns here
    // instead of recursing for ever. One that is neither had an earlier link fail, which is tried
    // again.
    if (!record.linked && !record.linking && !link(context, record)) return nullptr;
    return &record;
  }
  // The file system may throw a C++ exception here. Nothing has been added to the map yet, and the
  // callers turn the exception into a script error.
  const std::string text = state.settings.file_system->read(path);
  v8::ScriptOrigin origin = module_origin(isolate, v8_string(isolate, path));
  v8::ScriptCompiler::Source source(v8_string(isolate, text), origin);
  v8::Local<v8::Module> module;
  if (!v8::ScriptCompiler::CompileModule(isolate, &source).ToLocal(&module)) return nullptr;
  auto record = std::make_unique<ModuleRecord>();
  record->base = path;
  record->module.Reset(isolate, module);
  // Taken before the move below. The record lives on the heap, so the reference still holds after
  // its owner has gone into the map.
  ModuleRecord& added = *record;
  // The record must be in the map before its imports are linked, or a cycle would not find it and
  // would compile the same file again and again.
  state.modules.emplace(path, std::move(record));
  // When linking fails, the compiled record stays in the map, so the next load links it again
  // without reading the file.
  return link(context, added) ? &added : nullptr;
}

// Resolves and loads every module that `record` imports.
bool link(v8::Local<v8::Context> context, ModuleRecord& record) {
  v8::Isolate* isolate = context->GetIsolate();
  ContextState& state = ContextState::of(isolate);
  // Cleared on every way out, so that a later import links the module again.
  record.linking = true;
  struct ClearLinking {
    ModuleRecord& record;
    ~ClearLinking() { record.linking = false; }
  } clear_linking{record};
  // These are the static imports only; a call of import() in the module is not among them and goes
  // through import_module_dynamically.
  v8::Local<v8::FixedArray> requests = record.module.Get(isolate)->GetModuleRequests();
  for (int i = 0; i < requests->Length(); ++i) {
    v8::Local<v8::ModuleRequest> request = requests->Get(context, i).As<v8::ModuleRequest>();
    const std::string specifier = utf8(isolate, request->GetSpecifier());
    // Relative specifiers are resolved against the base, which is the path for a module from the
    // file system and the given name for an anonymous one.
    const std::string path = state.settings.file_system->resolve(specifier, record.base);
    // Remembered by the specifier's text, because that is all resolve_module gets to look the
    // target up with.
    record.resolved[specifier] = path;
    // Stops at the first import that fails, with the script error already pending. Imports loaded
    // before it stay in the map.
    if (load(context, path) == nullptr) return false;
  }
  record.linked = true;
  return true;
}

// V8 calls this during InstantiateModule for the static imports. It loads nothing: it goes from
// the referrer's record through `resolved` to the module map, which link() has filled before. An
// empty result has to come with a script error, hence the throw on each failing path.
v8::MaybeLocal<v8::Module> resolve_module(v8::Local<v8::Context> context,
                                          v8::Local<v8::String> specifier,
                                          v8::Local<v8::FixedArray> /*import_assertions*/,
                                          v8::Local<v8::Module> referrer) {
  v8::Isolate* isolate = context->GetIsolate();
  ContextState& state = ContextState::of(isolate);
  try {
    const std::string name = utf8(isolate, specifier);
    if (ModuleRecord* record = find_record(state, isolate, referrer)) {
      if (const auto path = record->resolved.find(name); path != record->resolved.end()) {
        if (const auto target = state.modules.find(path->second); target != state.modules.end()) {
          return target->second->module.Get(isolate);
        }
      }
    }
    throw_error(isolate, "Cannot find module '" + name + "'");
  } catch (const std::exception& failure) {
    throw_error(isolate, failure.what());
  }
  return {};
}

// Instantiates and evaluates a linked module: its evaluation promise.
v8::MaybeLocal<v8::Value> run(v8::Local<v8::Context> context, v8::Local<v8::Module> module) {
  // Instantiating a module again does no harm, and its body runs only once however often it is
  // evaluated, so repeated imports can come through here.
  if (!module->InstantiateModule(context, resolve_module).FromMaybe(false)) return {};
  return module->Evaluate(context);
}

// The fulfilment handler of namespace_when_evaluated: it ignores the value the evaluation gives
// and returns the namespace stored as the function's data.
void return_data(const v8::FunctionCallbackInfo<v8::Value>& info) {
  info.GetReturnValue().Set(info.Data());
}

// The promise of `module`'s namespace, settled when its evaluation `evaluation` settles.
v8::MaybeLocal<v8::Promise> namespace_when_evaluated(v8::Local<v8::Context> context,
                                                     v8::Local<v8::Module> module,
                                                     v8::Local<v8::Value> evaluation) {
  if (evaluation.As<v8::Promise>()->State() == v8::Promise::kFulfilled) {
    // A module evaluated before (every import after the first): a new function per import
    // would cost more than the rest of the import.
    v8::Local<v8::Promise::Resolver> resolver;
    if (!v8::Promise::Resolver::New(context).ToLocal(&resolver) ||
        resolver->Resolve(context, module->GetModuleNamespace()).IsNothing()) {
      return {};
    }
    return resolver->GetPromise();
  }
  v8::Local<v8::Function> give_namespace;
  if (!v8::Function::New(context, return_data, module->GetModuleNamespace())
           .ToLocal(&give_namespace)) {
    return {};
  }
  // Only a fulfilment handler is given, so a rejected evaluation rejects the returned promise with
  // the same reason. A module still waiting at a top-level await leaves it pending.
  return evaluation.As<v8::Promise>()->Then(context, give_namespace);
}

// Resolves, loads, instantiates and evaluates in that order. It may leave with a C++ exception
// from the file system, so it has to be called through guarded().
v8::MaybeLocal<v8::Promise> import_now(v8::Local<v8::Context> context,
                                       v8::Local<v8::Value> resource_name,
                                       v8::Local<v8::String> specifier) {
  v8::Isolate* isolate = context->GetIsolate();
  ContextState& state = ContextState::of(isolate);
  const std::string referrer =
      resource_name->IsString() ? utf8(isolate, resource_name.As<v8::String>()) : std::string();
  const std::string name = utf8(isolate, specifier);
  std::string key = referrer;
  // The zero character keeps the two parts apart: without it, referrer "ab" with name "c" and
  // referrer "a" with name "bc" would share one key.
  key += '\0';
  key += name;
  auto known = state.import_paths.find(key);
  if (known == state.import_paths.end()) {
    // Asked only the first time a referrer uses this name. If resolve() throws, nothing is stored
    // and the next import asks again.
    std::string path = state.settings.file_system->resolve(name, referrer);
    known = state.import_paths.emplace(std::move(key), std::move(path)).first;
  }
  ModuleRecord* record = load(context, known->second);
  if (record == nullptr) return {};
  v8::Local<v8::Module> module = record->module.Get(isolate);
  v8::Local<v8::Value> evaluation;
  if (!run(context, module).ToLocal(&evaluation)) return {};
  return namespace_when_evaluated(context, module, evaluation);
}

// Runs `body` for a V8 callback: a C++ failure becomes a script error.
template <class Body>
auto guarded(v8::Isolate* isolate, Body&& body) -> decltype(body()) {
  try {
    return body();
  } catch (const std::exception& failure) {
    throw_error(isolate, failure.what());
  }
  // Reached only after a caught failure. For the callers here the value is an empty MaybeLocal,
  // which tells V8 that a script error is pending.
  return {};
}

}  // namespace

v8::MaybeLocal<v8::Promise> import_module_dynamically(v8::Local<v8::Context> context,
                                                      v8::Local<v8::Data> /*host_defined_options*/,
                                                      v8::Local<v8::Value> resource_name,
                                                      v8::Local<v8::String> specifier,
                                                      v8::Local<v8::FixedArray> /*assertions*/) {
  v8::Isolate* isolate = context->GetIsolate();
  // Only the promise passed to Escape outlives this scope; the other handles made on the way are
  // dropped.
  v8::EscapableHandleScope scope(isolate);
  v8::Local<v8::Promise::Resolver> resolver;
  // Made before the TryCatch, so an error at this step goes straight to V8 instead of being caught
  // below.
  if (!v8::Promise::Resolver::New(context).ToLocal(&resolver)) return {};
  v8::TryCatch try_catch(isolate);
  v8::Local<v8::Promise> imported;
  if (guarded(isolate, [&] {
        return import_now(context, resource_name, specifier);
      }).ToLocal(&imported)) {
    return scope.Escape(imported);
  }
  // A termination must not be turned into a rejection, since the script is meant to stop. Without
  // a caught exception there is no reason to reject with.
  if (try_catch.HasTerminated() || !try_catch.HasCaught()) {
    try_catch.ReThrow();
    return {};
  }
  // A module that cannot be loaded rejects the import; it does not throw at the call.
  if (resolver->Reject(context, try_catch.Exception()).IsNothing()) return {};
  return scope.Escape(resolver->GetPromise());
}

// Hands back a promise and runs no microtasks itself. Any failure before the evaluation starts is
// left as a pending script error with an empty result.
v8::MaybeLocal<v8::Promise> evaluate_module_source(v8::Local<v8::Context> context,
                                                   v8::Local<v8::String> name,
                                                   v8::Local<v8::String> source_text) {
  v8::Isolate* isolate = context->GetIsolate();
  return guarded(isolate, [&]() -> v8::MaybeLocal<v8::Promise> {
    v8::ScriptOrigin origin = module_origin(isolate, name);
    v8::ScriptCompiler::Source source(source_text, origin);
    v8::Local<v8::Module> module;
    if (!v8::ScriptCompiler::CompileModule(isolate, &source).ToLocal(&module)) return {};
    // The record goes away on return, even if the evaluation is still pending. The static imports
    // are bound by then, and a later import() goes by the resource name instead.
    AnonymousModule anonymous(ContextState::of(isolate), isolate, module, utf8(isolate, name));
    v8::Local<v8::Value> evaluation;
    if (!link(context, anonymous.record()) || !run(context, module).ToLocal(&evaluation)) return {};
    return namespace_when_evaluated(context, module, evaluation);
  });
}

// The counterpart of evaluate_module_source for the host: failures leave as C++ exceptions, and
// microtasks are run before the outcome is read. The result is the namespace, or the evaluation
// promise if the module is still waiting.
v8::Local<v8::Value> evaluate_module(ContextEntry& entry, const std::string& name,
                                     v8::Local<v8::String> source_text, v8::TryCatch& try_catch) {
  v8::Isolate* isolate = entry.isolate();
  v8::Local<v8::Context> context = entry.context();
  v8::ScriptOrigin origin = module_origin(isolate, v8_string(isolate, name));
  v8::ScriptCompiler::Source source(source_text, origin);
  v8::Local<v8::Module> module;
  if (!v8::ScriptCompiler::CompileModule(isolate, &source).ToLocal(&module)) {
    throw_caught(entry, try_catch, true);
  }
  v8::Local<v8::Value> evaluation;
  {
    AnonymousModule anonymous(entry.state(), isolate, module, name);
    bool linked = false;
    try {
      // link() can throw from the file system. Turning that into a script error lets the check
      // below report both kinds of failure in the same way through `try_catch`.
      linked = link(context, anonymous.record());
    } catch (const std::exception& failure) {
      throw_error(isolate, failure.what());
    }
    if (!linked || !run(context, module).ToLocal(&evaluation)) throw_caught(entry, try_catch);
  }
  // A module with a top-level await settles only in microtasks, so its promise is read after they
  // have run.
  entry.run_microtasks();
  // Checked before the promise, whose state says nothing useful once the script has been
  // terminated.
  if (entry.terminating()) throw_caught(entry, try_catch);
  v8::Local<v8::Promise> promise = evaluation.As<v8::Promise>();
  switch (promise->State()) {
    case v8::Promise::kRejected:
      // The reason is passed to the caller by the throw below, so V8 should not also report the
      // rejection as unhandled.
      promise->MarkAsHandled();
      throw_rejected(entry, promise->Result());
    case v8::Promise::kFulfilled:
      return module->GetModuleNamespace();
    case v8::Promise::kPending:
      break;
  }
  // Still pending after the microtasks: the module waits for something outside them. The caller
  // gets the promise of the evaluation, which does not fulfil with the namespace.
  return promise;
}

}  // namespace scriptrunner::platform
