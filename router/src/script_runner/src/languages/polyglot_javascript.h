// The JavaScript layer of the language object, and the temporary globals its snippets use.
//
// Java_script_interface names the language "js" and fills the language-specific operations
// by evaluating small snippets under the source name "(internal)", which error backtraces
// leave out. Scoped_global hands a script value to such a snippet: it keeps the value under a
// random global name for the life of the object.
//
// Both run on the language's thread.

#ifndef ROUTER_SRC_SCRIPT_RUNNER_SRC_LANGUAGES_POLYGLOT_JAVASCRIPT_H_
#define ROUTER_SRC_SCRIPT_RUNNER_SRC_LANGUAGES_POLYGLOT_JAVASCRIPT_H_

#include <memory>
#include <string>
#include <vector>

#include "languages/polyglot_language.h"
#include "utils/polyglot_store.h"

namespace shcore::polyglot {

class Scoped_global {
 public:
  // Sets `value` (when not null) as the global of a new random name.
  Scoped_global(const Polyglot_language* language, poly_value value = nullptr);
  Scoped_global(const Scoped_global&) = delete;
  Scoped_global& operator=(const Scoped_global&) = delete;
  // Removes the global; a failure is logged.
  ~Scoped_global();

  // Evaluates `code` with every "<<global>>" replaced by the global's name; the result
  // belongs to the caller's handle scope. Polyglot_error on failure.
  poly_value execute(const std::string& code) const;

  // "___" + 10 characters of "abcdefABCDEF0123456789" + "___".
  [[nodiscard]] const std::string& name() const { return m_name; }

 private:
  const Polyglot_language* m_language;
  std::string m_name;
};

class Java_script_interface : public Polyglot_language {
 public:
  using Polyglot_language::Polyglot_language;
  ~Java_script_interface() override;

  [[nodiscard]] const char* get_language_id() const override { return "js"; }
  void initialize(const std::shared_ptr<IFile_system>& file_system = {}) override;
  void finalize() override;
  [[nodiscard]] poly_value undefined() const override { return m_undefined.get(); }
  [[nodiscard]] bool is_undefined(poly_value value) const override;
  [[nodiscard]] poly_value array_buffer(const std::string& bytes) const override;
  bool is_object(poly_value value, std::string* class_name = nullptr) const override;
  // The 33 reserved words, the same list on every call.
  [[nodiscard]] const std::vector<std::string>& keywords() const override;
  // Error(message, {cause: cause}); the message reaches the script as a value, never as code.
  [[nodiscard]] poly_value create_exception_object(const std::string& message,
                                                   poly_value cause) const override;

 private:
  Store m_undefined;
};

}  // namespace shcore::polyglot

#endif  // ROUTER_SRC_SCRIPT_RUNNER_SRC_LANGUAGES_POLYGLOT_JAVASCRIPT_H_
