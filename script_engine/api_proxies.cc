// Exports: proxies of native objects and their native data.
#include <memory>

#include "script_engine/native_data_holder.h"
#include "script_engine/proxies.h"
#include "script_engine/proxy_file_system.h"
#include "script_engine/value_access.h"
#include "scriptrunner/poly_api.h"

using scriptrunner::Context;
using scriptrunner::create_function_value;
using scriptrunner::create_handle;
using scriptrunner::enter;
using scriptrunner::fail;
using scriptrunner::FailureKind;
using scriptrunner::fetch_as;
using scriptrunner::handle_value;
using scriptrunner::IsolateThread;
using scriptrunner::NativeDataHolder;
using scriptrunner::null_check;
using scriptrunner::PolyglotProxyArray;
using scriptrunner::PolyglotProxyFileSystem;
using scriptrunner::PolyglotProxyFunction;
using scriptrunner::PolyglotProxyIterator;
using scriptrunner::PolyglotProxyObject;
using scriptrunner::PolyglotProxySeekableByteChannel;
using scriptrunner::ScriptValue;
namespace platform = scriptrunner::platform;

namespace {

// poly_create_proxy_<kind>(thread, context, ..., result): checks "context" and "result",
// resolves the context, and hands out the value that `make` makes of the new proxy there.
template <class Make>
poly_status create_proxy(poly_thread thread, const char* export_name, poly_context context,
                         const char* result_name, poly_value* result, Make&& make) {
  // The export's name arrives as a parameter because __func__ would read "create_proxy" at this
  // point. What enter returns is passed straight back as the status of the export.
  return enter(thread, export_name, [&](IsolateThread& t) {
    // Both checks come before make runs, so a null context or result ends the call before a proxy
    // object holds the caller's data.
    null_check(context, "context");
    null_check(result, result_name);
    // make gets the script context found here and the cleaner of the calling thread's isolate. The
    // result is assigned last, so it stays unwritten when the lookup, the proxy's construction or
    // the handle's creation fails.
    auto target = fetch_as<Context>(t, context);
    *result = create_handle(t, make(target->script(), t.isolate().cleaner()));
  });
}

// Common body of the plain and the iterable object exports. They differ in two arguments: the
// plain one passes false and a null iterator callback, the iterable one passes true and the
// caller's callback. The callbacks arrive already grouped, so the order of the members is settled
// in the two exports.
poly_status create_object_proxy(poly_thread thread, const char* export_name, poly_context context,
                                void* data, const PolyglotProxyObject::Callbacks& callbacks,
                                bool iterable, poly_callback get_iterator_callback,
                                poly_callback destroy_callback, poly_value* result) {
  // The inner callable captures by reference, which holds because create_proxy uses it before this
  // function returns.
  return create_proxy(thread, export_name, context, "result", result,
                      [&](platform::ScriptContext& script, const auto& cleaner) {
                        // The proxy receives the value of the context handle, not the script
                        // context that make_members_proxy is called on. The shared pointer lets
                        // the proxy be held by the script value after this call ends.
                        return script.make_members_proxy(std::make_shared<PolyglotProxyObject>(
                            handle_value(context), data, callbacks, iterable, get_iterator_callback,
                            destroy_callback, cleaner));
                      });
}

}  // namespace

extern "C" {

// Array proxies go through create_proxy, so a null context or result is refused there. The
// callbacks themselves are not checked in this function; they are handed to the proxy as given.
POLY_EXPORT poly_status poly_create_proxy_array(
    poly_thread thread, poly_context context, void* data, poly_callback get_callback,
    poly_callback set_callback, poly_callback remove_callback, poly_callback get_size_callback,
    poly_callback get_iterator_callback, poly_callback destroy_callback, poly_value* result) {
  return create_proxy(
      thread, __func__, context, "result", result,
      [&](platform::ScriptContext& script, const auto& cleaner) {
        // Callbacks is filled by position, and its five members have the same type. Two swapped
        // names would still compile and send reads to the wrong function. The destroy callback
        // stays outside the group and travels with the data and the cleaner.
        return script.make_array_proxy(std::make_shared<PolyglotProxyArray>(
            handle_value(context), data,
            PolyglotProxyArray::Callbacks{get_callback, set_callback, remove_callback,
                                          get_size_callback, get_iterator_callback},
            destroy_callback, cleaner));
      });
}

// The parameters start with the member keys callback, while the Callbacks group starts with the
// put callback. The body reorders them, so a change to either list has to be matched here and in
// poly_create_proxy_iterable_object.
POLY_EXPORT poly_status poly_create_proxy_object(
    poly_thread thread, poly_context context, void* data, poly_callback get_member_keys_callback,
    poly_callback has_member_callback, poly_callback put_member_callback,
    poly_callback get_member_callback, poly_callback remove_member_callback,
    poly_callback destroy_callback, poly_value* result) {
  // __func__ is evaluated here, in the export, so the name passed down is the public one. The
  // order inside the braces is put, has, get, keys, remove. False with a null pointer marks an
  // object without an iterator.
  return create_object_proxy(thread, __func__, context, data,
                             {put_member_callback, has_member_callback, get_member_callback,
                              get_member_keys_callback, remove_member_callback},
                             false, nullptr, destroy_callback, result);
}

// Takes the parameters of poly_create_proxy_object plus an iterator callback, placed just before
// the destroy callback. Callers pass by position, so the two signatures are not interchangeable.
POLY_EXPORT poly_status poly_create_proxy_iterable_object(
    poly_thread thread, poly_context context, void* data, poly_callback get_member_keys_callback,
    poly_callback has_member_callback, poly_callback put_member_callback,
    poly_callback get_member_callback, poly_callback remove_member_callback,
    poly_callback get_iterator_callback, poly_callback destroy_callback, poly_value* result) {
  // The iterator callback is passed beside the group and not in it, since the group is the same
  // for both kinds of object proxy.
  return create_object_proxy(thread, __func__, context, data,
                             {put_member_callback, has_member_callback, get_member_callback,
                              get_member_keys_callback, remove_member_callback},
                             true, get_iterator_callback, destroy_callback, result);
}

POLY_EXPORT poly_status poly_create_proxy_iterator(poly_thread thread, poly_context context,
                                                   void* data, poly_callback has_next_callback,
                                                   poly_callback get_next_callback,
                                                   poly_callback destroy_callback,
                                                   poly_value* result) {
  // The context is needed to make the script value in it.
  return create_proxy(thread, __func__, context, "result", result,
                      [&](platform::ScriptContext& script, const auto& cleaner) {
                        // Unlike the array and object proxies, this one is not given the context
                        // handle's value: it gets the data, the two iteration callbacks, the
                        // destroy callback and the cleaner.
                        return script.make_iterator_proxy(std::make_shared<PolyglotProxyIterator>(
                            data, has_next_callback, get_next_callback, destroy_callback, cleaner));
                      });
}

// The destroy callback precedes the data here, whereas the other proxy exports take the data
// first. The output parameter is called value, not result.
POLY_EXPORT poly_status poly_create_proxy_function(poly_thread thread, poly_context context,
                                                   poly_callback callback,
                                                   poly_callback destroy_callback, void* data,
                                                   poly_value* value) {
  // Uses create_function_value in place of create_proxy. The callable only builds the proxy;
  // turning it into a value of the context is left to that helper, which also receives the
  // callback.
  return create_function_value(thread, __func__, context, callback, value, [&](IsolateThread& t) {
    return std::make_shared<PolyglotProxyFunction>(data, callback, destroy_callback,
                                                   t.isolate().cleaner());
  });
}

// Takes no context, so the result is a handle to the file system object itself and not a script
// value. The unnamed slots 6, 7 and 9 are accepted and dropped. They keep their places because
// removing one would shift the later arguments of callers.
POLY_EXPORT poly_status poly_create_proxy_file_system(
    poly_thread thread, void* data, poly_callback parse_path_uri_callback,
    poly_callback parse_path_string_callback, poly_callback check_access_callback,
    poly_callback /*ignored_slot_6*/, poly_callback /*ignored_slot_7*/,
    poly_callback new_byte_channel_callback, poly_callback /*ignored_slot_9*/,
    poly_callback to_absolute_path_callback, poly_callback to_real_path_callback,
    poly_callback read_attributes_callback, poly_callback destroy_callback,
    poly_file_system* result) {
  // create_proxy cannot serve here because it requires a context, so the result check and the
  // handle creation are done directly.
  return enter(thread, __func__, [&](IsolateThread& t) {
    null_check(result, "result");
    *result = create_handle(
        t, std::make_shared<PolyglotProxyFileSystem>(
               data,
               PolyglotProxyFileSystem::Callbacks{
                   parse_path_uri_callback, parse_path_string_callback, check_access_callback,
                   new_byte_channel_callback, to_absolute_path_callback, to_real_path_callback,
                   read_attributes_callback},
               destroy_callback, t.isolate().cleaner()));
  });
}

// Slots 4 and 11, counted from the thread as 1, are accepted but not used, and hold the later
// arguments in position.
POLY_EXPORT poly_status poly_create_proxy_seekable_byte_channel(
    poly_thread thread, poly_context context, void* data, poly_callback /*ignored_slot_4*/,
    poly_callback close_callback, poly_callback read_callback, poly_callback write_callback,
    poly_callback position_callback, poly_callback set_position_callback,
    poly_callback size_callback, poly_callback /*ignored_slot_11*/, poly_callback destroy_callback,
    poly_value* result) {
  return create_proxy(
      thread, __func__, context, "result", result,
      [&](platform::ScriptContext& script, const auto& cleaner) {
        // Six callbacks of one type are filled by position: close, read, write, position, set
        // position, size. Setting and getting the position are separate members, so their order
        // matters.
        return script.make_byte_channel(std::make_shared<PolyglotProxySeekableByteChannel>(
            handle_value(context), data,
            PolyglotProxySeekableByteChannel::Callbacks{close_callback, read_callback,
                                                        write_callback, position_callback,
                                                        set_position_callback, size_callback},
            destroy_callback, cleaner));
      });
}

// Reads back the native data pointer behind a proxy value. It hands out the pointer itself, not a
// copy of what it points to.
POLY_EXPORT poly_status poly_value_get_native_data(poly_thread thread, poly_value value,
                                                   void** result) {
  return enter(thread, __func__, [&](IsolateThread& t) {
    null_check(value, "value");
    null_check(result, "result");
    // The native object is kept in a local so that the holder pointer taken from it below is used
    // while this variable is in scope.
    auto native = fetch_as<ScriptValue>(t, value)->native_object();
    // dynamic_cast gives null both for a null pointer and for an object of an unrelated type, so
    // values without native data and values with other native objects take the same path.
    const auto* holder = dynamic_cast<const NativeDataHolder*>(native.get());
    // The type alone is not enough: a holder may also report that it is not a proxy. The null test
    // must stay first, as is_proxy is called through the pointer. fail does not return, so data()
    // is reached only with a proxy's holder.
    if (holder == nullptr || !holder->is_proxy()) {
      fail(FailureKind::kClassCast, "The value is not a proxy of native data.");
    }
    *result = holder->data();
  });
}

}  // extern "C"
