/*
 * Turns the engine's file system callbacks into calls on a native IFile_system. Each operation is
 * a tag type whose call() reads its arguments as text or integers, runs the native method and
 * builds the script value to return. Path_result and Path_action generate the one-path operations
 * from a method pointer, while the access check and the channel opening are written out. Failures
 * travel as exceptions up to the shared handler, which raises them in the script.
 */
#include "native_wrappers/polyglot_file_system_wrapper.h"

#include <string>
#include <string_view>
#include <vector>

#include "native_wrappers/polyglot_handlers.h"
#include "utils/polyglot_error.h"

namespace shcore::polyglot {

namespace {

using Holder = Polyglot_file_system_wrapper::Holder;

// A path operation of one argument: the path as text in, the resulting path as a script
// string out.
template <const char* name_, std::string (IFile_system::*operation)(const std::string&)>
struct Path_result {
  static constexpr std::string_view name = name_;
  static constexpr std::size_t argc = 1;
  static poly_value call(Holder& holder, const std::vector<poly_value>& args) {
    // The language can't be null here: the handler has already resolved it from the holder, and
    // keeps it alive until the call returns.
    const auto language = holder.language();
    // Reading args[0] needs no size check, because the handler rejects a call whose argument count
    // differs from argc.
    const std::string path = to_string(language->thread(), args[0]);
    return poly_string(language->thread(), language->context(), (*holder.data().*operation)(path));
  }
};

// An operation on a path that answers nothing.
template <const char* name_, void (IFile_system::*operation)(const std::string&)>
struct Path_action {
  static constexpr std::string_view name = name_;
  static constexpr std::size_t argc = 1;
  static poly_value call(Holder& holder, const std::vector<poly_value>& args) {
    const auto language = holder.language();
    (*holder.data().*operation)(to_string(language->thread(), args[0]));
    // Null only means that the operation did not throw; a failure never reaches this line.
    return poly_null(language->thread(), language->context());
  }
};

// These names are template arguments, which can't be string literals, so each needs an array of
// its own with static storage. The two parsePath texts differ so that an argument error tells
// which callback was called.
constexpr char k_parse_uri_path[] = "parsePath(uri)";
constexpr char k_parse_string_path[] = "parsePath(path)";
constexpr char k_create_directory[] = "createDirectory";
constexpr char k_delete[] = "delete";
constexpr char k_to_absolute_path[] = "toAbsolutePath";
constexpr char k_to_real_path[] = "toRealPath";

using Parse_uri_path = Path_result<k_parse_uri_path, &IFile_system::parse_uri_path>;
using Parse_string_path = Path_result<k_parse_string_path, &IFile_system::parse_string_path>;
using Create_directory = Path_action<k_create_directory, &IFile_system::create_directory>;
using Remove = Path_action<k_delete, &IFile_system::remove>;
using To_absolute_path = Path_result<k_to_absolute_path, &IFile_system::to_absolute_path>;
using To_real_path = Path_result<k_to_real_path, &IFile_system::to_real_path>;

struct Check_access {
  static constexpr std::string_view name = "checkAccess";
  static constexpr std::size_t argc = 2;
  static poly_value call(Holder& holder, const std::vector<poly_value>& args) {
    const auto language = holder.language();
    // The modes pass through as one number: 6 asks for read (4) and write (2) together, and a
    // refusal comes back as an exception.
    holder.data()->check_access(to_string(language->thread(), args[0]),
                                to_int(language->thread(), args[1]));
    return poly_null(language->thread(), language->context());
  }
};

struct New_byte_channel {
  static constexpr std::string_view name = "newByteChannel";
  static constexpr std::size_t argc = 1;
  static poly_value call(Holder& holder, const std::vector<poly_value>& args) {
    const auto language = holder.language();
    const auto channel = holder.data()->new_byte_channel(to_string(language->thread(), args[0]));
    // No channel is the engine's to report.
    if (!channel) return nullptr;
    return Polyglot_seekable_channel_wrapper(language).wrap(channel);
  }
};

// The tags above all take a fixed number of script values and return one, so a single handler form
// serves them.
template <typename Tag>
constexpr poly_callback fixed = polyglot_handler_fixed_args<Holder, Tag>;

}  // namespace

// Entries fill the struct by position and share one type, so a swapped pair would compile and run
// the wrong operation.
const Polyglot_file_system_wrapper::Callbacks Polyglot_file_system_wrapper::k_callbacks = {
    fixed<Parse_uri_path>,
    fixed<Parse_string_path>,
    fixed<Check_access>,
    fixed<Create_directory>,
    fixed<Remove>,
    fixed<New_byte_channel>,
    fixed<To_absolute_path>,
    fixed<To_real_path>,
    handler_release_collectable,
};

// The collectable is handed over as an ICollectable*, and the callbacks cast the data pointer back
// to that same type before going down to the holder. Passing a pointer of another type here would
// break that cast.
poly_value Polyglot_file_system_wrapper::create_wrapper(poly_thread thread, poly_context,
                                                        ICollectable* collectable) const {
  const Callbacks& c = k_callbacks;
  poly_file_system proxy = nullptr;
  // The engine never reads directories or attributes through these slots.
  const poly_status status = poly_create_proxy_file_system(
      thread, collectable, c.parse_uri_path, c.parse_string_path, c.check_access,
      c.create_directory, c.remove, c.new_byte_channel, nullptr, c.to_absolute_path, c.to_real_path,
      nullptr, c.destroy, &proxy);
  if (status != poly_ok) throw Polyglot_error(thread, status);
  return proxy;
}

}  // namespace shcore::polyglot
