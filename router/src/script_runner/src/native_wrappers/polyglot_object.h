// Polyglot_object: the native view of a script object, held by a ScriptObject value. It is
// not an Object_bridge. Only what the shell core needs of it is declared here: its class
// name and its JSON form. The engine binding defines these with the object's engine state
// (the type bridge, thread, context and stored reference) and adds the member operations.

#ifndef ROUTER_SRC_SCRIPT_RUNNER_SRC_NATIVE_WRAPPERS_POLYGLOT_OBJECT_H_
#define ROUTER_SRC_SCRIPT_RUNNER_SRC_NATIVE_WRAPPERS_POLYGLOT_OBJECT_H_

#include <string>

namespace shcore {
class JSON_dumper;
}  // namespace shcore

namespace shcore::polyglot {

class Polyglot_object {
 public:
  virtual ~Polyglot_object();

  [[nodiscard]] std::string class_name() const;

  // An object with the one member "class" = class_name().
  void append_json(shcore::JSON_dumper& dumper) const;
};

}  // namespace shcore::polyglot

#endif  // ROUTER_SRC_SCRIPT_RUNNER_SRC_NATIVE_WRAPPERS_POLYGLOT_OBJECT_H_
