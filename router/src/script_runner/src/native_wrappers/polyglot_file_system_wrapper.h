// IFile_system: the file system that the executor's caller gives a language; the engine
// resolves and reads script modules through it. Paths and results are UTF-8 texts.
//
// An implementation reports a missing file or another input/output failure by throwing a
// Script_runner_exception whose type names the failure ("NoSuchFileException",
// "IOException", ...). Calls come on the thread of the script that loads the module.

#ifndef ROUTER_SRC_SCRIPT_RUNNER_SRC_NATIVE_WRAPPERS_POLYGLOT_FILE_SYSTEM_WRAPPER_H_
#define ROUTER_SRC_SCRIPT_RUNNER_SRC_NATIVE_WRAPPERS_POLYGLOT_FILE_SYSTEM_WRAPPER_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "native_wrappers/polyglot_native_wrapper.h"
#include "native_wrappers/polyglot_seekable_channel_wrapper.h"
#include "utils/script_runner_exception.h"

namespace shcore::polyglot {

class IFile_system {
 public:
  virtual ~IFile_system() = default;

  // The path that a "file:" URI names.
  virtual std::string parse_uri_path(const std::string& uri) = 0;
  // The path that a path text names.
  virtual std::string parse_string_path(const std::string& path) = 0;
  // Throws unless every access of `modes` is allowed: the sum of 4 (read), 2 (write) and
  // 1 (execute).
  virtual void check_access(const std::string& path, std::int64_t modes) = 0;
  virtual void create_directory(const std::string& path) = 0;
  virtual void remove(const std::string& path) = 0;
  virtual std::shared_ptr<ISeekable_channel> new_byte_channel(const std::string& path) = 0;
  // The names in a directory. Nothing asks for them yet, so implementations may leave it
  // out: the default throws an "UnsupportedOperationException".
  virtual std::vector<std::string> list_directory(const std::string& path) {
    throw Script_runner_exception("UnsupportedOperationException",
                                  "Listing the directory " + path + " is not supported");
  }
  // A path relative to the current directory made absolute.
  virtual std::string to_absolute_path(const std::string& path) = 0;
  // The path with every link and "." or ".." resolved.
  virtual std::string to_real_path(const std::string& path) = 0;
};

// The file system as the engine's proxy file system (collectable kind 0). Each callback
// reads its path arguments as texts and answers paths as script strings; a channel that
// newByteChannel opens is wrapped as a proxy of the same language.
class Polyglot_file_system_wrapper
    : public Polyglot_native_wrapper<IFile_system, Collectable_type::Object> {
 public:
  // The proxy's operations, in the order the engine takes them. createDirectory and delete
  // sit in slots the engine never calls.
  struct Callbacks {
    poly_callback parse_uri_path, parse_string_path, check_access, create_directory, remove,
        new_byte_channel, to_absolute_path, to_real_path, destroy;
  };
  static const Callbacks k_callbacks;

  using Polyglot_native_wrapper::Polyglot_native_wrapper;

  // A proxy file system, not a script value: it belongs to no context until
  // poly_file_system_set_context ties it to one; `context` is not used.
  poly_value create_wrapper(poly_thread thread, poly_context context,
                            ICollectable* collectable) const override;
};

}  // namespace shcore::polyglot

#endif  // ROUTER_SRC_SCRIPT_RUNNER_SRC_NATIVE_WRAPPERS_POLYGLOT_FILE_SYSTEM_WRAPPER_H_
