// The native callbacks behind proxy operations and global functions, as templates over a
// target class and a tag type that names one operation.
//
// The call's data pointer leads to the target in one of two forms:
//  - a holder of native data handed to scripts (Target is a Collectable): the operation
//    gets the holder, whose language converts for it; a language that is gone fails the
//    call;
//  - a plain object that is itself a language (Target derives from Polyglot_language),
//    such as the executor's context with its global functions: the data pointer must be
//    that object, as a Target*.
//
// A tag type gives:
//   static constexpr std::string_view name;   // as the argument checks print it
//   static constexpr std::size_t argc;         // the fixed forms only
//   static R call(Target& target[, const std::vector<A>& args]);
// where the native forms take and give shcore::Value (converted by the language) and the
// polyglot forms take and give the script values themselves.
//
// A wrong number of arguments raises "<name>() takes no arguments" or "<name>(...) takes
// <n> argument(s)" in the script. No exception leaves a callback: a Polyglot_error is
// raised as a script Error whose cause carries the error's data, a
// Script_runner_exception as a script exception of its type, any other failure as a
// script error with its text. The callbacks run on the thread of the calling script;
// handler_release_collectable runs on the engine's cleaner thread.

#ifndef ROUTER_SRC_SCRIPT_RUNNER_SRC_NATIVE_WRAPPERS_POLYGLOT_HANDLERS_H_
#define ROUTER_SRC_SCRIPT_RUNNER_SRC_NATIVE_WRAPPERS_POLYGLOT_HANDLERS_H_

#include <exception>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include "languages/polyglot_language.h"
#include "native_wrappers/polyglot_collectable.h"
#include "script_runner_value.h"
#include "scriptrunner/poly_api.h"
#include "utils/polyglot_error.h"
#include "utils/polyglot_utils.h"
#include "utils/script_runner_exception.h"

namespace shcore::polyglot {

namespace handler_detail {

template <typename Target>
struct Is_collectable : std::false_type {};
template <typename T, Collectable_type kind>
struct Is_collectable<Collectable<T, kind>> : std::true_type {};

// The target of a call and the language that serves it; `owner` keeps a holder's
// language alive for the length of the call.
template <typename Target>
struct Resolved {
  Target* target = nullptr;
  Polyglot_language* language = nullptr;
  std::shared_ptr<Polyglot_language> owner;
};

template <typename Target>
void resolve(void* data, Resolved<Target>* resolved) {
  if constexpr (Is_collectable<Target>::value) {
    auto* holder = static_cast<Target*>(static_cast<ICollectable*>(data));
    resolved->owner = holder->language();
    if (!resolved->owner) {
      throw std::logic_error("Unable to use a native object, its context is gone!");
    }
    resolved->language = resolved->owner.get();
    resolved->target = holder;
  } else {
    static_assert(std::is_base_of_v<Polyglot_language, Target>,
                  "A plain callback target must be a language");
    resolved->target = static_cast<Target*>(data);
    resolved->language = resolved->target;
  }
}

// Raises what `operation` throws in the running script; the operation's result, or null
// after a failure.
template <typename Target, typename Operation>
poly_value guarded(poly_thread thread, void* data, Operation&& operation) noexcept {
  Resolved<Target> resolved;
  try {
    resolve(data, &resolved);
    return operation(*resolved.target, *resolved.language);
  } catch (const Polyglot_error& error) {
    if (resolved.language != nullptr) {
      resolved.language->throw_exception_object(error);
    } else {
      throw_callback_exception(thread, error.what());
    }
  } catch (const Script_runner_exception& exception) {
    try {
      if (resolved.language == nullptr) throw;
      resolved.language->throw_script_runner_exception(exception);
    } catch (const std::exception& failure) {
      throw_callback_exception(thread, failure.what());
    }
  } catch (const std::exception& exception) {
    throw_callback_exception(thread, exception.what());
  } catch (...) {
    // The engine must never see a native exception.
    throw_callback_exception(thread, "Unknown native exception");
  }
  return nullptr;
}

}  // namespace handler_detail

template <typename Target, typename Tag>
poly_value native_handler_no_args(poly_thread thread, poly_callback_info info) {
  void* data = nullptr;
  if (!get_data(thread, info, Tag::name, &data)) return nullptr;
  return handler_detail::guarded<Target>(thread, data,
                                         [](Target& target, Polyglot_language& language) {
                                           return language.convert(Tag::call(target));
                                         });
}

template <typename Target, typename Tag>
poly_value native_handler_fixed_args(poly_thread thread, poly_callback_info info) {
  void* data = nullptr;
  std::vector<poly_value> args;
  if (!get_args_and_data(thread, info, Tag::name, &data, Tag::argc, &args)) return nullptr;
  return handler_detail::guarded<Target>(
      thread, data, [&](Target& target, Polyglot_language& language) {
        return language.convert(Tag::call(target, language.convert_args(args)));
      });
}

template <typename Target, typename Tag>
poly_value native_handler_variable_args(poly_thread thread, poly_callback_info info) {
  void* data = nullptr;
  std::vector<poly_value> args;
  try {
    parse_callback_args(thread, info, &args, &data);
  } catch (const std::exception& failure) {
    throw_callback_exception(thread, failure.what());
    return nullptr;
  }
  return handler_detail::guarded<Target>(
      thread, data, [&](Target& target, Polyglot_language& language) {
        return language.convert(Tag::call(target, language.convert_args(args)));
      });
}

template <typename Target, typename Tag>
poly_value polyglot_handler_no_args(poly_thread thread, poly_callback_info info) {
  void* data = nullptr;
  if (!get_data(thread, info, Tag::name, &data)) return nullptr;
  return handler_detail::guarded<Target>(
      thread, data, [](Target& target, Polyglot_language&) { return Tag::call(target); });
}

template <typename Target, typename Tag>
poly_value polyglot_handler_fixed_args(poly_thread thread, poly_callback_info info) {
  void* data = nullptr;
  std::vector<poly_value> args;
  if (!get_args_and_data(thread, info, Tag::name, &data, Tag::argc, &args)) return nullptr;
  return handler_detail::guarded<Target>(
      thread, data, [&](Target& target, Polyglot_language&) { return Tag::call(target, args); });
}

// The destroy callback of every proxy of the binding: the holder moves to its registry's
// released list.
poly_value handler_release_collectable(poly_thread thread, poly_callback_info info);

}  // namespace shcore::polyglot

#endif  // ROUTER_SRC_SCRIPT_RUNNER_SRC_NATIVE_WRAPPERS_POLYGLOT_HANDLERS_H_
