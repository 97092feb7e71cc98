// A native file system behind a context: modules are read through its callbacks and byte
// channels only, its exceptions map onto the import's failures, and channel buffers behave as
// host byte buffers.
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "script_engine/tests/engine_test_support.h"
#include "scriptrunner/poly_api.h"

namespace scriptrunner::testing {
namespace {

using Call = CallbackCall;

// Serves modules from a map in memory through native callbacks and checks what the importing
// script sees. The fixture's `import` evaluates an import statement, which reaches the path
// callbacks, `check_access` and `new_byte_channel`; the channel made there hands out the file's
// bytes. The file system callbacks share one `MemoryFiles` through their data pointer: it holds
// the contents, the failures to throw, and the records that tests read afterwards. Its context
// must be set before a callback makes a value, which `context_with` takes care of. A second kind
// of channel, over `BufferChecks`, is called by scripts directly.
int32_t int32(poly_thread thread, poly_value value) {
  int32_t result = 0;
  EXPECT_EQ(poly_value_as_int32(thread, value, &result), poly_ok);
  return result;
}

// Files in memory, and what the file system's callbacks are to throw where.
struct MemoryFiles {
  // Set by the first `context_with` only. Callbacks that serve later contexts still make their
  // values in this one.
  poly_context context = nullptr;  // a global reference
  std::map<std::string, std::string> files;
  // The requested modes in call order, including those of checks that then failed.
  std::vector<int32_t> access_modes;
  // Path -> {identifier, message} for the callback named in `throwing_in`.
  std::string throwing_in;
  // Has an effect only while `throwing_in` names the running callback.
  std::map<std::string, std::pair<std::string, std::string>> throws;
  int closed = 0;
};

// A channel over one file's bytes.
struct OpenFile {
  // Borrowed, so the `MemoryFiles` must outlive the channel.
  MemoryFiles* files;
  // A copy, so a later change to the map doesn't reach an open channel.
  std::string bytes;
  // The next byte to hand out, at most `bytes.size()`.
  size_t position = 0;
};

// Valid only in the file system's callbacks; those of a channel carry an `OpenFile` or a
// `BufferChecks` instead.
MemoryFiles& files_of(const Call& call) { return *static_cast<MemoryFiles*>(call.data); }

poly_value string_value(poly_thread thread, poly_context context, const std::string& value) {
  poly_value result = nullptr;
  EXPECT_EQ(poly_create_string_utf8(thread, context, value.c_str(), value.size(), &result),
            poly_ok);
  return result;
}

poly_value int_value(poly_thread thread, poly_context context, int64_t value) {
  poly_value result = nullptr;
  EXPECT_EQ(poly_create_int64(thread, context, value, &result), poly_ok);
  return result;
}

// Throws what the test asked for in `callback` on `path`; true when it threw.
bool maybe_throw(poly_thread thread, MemoryFiles& files, const char* callback,
                 const std::string& path) {
  const auto found = files.throws.find(path);
  // Both the callback and the path must match. An empty `throwing_in`, the default, matches none
  // of the callback names passed in.
  if (files.throwing_in != callback || found == files.throws.end()) return false;
  EXPECT_EQ(poly_throw_custom_exception(thread, found->second.first.c_str(),
                                        found->second.second.c_str()),
            poly_ok);
  // The throw does not unwind native code, so a caller that gets true has to return at once
  // without a value.
  return true;
}

// Paths are represented as plain strings, so parsing gives back the same text.
poly_value parse_path(poly_thread thread, poly_callback_info info) {
  Call call = callback_call(thread, info);
  return string_value(thread, files_of(call).context, string_of(thread, call.arguments[0]));
}

poly_value parse_uri(poly_thread thread, poly_callback_info info) {
  Call call = callback_call(thread, info);
  std::string uri = string_of(thread, call.arguments[0]);
  if (uri.starts_with("file://")) uri.erase(0, 7);
  return string_value(thread, files_of(call).context, uri);
}

// Treats the root as the working directory: "m/lib/b.mjs" becomes "/m/lib/b.mjs". It expects a
// relative path, since an absolute one would get a second slash.
poly_value absolute_path(poly_thread thread, poly_callback_info info) {
  Call call = callback_call(thread, info);
  return string_value(thread, files_of(call).context, "/" + string_of(thread, call.arguments[0]));
}

// There are no links in memory, so a path is its own real path; the callback matters as a place to
// throw.
poly_value real_path(poly_thread thread, poly_callback_info info) {
  Call call = callback_call(thread, info);
  const std::string path = string_of(thread, call.arguments[0]);
  if (maybe_throw(thread, files_of(call), "toRealPath", path)) return nullptr;
  return string_value(thread, files_of(call).context, path);
}

// Returning without a pending exception grants the access. The mode is recorded first, so refused
// checks are counted too, and an exception the test asked for takes precedence over the one for a
// missing file.
poly_value check_access(poly_thread thread, poly_callback_info info) {
  Call call = callback_call(thread, info);
  MemoryFiles& files = files_of(call);
  const std::string path = string_of(thread, call.arguments[0]);
  files.access_modes.push_back(int32(thread, call.arguments[1]));
  if (maybe_throw(thread, files, "checkAccess", path)) return nullptr;
  if (files.files.count(path) == 0) {
    EXPECT_EQ(poly_throw_custom_exception(thread, "NoSuchFileException", path.c_str()), poly_ok);
  }
  return nullptr;
}

// Copies what fits into the buffer, or what is left if that is less, and returns the count. With
// 21 bytes in the file, position 16 and room for 8, it copies 5; at the end it copies nothing and
// returns 0.
poly_value channel_read(poly_thread thread, poly_callback_info info) {
  Call call = callback_call(thread, info);
  auto& file = *static_cast<OpenFile*>(call.data);
  const int32_t room = int32(thread, call.arguments[1]);
  const size_t count = std::min(static_cast<size_t>(room), file.bytes.size() - file.position);
  EXPECT_EQ(poly_write_to_byte_buffer(thread, file.files->context, call.arguments[0],
                                      file.bytes.data() + file.position, count),
            poly_ok);
  // Moves by what was copied, which keeps the position within the size; the unsigned subtraction
  // above would wrap otherwise.
  file.position += count;
  return int_value(thread, file.files->context, static_cast<int64_t>(count));
}

// The size of the whole file, not of the part still unread.
poly_value channel_size(poly_thread thread, poly_callback_info info) {
  Call call = callback_call(thread, info);
  auto& file = *static_cast<OpenFile*>(call.data);
  return int_value(thread, file.files->context, static_cast<int64_t>(file.bytes.size()));
}

// Only counts the call. The `OpenFile` stays allocated until `channel_destroy`.
poly_value channel_close(poly_thread thread, poly_callback_info info) {
  Call call = callback_call(thread, info);
  ++static_cast<OpenFile*>(call.data)->files->closed;
  return nullptr;
}

// Ends the ownership that began with `new` in `new_byte_channel`; the data pointer is dead after
// this.
poly_value channel_destroy(poly_thread thread, poly_callback_info info) {
  delete static_cast<OpenFile*>(callback_call(thread, info).data);
  return nullptr;
}

poly_value new_byte_channel(poly_thread thread, poly_callback_info info) {
  Call call = callback_call(thread, info);
  MemoryFiles& files = files_of(call);
  const std::string path = string_of(thread, call.arguments[0]);
  if (maybe_throw(thread, files, "newByteChannel", path)) return nullptr;
  // `at` throws a C++ exception for an absent path, so this relies on `check_access` having
  // refused missing files before.
  auto* file = new OpenFile{&files, files.files.at(path)};
  poly_value channel = nullptr;
  // Callbacks are told apart by position alone. The slots for writing and for the position stay
  // null, because modules are only read from front to back.
  EXPECT_EQ(poly_create_proxy_seekable_byte_channel(
                thread, files.context, file, nullptr, channel_close, channel_read, nullptr, nullptr,
                nullptr, channel_size, nullptr, channel_destroy, &channel),
            poly_ok);
  return channel;
}

class poly_fs : public IsolateTest {
 protected:
  // Module a imports b by a relative path and adds 1 to its 41, so a result of 42 proves that both
  // were loaded. The base fixture comes first, as it provides the thread used here.
  void SetUp() override {
    IsolateTest::SetUp();
    files_.files["/m/a.mjs"] = "import { b } from './lib/b.mjs';\nexport const a = b + 1;\n";
    files_.files["/m/lib/b.mjs"] = "export const b = 41;\n";
    context_ = context_with(file_system(true));
  }

  // `tied` is only remembered in `tie_` and takes effect in the next `context_with`, so the two
  // calls belong together in this order.
  poly_file_system file_system(bool tied) {
    poly_file_system made = nullptr;
    EXPECT_EQ(poly_create_proxy_file_system(thread_, &files_, parse_uri, parse_path, check_access,
                                            nullptr, nullptr, new_byte_channel, nullptr,
                                            absolute_path, real_path, nullptr, nullptr, &made),
              poly_ok);
    tie_ = tied;
    return made;
  }

  ::poly_context context_with(poly_file_system file_system) {
    poly_context_builder builder = nullptr;
    EXPECT_EQ(poly_create_context_builder(thread_, nullptr, 0, &builder), poly_ok);
    EXPECT_EQ(poly_context_builder_allow_buffer_access_constrained_policy(thread_, builder, true),
              poly_ok);
    EXPECT_EQ(poly_context_builder_set_file_system(thread_, builder, file_system), poly_ok);
    ::poly_context context = build_context(thread_, &output_, nullptr, builder);
    // The callbacks keep using the context long after this function, so they get a reference
    // instead of the local handle.
    poly_reference shared = nullptr;
    EXPECT_EQ(poly_create_reference(thread_, context, &shared), poly_ok);
    if (files_.context == nullptr) files_.context = shared;
    // A file system has to be told its context before its operations work; leaving this out is
    // what the untied test is about.
    if (tie_) {
      EXPECT_EQ(poly_file_system_set_context(thread_, file_system, shared), poly_ok);
    }
    return context;
  }

  // What an import of `module` prints: its value of `use`, or "E:" and the rejection.
  std::string import(const std::string& module, const std::string& use,
                     ::poly_context context = nullptr) {
    // Output collects across evaluations, so it is cleared to leave only what this import prints.
    output_.clear();
    // `use` is an expression over the module `m`, such as "m.b". The `catch` comes after the
    // `then`, so an error while evaluating `use` is printed with "E:" as well. The module name is
    // pasted between quotes and must not contain one.
    const std::string statement = "import('" + module + "').then(m => print(" + use +
                                  ")).catch(e => print('E:' + e.message))";
    EXPECT_EQ(eval(thread_, context != nullptr ? context : context_, statement.c_str()), poly_ok);
    // Read straight after the evaluation, so the import's promise callbacks must have run by the
    // time `eval` returns.
    std::string printed = output_.text();
    if (!printed.empty() && printed.back() == '\n') printed.pop_back();
    return printed;
  }

  MemoryFiles files_;
  Output output_;
  ::poly_context context_ = nullptr;
  bool tie_ = true;
};

TEST_F(poly_fs, ImportsAModuleGraphThroughTheFileSystem) {
  EXPECT_EQ(import("/m/a.mjs", "m.a + ' ' + Object.prototype.toString.call(m)"),
            "42 [object Module]");
  // Every module was checked for reading (4), and every channel closed.
  EXPECT_EQ(files_.access_modes, (std::vector<int32_t>{4, 4}));
  EXPECT_EQ(files_.closed, 2);
  // URIs and paths without a referrer's directory go through the file system too.
  EXPECT_EQ(import("file:///m/lib/b.mjs", "m.b"), "41");
  // Without a leading slash, `absolute_path` turns this into the same file as above.
  EXPECT_EQ(import("m/lib/b.mjs", "m.b"), "41");
}

TEST_F(poly_fs, MissingAndHostOnlyModulesAreNotFound) {
  EXPECT_EQ(import("/m/none.mjs", "m"), "E:Cannot find module '/m/none.mjs'");
  // A writable array, since `mkdtemp` replaces the X's in place.
  char pattern[] = "/tmp/script_engine_fs_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string host_file = std::string(pattern) + "/host.mjs";
  // The temporary stream closes at the end of the statement, so the file is complete on disk
  // before the import. As it isn't in `files_`, the import must still fail, which shows that the
  // disk isn't consulted.
  std::ofstream(host_file) << "export const x = 1;\n";
  EXPECT_EQ(import(host_file, "m.x"), "E:Cannot find module '" + host_file + "'");
  std::filesystem::remove_all(pattern);
}

TEST_F(poly_fs, ExceptionsOfTheFileSystemMapOntoTheImport) {
  // The same identifier has different results by callback: NoSuchFileException becomes "Cannot
  // find module" from checkAccess and newByteChannel, but keeps its own message from toRealPath.
  // The lower-case "ioexception" checks that an identifier in another spelling still delivers its
  // message.
  const struct {
    const char* callback;
    const char* identifier;
    const char* message;
    const char* rejection;
  } cases[] = {
      // Missing files name the file; other exceptions give their own message.
      {"checkAccess", "NoSuchFileException", "/m/a.mjs", "E:Cannot find module '/m/a.mjs'"},
      {"newByteChannel", "NoSuchFileException", "/m/a.mjs", "E:Cannot find module '/m/a.mjs'"},
      {"checkAccess", "SecurityException", "no access to /m/a.mjs", "E:no access to /m/a.mjs"},
      {"checkAccess", "IOException", "disk failed", "E:disk failed"},
      {"checkAccess", "ioexception", "not an I/O kind", "E:not an I/O kind"},
      {"toRealPath", "NoSuchFileException", "real path of /m/a.mjs", "E:real path of /m/a.mjs"},
  };
  for (const auto& each : cases) {
    files_.throwing_in = each.callback;
    // Replaces the whole map, so nothing of the previous case remains.
    files_.throws = {{"/m/a.mjs", {each.identifier, each.message}}};
    // A new context each time: modules once loaded stay in a context's module map.
    ::poly_context context = context_with(file_system(true));
    EXPECT_EQ(import("/m/a.mjs", "m.a", context), each.rejection)
        << each.callback << " " << each.identifier;
  }
}

TEST_F(poly_fs, FileSystemNeverTiedToAContextFailsItsOperations) {
  ::poly_context untied = context_with(file_system(false));
  // `files_.context` is already set by `SetUp`, so the callbacks themselves could make values; the
  // missing tie is the only difference. Only the "E:" prefix is checked, not the wording.
  const std::string printed = import("/m/a.mjs", "m.a", untied);
  EXPECT_TRUE(printed.starts_with("E:")) << printed;
}

// A channel whose callbacks check the host byte buffers they receive.
struct BufferChecks {
  poly_context context = nullptr;
  int32_t room = -1;
  // The statuses here start as the opposite of what the test expects, so a callback that was not
  // called can't pass.
  poly_status four_bytes = poly_generic_failure;
  poly_status seven_more = poly_ok;
  std::string written;
  poly_status write_into_read_only = poly_ok;
  int32_t first_byte_after_script_write = 0;
  // 64 bits wide, so that a test can set a position that doesn't fit into 32.
  int64_t position = 0;
};

poly_value checking_read(poly_thread thread, poly_callback_info info) {
  Call call = callback_call(thread, info);
  auto& checks = *static_cast<BufferChecks*>(call.data);
  checks.room = int32(thread, call.arguments[1]);
  // Two writes to one buffer: the second continues after the first instead of starting over. The
  // returned 4 counts the first alone, and the script receives just "four".
  checks.four_bytes =
      poly_write_to_byte_buffer(thread, checks.context, call.arguments[0], "four", 4);
  checks.seven_more =
      poly_write_to_byte_buffer(thread, checks.context, call.arguments[0], "sevenXX", 7);
  return int_value(thread, checks.context, 4);
}

poly_value checking_write(poly_thread thread, poly_callback_info info) {
  Call call = callback_call(thread, info);
  auto& checks = *static_cast<BufferChecks*>(call.data);
  // Zeroed and larger than the input, so the bytes after "abc" end the string that is built below.
  // A test may write at most 7 bytes, or the terminator is lost.
  char bytes[8] = {};
  EXPECT_EQ(
      poly_read_from_byte_buffer(thread, checks.context, call.arguments[0], bytes, sizeof(bytes)),
      poly_ok);
  checks.written = bytes;
  // Tried after the read, and expected to fail because the buffer is read-only.
  checks.write_into_read_only =
      poly_write_to_byte_buffer(thread, checks.context, call.arguments[0], "x", 1);
  // A script's ArrayBuffer over the read-only bytes is a copy: writing it leaves them alone.
  poly_value global = nullptr;
  EXPECT_EQ(poly_context_get_bindings(thread, checks.context, "js", &global), poly_ok);
  EXPECT_EQ(poly_value_put_member(thread, global, "readOnlyBytes", call.arguments[0]), poly_ok);
  poly_value first_byte = nullptr;
  // The two `new ArrayBuffer` calls make separate copies. The first gets 120 ('x') as its first
  // byte; the second still shows the original 97 ('a').
  EXPECT_EQ(eval(thread, checks.context,
                 "new Uint8Array(new ArrayBuffer(readOnlyBytes))[0] = 120;"
                 "new Uint8Array(new ArrayBuffer(readOnlyBytes))[0]",
                 &first_byte),
            poly_ok);
  checks.first_byte_after_script_write = int32(thread, first_byte);
  // Reports the length of the text as the bytes taken, 3 for "abc", which the script prints.
  return int_value(thread, checks.context, static_cast<int64_t>(checks.written.size()));
}

poly_value checking_position(poly_thread thread, poly_callback_info info) {
  Call call = callback_call(thread, info);
  auto& checks = *static_cast<BufferChecks*>(call.data);
  return int_value(thread, checks.context, checks.position);
}

TEST_F(poly_fs, ChannelBuffersAndPositions) {
  BufferChecks checks;
  checks.context = files_.context;
  poly_value channel = nullptr;
  // No destroy callback is given, since `checks` lives on the stack and needs no freeing. The
  // other null slots are operations the channel doesn't support.
  ASSERT_EQ(poly_create_proxy_seekable_byte_channel(
                thread_, files_.context, &checks, nullptr, nullptr, checking_read, checking_write,
                checking_position, nullptr, nullptr, nullptr, nullptr, &channel),
            poly_ok);
  poly_value global = nullptr;
  ASSERT_EQ(poly_context_get_bindings(thread_, context_, "js", &global), poly_ok);
  ASSERT_EQ(poly_value_put_member(thread_, global, "channel", channel), poly_ok);

  // 4 bytes into 10 of room succeed and leave 6: 7 more overflow and copy nothing.
  ASSERT_EQ(eval(thread_, context_,
                 "const r = channel.read(10);"
                 "print(r.count + ' ' + String.fromCharCode(...new Uint8Array(r.bytes)))"),
            poly_ok);
  EXPECT_EQ(output_.text(), "4 four\n");
  EXPECT_EQ(checks.room, 10);
  EXPECT_EQ(checks.four_bytes, poly_ok);
  EXPECT_EQ(checks.seven_more, poly_generic_failure);

  // Bytes to write come in a read-only buffer.
  output_.clear();
  ASSERT_EQ(eval(thread_, context_, "print(channel.write(new Uint8Array([97, 98, 99])))"), poly_ok);
  EXPECT_EQ(output_.text(), "3\n");
  EXPECT_EQ(checks.written, "abc");
  EXPECT_EQ(checks.write_into_read_only, poly_generic_failure);
  EXPECT_EQ(checks.first_byte_after_script_write, 'a');

  // Positions travel as 32-bit numbers.
  output_.clear();
  // The largest signed 32-bit number still passes.
  checks.position = 2147483647;
  ASSERT_EQ(eval(thread_, context_, "print(channel.position())"), poly_ok);
  EXPECT_EQ(output_.text(), "2147483647\n");
  // Above 2147483647, so the script gets an exception rather than a wrapped, negative number.
  checks.position = 3000000000;
  output_.clear();
  ASSERT_EQ(eval(thread_, context_,
                 "try { channel.position(); print('fits') } catch (e) { print('too large') }"),
            poly_ok);
  EXPECT_EQ(output_.text(), "too large\n");
  // A new position is an integer; the channel never sees anything else.
  output_.clear();
  // The slot for setting a position is null, yet the message is about integers: the value is
  // checked before the missing callback matters. The string '1' is refused too, not converted.
  ASSERT_EQ(eval(thread_, context_,
                 "for (const p of [1e300, NaN, -Infinity, 1.5, '1']) {"
                 "  try { channel.position(p); print('moved') } catch (e) { print(e.message) } }"),
            poly_ok);
  std::string refused;
  for (int i = 0; i < 5; ++i) refused += "A position must be an integer.\n";
  EXPECT_EQ(output_.text(), refused);
  output_.clear();
  // A null callback shows up in the script as an ordinary error that names the operation.
  ASSERT_EQ(eval(thread_, context_, "try { channel.size() } catch (e) { print(e.message) }"),
            poly_ok);
  EXPECT_EQ(output_.text(), "size() not supported.\n");
}

}  // namespace
}  // namespace scriptrunner::testing
