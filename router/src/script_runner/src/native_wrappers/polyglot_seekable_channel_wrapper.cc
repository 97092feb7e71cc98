/*
 * Lets the engine use an ISeekable_channel as a seekable byte channel. The engine's calls arrive
 * at the tags below, which take the channel from the proxy's holder, run the operation and turn
 * the answer into an engine value. Bytes pass through a temporary native buffer in both
 * directions. The tags keep no state of their own, so proxies over one channel act on the same
 * position and contents.
 */
#include "native_wrappers/polyglot_seekable_channel_wrapper.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "native_wrappers/polyglot_handlers.h"
#include "utils/polyglot_error.h"

namespace shcore::polyglot {

namespace {

using Holder = Polyglot_seekable_channel_wrapper::Holder;

struct Is_open {
  static constexpr std::string_view name = "isOpen";
  static poly_value call(Holder& holder) {
    const auto language = holder.language();
    return poly_bool(language->thread(), language->context(), holder.data()->is_open());
  }
};

struct Close {
  static constexpr std::string_view name = "close";
  static poly_value call(Holder& holder) {
    const auto language = holder.language();
    // Closing leaves the holder and its channel object in place, so isOpen can still be asked
    // afterwards.
    holder.data()->close();
    return poly_null(language->thread(), language->context());
  }
};

// (buffer, room): the channel reads into a buffer of that room, and what it read is copied
// into the script's buffer.
struct Read {
  static constexpr std::string_view name = "read";
  static constexpr std::size_t argc = 2;
  static poly_value call(Holder& holder, const std::vector<poly_value>& args) {
    const auto language = holder.language();
    const poly_thread thread = language->thread();
    // A negative room counts as 0, because the cast to size_t would turn it into a huge size.
    const std::int64_t room = std::max<std::int64_t>(to_int(thread, args[1]), 0);
    std::string bytes(static_cast<std::size_t>(room), '\0');
    // With a room of 8 and 3 bytes read, 3 bytes are copied and 3 is answered. A count of 0 or
    // below skips the copy and is answered unchanged. A count above room has to stop before the
    // copy, which would read past the end of bytes.
    const std::int64_t count = holder.data()->read(bytes.data(), bytes.size());
    // At the end there is nothing to copy.
    if (count > room) throw std::runtime_error("read() returned more bytes than requested");
    if (count > 0) {
      const poly_status status = poly_write_to_byte_buffer(
          thread, language->context(), args[0], bytes.data(), static_cast<std::size_t>(count));
      if (status != poly_ok) throw Polyglot_error(thread, status);
    }
    return poly_int(thread, language->context(), count);
  }
};

struct Write {
  static constexpr std::string_view name = "write";
  static constexpr std::size_t argc = 1;
  static poly_value call(Holder& holder, const std::vector<poly_value>& args) {
    const auto language = holder.language();
    const poly_thread thread = language->thread();
    std::size_t size = 0;
    // The first call passes no buffer and only asks for the size; the second fills bytes, which by
    // then has that size. If the first fails, the second is skipped and the first status is the
    // one thrown, before anything reaches the channel.
    poly_status status = poly_value_as_byte_buffer(thread, args[0], nullptr, 0, &size);
    std::string bytes(size, '\0');
    if (status == poly_ok) {
      status = poly_value_as_byte_buffer(thread, args[0], bytes.data(), bytes.size(), &size);
    }
    if (status != poly_ok) throw Polyglot_error(thread, status);
    return poly_int(thread, language->context(), holder.data()->write(bytes.data(), size));
  }
};

struct Position {
  static constexpr std::string_view name = "position";
  static poly_value call(Holder& holder) {
    const auto language = holder.language();
    return poly_int(language->thread(), language->context(), holder.data()->position());
  }
};

// Moving or cutting the channel answers a new proxy over it.
template <const char* name_, void (ISeekable_channel::*operation)(std::int64_t)>
struct Changed_channel {
  static constexpr std::string_view name = name_;
  static constexpr std::size_t argc = 1;
  static poly_value call(Holder& holder, const std::vector<poly_value>& args) {
    const auto language = holder.language();
    (*holder.data().*operation)(to_int(language->thread(), args[0]));
    // wrap() makes a new holder that shares this channel, so the old proxy and the new one can be
    // destroyed independently.
    return Polyglot_seekable_channel_wrapper(language).wrap(holder.data());
  }
};

// The names are arrays with static storage because a string literal cannot be a template argument.
constexpr char k_set_position[] = "setPosition";
constexpr char k_truncate[] = "truncate";

using Set_position = Changed_channel<k_set_position, &ISeekable_channel::set_position>;
using Truncate = Changed_channel<k_truncate, &ISeekable_channel::truncate>;

struct Size {
  static constexpr std::string_view name = "size";
  static poly_value call(Holder& holder) {
    const auto language = holder.language();
    // A double holds whole numbers exactly up to 2^53; beyond that the size may be rounded.
    return poly_double(language->thread(), language->context(),
                       static_cast<double>(holder.data()->size()));
  }
};

template <typename Tag>
constexpr poly_callback none = polyglot_handler_no_args<Holder, Tag>;
template <typename Tag>
constexpr poly_callback fixed = polyglot_handler_fixed_args<Holder, Tag>;

}  // namespace

// Entries are matched to the fields of Callbacks by position alone, so a new operation needs its
// place in both.
const Polyglot_seekable_channel_wrapper::Callbacks Polyglot_seekable_channel_wrapper::k_callbacks =
    {
        none<Is_open>, none<Close>,     fixed<Read>,
        fixed<Write>,  none<Position>,  fixed<Set_position>,
        none<Size>,    fixed<Truncate>, handler_release_collectable,
};

poly_value Polyglot_seekable_channel_wrapper::create_wrapper(poly_thread thread,
                                                             poly_context context,
                                                             ICollectable* collectable) const {
  const Callbacks& c = k_callbacks;
  poly_value proxy = nullptr;
  const poly_status status = poly_create_proxy_seekable_byte_channel(
      thread, context, collectable, c.is_open, c.close, c.read, c.write, c.position, c.set_position,
      c.size, c.truncate, c.destroy, &proxy);
  if (status != poly_ok) throw Polyglot_error(thread, status);
  return proxy;
}

}  // namespace shcore::polyglot
