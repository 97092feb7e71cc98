/*
 * Keeps a script function callable from native code by storing it in its language on construction
 * and erasing it on destruction. The language is held weakly, so this object does not prolong its
 * life, and each use locks it first.
 */
#include "native_wrappers/polyglot_function.h"

#include <stdexcept>
#include <utility>

#include "languages/polyglot_language.h"
#include "utils/polyglot_error.h"
#include "utils/polyglot_utils.h"

namespace shcore::polyglot {

Polyglot_function::Polyglot_function(std::weak_ptr<Polyglot_language> language, poly_value function)
    : m_language(std::move(language)) {
  const auto owner = m_language.lock();
  if (!owner) throw std::logic_error("Unable to wrap JavaScript function, context is gone!");
  // The value that store() returns, not the parameter, is the one later executed and erased.
  m_function = owner->store(function);
  m_name = to_string(owner->thread(), get_member(owner->thread(), m_function, "name"));
}

Polyglot_function::~Polyglot_function() {
  const auto owner = m_language.lock();
  if (!owner) return;
  // An exception leaving a destructor would end the process, so a failed erase is only logged.
  try {
    owner->erase(m_function);
  } catch (const std::exception& failure) {
    log_binding_error("polyglot error releasing a script function: %s", failure.what());
  }
}

shcore::Value Polyglot_function::invoke(const std::vector<shcore::Value>& args) {
  // The lock keeps the language alive until the result is converted.
  const auto owner = m_language.lock();
  // A finalized language closed its context and left its thread.
  if (!owner || owner->context() == nullptr) {
    throw std::logic_error("Unable to execute polyglot function, context is gone!");
  }
  std::vector<poly_value> values;
  values.reserve(args.size());
  for (const shcore::Value& arg : args) values.push_back(owner->convert(arg));
  poly_value result = nullptr;
  const poly_status status = poly_value_execute(owner->thread(), m_function, values.data(),
                                                static_cast<int32_t>(values.size()), &result);
  if (status != poly_ok) throw Polyglot_error(owner->thread(), status);
  return owner->convert(result);
}

}  // namespace shcore::polyglot
