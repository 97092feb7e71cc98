/*
 * Does the language-specific work by running short JavaScript snippets on values held by native
 * code. A value is set as a global under a random name, the name replaces the placeholder in the
 * snippet, the snippet is evaluated, and the global is removed when its Scoped_global goes out of
 * scope. initialize() uses this once to obtain the undefined value that later calls hand out, and
 * finalize() drops that value before the base class closes the context.
 */
#include "languages/polyglot_javascript.h"

#include <exception>

#include "native_wrappers/polyglot_object.h"
#include "utils/polyglot_error.h"
#include "utils/polyglot_utils.h"
#include "utils/utils_string.h"

namespace shcore::polyglot {

namespace {

// Each of these characters may appear in an identifier, and the leading underscores of the name
// keep a drawn digit from coming first.
constexpr const char* k_name_alphabet = "abcdefABCDEF0123456789";
constexpr const char* k_placeholder = "<<global>>";

}  // namespace

// ---- Scoped_global

Scoped_global::Scoped_global(const Polyglot_language* language, poly_value value)
    : m_language(language),
      m_name(str_format("___%s___", get_random_string(10, k_name_alphabet).c_str())) {
  if (value != nullptr) m_language->globals()->set_poly_member(m_name, value);
}

Scoped_global::~Scoped_global() {
  try {
    // Also reached when no value was set: the snippet may have created the global itself, as the
    // one in initialize() does. An exception must not leave a destructor, hence the log.
    m_language->globals()->remove_member(m_name);
  } catch (const std::exception& error) {
    log_binding_error("polyglot error while cleaning temporary global '%s': %s", m_name.c_str(),
                      error.what());
  }
}

poly_value Scoped_global::execute(const std::string& code) const {
  const std::string script = str_replace(code, k_placeholder, m_name);
  poly_value result = nullptr;
  if (const poly_status status =
          poly_context_eval(m_language->thread(), m_language->context(),
                            m_language->get_language_id(), "(internal)", script.c_str(), &result);
      status != poly_ok) {
    throw Polyglot_error(m_language->thread(), status);
  }
  return result;
}

// ---- Java_script_interface

Java_script_interface::~Java_script_interface() { m_undefined.reset(false); }

void Java_script_interface::initialize(const std::shared_ptr<IFile_system>& file_system) {
  Polyglot_language::initialize(file_system);
  // The value of assigning undefined to a global that was never set: no literal needed.
  m_undefined = Store(thread(), Scoped_global(this).execute("<<global>>=undefined"));
}

void Java_script_interface::finalize() {
  m_undefined.reset(true);
  Polyglot_language::finalize();
}

bool Java_script_interface::is_undefined(poly_value value) const {
  // Strict equality keeps null apart, which == would count as undefined.
  const Scoped_global global(this, value);
  return to_boolean(thread(), global.execute("<<global>> === undefined"));
}

poly_value Java_script_interface::array_buffer(const std::string& bytes) const {
  poly_value buffer = nullptr;
  // The length is passed along, so zero bytes inside the string are kept.
  if (const poly_status status =
          poly_create_byte_buffer(thread(), context(), bytes.data(), bytes.size(), &buffer);
      status != poly_ok) {
    throw Polyglot_error(thread(), status);
  }
  return Scoped_global(this, buffer).execute("new ArrayBuffer(<<global>>)");
}

bool Java_script_interface::is_object(poly_value value, std::string* class_name) const {
  return shcore::polyglot::is_object(thread(), value, class_name);
}

const std::vector<std::string>& Java_script_interface::keywords() const {
  static const std::vector<std::string> words = {
      "break",   "case",     "catch",  "class",  "const",  "continue",   "debugger",
      "default", "delete",   "do",     "else",   "export", "extends",    "finally",
      "for",     "function", "if",     "import", "in",     "instanceof", "new",
      "return",  "super",    "switch", "this",   "throw",  "try",        "typeof",
      "var",     "void",     "while",  "with",   "yield"};
  return words;
}

poly_value Java_script_interface::create_exception_object(const std::string& message,
                                                          poly_value cause) const {
  // The message travels as a second temporary global: quoting it into the code would let a
  // "${...}" in it run, and let "<<global>>" in it be replaced.
  const Scoped_global text(this, poly_string(message));
  // A null cause becomes undefined. The code evaluated then looks like Error(___a1B2c3D4e5___,
  // {cause:___F6a7B8c9D0___}), and both globals last until this function returns.
  const Scoped_global reason(this, cause != nullptr ? cause : undefined());
  return reason.execute("Error(" + text.name() + ", {cause:<<global>>})");
}

}  // namespace shcore::polyglot
