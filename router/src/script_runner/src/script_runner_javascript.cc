/*
 * Runs one script context on a thread of its own. start() spawns run(), which initializes the
 * engine, installs the globals and then evaluates the statements that execute() hands over from
 * the caller's thread through m_channel. A plain value is converted and queued as the result at
 * once; a promise is passed to a stored resolver function, and its result arrives later through
 * synch_return() or synch_error(). Sessions opened by a statement are collected in m_call_sessions
 * and reset when the channel reports that the statement has ended, or when the thread exits.
 */
#include "script_runner_javascript.h"

#include <exception>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "native_wrappers/polyglot_handlers.h"
#include "native_wrappers/polyglot_object.h"
#include "objects/polyglot_date.h"
#include "objects/polyglot_session.h"
#include "qn_thread.h"
#include "router/harness/logging.h"
#include "router/harness/scoped_callback.h"
#include "script_runner_common_context.h"
#include "script_runner_limits.h"
#include "script_runner_parameter_string.h"
#include "script_runner_value_copy.h"
#include "utils/polyglot_error.h"
#include "utils/polyglot_scope.h"
#include "utils/polyglot_utils.h"
#include "utils/utils_string.h"

namespace script_runner {

namespace {

using shcore::polyglot::Polyglot_error;

constexpr const char* k_domain = "script_runner_plugin";
constexpr const char* k_missing_callbacks = "Missing callbacks...";
// Evaluates to a function that is kept for the life of the context. Because catch() follows
// then(), it handles a rejected promise and also an exception thrown by synch_return() itself.
constexpr const char* k_resolver_code =
    "new Function (\"prom\", \"prom.then(value => synch_return(value))"
    ".catch(error => synch_error(error));\");";

// Turns a failed engine call into an exception, so that the catch blocks of run_statement() and
// settle() can make an error result of it.
void check(poly_thread thread, poly_status status) {
  if (status != poly_ok) throw Polyglot_error(thread, status);
}

// The global functions: tags for the binding's handler templates.
struct Synch_return {
  static constexpr std::string_view name = "synch_return";
  static constexpr std::size_t argc = 1;
  static poly_value call(JavaScript& language, const std::vector<poly_value>& args) {
    language.synch_return(args);
    return nullptr;
  }
};

struct Synch_error {
  static constexpr std::string_view name = "synch_error";
  static constexpr std::size_t argc = 1;
  static poly_value call(JavaScript& language, const std::vector<poly_value>& args) {
    language.synch_error(args);
    return nullptr;
  }
};

struct Get_session {
  static constexpr std::string_view name = "getSession";
  static shcore::Value call(JavaScript& language, const std::vector<shcore::Value>& args) {
    return language.get_session(args);
  }
};

struct Get_current_tessel_user_id {
  static constexpr std::string_view name = "getCurrentTesselUserId";
  static poly_value call(JavaScript& language) { return language.get_current_tessel_user_id(); }
};

struct Get_content_set_path {
  static constexpr std::string_view name = "getContentSetPath";
  static constexpr std::size_t argc = 1;
  static shcore::Value call(JavaScript& language, const std::vector<shcore::Value>& args) {
    return language.get_content_set_path(args);
  }
};

// Counts the levels of script objects being converted; too many (a cyclic object) stop it.
class ConversionLevel {
 public:
  // The test comes before the increment: when a constructor throws, its destructor does not run,
  // so the count must still be unchanged at that point.
  explicit ConversionLevel(std::size_t* depth) : m_depth(depth) {
    if (*m_depth >= k_max_nesting_depth) throw std::invalid_argument(k_nested_too_deeply);
    ++*m_depth;
  }
  ~ConversionLevel() { --*m_depth; }
  ConversionLevel(const ConversionLevel&) = delete;
  ConversionLevel& operator=(const ConversionLevel&) = delete;

 private:
  std::size_t* m_depth;
};

// Compares the text as well as the type, because other failures can also be std::invalid_argument
// and must keep their own message.
bool is_nesting_error(const std::exception& error) {
  return dynamic_cast<const std::invalid_argument*>(&error) != nullptr &&
         std::string_view(error.what()) == k_nested_too_deeply;
}

}  // namespace

JavaScript::JavaScript(CommonContext* common_context, const std::string& debug_port,
                       std::chrono::milliseconds grace_period)
    : Java_script_interface(common_context, debug_port),
      m_common_context(common_context),
      m_channel(grace_period) {}

// The run thread works on this object's members, so it has to be joined before they are destroyed.
JavaScript::~JavaScript() { stop(); }

// The members are written before the thread is created, so run() can read them without a lock. The
// call then blocks until run() reports its setup. After a failed setup run() returns by itself, so
// the join needs no stop request, and the cleared pointer makes a later stop() do nothing.
bool JavaScript::start(std::uint64_t id,
                       const std::shared_ptr<shcore::polyglot::IFile_system>& file_system,
                       const std::shared_ptr<shcore::Value::Map_type>& globals) {
  m_id = id;
  m_file_system = file_system;
  m_globals = globals;
  m_run_thread = std::make_unique<std::thread>([this] { run(); });
  if (m_channel.wait_for_setup()) return true;
  m_run_thread->join();
  m_run_thread.reset();
  return false;
}

// Only asks the thread to end and returns at once; stop() asks and also waits.
void JavaScript::stop_run_thread() {
  if (m_run_thread) m_channel.request_stop();
}

// Can be called repeatedly, since the pointer is cleared after the join. It must not be called on
// the run thread, which cannot join itself.
void JavaScript::stop() {
  if (!m_run_thread) return;
  m_channel.request_stop();
  m_run_thread->join();
  m_run_thread.reset();
}

std::string JavaScript::get_parameter_string(const std::vector<shcore::Value>& parameters) {
  return script_runner::get_parameter_string(parameters);
}

std::string JavaScript::execute(const std::string& statement, int timeout_ms,
                                ResultType result_type, const GlobalCallbacks& callbacks) {
  clear_is_terminating();
  // A debug context waits for its result however long it takes.
  std::optional<std::chrono::milliseconds> timeout;
  // A negative timeout_ms counts as 0. With a debug port the timeout stays empty, which stands for
  // no limit.
  if (debug_port().empty()) timeout = std::chrono::milliseconds(std::max(timeout_ms, 0));
  return m_channel.execute(statement, timeout, result_type, callbacks);
}

void JavaScript::terminate_if_busy() {
  if (m_channel.is_busy()) terminate();
}

// Everything from initialize() to finalize() happens on this one thread. Other threads reach it
// through the channel or by terminating the script.
void JavaScript::run() {
  qn_thread_self_setname("Jit-Run");
  bool initialized = false;
  // Runs on every way out of run(). The resolver is dropped before finalize() because it refers to
  // a value of the context. When initialize() itself threw, there is nothing to finalize; when
  // only set_up() threw, the context is still finalized.
  quarn_harness::ScopedCallback on_exit([this, &initialized] {
    reset_call_sessions();
    if (!initialized) return;
    m_resolver.reset(false);
    // An exception that left the thread function would end the whole process, so a failure here is
    // only logged.
    try {
      finalize();
    } catch (const std::exception& error) {
      quarn_harness::logging::log_error(k_domain, "Error finalizing JavaScript context: %s",
                                        error.what());
    }
  });
  try {
    initialize(m_file_system);
    initialized = true;
    set_up();
  } catch (const std::exception& error) {
    quarn_harness::logging::log_error(k_domain, "Error initializing JavaScript context (%zu): %s",
                                      static_cast<std::size_t>(m_id), error.what());
    // start() wakes on this report but then joins, so the cleanup above is complete before it
    // returns false.
    m_channel.report_setup(false);
    return;
  }
  m_channel.report_setup(true);
  while (const auto code = m_channel.take_statement()) run_statement(*code);
}

void JavaScript::set_up() {
  if (m_globals) {
    // Each context gets containers of its own: nothing native is reachable from two run
    // threads, and a script's writes stay in its context.
    for (const auto& [name, value] : *m_globals) set_global(name, deep_copy(value));
  }
  install_global_functions();
  // Values returned by the engine are tied to this scope. The Store keeps the resolver usable
  // after the scope closes, for the statements to come.
  shcore::polyglot::Polyglot_scope scope(thread());
  poly_value resolver = nullptr;
  check(thread(), eval("(internal)::resolver", k_resolver_code, &resolver));
  m_resolver = shcore::polyglot::Store(thread(), resolver);
}

// Each function is registered with this object as its data, through which the handler finds the
// context. The synch_ functions take raw engine values, because a Promise must be recognised
// before any conversion; getSession takes a variable number of arguments because its flag is
// optional.
void JavaScript::install_global_functions() {
  using shcore::polyglot::native_handler_fixed_args;
  using shcore::polyglot::native_handler_variable_args;
  using shcore::polyglot::polyglot_handler_fixed_args;
  using shcore::polyglot::polyglot_handler_no_args;
  set_global_function("synch_return", &polyglot_handler_fixed_args<JavaScript, Synch_return>, this);
  set_global_function("synch_error", &polyglot_handler_fixed_args<JavaScript, Synch_error>, this);
  set_global_function("getSession", &native_handler_variable_args<JavaScript, Get_session>, this);
  set_global_function("getCurrentTesselUserId",
                      &polyglot_handler_no_args<JavaScript, Get_current_tessel_user_id>, this);
  set_global_function("getContentSetPath",
                      &native_handler_fixed_args<JavaScript, Get_content_set_path>, this);
}

void JavaScript::run_statement(const Code& code) {
  // Kept in a member because results are also made from synch_return() and synch_error(), which do
  // not receive the Code.
  m_result_type = code.result_type;
  try {
    shcore::polyglot::Polyglot_scope scope(thread());
    poly_value result = nullptr;
    const poly_status status = eval("(internal)", code.statement, &result);
    if (status != poly_ok) {
      Polyglot_error error(thread(), status);
      // Interrupted because the context is going: its stop answers a waiting caller.
      if (!(error.is_interrupted() && m_channel.stop_requested())) {
        // Also reached when a script is interrupted with no stop requested, for example by
        // terminate_if_busy() alone.
        create_result(error, ErrorOrigin::Evaluation);
      }
    } else if (std::string class_name;
               result != nullptr && is_object(result, &class_name) && class_name == "Promise") {
      // Queues nothing itself: the result follows when the promise settles.
      resolve_promise(result);
    } else {
      settle(result, ResultState::Ok);
    }
  } catch (const Polyglot_error& error) {
    // An engine error keeps its details for the error result; the handler below has only a message
    // text to give.
    create_result(error, ErrorOrigin::Script);
  } catch (const std::exception& error) {
    create_result(shcore::Value(error.what()), ResultState::Error);
  }
  // The end of a statement can be reported here or by queue_result() in queue(), so both places
  // call end_of_statement(). A repeated call is harmless, as the first one empties the session
  // list.
  if (m_channel.statement_evaluated()) end_of_statement();
  // Native data of proxies the engine released would otherwise live as long as the context.
  m_common_context->registry().clean(weak_from_this());
}

// The resolver's own return value is ignored; what matters are the handlers it attaches to the
// promise.
void JavaScript::resolve_promise(poly_value promise) {
  check(thread(), poly_value_execute(thread(), m_resolver.get(), &promise, 1, nullptr));
}

// Converts an engine value and queues it. A failed conversion becomes an error result, whatever
// state was passed, so that the waiting caller still gets an answer.
void JavaScript::settle(poly_value value, ResultState state) {
  try {
    std::string class_name;
    // A module namespace object goes straight to to_native_object() instead of through convert().
    const bool module = value != nullptr && is_object(value, &class_name) &&
                        class_name == "[object Module]";
    create_result(module ? to_native_object(value, class_name) : convert(value), state);
  } catch (const Polyglot_error& error) {
    create_result(error, ErrorOrigin::Script);
  } catch (const std::exception& error) {
    create_result(shcore::Value(is_nesting_error(error) ? k_result_nested_too_deeply
                                                        : error.what()),
                  ResultState::Error);
  }
}

// A script may pass a Promise here. It goes back through the resolver, so synch_return() is called
// again with the settled value, and only that value becomes the result.
void JavaScript::synch_return(const std::vector<poly_value>& args) {
  std::string class_name;
  if (args[0] != nullptr && is_object(args[0], &class_name) && class_name == "Promise") {
    resolve_promise(args[0]);
    return;
  }
  settle(args[0], ResultState::Ok);
}

// The rejected value takes the same conversion path as a result, so an Error object is reduced to
// its cause or message by to_native_object().
void JavaScript::synch_error(const std::vector<poly_value>& args) {
  settle(args[0], ResultState::Error);
}

// An exception object is rethrown only to obtain it as a Polyglot_error, which goes to the
// overload below. The state passed in is then dropped: an exception returned as an ordinary value
// with state Ok is still reported as an error.
void JavaScript::create_result(const shcore::Value& value, ResultState state) {
  if (value.get_type() == shcore::Value_type::ScriptObject) {
    const auto object = value.as_object();
    if (object && object->is_exception()) {
      try {
        object->throw_exception();
      } catch (const Polyglot_error& error) {
        create_result(error, ErrorOrigin::Script);
        return;
      }
    }
  }
  queue(value_result(value, state, m_result_type));
}

void JavaScript::create_result(const Polyglot_error& error, ErrorOrigin origin) {
  queue(error_result(error, origin, m_result_type));
}

void JavaScript::queue(const ResultText& result) {
  if (m_channel.queue_result(result.state, result.text)) end_of_statement();
}

void JavaScript::end_of_statement() { reset_call_sessions(); }

// Each session has its own try block, so one failing reset does not keep the others from being
// reset. Emptying the list also releases this object's references to the sessions.
void JavaScript::reset_call_sessions() {
  for (const auto& session : m_call_sessions) {
    try {
      session->reset();
    } catch (const std::exception& error) {
      quarn_harness::logging::log_error(k_domain, "Error resetting a script's session: %s",
                                        error.what());
    }
  }
  m_call_sessions.clear();
}

// Throws when the channel has no callbacks, so the global functions that use it need no test of
// their own.
GlobalCallbacks JavaScript::current_callbacks() {
  auto callbacks = m_channel.callbacks();
  if (!callbacks) throw std::runtime_error(k_missing_callbacks);
  return std::move(*callbacks);
}

shcore::Value JavaScript::get_session(const std::vector<shcore::Value>& args) {
  const GlobalCallbacks callbacks = current_callbacks();
  if (args.size() > 1) {
    throw std::runtime_error("getSession(bool readOnly) takes up to 1 argument");
  }
  // getSession() asks for a read-only session; getSession(false) asks for one that can write.
  const bool read_only = args.empty() ? true : args[0].as_bool();
  auto session = std::make_shared<shcore::polyglot::Session>(callbacks.session_factory(read_only));
  // Remembered here so that the session is reset at the end of the statement even if the script no
  // longer refers to it.
  m_call_sessions.push_back(session);
  return shcore::Value(std::static_pointer_cast<shcore::polyglot::Object_bridge>(session));
}

poly_value JavaScript::get_current_tessel_user_id() {
  const GlobalCallbacks callbacks = current_callbacks();
  const std::optional<std::string> user = callbacks.current_user_id();
  // A missing user reaches the script as undefined, which it can tell apart from an empty id.
  if (!user) return undefined();
  return poly_string(*user);
}

shcore::Value JavaScript::get_content_set_path(const std::vector<shcore::Value>& args) {
  const GlobalCallbacks callbacks = current_callbacks();
  return shcore::Value(callbacks.content_set_path(args[0].as_string()));
}

shcore::Value JavaScript::to_native_object(poly_value value, const std::string& class_name) {
  if (class_name == "Object") return native_object(value);
  if (class_name == "Array") return native_array(value);
  // An Error is represented by its cause when that converts to null or a map, and otherwise by its
  // message. With the message "x", a cause of {code: 5} gives the map, while a cause of "y" gives
  // "x".
  if (class_name == "Error") {
    poly_value cause = nullptr;
    const shcore::Value converted =
        get_member(value, "cause", &cause) ? convert(cause) : shcore::Value();
    if (converted.get_type() == shcore::Value_type::Null ||
        converted.get_type() == shcore::Value_type::Map) {
      return converted;
    }
    poly_value message = nullptr;
    return get_member(value, "message", &message) ? convert(message) : shcore::Value();
  }
  return Java_script_interface::to_native_object(value, class_name);
}

shcore::Value JavaScript::native_object(poly_value value) {
  // Objects and arrays share one counter, so mixed nesting adds up: {a: [{}]} reaches level 3. The
  // level is held while the members are converted, since convert() can come back here for a nested
  // object.
  ConversionLevel level(&m_conversion_depth);
  auto map = shcore::make_dict();
  for (const std::string& key : shcore::polyglot::get_member_keys(thread(), context(), value)) {
    poly_value member = nullptr;
    check(thread(), poly_value_get_member(thread(), value, key.c_str(), &member));
    map->emplace(key, convert(member));
  }
  return shcore::Value(map);
}

shcore::Value JavaScript::native_array(poly_value value) {
  ConversionLevel level(&m_conversion_depth);
  int64_t size = 0;
  check(thread(), poly_value_get_array_size(thread(), value, &size));
  // Created at its full size and then filled by index; an empty script array gives an empty native
  // one.
  auto array = std::make_shared<shcore::Value::Array_type>(static_cast<std::size_t>(size));
  for (int64_t i = 0; i < size; ++i) {
    poly_value element = nullptr;
    check(thread(), poly_value_get_array_element(thread(), value, i, &element));
    (*array)[static_cast<std::size_t>(i)] = convert(element);
  }
  return shcore::Value(array);
}

// Gives null for an object that is not a Date or whose class name differs from "Date"; otherwise
// gives the script's counterpart of the value.
poly_value JavaScript::from_native_object(
    const std::shared_ptr<shcore::polyglot::Object_bridge>& object) const {
  const auto date = std::dynamic_pointer_cast<shcore::polyglot::Date>(object);
  if (!date || object->class_name() != "Date") return nullptr;
  // A value without a date part has no counterpart in a script Date, so it is passed as its text.
  if (!date->has_date()) {
    std::string text;
    date->append_descr(text, -1, 0);
    return poly_string(text);
  }
  // The zero date: calendar month 0 is stored as -1.
  if (date->get_year() == 0 && date->get_month() == -1 && date->get_day() == 0) {
    poly_value null = nullptr;
    check(thread(), poly_create_null(thread(), context(), &null));
    return null;
  }
  // The stored month counts from 0, as new Date expects: 5 March 2024 gives new Date(2024, 2, 5,
  // ...). The parts are read as local time, and microseconds are cut to milliseconds, so 123456
  // becomes 123.
  std::string code = shcore::str_format(
      "new Date(%d, %d, %d, %d, %d, %d, %d)", date->get_year(), date->get_month(),
      date->get_day(), date->get_hour(), date->get_minute(), date->get_second(),
      date->get_usec() / 1000);
  // new Date reads the years 0 to 99 as 1900 and later.
  if (date->get_year() < 100) {
    // setFullYear() returns a number, so the arrow function gives back d itself.
    code = shcore::str_format("((d) => (d.setFullYear(%d), d))(%s)", date->get_year(),
                              code.c_str());
  }
  return shcore::polyglot::Scoped_global(this).execute(code);
}

void JavaScript::output_handler(const char* bytes, std::size_t length) {
  // The explicit length bounds the read, so the bytes need no terminating zero.
  quarn_harness::logging::log_info(k_domain, "%.*s", static_cast<int>(length), bytes);
}

void JavaScript::error_handler(const char* bytes, std::size_t length) {
  quarn_harness::logging::log_error(k_domain, "%.*s", static_cast<int>(length), bytes);
}

poly_source JavaScript::create_source(const std::string& name, const std::string& code) const {
  poly_source_builder builder = nullptr;
  check(thread(),
        poly_create_source_builder(thread(), get_language_id(), name.c_str(), code.c_str(),
                                   &builder));
  // With this type the engine treats the code as an ES module, so import and export work in it.
  check(thread(),
        poly_source_builder_set_mime_type(thread(), builder, "application/javascript+module"));
  poly_source source = nullptr;
  check(thread(), poly_source_builder_build(thread(), builder, &source));
  return source;
}

// Hands back the bare status and leaves it to the caller to turn a failure into an exception.
poly_status JavaScript::eval(poly_source source, poly_value* result) {
  return poly_context_eval_source(thread(), context(), source, result);
}

}  // namespace script_runner
