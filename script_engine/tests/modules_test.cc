// ES modules: import() and static imports through the context's file system.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "script_engine/tests/engine_test_support.h"
#include "scriptrunner/poly_api.h"

namespace scriptrunner::testing {
namespace {

// Gives each test a temporary directory with small modules and one Output that its contexts print
// to. Tests make a context with or without file access, evaluate an import statement and read the
// printed text, which carries both results and rejections.
class poly_modules : public IsolateTest {
 protected:
  void SetUp() override {
    IsolateTest::SetUp();
    // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/script_engine_modules_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    directory_ = pattern;
    write("m.mjs", "export const o = { f: (x) => x * 21 };\n");
    // The relative path belongs to the importing file, so it names lib/b.mjs in the test's
    // directory and not a path under the process's working directory.
    write("a.mjs", "import { b } from './lib/b.mjs';\nexport const a = b + 1;\n");
    write("lib/b.mjs", "export const b = 40;\n");
    // Lacks a binding name, so it exists on disk but cannot be parsed.
    write("broken.mjs", "export const = 1;\n");
  }
  void TearDown() override {
    // The base class finishes first, so the module files are still there while it cleans up.
    IsolateTest::TearDown();
    std::filesystem::remove_all(directory_);
  }

  void write(const std::string& name, const std::string& text) {
    const std::filesystem::path path = std::filesystem::path(directory_) / name;
    // Creates lib/ for "lib/b.mjs"; for the other files the directory already exists, which is not
    // an error.
    std::filesystem::create_directories(path.parent_path());
    // The temporary stream is closed at the end of the statement, so the text is on disk before a
    // script can import it.
    std::ofstream(path) << text;
  }

  ::poly_context context_with_io(bool allow_io) {
    poly_context_builder builder = nullptr;
    // EXPECT is used since ASSERT can only appear in functions that return void.
    EXPECT_EQ(poly_create_context_builder(thread_, nullptr, 0, &builder), poly_ok);
    EXPECT_EQ(poly_context_builder_allow_io(thread_, builder, allow_io), poly_ok);
    return build_context(thread_, &output_, nullptr, builder);
  }

  // The statement shape the executor runs: import, call, report a rejection.
  std::string import_statement(const std::string& module, const std::string& use) {
    // For "/d/m.mjs" and "m.a" this gives import('/d/m.mjs').then(m => print(m.a)).catch(e =>
    // print('E:' + e)). The path is inserted without escaping, so it must not contain a quote. A
    // failed import ends in the catch, so the evaluation itself still returns poly_ok.
    return "import('" + module + "').then(m => print(" + use + ")).catch(e => print('E:' + e))";
  }

  std::string directory_;
  Output output_;
};

TEST_F(poly_modules, ImportSettlesBeforeEvalReturns) {
  ::poly_context context = context_with_io(true);
  poly_value promise = nullptr;
  ASSERT_EQ(
      poly_context_eval(thread_, context, "js", "(internal)",
                        import_statement(directory_ + "/m.mjs", "m.o.f(2)").c_str(), &promise),
      poly_ok);
  EXPECT_NE(promise, nullptr);
  // No further call is made after the evaluation, so both the import and its then callback must
  // have run inside it. The value is 2 * 21 = 42.
  EXPECT_EQ(output_.text(), "42\n");

  // Static imports resolve against the importing module; a second import reuses the module.
  output_.clear();
  ASSERT_EQ(eval(thread_, context, import_statement(directory_ + "/a.mjs", "m.a").c_str()),
            poly_ok);
  ASSERT_EQ(eval(thread_, context, import_statement(directory_ + "/lib/b.mjs", "m.b").c_str()),
            poly_ok);
  // a.mjs takes 40 from lib/b.mjs and adds 1, which gives 41; importing lib/b.mjs directly then
  // prints 40.
  EXPECT_EQ(output_.text(), "41\n40\n");
}

// Each failure is read from the output, not from the status: the rejection is caught in script,
// and one context serves all three imports in turn.
TEST_F(poly_modules, FailedImportsRejectNamingTheModule) {
  ::poly_context context = context_with_io(true);
  const std::string missing = directory_ + "/missing.mjs";
  ASSERT_EQ(eval(thread_, context, import_statement(missing, "'loaded'").c_str()), poly_ok);
  EXPECT_EQ(output_.text(), "E:Error: Cannot find module '" + missing + "'\n");

  output_.clear();
  ASSERT_EQ(
      eval(thread_, context, import_statement(directory_ + "/broken.mjs", "'loaded'").c_str()),
      poly_ok);
  // rfind with position 0 is a prefix test. Only the error type is pinned, as the rest of the
  // message depends on the parser's wording.
  EXPECT_EQ(output_.text().rfind("E:SyntaxError", 0), 0u) << output_.text();

  // A module whose own import is missing fails too, and the context goes on.
  write("needs_missing.mjs", "import './missing.mjs';\n");
  output_.clear();
  ASSERT_EQ(
      eval(thread_, context, import_statement(directory_ + "/needs_missing.mjs", "'x'").c_str()),
      poly_ok);
  // The message names the file that is missing, with its resolved path, and not needs_missing.mjs,
  // which was found.
  EXPECT_EQ(output_.text(), "E:Error: Cannot find module '" + missing + "'\n");
}

// m.mjs exists, so the error can only come from the denied access. It arrives as an ordinary
// rejection that the script can catch.
TEST_F(poly_modules, NoFileAccessRefusesImports) {
  ::poly_context context = context_with_io(false);
  ASSERT_EQ(eval(thread_, context, import_statement(directory_ + "/m.mjs", "m.o.f(2)").c_str()),
            poly_ok);
  EXPECT_EQ(output_.text(), "E:Error: Cannot load module '" + directory_ +
                                "/m.mjs': file access is not allowed in this context\n");
}

TEST_F(poly_modules, ModuleSourcesImportRelativeToTheirName) {
  ::poly_context context = context_with_io(true);
  poly_source_builder builder = nullptr;
  // No such file is written: the source text is passed in memory, and the name only serves as the
  // base against which './m.mjs' is resolved.
  const std::string name = directory_ + "/main.mjs";
  ASSERT_EQ(poly_create_source_builder(thread_, "js", name.c_str(),
                                       "import { o } from './m.mjs'; print(o.f(1));", &builder),
            poly_ok);
  // This type makes the text a module; as a plain script the static import would be a syntax
  // error.
  ASSERT_EQ(poly_source_builder_set_mime_type(thread_, builder, "application/javascript+module"),
            poly_ok);
  poly_source source = nullptr;
  ASSERT_EQ(poly_source_builder_build(thread_, builder, &source), poly_ok);
  ASSERT_EQ(poly_context_eval_source(thread_, context, source, nullptr), poly_ok);
  EXPECT_EQ(output_.text(), "21\n");

  // An evaluation error of a module is the evaluation's script exception.
  ASSERT_EQ(
      poly_create_source_builder(thread_, "js", name.c_str(), "throw new TypeError('m')", &builder),
      poly_ok);
  ASSERT_EQ(poly_source_builder_set_mime_type(thread_, builder, "application/javascript+module"),
            poly_ok);
  ASSERT_EQ(poly_source_builder_build(thread_, builder, &source), poly_ok);
  // The second source has the same name as the first, yet its own code runs. Unlike an import()
  // rejection, the error shows in the status.
  EXPECT_EQ(poly_context_eval_source(thread_, context, source, nullptr), poly_pending_exception);
  EXPECT_EQ(last_error(thread_), "TypeError: m");
}

}  // namespace
}  // namespace scriptrunner::testing
