/*
 * Takes one page message, decides what it asks for and carries it out through
 * Page_message_actions. handle_page_message logs plain text, parses objects, and looks for a theme
 * change before it looks for a command. Replies to the page go through send_as_json_text, which
 * wraps the answer as JSON text inside a string. Messages with no known type or command are
 * dropped without a log entry.
 */
#include "desktop/core/message_dispatch.h"

#include <optional>

#include "desktop/core/app_message.h"
#include "desktop/core/user_defaults.h"
#include "desktop/core/user_paths.h"

namespace craftdeck {

namespace {

// Passing the allocator makes the value copy the text, so callers may hand in temporaries such as
// a freshly built path.
rapidjson::Value text_value(std::string_view text, rapidjson::Document::AllocatorType& allocator) {
  return rapidjson::Value(text.data(), static_cast<rapidjson::SizeType>(text.size()), allocator);
}

// `object` must already be a JSON object, since FindMember requires one. The result points into it
// and lives no longer than its document.
const rapidjson::Value* object_member(const rapidjson::Value& object, const char* name) {
  const auto member = object.FindMember(name);
  if (member == object.MemberEnd() || !member->value.IsObject()) return nullptr;
  return &member->value;
}

// The view refers to the document's own memory, so it must be used before the document goes. The
// explicit length keeps embedded NULs.
std::optional<std::string_view> text_member(const rapidjson::Value& object, const char* name) {
  const auto member = object.FindMember(name);
  if (member == object.MemberEnd() || !member->value.IsString()) return std::nullopt;
  return std::string_view(member->value.GetString(), member->value.GetStringLength());
}

void handle_theme_changed(const rapidjson::Value& body, Page_message_actions& actions) {
  // A theme message without its nested objects is ignored.
  const rapidjson::Value* values = object_member(body, "values");
  // Each step runs only if the one before found an object, so a gap anywhere in
  // values.values.colors ends as a null `colors`.
  const rapidjson::Value* inner = values ? object_member(*values, "values") : nullptr;
  const rapidjson::Value* colors = inner ? object_member(*inner, "colors") : nullptr;
  if (colors == nullptr) return;
  // The theme type sits in the outer "values", beside the inner one that holds the colours. Each
  // of the three settings is optional and stored on its own.
  if (const auto type = text_member(*values, "type")) actions.store_default(kThemeTypeKey, *type);
  if (const auto background = text_member(*colors, "editorGroupHeader.tabsBackground")) {
    actions.store_default(kThemeBackgroundKey, *background);
    actions.set_window_background(color_from_hex(*background));
  }
  if (const auto foreground = text_member(*colors, "foreground")) {
    actions.store_default(kThemeForegroundKey, *foreground);
  }
}

// Sends `command` with the JSON text of `value` as its data, or null without one.
void send_as_json_text(std::string_view command, const rapidjson::Value& value,
                       Page_message_actions& actions, bool log_failure) {
  // A new document is null, and it stays null when no text can be made, so the page gets an answer
  // either way.
  rapidjson::Document data;
  if (const std::optional<std::string> text = json_text(value)) {
    data.SetString(text->data(), static_cast<rapidjson::SizeType>(text->size()),
                   data.GetAllocator());
  } else if (log_failure) {
    actions.log(LogEvent::error, "Error serializing data: the text is not valid UTF-8");
  }
  actions.sendAppMessage(command, data);
}

}  // namespace

rapidjson::Document application_data() {
  rapidjson::Document data(rapidjson::kObjectType);
  auto& allocator = data.GetAllocator();
  data.AddMember("logPath", text_value(Common::getUserConfigPath({"quarnsh.log"}), allocator),
                 allocator);
  data.AddMember(
      "projectsPath",
      text_value(Common::getUserConfigPath({"plugin_data", "migration_plugin"}), allocator),
      allocator);
  return data;
}

void handle_page_message(const Page_message& message,
                         const std::map<std::string, std::string>& commandLineArguments,
                         Page_message_actions& actions) {
  // Text is only logged, never parsed, even if it happens to hold JSON.
  if (message.kind == Page_message::Kind::text) {
    actions.log(LogEvent::debug, message.content);
    return;
  }
  rapidjson::Document body;
  // The iterative parser keeps its state on the heap: a page's nesting depth cannot use up
  // the main thread's stack.
  if (message.kind == Page_message::Kind::object) {
    body.Parse<rapidjson::kParseIterativeFlag>(message.content.c_str());
  }
  // The kind is tested first because `body` was parsed only for objects. Past this point `body` is
  // an object, as the member lookups require.
  if (message.kind != Page_message::Kind::object || body.HasParseError() || !body.IsObject()) {
    actions.log(LogEvent::debug, "Cannot handle message from webapp");
    return;
  }
  // A missing "type" is an empty optional, which compares unequal, so the message goes on to the
  // command check.
  if (text_member(body, "type") == "themeChanged") {
    handle_theme_changed(body, actions);
    return;
  }
  const std::optional<std::string_view> command = text_member(body, "command");
  if (!command) return;
  if (*command == "getCommandLineArguments") {
    rapidjson::Document arguments(rapidjson::kObjectType);
    for (const auto& [key, value] : commandLineArguments) {
      arguments.AddMember(text_value(key, arguments.GetAllocator()),
                          text_value(value, arguments.GetAllocator()), arguments.GetAllocator());
    }
    // With one argument a = b the page receives the string {"a":"b"}, not an object. A failure
    // here is not logged, but null is still sent.
    send_as_json_text("setCommandLineArguments", arguments, actions, false);
  } else if (*command == "getApplicationData") {
    send_as_json_text("setApplicationData", application_data(), actions, true);
  } else if (*command == "closeInstance") {
    actions.close_main_window();
  } else if (*command == "editorSaveNotebook") {
    // Only the presence of the "data" object is checked here; its fields are left to the action.
    const rapidjson::Value* data = object_member(body, "data");
    if (data == nullptr) {
      actions.log(LogEvent::error, "editorSaveNotebook called without a valid string 'content'");
      return;
    }
    actions.editorSaveNotebook(*data);
  }
}

}  // namespace craftdeck
