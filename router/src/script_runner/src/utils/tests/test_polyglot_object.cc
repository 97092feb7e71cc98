// Test definitions of the script-object members that the shell core calls. The engine
// binding defines the real ones over engine state.

#include "native_wrappers/polyglot_object.h"

#include <utility>

#include "utils/tests/test_objects.h"
#include "utils/utils_json.h"

namespace shcore::polyglot {

// Holds no script value: nothing here reaches an engine.
Polyglot_object::Polyglot_object(std::weak_ptr<Polyglot_language> language,
                                 __vorel_isolatethread_t* thread, void* context, void* /*object*/,
                                 const std::string& class_name)
    : m_language(std::move(language)),
      m_thread(thread),
      m_context(context),
      m_class_name(class_name) {}

Polyglot_object::~Polyglot_object() = default;

std::string Polyglot_object::class_name() const { return test::k_test_script_class; }

void Polyglot_object::append_json(JSON_dumper& dumper) const {
  dumper.start_object();
  dumper.append_string("class", class_name());
  dumper.end_object();
}

}  // namespace shcore::polyglot
