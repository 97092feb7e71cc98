// A language with a native file system: modules load through it, each callback of the file
// system and its channels reaches its own operation, and failures reach the scripts.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "languages/tests/memory_file_system.h"
#include "native_wrappers/polyglot_file_system_wrapper.h"
#include "native_wrappers/polyglot_handlers.h"
#include "native_wrappers/polyglot_seekable_channel_wrapper.h"
#include "native_wrappers/tests/wrapper_test_support.h"
#include "script_runner_value.h"
#include "utils/polyglot_scope.h"

namespace shcore::polyglot::test {
namespace {

using shcore::Value;
using Fs_holder = Polyglot_file_system_wrapper::Holder;
using Channel_holder = Polyglot_seekable_channel_wrapper::Holder;

constexpr const char* k_module_a = "import { b } from './lib/b.mjs';\nexport const a = b + 1;\n";
constexpr const char* k_module_b = "export const b = 41;\n";

// A test language that counts the contexts it builds.
class Building_language : public Counting_language {
 public:
  using Counting_language::Counting_language;
  mutable int builds = 0;

 protected:
  poly_status build_context(poly_context_builder builder, poly_context* context) const override {
    ++builds;
    return Counting_language::build_context(builder, context);
  }
};

class binding_fs : public ::testing::Test {
 protected:
  void SetUp() override {
    m_files->add_file("/m/a.mjs", k_module_a);
    m_files->add_file("/m/lib/b.mjs", k_module_b);
    m_common.initialize({});
  }
  void TearDown() override {
    if (m_language) m_language->finalize();
    m_language.reset();
    m_common.finalize();
  }

  void start(const std::string& debug_port = "") {
    m_language = std::make_shared<Building_language>(&m_common, debug_port);
    m_language->initialize(m_files);
  }

  std::string text(const std::string& code) { return m_language->execute(code).descr(); }

  // The value of `use` in the imported module `m`, or "E:" and the rejection. The import
  // settles before the statement that started it returns.
  std::string import(const std::string& module, const std::string& use = "m.a") {
    (void)m_language->execute("globalThis.out = 'unsettled'; import('" + module +
                              "').then(m => { out = " + use +
                              " }, e => { out = 'E:' + e.message })");
    return text("out");
  }

  // A global function over the file system's or a channel's callback.
  template <typename Holder, typename Data>
  void set_function(const std::string& name, poly_callback callback, std::shared_ptr<Data> data) {
    auto* holder = new Holder(std::move(data), m_language);
    m_common.registry().add(holder);
    const Polyglot_scope scope(m_language->thread());
    poly_value function = nullptr;
    ASSERT_EQ(poly_create_function(m_language->thread(), m_language->context(), callback, holder,
                                   &function),
              poly_ok);
    m_language->set_global(name, function);
  }

  // The channel of `path`, as the global "ch".
  void set_channel(const std::string& path, std::shared_ptr<ISeekable_channel> channel = nullptr) {
    if (!channel) channel = m_files->new_byte_channel(path);
    const Polyglot_scope scope(m_language->thread());
    m_language->set_global("ch",
                           Polyglot_seekable_channel_wrapper(m_language).wrap(std::move(channel)));
    m_files->clear_calls();
  }

  std::shared_ptr<Memory_file_system> m_files = std::make_shared<Memory_file_system>();
  Recording_common_context m_common;
  std::shared_ptr<Building_language> m_language;
};

TEST_F(binding_fs, ModulesLoadThroughTheFileSystem) {
  start();
  EXPECT_EQ(import("/m/a.mjs"), "42");
  EXPECT_EQ(m_language->builds, 1);
  EXPECT_EQ(m_files->calls(),
            (std::vector<std::string>{
                "parse_string_path /m/a.mjs", "to_real_path /m/a.mjs", "check_access /m/a.mjs 4",
                "new_byte_channel /m/a.mjs", "size /m/a.mjs", "read /m/a.mjs 57", "close /m/a.mjs",
                "parse_string_path ./lib/b.mjs", "to_real_path /m/lib/b.mjs",
                "check_access /m/lib/b.mjs 4", "new_byte_channel /m/lib/b.mjs", "size /m/lib/b.mjs",
                "read /m/lib/b.mjs 21", "close /m/lib/b.mjs"}));
  // A URI, and a relative path with no module to be relative to.
  m_files->add_file("/m/c.mjs", "export const c = 3;\n");
  m_files->add_file("/m/d.mjs", "export const d = 4;\n");
  m_files->clear_calls();
  EXPECT_EQ(import("file:///m/c.mjs", "m.c"), "3");
  EXPECT_EQ(m_files->calls().front(), "parse_uri_path file:///m/c.mjs");
  m_files->clear_calls();
  EXPECT_EQ(import("m/d.mjs", "m.d"), "4");
  EXPECT_EQ(m_files->calls().at(1), "to_absolute_path m/d.mjs");
}

TEST_F(binding_fs, EachCallbackReachesItsOperation) {
  start();
  // The four the engine never calls, through functions over the same callbacks.
  const auto& fs = Polyglot_file_system_wrapper::k_callbacks;
  const auto& channel = Polyglot_seekable_channel_wrapper::k_callbacks;
  set_function<Fs_holder>("createDirectory", fs.create_directory,
                          std::static_pointer_cast<IFile_system>(m_files));
  set_function<Fs_holder>("remove", fs.remove, std::static_pointer_cast<IFile_system>(m_files));
  set_function<Channel_holder>("isOpen", channel.is_open, m_files->new_byte_channel("/m/a.mjs"));
  set_function<Channel_holder>("truncate", channel.truncate,
                               m_files->new_byte_channel("/m/lib/b.mjs"));
  set_channel("/m/a.mjs");
  const struct {
    const char* code;
    const char* result;
    const char* call;
  } cases[] = {
      {"createDirectory('/d')", "null", "create_directory /d"},
      {"remove('/d')", "null", "remove /d"},
      {"isOpen()", "true", "is_open /m/a.mjs"},
      {"truncate(7).size()", "7", "truncate /m/lib/b.mjs 7"},
      {"const r = ch.read(6); r.count + ' ' + String.fromCharCode(...new Uint8Array(r.bytes))",
       "6 import", "read /m/a.mjs 6"},
      {"ch.position()", "6", "position /m/a.mjs"},
      {"ch.position(1).position()", "1", "set_position /m/a.mjs 1"},
      {"ch.write(new Uint8Array([88, 89]))", "2", "write /m/a.mjs XY"},
      {"ch.size()", "57", "size /m/a.mjs"},
      {"ch.close()", "undefined", "close /m/a.mjs"},
  };
  for (const auto& each : cases) {
    m_files->clear_calls();
    EXPECT_EQ(text(each.code), each.result) << each.code;
    ASSERT_FALSE(m_files->calls().empty()) << each.code;
    EXPECT_EQ(m_files->calls().front(), each.call) << each.code;
  }
  EXPECT_EQ(m_files->contents("/m/a.mjs")->substr(0, 4), "iXYo");
  EXPECT_EQ(*m_files->contents("/m/lib/b.mjs"), "export ");
}

TEST_F(binding_fs, ChannelReadsMovesAndArgumentChecks) {
  start();
  set_channel("/m/a.mjs");
  // No room: an empty buffer reaches the channel.
  EXPECT_EQ(text("const r = ch.read(0); r.count + ' ' + r.bytes.byteLength"), "0 0");
  EXPECT_EQ(m_files->calls(), std::vector<std::string>{"read /m/a.mjs 0"});
  // Moving or cutting answers another proxy over the same channel.
  set_function<Channel_holder>("truncate", Polyglot_seekable_channel_wrapper::k_callbacks.truncate,
                               m_files->new_byte_channel("/m/a.mjs"));
  EXPECT_EQ(text("const moved = ch.position(3); (moved !== ch) + ' ' + ch.position()"), "true 3");
  EXPECT_EQ(text("const cut = truncate(10); (cut !== truncate(10)) + ' ' + cut.size()"), "true 10");
  set_function<Fs_holder>("checkAccess", Polyglot_file_system_wrapper::k_callbacks.check_access,
                          std::static_pointer_cast<IFile_system>(m_files));
  EXPECT_EQ(text("try { checkAccess('/m/a.mjs'); 'ran' } catch (e) { e.message }"),
            "checkAccess(...) takes 2 arguments");
}

TEST_F(binding_fs, FailuresOfTheFileSystemRejectTheImport) {
  start();
  EXPECT_EQ(import("/m/none.mjs"), "E:Cannot find module '/m/none.mjs'");
  m_files->fail("check_access", "/m/a.mjs", "IOException", "disk failed");
  EXPECT_EQ(import("/m/a.mjs"), "E:disk failed");
}

TEST(binding_fs_interface, ListingADirectoryIsUnsupportedUnlessImplemented) {
  Memory_file_system files;
  try {
    (void)files.list_directory("/m");
    FAIL() << "no error";
  } catch (const Script_runner_exception& error) {
    EXPECT_STREQ(error.type_name(), "UnsupportedOperationException");
  }
}

// A channel that claims to have read more than there was room for.
class Boasting_channel : public ISeekable_channel {
 public:
  [[nodiscard]] bool is_open() const override { return true; }
  void close() override {}
  std::int64_t read(char*, std::size_t length) override {
    return static_cast<std::int64_t>(length) + 1;
  }
  std::int64_t write(const char*, std::size_t) override { return 0; }
  [[nodiscard]] std::int64_t position() override { return 0; }
  void set_position(std::int64_t) override {}
  [[nodiscard]] std::int64_t size() override { return 0; }
  void truncate(std::int64_t) override {}
};

TEST_F(binding_fs, ReadsAtTheEndAndReadsBeyondTheRoom) {
  // A size beyond the contents makes the engine read at the end, which ends the loading.
  m_files->report_size("/m/lib/b.mjs", 100);
  start();
  EXPECT_EQ(import("/m/a.mjs"), "42");
  const auto calls = m_files->calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "read /m/lib/b.mjs 100"), 1);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "read /m/lib/b.mjs 79"), 1);

  set_channel("/m/a.mjs", std::make_shared<Boasting_channel>());
  EXPECT_EQ(text("try { ch.read(2); 'read' } catch (e) { e.message }"),
            "read() returned more bytes than requested");
}

struct Take {
  static constexpr std::string_view name = "take";
  static constexpr std::size_t argc = 1;
  static Value call(Counting_language&, const std::vector<Value>& args) {
    return Value(static_cast<int>(args[0].get_type()));
  }
};

TEST_F(binding_fs, ChannelsAreNoNativeObjects) {
  start();
  m_language->set_global_function("take", native_handler_fixed_args<Counting_language, Take>,
                                  m_language.get());
  // The engine's channel is a host object with the usual prototype, and no native data: it
  // reaches native code as a script object.
  set_channel("/m/a.mjs");
  EXPECT_EQ(text("take(ch)"), std::to_string(static_cast<int>(shcore::Value_type::ScriptObject)));
  // A proxy whose holder has the native objects' kind but holds a channel is no native
  // object either: it cannot be converted.
  auto* holder = new Channel_holder(m_files->new_byte_channel("/m/a.mjs"), m_language);
  m_common.registry().add(holder);
  {
    const Polyglot_scope scope(m_language->thread());
    poly_value proxy = nullptr;
    ASSERT_EQ(poly_create_proxy_array(m_language->thread(), m_language->context(), holder, nullptr,
                                      nullptr, nullptr, nullptr, nullptr, nullptr, &proxy),
              poly_ok);
    m_language->set_global("p", proxy);
  }
  EXPECT_EQ(text("try { take(p) } catch (e) { e.message.split(':')[0] }"),
            "Cannot convert value to native value");
}

TEST_F(binding_fs, ADebugPortWithAFileSystemBuildsOneContext) {
  start("9229");
  EXPECT_EQ(m_language->builds, 1);
  EXPECT_EQ(import("/m/a.mjs"), "42");
}

}  // namespace
}  // namespace shcore::polyglot::test
