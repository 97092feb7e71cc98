/*
 * Gives native code access to a script object through engine calls on a stored reference. The
 * member and exception operations first pass checked_language(), which throws once the language is
 * gone or finalized. get_member, set_member and call take or return shcore::Value, convert through
 * the language and build on get_poly_member and set_poly_member, which work with raw engine
 * handles.
 */
#include "native_wrappers/polyglot_object.h"

#include <stdexcept>
#include <utility>

#include "languages/polyglot_language.h"
#include "utils/polyglot_error.h"
#include "utils/polyglot_store.h"
#include "utils/polyglot_utils.h"
#include "utils/utils_json.h"

namespace shcore::polyglot {

Polyglot_object::Polyglot_object(std::weak_ptr<Polyglot_language> language,
                                 __vorel_isolatethread_t* thread, void* context, void* object,
                                 const std::string& class_name)
    : m_language(std::move(language)),
      m_thread(thread),
      m_context(context),
      m_object(std::make_shared<Store>(thread, object)),
      m_class_name(class_name) {}

Polyglot_object::~Polyglot_object() {
  // With the language gone its thread may be too: the reference goes with the context.
  if (m_language.expired()) m_object->abandon();
}

void* Polyglot_object::get() const { return m_object->get(); }

std::string Polyglot_object::class_name() const { return m_class_name; }

void Polyglot_object::append_json(JSON_dumper& dumper) const {
  dumper.start_object();
  dumper.append_string("class", class_name());
  dumper.end_object();
}

// The returned pointer keeps the language alive for as long as the caller holds it, so methods
// that go on to convert values store it in a local.
std::shared_ptr<Polyglot_language> Polyglot_object::checked_language() const {
  auto language = m_language.lock();
  // A finalized language closed the object's context and left its thread.
  if (!language || language->context() == nullptr) {
    throw std::logic_error("Unable to use a script object, its context is gone!");
  }
  return language;
}

// A language that is gone locks to null, so the result is then false for every live language.
bool Polyglot_object::belongs_to(const Polyglot_language* language) const {
  return m_language.lock().get() == language;
}

std::vector<std::string> Polyglot_object::get_members() const {
  checked_language();
  return get_member_keys(m_thread, m_context, m_object->get());
}

shcore::Value Polyglot_object::get_member(const std::string& name) const {
  const auto language = checked_language();
  return language->convert(get_poly_member(name));
}

void* Polyglot_object::get_poly_member(const std::string& name) const {
  checked_language();
  return shcore::polyglot::get_member(m_thread, m_object->get(), name);
}

bool Polyglot_object::has_member(const std::string& name) const {
  checked_language();
  bool present = false;
  check_status(m_thread, poly_value_has_member(m_thread, m_object->get(), name.c_str(), &present));
  return present;
}

bool Polyglot_object::remove_member(const std::string& name) {
  checked_language();
  bool removed = false;
  check_status(m_thread,
               poly_value_remove_member(m_thread, m_object->get(), name.c_str(), &removed));
  return removed;
}

void Polyglot_object::set_member(const std::string& name, const shcore::Value& value) {
  const auto language = checked_language();
  set_poly_member(name, language->convert(value));
}

void Polyglot_object::set_poly_member(const std::string& name, void* value) {
  checked_language();
  check_status(m_thread, poly_value_put_member(m_thread, m_object->get(), name.c_str(), value));
}

shcore::Value Polyglot_object::call(const std::string& name,
                                    const std::vector<shcore::Value>& args) {
  const auto language = checked_language();
  // The member is looked up and tested before the arguments are converted, so a wrong name fails
  // without any conversion.
  const poly_value member = get_poly_member(name);
  if (member == nullptr || !is_executable(m_thread, member)) {
    throw std::runtime_error("Called member " + name + " of JS object is not a function");
  }
  std::vector<poly_value> converted;
  // With two arguments, converted ends up with two handles in the script's order and the engine is
  // told a count of 2; with none the count is 0.
  converted.reserve(args.size());
  for (const shcore::Value& arg : args) converted.push_back(language->convert(arg));
  poly_value result = nullptr;
  check_status(m_thread, poly_value_execute(m_thread, member, converted.data(),
                                            static_cast<int32_t>(converted.size()), &result));
  return language->convert(result);
}

bool Polyglot_object::is_exception() const {
  checked_language();
  bool exception = false;
  check_status(m_thread, poly_value_is_exception(m_thread, m_object->get(), &exception));
  return exception;
}

// The status of raising the exception goes straight into the Polyglot_error instead of through
// check_status, so the method throws whatever that status is, as [[noreturn]] requires.
void Polyglot_object::throw_exception() const {
  checked_language();
  throw Polyglot_error(m_thread, poly_value_throw_exception(m_thread, m_object->get()));
}

}  // namespace shcore::polyglot
