// Exports: reading script exceptions, values as exceptions, and throwing from native code.
#include <string>

#include "script_engine/callback_exception.h"
#include "script_engine/platform/script_exception.h"
#include "script_engine/text_out.h"
#include "script_engine/value_access.h"
#include "scriptrunner/poly_api.h"

using scriptrunner::CallbackException;
using scriptrunner::create_handle;
using scriptrunner::enter;
using scriptrunner::fail;
using scriptrunner::FailureKind;
using scriptrunner::fetch_as;
using scriptrunner::IsolateThread;
using scriptrunner::local_state;
using scriptrunner::null_check;
using scriptrunner::Reset;
using scriptrunner::ScriptValue;
using scriptrunner::write_text_out;
using scriptrunner::platform::ScriptException;
using scriptrunner::platform::Termination;

namespace {

// poly_exception_<name>(thread, exception, result): what `read` gives of the exception.
template <class Result, class Read>
poly_status inspect(poly_thread thread, const char* export_name, poly_exception_handle exception,
                    Result* result, Read&& read) {
  // The export's name comes in as a parameter because __func__ in this helper would name the
  // helper instead. The reader also gets the thread, which poly_exception_get_object needs to
  // create a handle.
  return enter(thread, export_name, [&](IsolateThread& t) {
    null_check(exception, "exception");
    // Checked before the reader runs, since its answer is stored through this pointer. A reader
    // that fails leaves *result unwritten.
    null_check(result, "result");
    *result = read(t, *fetch_as<ScriptException>(t, exception));
  });
}

// poly_exception_<name>(thread, exception, buffer, buffer_size, result): a text of the
// exception by the text-out protocol.
template <class Read>
poly_status inspect_text(poly_thread thread, const char* export_name,
                         poly_exception_handle exception, char* buffer, size_t buffer_size,
                         size_t* result, Read&& read) {
  // Unlike the exception and result, the buffer is not checked for null here; it goes to
  // write_text_out together with its size.
  return enter(thread, export_name, [&](IsolateThread& t) {
    null_check(exception, "exception");
    null_check(result, "result");
    // A reader may return a string by value or a reference into the exception. Both work, because
    // a temporary lives until the end of this full expression and so outlasts the write.
    write_text_out(read(*fetch_as<ScriptException>(t, exception)), buffer, buffer_size, result);
  });
}

// Fits a test that needs only the exception to the reader form of inspect by dropping the thread
// argument. The null checks and the store are left to inspect, so the flag exports consist of
// nothing but their condition.
template <class Test>
poly_status inspect_flag(poly_thread thread, const char* export_name,
                         poly_exception_handle exception, bool* result, Test&& test) {
  return inspect(thread, export_name, exception, result,
                 [&](IsolateThread&, const ScriptException& e) { return test(e); });
}

// Records `exception` as the thread's pending callback exception, replacing any earlier one.
void set_pending(IsolateThread& t, CallbackException exception) {
  // Assigns the whole object, so the kind, message, type and object of an earlier exception cannot
  // mix with those of the new one.
  local_state(t).callback_exception() = std::move(exception);
}

}  // namespace

extern "C" {

// Fails for an exception that carries no message, so callers should be ready for a class-cast
// failure as well as for a text.
POLY_EXPORT poly_status poly_exception_get_message(poly_thread thread,
                                                   poly_exception_handle exception, char* buffer,
                                                   size_t buffer_size, size_t* result) {
  // The explicit return type matters: without it the lambda would return a copy of the message
  // rather than a reference to the exception's own string.
  return inspect_text(thread, __func__, exception, buffer, buffer_size, result,
                      [](const ScriptException& e) -> const std::string& {
                        // A missing message differs from an empty one: the empty text is written
                        // out like any other, while the missing one is a failure.
                        if (!e.message) {
                          // Must not return, because the next statement dereferences the message.
                          fail(FailureKind::kClassCast, "The exception has no message.");
                        }
                        return *e.message;
                      });
}

// The text is requested from frames_text on each call, so a caller that first asks for the size
// and then for the text has it produced twice.
POLY_EXPORT poly_status poly_exception_get_stack_trace(poly_thread thread,
                                                       poly_exception_handle exception,
                                                       char* buffer, size_t buffer_size,
                                                       size_t* result) {
  return inspect_text(thread, __func__, exception, buffer, buffer_size, result,
                      [](const ScriptException& e) { return e.frames_text(); });
}

// Gives the same text as poly_exception_get_stack_trace, so a buffer size learned from one export
// also fits the other for the same exception.
POLY_EXPORT poly_status poly_exception_get_guest_stack_trace(poly_thread thread,
                                                             poly_exception_handle exception,
                                                             char* buffer, size_t buffer_size,
                                                             size_t* result) {
  // Every frame the engine reports is a script frame.
  return inspect_text(thread, __func__, exception, buffer, buffer_size, result,
                      [](const ScriptException& e) { return e.frames_text(); });
}

// Callers can ask this before poly_exception_get_object, which fails in exactly the cases where
// the answer here is false.
POLY_EXPORT poly_status poly_exception_has_object(poly_thread thread,
                                                  poly_exception_handle exception, bool* result) {
  return inspect_flag(thread, __func__, exception, result,
                      [](const ScriptException& e) { return e.guest_object != nullptr; });
}

POLY_EXPORT poly_status poly_exception_get_object(poly_thread thread,
                                                  poly_exception_handle exception,
                                                  poly_value* result) {
  return inspect(thread, __func__, exception, result,
                 [](IsolateThread& t, const ScriptException& e) {
                   // A missing object is treated as a wrong call, not as a null result, so *result
                   // stays unwritten in that case.
                   if (!e.guest_object) {
                     fail(FailureKind::kIllegalState,
                          "Attempted to get the guest object of an exception that did not have "
                          "one.");
                   }
                   // The exception is const here and keeps its object, so the export can be called
                   // again for the same exception.
                   return create_handle(t, e.guest_object);
                 });
}

// The single host flag decides both this export and poly_exception_is_guest_exception. Exactly one
// of them is true for an exception, including one that stands for a syntax error or a termination.
POLY_EXPORT poly_status poly_exception_is_host_exception(poly_thread thread,
                                                         poly_exception_handle exception,
                                                         bool* result) {
  return inspect_flag(thread, __func__, exception, result,
                      [](const ScriptException& e) { return e.host; });
}

POLY_EXPORT poly_status poly_exception_is_guest_exception(poly_thread thread,
                                                          poly_exception_handle exception,
                                                          bool* result) {
  // The plain negation of the host flag; there is no third state for exceptions of unknown origin.
  return inspect_flag(thread, __func__, exception, result,
                      [](const ScriptException& e) { return !e.host; });
}

POLY_EXPORT poly_status poly_exception_is_syntax_error(poly_thread thread,
                                                       poly_exception_handle exception,
                                                       bool* result) {
  // A flag separate from host and termination, so the answer says nothing about those two.
  return inspect_flag(thread, __func__, exception, result,
                      [](const ScriptException& e) { return e.syntax_error; });
}

// The termination field holds one value at a time, so at most one of the cancelled, interrupted
// and resource-exhausted exports answers true. With kCancelled this one gives true and the other
// two give false.
POLY_EXPORT poly_status poly_exception_is_cancelled(poly_thread thread,
                                                    poly_exception_handle exception, bool* result) {
  return inspect_flag(thread, __func__, exception, result, [](const ScriptException& e) {
    return e.termination == Termination::kCancelled;
  });
}

POLY_EXPORT poly_status poly_exception_is_interrupted(poly_thread thread,
                                                      poly_exception_handle exception,
                                                      bool* result) {
  // Reads the same field as poly_exception_is_cancelled. A new Termination value would make all
  // three of these exports answer false until it gets a test of its own.
  return inspect_flag(thread, __func__, exception, result, [](const ScriptException& e) {
    return e.termination == Termination::kInterrupted;
  });
}

POLY_EXPORT poly_status poly_exception_is_resource_exhausted(poly_thread thread,
                                                             poly_exception_handle exception,
                                                             bool* result) {
  return inspect_flag(thread, __func__, exception, result, [](const ScriptException& e) {
    return e.termination == Termination::kResourceExhausted;
  });
}

// Although the answer is fixed, the call still goes through inspect, so a null exception or result
// fails instead of yielding false.
POLY_EXPORT poly_status poly_exception_is_internal_error(poly_thread thread,
                                                         poly_exception_handle exception,
                                                         bool* result) {
  // The engine reports its internal errors as fatal errors, never as exceptions.
  return inspect_flag(thread, __func__, exception, result,
                      [](const ScriptException&) { return false; });
}

// The handle is fetched as a ScriptValue, whatever the parameter's name suggests. The
// poly_exception exports fetch a ScriptException instead, so the two kinds of handle are not
// interchangeable. This export and poly_value_throw_exception pass Reset::kNone, unlike the others
// here, which use enter's default.
POLY_EXPORT poly_status poly_value_is_exception(poly_thread thread, poly_value exception,
                                                bool* result) {
  return enter<Reset::kNone>(thread, __func__, [&](IsolateThread& t) {
    null_check(exception, "exception");
    null_check(result, "result");
    *result = fetch_as<ScriptValue>(t, exception)->is_exception();
  });
}

// Calls the value's own throw_exception and records no pending callback exception, which sets it
// apart from poly_throw_exception_object.
POLY_EXPORT poly_status poly_value_throw_exception(poly_thread thread, poly_value exception) {
  return enter<Reset::kNone>(thread, __func__, [&](IsolateThread& t) {
    null_check(exception, "exception");
    fetch_as<ScriptValue>(t, exception)->throw_exception();
  });
}

// Follows the same text-out steps as inspect_text but cannot use it, because that helper fetches a
// ScriptException and this handle refers to a value.
POLY_EXPORT poly_status poly_value_get_exception_message(poly_thread thread, poly_value exception,
                                                         char* buffer, size_t buffer_size,
                                                         size_t* result) {
  return enter(thread, __func__, [&](IsolateThread& t) {
    null_check(exception, "exception");
    null_check(result, "result");
    // Kept in a local so that the text outlives the write below.
    const auto message = fetch_as<ScriptValue>(t, exception)->host_error_message();
    // Only the absence of a message marks the value as the wrong kind; a host error with an empty
    // message passes and gives an empty text.
    if (!message) fail(FailureKind::kClassCast, "The value is not an error of the host.");
    write_text_out(*message, buffer, buffer_size, result);
  });
}

// Throws nothing at this point: the exception is only recorded in the thread's state, and the
// native caller continues after the call. The returned status tells whether the recording worked.
POLY_EXPORT poly_status poly_throw_exception(poly_thread thread, const char* message_utf8) {
  return enter(thread, __func__, [&](IsolateThread& t) {
    null_check(message_utf8, "message_utf8");
    // The kind is left at its default here, while the custom and object variants below set it
    // explicitly.
    CallbackException pending;
    pending.message = message_utf8;
    set_pending(t, std::move(pending));
  });
}

POLY_EXPORT poly_status poly_throw_custom_exception(poly_thread thread, const char* identifier,
                                                    const char* message_utf8) {
  return enter(thread, __func__, [&](IsolateThread& t) {
    null_check(identifier, "identifier");
    null_check(message_utf8, "message_utf8");
    CallbackException pending;
    pending.kind = CallbackException::Kind::kCustom;
    pending.message = message_utf8;
    // The identifier is translated before anything is recorded, so the pending exception carries
    // the resulting kind and not the caller's string.
    pending.typed = scriptrunner::custom_exception_kind(identifier);
    // Recording comes last, so a failure in an earlier step leaves a previously pending exception
    // in place.
    set_pending(t, std::move(pending));
  });
}

POLY_EXPORT poly_status poly_throw_exception_object(poly_thread thread, poly_value exc_obj) {
  return enter(thread, __func__, [&](IsolateThread& t) {
    null_check(exc_obj, "exc_obj");
    CallbackException pending;
    // The kind tells which fields count: this variant fills object and leaves message and typed at
    // their defaults.
    pending.kind = CallbackException::Kind::kObject;
    // Stores the value the handle refers to, not the handle itself. No is_exception test is made
    // here.
    pending.object = fetch_as<ScriptValue>(t, exc_obj);
    set_pending(t, std::move(pending));
  });
}

}  // extern "C"
