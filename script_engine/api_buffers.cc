// Exports: byte buffers.
#include <cstdint>
#include <string_view>

#include "script_engine/text_out.h"
#include "script_engine/value_access.h"
#include "scriptrunner/poly_api.h"

using scriptrunner::checked_length;
using scriptrunner::Context;
using scriptrunner::create_handle;
using scriptrunner::enter;
using scriptrunner::fail;
using scriptrunner::FailureKind;
using scriptrunner::fetch_as;
using scriptrunner::IsolateThread;
using scriptrunner::null_check;
using scriptrunner::read_value;
using scriptrunner::ScriptValue;

namespace {

// The host byte buffer of a transfer, after the checks the transfers share.
std::shared_ptr<ScriptValue> transfer_buffer(IsolateThread& t, poly_context context,
                                             poly_value byte_buffer, const void* data) {
  // Both transfers pass through here, so they look for null arguments in the same order and before
  // any handle is looked up. The returned shared pointer keeps the buffer value alive while the
  // caller copies.
  null_check(context, "context");
  null_check(data, "data");
  null_check(byte_buffer, "byte_buffer");
  fetch_as<Context>(t, context);  // checked, not otherwise used
  return fetch_as<ScriptValue>(t, byte_buffer);
}

}  // namespace

extern "C" {

POLY_EXPORT poly_status poly_create_byte_buffer(poly_thread thread, poly_context context,
                                                const void* data, size_t length,
                                                poly_value* result) {
  return enter(thread, __func__, [&](IsolateThread& t) {
    null_check(context, "context");
    // data is checked whatever the length is, so a null pointer is not accepted for an empty
    // buffer either.
    null_check(data, "data");
    null_check(result, "result");
    auto target = fetch_as<Context>(t, context);
    // The length goes through its check before the view is formed, so the view is not built from
    // an unchecked size.
    const std::string_view bytes(static_cast<const char*>(data), checked_length(length));
    *result = create_handle(t, target->script().make_byte_buffer(bytes));
  });
}

POLY_EXPORT poly_status poly_value_is_buffer(poly_thread thread, poly_value value, bool* result) {
  return read_value(thread, __func__, value, result,
                    [](const ScriptValue& v) { return v.has_buffer_elements(); });
}

POLY_EXPORT poly_status poly_value_as_byte_buffer(poly_thread thread, poly_value value,
                                                  char* buffer, size_t buffer_size,
                                                  size_t* result) {
  return enter(thread, __func__, [&](IsolateThread& t) {
    null_check(value, "value");
    null_check(result, "result");
    auto source = fetch_as<ScriptValue>(t, value);
    const size_t size = source->buffer_size();
    // A size query stores the needed size and copies nothing, so a caller can ask first, allocate,
    // and call again with a real buffer.
    if (scriptrunner::is_size_query(buffer, buffer_size)) {
      *result = size;
      return;
    }
    // The comparison is signed: 20 bytes do not fit a buffer_size of 16, and with a 64-bit size_t
    // a buffer_size of 2^64 - 1 becomes -1 and is refused even for an empty source. On refusal
    // result has not been written.
    if (static_cast<int64_t>(size) > static_cast<int64_t>(buffer_size)) {
      fail(FailureKind::kIllegalArgument, "Provided buffer is too small to hold the data.");
    }
    *result = source->copy_buffer(buffer, buffer_size);
  });
}

POLY_EXPORT poly_status poly_read_from_byte_buffer(poly_thread thread, poly_context context,
                                                   poly_value byte_buffer, void* data,
                                                   size_t length) {
  return enter(thread, __func__, [&](IsolateThread& t) {
    // Handles are resolved before the length is checked. The bytes go from the script's buffer to
    // data, which must have room for length bytes.
    auto source = transfer_buffer(t, context, byte_buffer, data);
    source->read_host_buffer(data, checked_length(length));
  });
}

POLY_EXPORT poly_status poly_write_to_byte_buffer(poly_thread thread, poly_context context,
                                                  poly_value byte_buffer, const void* data,
                                                  size_t length) {
  return enter(thread, __func__, [&](IsolateThread& t) {
    // The opposite direction: data is the source here, hence const, and must hold at least length
    // readable bytes.
    auto target = transfer_buffer(t, context, byte_buffer, data);
    target->write_host_buffer(data, checked_length(length));
  });
}

}  // extern "C"
