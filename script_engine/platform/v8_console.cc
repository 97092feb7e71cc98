// The console and print functions of every context: they write to the context's standard
// output and error streams.
#include <cstdio>
#include <string>

#include "script_engine/platform/v8_context_state.h"

namespace scriptrunner::platform {
namespace {

enum Stream : int32_t { kStandardOutput = 1, kStandardError = 2 };

// A handler that is set replaces the process stream entirely; without one the text goes to stdout
// or stderr and is flushed on each call, so it does not linger in the buffer.
void write(const ContextState& state, Stream stream, const std::string& text) {
  const OutputHandlerStream& target =
      stream == kStandardOutput ? state.settings.out : state.settings.err;
  if (target.is_set()) {
    target.write(text);
    return;
  }
  std::FILE* file = stream == kStandardOutput ? stdout : stderr;
  std::fwrite(text.data(), 1, text.size(), file);
  std::fflush(file);
}

// print(...) and console.log(...): the arguments' texts separated by blanks, then a line end.
void print(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  try {
    // The line is built whole before anything is written, so an argument whose conversion throws
    // leaves no partial output. print("a", 1) writes "a 1" and a line end; print() writes just the
    // line end.
    std::string line;
    for (int i = 0; i < info.Length(); ++i) {
      if (i > 0) line += ' ';
      v8::Local<v8::Value> argument = info[i];
      // ToString throws a TypeError for a symbol, so symbols get their text another way.
      if (argument->IsSymbol()) {
        line += display_text(context, argument);
        continue;
      }
      v8::Local<v8::String> text;
      if (!argument->ToString(context).ToLocal(&text)) return;  // the script's error goes on
      line += utf8(isolate, text);
    }
    line += '\n';
    // set() bound the stream number to the function as its data, which lets one callback serve
    // both streams.
    write(ContextState::of(isolate), static_cast<Stream>(info.Data().As<v8::Int32>()->Value()),
          line);
  } catch (const std::exception& failure) {
    // A C++ exception must not unwind through V8's frames, so it goes on as a script error.
    throw_error(isolate, failure.what());
  }
}

bool set(v8::Local<v8::Context> context, v8::Local<v8::Object> target, const char* name,
         Stream stream) {
  v8::Isolate* isolate = context->GetIsolate();
  v8::Local<v8::Function> function;
  return v8::Function::New(context, print, v8::Int32::New(isolate, stream)).ToLocal(&function) &&
         target->Set(context, v8::String::NewFromUtf8(isolate, name).ToLocalChecked(), function)
             .FromMaybe(false);
}

}  // namespace

bool install_console(v8::Local<v8::Context> context) {
  v8::Isolate* isolate = context->GetIsolate();
  v8::Local<v8::Object> global = context->Global();
  v8::Local<v8::Object> console = v8::Object::New(isolate);
  bool installed = set(context, global, "print", kStandardOutput);
  for (const char* name : {"log", "info", "debug"}) {
    // After one failure the remaining calls are skipped and the result stays false, on which
    // ContextEntry gives up the new context.
    installed = installed && set(context, console, name, kStandardOutput);
  }
  for (const char* name : {"warn", "error"}) {
    installed = installed && set(context, console, name, kStandardError);
  }
  return installed &&
         global->Set(context, v8::String::NewFromUtf8Literal(isolate, "console"), console)
             .FromMaybe(false);
}

}  // namespace scriptrunner::platform
