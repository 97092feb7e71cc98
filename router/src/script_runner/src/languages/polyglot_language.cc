/*
 * Runs one script context from attachment to detachment. initialize() attaches the calling thread,
 * configures a builder, builds the context from it, and then creates the type bridge and the
 * object for the global bindings; evaluation, globals and conversions rely on these members, so
 * they need initialize() first. Native failures arrive as status codes, which most paths turn into
 * exceptions through check_status(). finalize() takes everything down in a fixed order.
 * terminate() comes from other threads and shares only the context handle, under a mutex, and an
 * atomic mark with the rest.
 */
#include "languages/polyglot_language.h"

#include <stdexcept>
#include <utility>

#include "languages/polyglot_common_context.h"
#include "native_wrappers/polyglot_file_system_wrapper.h"
#include "native_wrappers/polyglot_object.h"
#include "polyglot_wrappers/types_polyglot.h"
#include "router/harness/scoped_callback.h"
#include "utils/polyglot_error.h"
#include "utils/polyglot_utils.h"
#include "utils/script_runner_exception.h"
#include "utils/utils_path.h"

namespace shcore::polyglot {

namespace {

constexpr const char* k_default_source = "(shell)";

// The result may point into `source_name`, so it is valid only as long as that string is;
// execute() copies it into a string of its own.
const char* source_or_default(const std::string& source_name) {
  return source_name.empty() ? k_default_source : source_name.c_str();
}

// The pointer must be the Polyglot_language* that init_context_builder() registered as data for
// the output handlers.
Polyglot_language* language_of(void* data) { return static_cast<Polyglot_language*>(data); }

// A thread attached for the duration of one call from outside the language's thread.
class Temporary_attachment {
 public:
  // Throws when attaching fails; the destructor does not run then, and there is nothing to detach.
  explicit Temporary_attachment(poly_isolate isolate) {
    if (poly_attach_thread(isolate, &m_thread) != 0) {
      throw Polyglot_generic_error("Error attaching thread on terminate handler");
    }
  }
  Temporary_attachment(const Temporary_attachment&) = delete;
  Temporary_attachment& operator=(const Temporary_attachment&) = delete;
  // Leaving by an exception still detaches; that failure has no one to go to.
  ~Temporary_attachment() {
    if (m_thread != nullptr) (void)poly_detach_thread(m_thread);
  }

  void detach() {
    // The member is cleared before the status is looked at, so when this throws the destructor
    // does not detach a second time.
    const int status = poly_detach_thread(std::exchange(m_thread, nullptr));
    if (status != 0) throw Polyglot_generic_error("Error detaching thread on terminate handler");
  }

  [[nodiscard]] poly_thread thread() const { return m_thread; }

 private:
  poly_thread m_thread = nullptr;
};

}  // namespace

// ---- Current_script

Polyglot_language::Current_script::Current_script() { m_paths.emplace_back("quarnrouter"); }

void Polyglot_language::Current_script::push(const std::string& path) {
  m_paths.push_back(
      path::is_absolute(path) ? path : path::normalize(path::join_path(m_base_folder, path)));
}

void Polyglot_language::Current_script::pop() {
  // Popping an empty stack does nothing, and current_folder() then answers with an empty string.
  if (!m_paths.empty()) m_paths.pop_back();
}

std::string Polyglot_language::Current_script::current_folder() const {
  return m_paths.empty() ? std::string() : path::dirname(m_paths.back());
}

// ---- Life cycle

Polyglot_language::Polyglot_language(Polyglot_common_context* common_context,
                                     const std::string& debug_port)
    : m_common_context(common_context), m_debug_port(debug_port) {}

Polyglot_language::~Polyglot_language() = default;

void Polyglot_language::init_context_builder() {
  check_status(m_thread, poly_create_context_builder(m_thread, nullptr, 0, &m_context_builder));
  // A context with a debugger gets an engine of its own.
  if (m_debug_port.empty() && m_common_context->engine() != nullptr) {
    check_status(m_thread, poly_context_builder_engine(m_thread, m_context_builder,
                                                       m_common_context->engine()));
  }
  check_status(m_thread, poly_context_builder_allow_all_access(m_thread, m_context_builder, false));
  check_status(m_thread, poly_context_builder_allow_buffer_access_constrained_policy(
                             m_thread, m_context_builder, true));
  // The callbacks receive this object as a raw pointer, so it has to outlive the contexts built
  // from this builder.
  check_status(m_thread, poly_context_builder_output(m_thread, m_context_builder, &output_callback,
                                                     &error_callback, this));
}

// Works only between init_context_builder() and the build, because the options are set on the
// builder. With both suspend options off, scripts run without stopping for a debugger client to
// connect.
void Polyglot_language::enable_debug() {
  check_status(m_thread, poly_context_builder_option(m_thread, m_context_builder, "inspect",
                                                     m_debug_port.c_str()));
  check_status(m_thread, poly_context_builder_option(m_thread, m_context_builder, "inspect.Suspend",
                                                     "false"));
  check_status(m_thread, poly_context_builder_option(m_thread, m_context_builder,
                                                     "inspect.WaitAttached", "false"));
}

poly_status Polyglot_language::build_context(poly_context_builder builder,
                                             poly_context* context) const {
  // Both initialize() and copy_global_context() build through this virtual method, so an override
  // affects the main context and its copies alike.
  return poly_context_builder_build(m_thread, builder, context);
}

void Polyglot_language::initialize(const std::shared_ptr<IFile_system>& file_system) {
  m_file_system = file_system;
  // Attached through a local: if it fails, m_thread is left as it was, and on a first call that is
  // null, which makes finalize() return at once.
  poly_thread attached = nullptr;
  if (poly_attach_thread(m_common_context->isolate(), &attached) != 0) {
    throw Polyglot_generic_error("error attaching thread to isolate");
  }
  m_thread = attached;
  // Emptied first because assigning alone would open the new scope before an old one is closed,
  // and handle scopes have to close in reverse order of opening.
  m_language_scope.reset();
  m_language_scope = std::make_unique<Polyglot_scope>(m_thread);
  m_storage = std::make_unique<Polyglot_storage>(m_thread);

  init_context_builder();
  // The proxy file system and the debugger options go on the builder before the one build;
  // the proxy is then tied to the context built.
  poly_file_system file_system_proxy = nullptr;
  if (m_file_system) {
    file_system_proxy = Polyglot_file_system_wrapper(weak_from_this()).wrap(m_file_system);
    check_status(m_thread, poly_context_builder_set_file_system(m_thread, m_context_builder,
                                                                file_system_proxy));
  }
  if (!m_debug_port.empty()) enable_debug();

  poly_context context = nullptr;
  check_status(m_thread, build_context(m_context_builder, &context));
  m_context = Store(m_thread, context);
  if (file_system_proxy != nullptr) {
    check_status(m_thread,
                 poly_file_system_set_context(m_thread, file_system_proxy, this->context()));
  }

  // shared_from_this() throws std::bad_weak_ptr unless a std::shared_ptr already owns the object,
  // so initialize() cannot be called from a constructor.
  m_types = std::make_unique<Polyglot_type_bridger>(shared_from_this());
  m_types->init();

  // The bindings handle is needed only until m_globals has been made from it, so a short inner
  // scope holds it instead of the one that lasts as long as the language.
  Polyglot_scope scope(m_thread);
  poly_value bindings = nullptr;
  if (poly_context_get_bindings(m_thread, this->context(), get_language_id(), &bindings) !=
      poly_ok) {
    throw Polyglot_generic_error("error getting context bindings");
  }
  m_globals =
      std::make_shared<Polyglot_object>(weak_from_this(), m_thread, this->context(), bindings, "");
}

void Polyglot_language::finalize() {
  // A null thread means that nothing was attached or that finalize() has already run, so a
  // repeated call does nothing.
  if (m_thread == nullptr) return;
  // The attachment that initialize made goes last, whatever happens before. For a language
  // on the isolate owner's thread this only lowers the attachment count.
  quarn_harness::ScopedCallback leave_isolate([this] {
    if (poly_detach_thread(m_thread) != 0) {
      log_binding_error("polyglot error detaching the language's thread");
    }
    m_thread = nullptr;
  });
  // Guards run in reverse order of declaration: the storage is cleared and the language scope
  // closed here first, while the thread is still attached, and the detachment above follows. Both
  // also run when closing the context throws.
  quarn_harness::ScopedCallback release([this] {
    if (m_storage) m_storage->clear();
    m_language_scope.reset();
  });

  m_globals.reset();
  if (m_types) m_types->dispose();
  close_context();
  m_common_context->clean_collectables();
}

void Polyglot_language::close_context() {
  // With this lock, terminate() finds either an open context or an empty store, never a handle
  // that is being closed. The guard below is declared after the lock, so the store is emptied
  // before the mutex is released.
  std::lock_guard lock(m_context_mutex);
  if (!m_context) return;
  // A reference that cannot be deleted is reported as a store reports it; the close failure
  // (when there is one) is what finalize throws.
  quarn_harness::ScopedCallback reset_store([this] { m_context.reset(false); });
  check_status(m_thread, poly_context_close(m_thread, context(), true));
}

shcore::Value Polyglot_language::to_native_object(poly_value value, const std::string& class_name) {
  return shcore::Value(
      std::make_shared<Polyglot_object>(weak_from_this(), m_thread, context(), value, class_name));
}

void Polyglot_language::load_plugin(const std::string& /*path*/) {
  throw std::runtime_error("Plugin support is not available.");
}

std::optional<std::string> Polyglot_language::get_debug_port() const { return std::nullopt; }

// ---- Evaluation

poly_status Polyglot_language::eval(const std::string& source_name, const std::string& code,
                                    poly_value* result) {
  // Receives the result when the caller passes null and does not want one.
  poly_value ignored = nullptr;
  return poly_context_eval(m_thread, context(), get_language_id(), source_or_default(source_name),
                           code.c_str(), result != nullptr ? result : &ignored);
}

shcore::Value Polyglot_language::execute(const std::string& code, const std::string& source_name) {
  const std::string name = source_or_default(source_name);
  // Pushed before the evaluation so that current_script_folder() answers for this source while it
  // runs; the scope pops it on return and on exceptions alike.
  const Script_scope scope = enter_script(name);
  // The mark of an earlier terminate() would otherwise still be set during this run.
  clear_is_terminating();
  poly_value result = nullptr;
  check_status(m_thread, eval(name, code, &result));
  return convert(result);
}

poly_source Polyglot_language::create_source(const std::string& path) const {
  poly_source source = nullptr;
  check_status(m_thread, poly_create_source(m_thread, get_language_id(), path.c_str(), &source));
  return source;
}

shcore::Value Polyglot_language::debug(const std::string& path) {
  // Unlike execute(), this neither pushes the path on the script stack nor clears the terminating
  // mark.
  const poly_source source = create_source(path);
  poly_value result = nullptr;
  check_status(m_thread, poly_context_eval_source(m_thread, context(), source, &result));
  return convert(result);
}

void Polyglot_language::terminate() {
  // Set before the lock is taken, so is_terminating() turns true without waiting for the mutex,
  // and even when there is no context left to interrupt.
  m_terminating.store(true);
  std::lock_guard lock(m_context_mutex);
  const poly_context context = m_context.get();
  if (context == nullptr) return;
  // m_thread belongs to the language's own thread, so the caller needs an attachment of its own
  // for the interrupt.
  Temporary_attachment attachment(m_common_context->isolate());
  if (const poly_status status = poly_context_interrupt(attachment.thread(), context);
      status != poly_ok) {
    // Thrown while the attachment still exists, because the error is built from its thread; the
    // destructor detaches afterwards.
    throw Polyglot_error(attachment.thread(), status);
  }
  // Detaching explicitly lets a failure reach the caller, which the destructor would drop.
  attachment.detach();
}

poly_context Polyglot_language::copy_global_context() const {
  poly_context copy = nullptr;
  // The same builder gives the copy the same engine, access policy, output handlers and debugger
  // options as the main context.
  check_status(m_thread, build_context(m_context_builder, &copy));
  // The copy is the caller's only when every global made it across.
  quarn_harness::ScopedCallback close_copy([this, copy] {
    // Without the cancel below, the guard runs only while an exception is leaving this function,
    // so a failed close is logged instead of replacing it.
    if (const poly_status status = poly_context_close(m_thread, copy, true); status != poly_ok) {
      log_binding_error("polyglot error closing a context copy: %s",
                        failure_text(m_thread, status).c_str());
    }
  });
  poly_value bindings = nullptr;
  if (poly_context_get_bindings(m_thread, copy, get_language_id(), &bindings) != poly_ok) {
    throw Polyglot_generic_error("error getting context bindings");
  }
  // Each global is read and written as a script value, with no conversion to a native value in
  // between. The first failure ends the copying and closes the new context.
  for (const std::string& name : m_globals->get_members()) {
    poly_value member = nullptr;
    check_status(m_thread,
                 poly_value_get_member(m_thread, m_globals->get(), name.c_str(), &member));
    check_status(m_thread, poly_value_put_member(m_thread, bindings, name.c_str(), member));
  }
  // From here on the caller owns the copy and has to close it.
  close_copy.cancel();
  return copy;
}

// ---- Globals and members

void Polyglot_language::set_global(const std::string& name, const shcore::Value& value) const {
  m_globals->set_member(name, value);
}

void Polyglot_language::set_global(const std::string& name, poly_value value) const {
  m_globals->set_poly_member(name, value);
}

void Polyglot_language::set_global_function(const std::string& name, Native_callback callback,
                                            void* data) {
  set_global(name, wrap_callback(callback, data));
}

poly_value Polyglot_language::wrap_callback(Native_callback callback, void* data) {
  poly_value function = nullptr;
  // The data is kept as a bare pointer and must stay valid as long as scripts can call the
  // function. When the language is the default, it is passed as a Polyglot_language*, so the
  // callback casts back to that type and not straight to a derived class.
  check_status(m_thread, poly_create_function(m_thread, context(), callback,
                                              data != nullptr ? data : this, &function));
  return function;
}

Store Polyglot_language::get_global(const std::string& name) const {
  // The store lets the caller keep the value after the current handle scope has closed.
  return Store(m_thread, m_globals->get_poly_member(name));
}

bool Polyglot_language::get_member(poly_value object, const char* name, poly_value* out) const {
  // The qualified name is needed: the member function hides the free function of the same name,
  // which takes the thread as well.
  return shcore::polyglot::get_member(m_thread, object, name, out);
}

// ---- Conversions and values

shcore::Value Polyglot_language::convert(poly_value value) const {
  return m_types->poly_value_to_native_value(value);
}

poly_value Polyglot_language::convert(const shcore::Value& value) const {
  return m_types->native_value_to_poly_value(value);
}

std::vector<shcore::Value> Polyglot_language::convert_args(
    const std::vector<poly_value>& args) const {
  return m_types->convert_args(args);
}

poly_value Polyglot_language::type_info(poly_value value) const {
  return m_types->type_info(value);
}

poly_value Polyglot_language::poly_string(const std::string& text) const {
  return shcore::polyglot::poly_string(m_thread, context(), text);
}

std::string Polyglot_language::to_string(poly_value value) const {
  return shcore::polyglot::to_string(m_thread, value);
}

// A reference that is not erased stays until finalize() clears the whole storage.
poly_reference Polyglot_language::store(poly_value value) { return m_storage->store(value); }

void Polyglot_language::erase(poly_reference reference) { m_storage->erase(reference); }

// ---- Exceptions into scripts

void Polyglot_language::throw_exception_object(poly_value object) const {
  // Raising an error in the script does not unwind the C++ code: this returns normally, and the
  // native callback has to return by itself.
  if (const poly_status status = poly_throw_exception_object(m_thread, object); status != poly_ok) {
    log_binding_error("While throwing exception, another exception occurred: %s",
                      failure_text(m_thread, status).c_str());
  }
}

void Polyglot_language::throw_exception_object(
    const std::shared_ptr<shcore::Value::Map_type>& data) const {
  poly_value exception = nullptr;
  try {
    // The whole map becomes the cause, not just the message: {message: "no table", code: 7} gives
    // an error with the text "no table" whose cause still carries the code 7. A missing message
    // gives an empty text. `data` must not be null.
    const std::string message = data->get_string("message", "");
    exception = create_exception_object(message, convert(shcore::Value(data)));
  } catch (const std::exception& error) {
    log_binding_error("While throwing exception, another exception occurred: %s", error.what());
    // If the error object cannot be made, nothing is raised, and the script sees only what the
    // callback returns.
    return;
  }
  throw_exception_object(exception);
}

void Polyglot_language::throw_exception_object(const Polyglot_error& error) const {
  throw_exception_object(error.data());
}

void Polyglot_language::throw_script_runner_exception(
    const Script_runner_exception& exception) const {
  check_status(m_thread,
               poly_throw_custom_exception(m_thread, exception.type_name(), exception.what()));
}

// ---- State

std::string Polyglot_language::current_script_folder() const {
  return m_current_script.current_folder();
}

Polyglot_language::Script_scope Polyglot_language::enter_script(const std::string& path) {
  m_current_script.push(path);
  // Script_scope cannot be copied, so it is built directly in the caller's variable and pops once.
  // The caller has to keep it in a named variable: a temporary would pop the path at the end of
  // the statement.
  return Script_scope(this);
}

void Polyglot_language::output_callback(const char* bytes, std::size_t length, void* data) {
  // Static so that it fits a plain function pointer; the virtual handler it forwards to lets each
  // language class decide where the output goes.
  language_of(data)->output_handler(bytes, length);
}

void Polyglot_language::error_callback(const char* bytes, std::size_t length, void* data) {
  language_of(data)->error_handler(bytes, length);
}

}  // namespace shcore::polyglot
