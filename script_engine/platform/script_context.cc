/*
 * Runs script code and builds script values inside a context. The calls that touch the engine open
 * a ContextEntry on the shared ContextState, work with V8 local handles while it lasts, and let
 * make_value turn the result into a ScriptValue that can outlive the entry. Script errors are
 * caught by a TryCatch and passed to throw_caught. Interrupting and the state queries make no
 * entry: they read the state under its mutex.
 */
#include "script_engine/platform/script_context.h"

#include "script_engine/platform/v8_context_state.h"

namespace scriptrunner::platform {
namespace {

// The function that poly_context_parse hands out: it evaluates the parsed code, whose text,
// name and kind it keeps in its data array. A module gives the promise of its namespace.
void run_parsed(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  v8::Local<v8::Array> data = info.Data().As<v8::Array>();
  v8::Local<v8::String> code = data->Get(context, 0).ToLocalChecked().As<v8::String>();
  v8::Local<v8::String> name = data->Get(context, 1).ToLocalChecked().As<v8::String>();
  // The third slot is the module flag that parse stored.
  if (data->Get(context, 2).ToLocalChecked()->IsTrue()) {
    v8::Local<v8::Promise> evaluated;
    if (evaluate_module_source(context, name, code).ToLocal(&evaluated)) {
      info.GetReturnValue().Set(evaluated);
    }
    return;
  }
  v8::ScriptOrigin origin(isolate, name);
  v8::Local<v8::Script> script;
  v8::Local<v8::Value> result;
  // The text is compiled again on each call, since parse keeps no compiled script. On failure no
  // return value is set, and the exception stays pending for whoever called the function.
  if (v8::Script::Compile(context, code, &origin).ToLocal(&script) &&
      script->Run(context).ToLocal(&result)) {
    info.GetReturnValue().Set(result);
  }
}

}  // namespace

std::shared_ptr<ScriptContext> ScriptContext::create(ContextSettings settings) {
  // The constructor is private, so make_shared cannot be used here. The owner link needs a
  // finished shared_ptr and therefore cannot be set in the constructor.
  std::shared_ptr<ScriptContext> context(new ScriptContext(std::move(settings)));
  context->state_->owner = context;
  return context;
}

ScriptContext::ScriptContext(ContextSettings settings)
    : state_(std::make_unique<ContextState>(std::move(settings))) {}

ScriptContext::~ScriptContext() = default;

std::shared_ptr<ScriptValue> ScriptContext::eval(const std::string& name, std::string_view code,
                                                 bool module, bool want_result) {
  ContextEntry entry(*state_);
  v8::Isolate* isolate = entry.isolate();
  v8::Local<v8::Context> context = entry.context();
  // Declared after the entry so that it is destroyed before the entry ends.
  v8::TryCatch try_catch(isolate);
  v8::Local<v8::String> text = v8_string(isolate, code);
  v8::Local<v8::Value> result;
  if (module) {
    result = evaluate_module(entry, name, text, try_catch);
  } else {
    v8::ScriptOrigin origin(isolate, v8_string(isolate, name));
    v8::Local<v8::Script> script;
    if (!v8::Script::Compile(context, text, &origin).ToLocal(&script)) {
      throw_caught(entry, try_catch, true);
    }
    if (!script->Run(context).ToLocal(&result)) throw_caught(entry, try_catch);
    // Promise jobs run before the result is wrapped, so the caller sees their effects.
    entry.run_microtasks();
    // A script stopped during the promise jobs leaves no trace in result, which Run has already
    // filled, so termination has to be asked for separately.
    if (entry.terminating()) throw_caught(entry, try_catch);
  }
  return want_result ? make_value(entry, result) : nullptr;
}

std::shared_ptr<ScriptValue> ScriptContext::parse(const std::string& name, std::string_view code,
                                                  bool module) {
  ContextEntry entry(*state_);
  v8::Isolate* isolate = entry.isolate();
  v8::Local<v8::Context> context = entry.context();
  v8::TryCatch try_catch(isolate);
  v8::Local<v8::String> text = v8_string(isolate, code);
  v8::Local<v8::String> origin_name = v8_string(isolate, name);
  if (module) {
    // The final true marks the source as a module, which CompileModule requires.
    v8::ScriptOrigin origin(isolate, origin_name, 0, 0, false, -1, v8::Local<v8::Value>(), false,
                            false, true);
    v8::ScriptCompiler::Source source(text, origin);
    // Compiling checks the syntax without resolving imports or running code, so an import that
    // cannot be found is not reported here.
    if (v8::ScriptCompiler::CompileModule(isolate, &source).IsEmpty()) {
      throw_caught(entry, try_catch, true);
    }
  } else {
    v8::ScriptOrigin origin(isolate, origin_name);
    if (v8::Script::Compile(context, text, &origin).IsEmpty()) throw_caught(entry, try_catch, true);
  }
  // run_parsed reads these by position: text at 0, name at 1, module flag at 2. Change both
  // together.
  v8::Local<v8::Value> parts[] = {text, origin_name, v8::Boolean::New(isolate, module)};
  v8::Local<v8::Function> function;
  if (!v8::Function::New(context, run_parsed, v8::Array::New(isolate, parts, 3))
           .ToLocal(&function)) {
    throw_caught(entry, try_catch);
  }
  return make_value(entry, function);
}

std::shared_ptr<ScriptValue> ScriptContext::bindings() {
  ContextEntry entry(*state_);
  return make_value(entry, entry.context()->Global());
}

std::shared_ptr<ScriptValue> ScriptContext::polyglot_bindings() {
  ContextEntry entry(*state_);
  v8::Isolate* isolate = entry.isolate();
  // Created on first use and then kept in the state, so later calls wrap the same object. The null
  // prototype keeps inherited names such as toString from showing up as members.
  if (state_->polyglot_bindings.IsEmpty()) {
    state_->polyglot_bindings.Reset(
        isolate, v8::Object::New(isolate, v8::Null(isolate), nullptr, nullptr, 0));
  }
  return make_value(entry, state_->polyglot_bindings.Get(isolate));
}

namespace {

// Makes a value of the context from what `make` builds inside it.
template <class Make>
std::shared_ptr<ScriptValue> new_value(ContextState& state, Make&& make) {
  // Building and wrapping share one entry, because the local handle that make returns must still
  // be valid when make_value reads it.
  ContextEntry entry(state);
  return make_value(entry, make(entry));
}

}  // namespace

std::shared_ptr<ScriptValue> ScriptContext::make_null() {
  return new_value(*state_, [](ContextEntry& entry) { return v8::Null(entry.isolate()); });
}

std::shared_ptr<ScriptValue> ScriptContext::make_boolean(bool value) {
  return new_value(*state_,
                   [&](ContextEntry& entry) { return v8::Boolean::New(entry.isolate(), value); });
}

std::shared_ptr<ScriptValue> ScriptContext::make_character(uint16_t code_unit) {
  return new_value(*state_, [&](ContextEntry& entry) {
    // Passing the code unit as UTF-16 keeps a lone surrogate such as 0xD800, which UTF-8 cannot
    // carry. One unit is far below V8's string length limit.
    return v8::String::NewFromTwoByte(entry.isolate(), &code_unit, v8::NewStringType::kNormal, 1)
        .ToLocalChecked();
  });
}

std::shared_ptr<ScriptValue> ScriptContext::make_number(double value) {
  return new_value(*state_,
                   [&](ContextEntry& entry) { return v8::Number::New(entry.isolate(), value); });
}

std::shared_ptr<ScriptValue> ScriptContext::make_int64(int64_t value) {
  constexpr int64_t kLargestExactDouble = int64_t{1} << 53;
  return new_value(*state_, [&](ContextEntry& entry) -> v8::Local<v8::Value> {
    // Both bounds are included: 9007199254740992 is exact as a double, while 9007199254740993
    // would round down to it and so becomes a BigInt. Comparing with two bounds also avoids
    // negating the smallest int64_t, which would overflow.
    if (value >= -kLargestExactDouble && value <= kLargestExactDouble) {
      return v8::Number::New(entry.isolate(), static_cast<double>(value));
    }
    return v8::BigInt::New(entry.isolate(), value);
  });
}

std::shared_ptr<ScriptValue> ScriptContext::make_string(std::string_view utf8) {
  return new_value(*state_, [&](ContextEntry& entry) { return v8_string(entry.isolate(), utf8); });
}

std::shared_ptr<ScriptValue> ScriptContext::make_array(
    const std::vector<const ScriptValue*>& elements) {
  return new_value(*state_, [&](ContextEntry& entry) {
    std::vector<v8::Local<v8::Value>> locals;
    locals.reserve(elements.size());
    for (const ScriptValue* element : elements) {
      // A null entry still takes its place, so three entries with a null in the middle give an
      // array of length 3.
      locals.push_back(element != nullptr ? local_value(entry, *element)
                                          : v8::Local<v8::Value>(v8::Null(entry.isolate())));
    }
    return v8::Array::New(entry.isolate(), locals.data(), locals.size());
  });
}

std::shared_ptr<ScriptValue> ScriptContext::make_object() {
  return new_value(*state_, [](ContextEntry& entry) {
    v8::Isolate* isolate = entry.isolate();
    return v8::Object::New(isolate, v8::Null(isolate), nullptr, nullptr, 0);
  });
}

std::shared_ptr<ScriptValue> ScriptContext::make_byte_buffer(std::string_view bytes) {
  return new_value(*state_, [&](ContextEntry& entry) { return new_host_buffer(entry, bytes); });
}

void ScriptContext::interrupt() {
  std::lock_guard lock(state_->mutex);
  // A termination requested while nothing runs could stay pending in V8 and stop the next script
  // instead, so an idle context is left alone.
  if (state_->closed || state_->depth == 0) return;
  if (state_->active_thread == std::this_thread::get_id()) {
    fail(FailureKind::kIllegalState,
         "The context cannot be interrupted on a thread on which it is executing.");
  }
  // The first reason stays: a run already marked kCancelled does not become kInterrupted. It is
  // recorded before the engine is told to stop, so that the stopped run can find it.
  if (state_->termination == Termination::kNone) state_->termination = Termination::kInterrupted;
  state_->isolate->TerminateExecution();
}

void ScriptContext::close(bool cancel_if_executing) { state_->close(cancel_if_executing); }

bool ScriptContext::is_executing() const {
  std::lock_guard lock(state_->mutex);
  return state_->depth > 0;
}

bool ScriptContext::is_closed() const {
  std::lock_guard lock(state_->mutex);
  return state_->closed;
}

// Gives the cell back through the state without opening an entry. context_ is destroyed only after
// this body, so the state is still there.
ScriptValue::~ScriptValue() { context_->state().release(cell_); }

}  // namespace scriptrunner::platform
