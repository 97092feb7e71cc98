/*
 * Loads modules through callbacks in two stages: resolve() turns a specifier into a real path that
 * passed the read check, and read() opens that path as a byte channel and collects its bytes up to
 * the reported size. Each callback runs inside its own ProxyOperation, which holds the arguments
 * and must still exist while the result is converted. Access checks and channel creation use the
 * unchecked call, so that I/O exceptions can be translated into the file system's own failures
 * before the general handling sees them. The file system resolves its context handle afresh per
 * operation, while a channel uses the handle it was created with.
 */
#include "script_engine/proxy_file_system.h"

#include <algorithm>
#include <regex>

#include "script_engine/context.h"
#include "script_engine/handle_access.h"
#include "script_engine/native_function.h"
#include "script_engine/platform/host_exception.h"
#include "script_engine/platform/module_file_system.h"
#include "script_engine/proxy_operation.h"

namespace scriptrunner {
namespace {

// The most bytes of a module read in one go.
constexpr int64_t kReadChunkBytes = int64_t{1} << 16;

// Raises the I/O failure that a custom exception of the I/O family carries, as the file
// system's own failure; any other pending exception is raised as it is.
void raise_file_system_exception(NativeCall& call) {
  // A reference into the call's own slot, so resetting it below clears the exception for the call
  // as well.
  std::optional<CallbackException>& pending = call.pending();
  if (pending && pending->kind == CallbackException::Kind::kCustom &&
      platform::is_io_error(pending->typed)) {
    // Moved out first because reset() destroys the stored exception, whose kind and message are
    // still needed for the throw.
    const CallbackException exception = std::move(*pending);
    pending.reset();
    if (exception.typed == platform::HostErrorKind::kNoSuchFile) {
      // The message is the name of the missing file.
      throw platform::ModuleNotFound(exception.message);
    }
    throw Failure(FailureKind::kIo, exception.message);
  }
  // Also reached when nothing is pending, which is the ordinary outcome of a callback that threw
  // nothing.
  raise_callback_exception(pending);
}

// Null passes through as null, leaving callers to decide whether a missing channel matters. A
// value that wraps no native object, or one of another type, is a class-cast failure.
std::shared_ptr<PolyglotProxySeekableByteChannel> channel_of(const ValueRef& value) {
  if (!value) return nullptr;
  auto channel =
      std::dynamic_pointer_cast<PolyglotProxySeekableByteChannel>(value->native_object());
  if (!channel) fail(FailureKind::kClassCast, "The value is not a byte channel of this library.");
  return channel;
}

bool is_uri(const std::string& specifier) {
  static const std::regex scheme(R"([A-Za-z][A-Za-z0-9+.-]*:.*)");
  return std::regex_match(specifier, scheme);
}

}  // namespace

// The bytes travel through the buffer; the returned number is only the count the callback claims.
// A negative room is passed on as 0.
int32_t PolyglotProxySeekableByteChannel::read(const ValueRef& buffer, int32_t room) {
  ProxyOperation operation(callbacks_.read, "read() not supported.");
  platform::ScriptContext& context = operation.context(context_);
  operation.argument(buffer);
  operation.argument(context.make_number(std::max(room, 0)));
  return operation.int32(operation.call(data()));
}

int32_t PolyglotProxySeekableByteChannel::write(const ValueRef& buffer) {
  // No value is made here, but resolving the handle makes a channel without a usable context fail
  // before the callback runs.
  ProxyOperation operation(callbacks_.write, "write() not supported.");
  (void)operation.context(context_);
  operation.argument(buffer);
  return operation.int32(operation.call(data()));
}

int64_t PolyglotProxySeekableByteChannel::position() {
  ProxyOperation operation(callbacks_.position, "position() not supported.");
  return operation.int32(operation.call(data()));
}

ValueRef PolyglotProxySeekableByteChannel::set_position(int64_t position) {
  ProxyOperation operation(callbacks_.set_position, "position(newPosition) not supported.");
  operation.argument(operation.context(context_).make_int64(position));
  // The answer is checked to be a channel of this library or null, then returned as the callback
  // gave it, not replaced by this object.
  ValueRef channel = operation.value(operation.call(data()));
  (void)channel_of(channel);
  return channel;
}

int64_t PolyglotProxySeekableByteChannel::size() {
  ProxyOperation operation(callbacks_.size, "size() not supported.");
  return operation.int32(operation.call(data()));
}

void PolyglotProxySeekableByteChannel::close() {
  ProxyOperation operation(callbacks_.close, "close() not supported.");
  (void)operation.call(data());
}

// Shared by the four operations that map one text to another. The result has to be a value: a
// callback that answers 0 fails in text() instead of yielding an empty path.
std::string PolyglotProxyFileSystem::path_operation(poly_callback callback, const char* unsupported,
                                                    const std::string& argument) {
  ProxyOperation operation(callback, unsupported);
  operation.argument(operation.context(context_.load()).make_string(argument));
  return operation.text(operation.call(data()));
}

std::string PolyglotProxyFileSystem::parse_uri(const std::string& uri) {
  return path_operation(callbacks_.parse_path_uri, "parsePath() not supported.", uri);
}

std::string PolyglotProxyFileSystem::parse_path(const std::string& path) {
  return path_operation(callbacks_.parse_path_string, "parsePath() not supported.", path);
}

std::string PolyglotProxyFileSystem::to_absolute_path(const std::string& path) {
  return path_operation(callbacks_.to_absolute_path, "toAbsolutePath() not supported.", path);
}

std::string PolyglotProxyFileSystem::to_real_path(const std::string& path) {
  return path_operation(callbacks_.to_real_path, "toRealPath() not supported.", path);
}

void PolyglotProxyFileSystem::check_access(const std::string& path, int32_t modes) {
  ProxyOperation operation(callbacks_.check_access, "checkAccess() not supported.");
  platform::ScriptContext& context = operation.context(context_.load());
  operation.argument(context.make_string(path));
  // The callback receives the path first and the modes second, as one number; resolve() passes
  // kRead, so it sees 4.
  operation.argument(context.make_number(modes));
  (void)operation.call_unchecked(data());
  raise_file_system_exception(operation.native_call());
}

std::shared_ptr<PolyglotProxySeekableByteChannel> PolyglotProxyFileSystem::new_byte_channel(
    const std::string& path) {
  ProxyOperation operation(callbacks_.new_byte_channel, "newByteChannel() not supported.");
  operation.argument(operation.context(context_.load()).make_string(path));
  // The result stays a raw handle until exceptions have been raised, since what a throwing
  // callback returned says nothing about a channel.
  const poly_value result = operation.call_unchecked(data());
  raise_file_system_exception(operation.native_call());
  return channel_of(operation.value(result));
}

// Suppose the parser returns './b.mjs' unchanged. Imported from '/app/a.mjs', it is resolved
// against that referrer; imported from a script named 'main', it goes to the to_absolute_path
// callback instead. A parsed path that starts with '/' skips both.
std::string PolyglotProxyFileSystem::resolve(const std::string& specifier,
                                             const std::string& referrer) {
  std::string path = is_uri(specifier) ? parse_uri(specifier) : parse_path(specifier);
  if (!path.starts_with("/")) {
    // Relative to the importing module; a script without a path of its own asks the file
    // system where the path is.
    path = referrer.starts_with("/") ? platform::resolve_module_path(path, referrer, "/")
                                     : to_absolute_path(path);
  }
  // The check is made on the real path and that same string is returned, so the verdict concerns
  // the path the caller will read, not the specifier as written.
  const std::string real = to_real_path(path);
  check_access(real, kRead);
  return real;
}

std::string PolyglotProxyFileSystem::read(const std::string& path) {
  auto channel = new_byte_channel(path);
  if (!channel) fail(FailureKind::kNullPointer, "No byte channel for '" + path + "'.");
  // The channel is closed on every way out.
  struct Closer {
    // A plain reference is enough: the shared pointer is declared before the closer and therefore
    // destroyed after it.
    PolyglotProxySeekableByteChannel& channel;
    ~Closer() {
      // Destructors are noexcept by default, so an exception leaving this one would end the
      // process, even when no other failure is under way.
      try {
        channel.close();
      } catch (const std::exception&) {
        // A channel that cannot close loses nothing that was read.
      }
    }
  } closer{*channel};

  // Reads stop at the size the channel reports, never asking for bytes past its end.
  const int64_t size = channel->size();
  // The buffers belong to the channel's own context, the same one that its read() resolves, and
  // not to whatever context the file system was last given.
  platform::ScriptContext& context =
      fetch_as<Context>(calling_thread(), to_handle(channel->context()))->script();
  std::string text;
  // With a size of 150000 and full reads, the rooms are 65536, 65536 and 18928. A short read only
  // leads to another round, because room is computed from what has been collected. A size of 0 or
  // less yields an empty text.
  while (static_cast<int64_t>(text.size()) < size) {
    const int64_t room = std::min(kReadChunkBytes, size - static_cast<int64_t>(text.size()));
    // A new buffer per round means that written_bytes() holds this round's bytes alone and nothing
    // is appended twice.
    ValueRef buffer = context.make_byte_buffer_with_room(static_cast<size_t>(room));
    // Zero or a negative count ends the loop early, so the text may be shorter than the reported
    // size.
    if (channel->read(buffer, static_cast<int32_t>(room)) <= 0) break;
    const std::string bytes = buffer->written_bytes();
    // The claimed count is not used for copying. A callback that reports progress but wrote
    // nothing would otherwise keep the loop running forever.
    if (bytes.empty()) break;
    text += bytes;
  }
  return text;
}

}  // namespace scriptrunner
