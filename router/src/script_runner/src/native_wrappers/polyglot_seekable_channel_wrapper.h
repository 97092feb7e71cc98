// ISeekable_channel: a file opened through a native file system (IFile_system), as the
// executor's caller implements it; the engine reads script modules through it.
//
// An implementation reports an input/output failure by throwing a Script_runner_exception
// whose type names the failure ("IOException", "NoSuchFileException", ...); scripts then
// see an exception of that type. Calls come on the thread of the script that reads.

#ifndef ROUTER_SRC_SCRIPT_RUNNER_SRC_NATIVE_WRAPPERS_POLYGLOT_SEEKABLE_CHANNEL_WRAPPER_H_
#define ROUTER_SRC_SCRIPT_RUNNER_SRC_NATIVE_WRAPPERS_POLYGLOT_SEEKABLE_CHANNEL_WRAPPER_H_

#include <cstddef>
#include <cstdint>

#include "native_wrappers/polyglot_native_wrapper.h"

namespace shcore::polyglot {

class ISeekable_channel {
 public:
  virtual ~ISeekable_channel() = default;

  [[nodiscard]] virtual bool is_open() const = 0;
  virtual void close() = 0;
  // Reads at most `length` bytes into `buffer` at the current position and moves past
  // them; the number read, or 0 or less at the end.
  virtual std::int64_t read(char* buffer, std::size_t length) = 0;
  // Writes `length` bytes at the current position; the number written.
  virtual std::int64_t write(const char* data, std::size_t length) = 0;
  [[nodiscard]] virtual std::int64_t position() = 0;
  virtual void set_position(std::int64_t position) = 0;
  [[nodiscard]] virtual std::int64_t size() = 0;
  // Cuts the contents to `size` bytes when they are longer.
  virtual void truncate(std::int64_t size) = 0;
};

// The channel as the engine's proxy byte channel (collectable kind 0). Scripts see it as
// read(count), write(bytes), position(), position(n), size() and close(); moving it or
// cutting it gives a new proxy over the same channel.
class Polyglot_seekable_channel_wrapper
    : public Polyglot_native_wrapper<ISeekable_channel, Collectable_type::Object> {
 public:
  // The proxy's operations, in the order the engine takes them. isOpen and truncate sit in
  // slots the engine never calls.
  struct Callbacks {
    poly_callback is_open, close, read, write, position, set_position, size, truncate, destroy;
  };
  static const Callbacks k_callbacks;

  using Polyglot_native_wrapper::Polyglot_native_wrapper;

  poly_value create_wrapper(poly_thread thread, poly_context context,
                            ICollectable* collectable) const override;
};

}  // namespace shcore::polyglot

#endif  // ROUTER_SRC_SCRIPT_RUNNER_SRC_NATIVE_WRAPPERS_POLYGLOT_SEEKABLE_CHANNEL_WRAPPER_H_
