// Polyglot_type_bridger: converts between script values and shcore::Value for one language.
// Scalars are copied; arrays, maps and native objects go to scripts as live proxies and come
// back as the same native data; script objects come to native code as Polyglot_object.
//
// Integers follow the engine's rule that values beyond +/-2^53 are BigInts in scripts: an
// Integer, or a UInteger up to 2^63-1, becomes an engine integer; a larger UInteger becomes a
// BigInt; a BigInt beyond signed 64 bits comes back as UInteger when it fits unsigned 64 bits.
//
// It runs on its language's thread and keeps the language weakly: once the language is
// gone, every operation throws std::logic_error instead of touching the engine.

#ifndef ROUTER_SRC_SCRIPT_RUNNER_SRC_POLYGLOT_WRAPPERS_TYPES_POLYGLOT_H_
#define ROUTER_SRC_SCRIPT_RUNNER_SRC_POLYGLOT_WRAPPERS_TYPES_POLYGLOT_H_

#include <memory>
#include <string>
#include <vector>

#include "script_runner_value.h"
#include "scriptrunner/poly_api.h"

namespace shcore::polyglot {

class Polyglot_language;
class Polyglot_map_wrapper;
class Polyglot_array_wrapper;
class Polyglot_object_wrapper;

class Polyglot_type_bridger {
 public:
  explicit Polyglot_type_bridger(const std::shared_ptr<Polyglot_language>& language);
  Polyglot_type_bridger(const Polyglot_type_bridger&) = delete;
  Polyglot_type_bridger& operator=(const Polyglot_type_bridger&) = delete;
  ~Polyglot_type_bridger();

  // Creates the wrappers, bound to the language.
  void init();
  // Deletes the wrappers.
  void dispose();

  [[nodiscard]] shcore::Value poly_value_to_native_value(poly_value const& value) const;
  [[nodiscard]] poly_value native_value_to_poly_value(const shcore::Value& value) const;
  [[nodiscard]] std::vector<shcore::Value> convert_args(
      const std::vector<poly_value>& values) const;
  // "Undefined", "Null", "String", "Integer", "Number", "Bool", a script object's class name,
  // "Function", or empty.
  [[nodiscard]] std::string type_name(poly_value value) const;
  // type_name as a script string, or null when it is empty.
  [[nodiscard]] poly_value type_info(poly_value value) const;

 private:
  // The language, or std::logic_error with `gone` when it no longer exists.
  [[nodiscard]] std::shared_ptr<Polyglot_language> language(const char* gone) const;
  [[nodiscard]] shcore::Value to_native(Polyglot_language& language, poly_value value) const;

  std::weak_ptr<Polyglot_language> m_language;
  std::shared_ptr<Polyglot_map_wrapper> m_map_wrapper;
  std::shared_ptr<Polyglot_array_wrapper> m_array_wrapper;
  std::shared_ptr<Polyglot_object_wrapper> m_object_wrapper;
  std::shared_ptr<Polyglot_object_wrapper> m_iterable_object_wrapper;
};

}  // namespace shcore::polyglot

#endif  // ROUTER_SRC_SCRIPT_RUNNER_SRC_POLYGLOT_WRAPPERS_TYPES_POLYGLOT_H_
