// Object_bridge: the base of native objects that scripts can see (sessions, results, rows,
// columns, dates). A script reaches one through an object proxy; every operation below
// has a default, so a derived object overrides only what it offers: its class name, its
// readable properties with get_member(name), its methods with call, its text forms, or
// the indexed access of a row-like object.
//
// Operations run on the thread of the script that uses the object.

#ifndef ROUTER_SRC_SCRIPT_RUNNER_SRC_NATIVE_WRAPPERS_POLYGLOT_OBJECT_BRIDGE_H_
#define ROUTER_SRC_SCRIPT_RUNNER_SRC_NATIVE_WRAPPERS_POLYGLOT_OBJECT_BRIDGE_H_

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "script_runner_value.h"
#include "utils/utils_json.h"

namespace shcore::polyglot {

class Object_bridge {
 public:
  virtual ~Object_bridge() = default;

  [[nodiscard]] virtual std::string class_name() const = 0;

  // "<" + class name + ">".
  virtual std::string& append_descr(std::string& out, int /*indent*/, int /*quote*/) const {
    out.append("<").append(class_name()).append(">");
    return out;
  }

  virtual std::string& append_repr(std::string& out) const { return append_descr(out, 0, '"'); }

  // An object with the one member "class".
  virtual void append_json(shcore::JSON_dumper& dumper) const {
    dumper.start_object();
    dumper.append_string("class", class_name());
    dumper.end_object();
  }

  // The names of properties() followed by those of methods().
  [[nodiscard]] virtual std::vector<std::string> get_members() const {
    std::vector<std::string> members;
    if (const auto* names = properties()) members = *names;
    if (const auto* names = methods()) members.insert(members.end(), names->begin(), names->end());
    return members;
  }

  [[nodiscard]] virtual bool has_member(const std::string& name) const {
    if (const auto* names = properties();
        names != nullptr && std::find(names->begin(), names->end(), name) != names->end()) {
      return true;
    }
    return has_method(name);
  }

  virtual void set_member(const std::string& /*name*/, shcore::Value /*value*/) {}

  [[nodiscard]] virtual bool is_indexed() const { return false; }

  [[nodiscard]] virtual shcore::Value get_member(std::size_t /*index*/) const { return {}; }

  virtual void set_member(std::size_t /*index*/, shcore::Value /*value*/) {}

  [[nodiscard]] virtual std::size_t length() const { return 0; }

  [[nodiscard]] virtual shcore::Value get_member(const std::string& /*name*/) const { return {}; }

  virtual shcore::Value call(const std::string& /*name*/,
                             const std::vector<shcore::Value>& /*args*/) {
    return {};
  }

  // Null lists name nothing.
  [[nodiscard]] virtual const std::vector<std::string>* properties() const { return nullptr; }
  [[nodiscard]] virtual const std::vector<std::string>* methods() const { return nullptr; }

  // Objects that stand for the same data (dates, for one) compare their contents; the
  // default is identity.
  [[nodiscard]] virtual bool operator==(const Object_bridge& other) const { return this == &other; }

  [[nodiscard]] bool has_method(const std::string& name) const {
    const auto* names = methods();
    return names != nullptr && std::find(names->begin(), names->end(), name) != names->end();
  }
};

}  // namespace shcore::polyglot

#endif  // ROUTER_SRC_SCRIPT_RUNNER_SRC_NATIVE_WRAPPERS_POLYGLOT_OBJECT_BRIDGE_H_
