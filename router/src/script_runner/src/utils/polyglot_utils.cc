/*
 * Carries values and errors between C++ and the engine. Readers and makers share one shape: an
 * engine call fills an out-parameter, check_status turns a bad status into an exception, and the
 * result is returned. The callback helpers go the other way: a failed read or a wrong argument
 * count becomes a script exception, and false tells the callback to give up. Texts, arguments and
 * member keys have no size known beforehand, so they take two calls, one for the size and one for
 * the content.
 */
#include "utils/polyglot_utils.h"

#include <cstdarg>
#include <limits>
#include <stdexcept>

#include "router/harness/logging.h"
#include "utils/polyglot_error.h"
#include "utils/polyglot_text_out.h"
#include "utils/utils_string.h"

namespace shcore::polyglot {

namespace {

// `read` is an engine function taking thread, value and an out-pointer of type T. The zeroed
// result is returned only if the status is good.
template <typename T, typename Read>
T read_value(poly_thread thread, poly_value value, Read read) {
  T result{};
  check_status(thread, read(thread, value, &result));
  return result;
}

// Runs `make` at once, before returning, so the callers' lambdas can capture their locals by
// reference.
template <typename Make>
poly_value make_value(poly_thread thread, Make make) {
  poly_value result = nullptr;
  check_status(thread, make(&result));
  return result;
}

// Raises `message` for a failed argument check or read; the callback then gives up.
bool refuse_call(poly_thread thread, const std::string& message) {
  throw_callback_exception(thread, message.c_str());
  return false;
}

}  // namespace

void log_binding_error(const char* format, ...) {
  va_list args;
  va_start(args, format);
  quarn_harness::log_message(quarn_harness::LogLevel::kError, k_log_domain, format, args);
  va_end(args);
}

// Building the Polyglot_error asks the engine for details and can itself fail; the text of that
// second failure is then the best report left.
std::string failure_text(poly_thread thread, int64_t status) {
  try {
    return Polyglot_error(thread, status).format(false);
  } catch (const Polyglot_generic_error& error) {
    return error.what();
  }
}

std::size_t parse_callback_args(poly_thread thread, poly_callback_info info,
                                std::vector<poly_value>* args, void** data) {
  void* ignored_data = nullptr;
  // The engine gets a valid place for the data pointer even when the caller does not want it.
  void** data_out = data != nullptr ? data : &ignored_data;
  try {
    std::size_t count = 0;
    check_status(thread, poly_get_callback_info(thread, info, &count, nullptr, data_out));
    // Skipped for a call without arguments, and `args` then keeps whatever it held before. With
    // three arguments, count is 3 after the first round, the vector grows to 3 and the second
    // round fills it.
    if (args != nullptr && count != 0) {
      args->resize(count);
      check_status(thread, poly_get_callback_info(thread, info, &count, args->data(), data_out));
      // The second call wrote count again, so the vector follows the latest value.
      args->resize(count);
    }
    return count;
  } catch (const Polyglot_generic_error& error) {
    // Changes the type to the one that get_data and get_args_and_data catch and raise in the
    // script.
    throw std::runtime_error(error.what());
  }
}

bool get_data(poly_thread thread, poly_callback_info info, std::string_view name, void** data) {
  try {
    // A null `args` limits the call to the count and the data pointer.
    if (parse_callback_args(thread, info, nullptr, data) == 0) return true;
  } catch (const std::runtime_error& error) {
    return refuse_call(thread, error.what());
  }
  // A string_view need not end in a null byte, so the name is printed with an explicit length.
  return refuse_call(
      thread, str_format("%.*s() takes no arguments", static_cast<int>(name.size()), name.data()));
}

bool get_args_and_data(poly_thread thread, poly_callback_info info, std::string_view name,
                       void** data, std::size_t expected, std::vector<poly_value>* args) {
  try {
    // On a wrong count `args` and `data` are already filled, so callers must go by the result. For
    // a function f expecting 1 the message reads "f(...) takes 1 argument"; for 2 it ends in
    // "arguments".
    if (parse_callback_args(thread, info, args, data) == expected) return true;
  } catch (const std::runtime_error& error) {
    return refuse_call(thread, error.what());
  }
  return refuse_call(thread,
                     str_format("%.*s(...) takes %zu argument%s", static_cast<int>(name.size()),
                                name.data(), expected, expected == 1 ? "" : "s"));
}

void throw_callback_exception(poly_thread thread, const char* message) {
  if (const poly_status status = poly_throw_exception(thread, message); status != poly_ok) {
    log_binding_error("Error while throwing exception on C callback: %s",
                      failure_text(thread, status).c_str());
  }
}

bool is_native_type(poly_thread thread, poly_value value, Collectable_type kind, void** data) {
  void* native = nullptr;
  // A bad status counts as "not native" instead of throwing, so this can be used to probe a value
  // of unknown kind.
  if (poly_value_get_native_data(thread, value, &native) != poly_ok || native == nullptr) {
    return false;
  }
  // Set before the kind is compared, so `data` can be filled although the result is false.
  if (data != nullptr) *data = native;
  // The cast from void* adjusts nothing: the pointer attached to the proxy must have been an
  // ICollectable* when it was stored.
  return static_cast<const ICollectable*>(native)->type() == kind;
}

std::string to_string(poly_thread thread, poly_value value) {
  std::string text;
  // For "abc" the first round reports length 3, the second reads into 4 bytes, and the text is cut
  // back to 3. An engine failure in either round throws.
  check_status(thread, read_text_out(
                           [&](char* buffer, std::size_t size, std::size_t* length) {
                             return poly_value_as_string_utf8(thread, value, buffer, size, length);
                           },
                           &text));
  return text;
}

int64_t to_int(poly_thread thread, poly_value value) {
  return read_value<int64_t>(thread, value, poly_value_as_int64);
}

double to_double(poly_thread thread, poly_value value) {
  return read_value<double>(thread, value, poly_value_as_double);
}

bool to_boolean(poly_thread thread, poly_value value) {
  return read_value<bool>(thread, value, poly_value_as_boolean);
}

std::vector<std::string> get_member_keys(poly_thread thread, poly_context context,
                                         poly_value object) {
  std::size_t count = 0;
  check_status(thread, poly_value_get_member_keys(thread, context, object, &count, nullptr));
  std::vector<poly_value> keys(count);
  // An empty object needs no second call; data() of an empty vector may be null, which would just
  // ask for the count again.
  if (count != 0) {
    check_status(thread, poly_value_get_member_keys(thread, context, object, &count, keys.data()));
    keys.resize(count);
  }
  std::vector<std::string> names;
  names.reserve(keys.size());
  // A key that cannot be read as text throws, and the names gathered so far are dropped.
  for (poly_value key : keys) names.push_back(to_string(thread, key));
  return names;
}

// Makes no presence test; use the overload below to tell a missing member from one that is there.
poly_value get_member(poly_thread thread, poly_value object, const std::string& name) {
  poly_value member = nullptr;
  check_status(thread, poly_value_get_member(thread, object, name.c_str(), &member));
  return member;
}

bool get_member(poly_thread thread, poly_value object, const char* name, poly_value* out) {
  bool present = false;
  check_status(thread, poly_value_has_member(thread, object, name, &present));
  // `out` is left untouched here, so callers should initialise it or check the result.
  if (!present) return false;
  check_status(thread, poly_value_get_member(thread, object, name, out));
  return true;
}

bool is_executable(poly_thread thread, poly_value value) {
  return read_value<bool>(thread, value, poly_value_can_execute);
}

bool is_object(poly_thread thread, poly_value value, std::string* class_name) {
  poly_value constructor = nullptr;
  if (!get_member(thread, value, "constructor", &constructor)) return false;
  // Callers that want no name are spared the further engine calls.
  if (class_name == nullptr) return true;
  // A plain object may carry a "constructor" field of its own (request or configuration
  // data); reading a name from it would fail.
  poly_value name = nullptr;
  bool is_text = false;
  if (constructor != nullptr && is_executable(thread, constructor)) {
    // A function has members: reading one it lacks gives null, so one call does.
    check_status(thread, poly_value_get_member(thread, constructor, "name", &name));
  }
  // A failed type test is not an error here: it leads to "Object", as does a name that is not
  // text. An object holding {constructor: 5} also ends there, since 5 cannot be executed and
  // `name` stays null.
  if (name != nullptr && poly_value_is_string(thread, name, &is_text) == poly_ok && is_text) {
    *class_name = to_string(thread, name);
  } else {
    *class_name = "Object";
  }
  return true;
}

poly_value poly_string(poly_thread thread, poly_context context, std::string_view text) {
  return make_value(thread, [&](poly_value* result) {
    // A default string_view has a null data pointer, so empty text is passed as "". The size goes
    // along, so the text needs no terminator.
    return poly_create_string_utf8(thread, context, text.empty() ? "" : text.data(), text.size(),
                                   result);
  });
}

poly_value poly_bool(poly_thread thread, poly_context context, bool value) {
  return make_value(thread, [&](poly_value* result) {
    return poly_create_boolean(thread, context, value, result);
  });
}

poly_value poly_int(poly_thread thread, poly_context context, int64_t value) {
  return make_value(thread, [&](poly_value* result) {
    return poly_create_int64(thread, context, value, result);
  });
}

poly_value poly_uint(poly_thread thread, poly_context context, uint64_t value) {
  // Without this test the cast below would wrap, turning 4294967296 into 0.
  if (value > std::numeric_limits<uint32_t>::max()) {
    throw std::runtime_error("Only 32 bit unsigned integers are supported");
  }
  return make_value(thread, [&](poly_value* result) {
    return poly_create_uint32(thread, context, static_cast<uint32_t>(value), result);
  });
}

poly_value poly_double(poly_thread thread, poly_context context, double value) {
  return make_value(thread, [&](poly_value* result) {
    return poly_create_double(thread, context, value, result);
  });
}

poly_value poly_null(poly_thread thread, poly_context context) {
  return make_value(thread,
                    [&](poly_value* result) { return poly_create_null(thread, context, result); });
}

poly_value poly_array(poly_thread thread, poly_context context,
                      const std::vector<poly_value>& values) {
  // The elements are handles made earlier on this thread; their order in the vector is their order
  // in the array.
  return make_value(thread, [&](poly_value* result) {
    return poly_create_array(thread, context, values.data(), values.size(), result);
  });
}

}  // namespace shcore::polyglot
