// Program-to-page messages: {"command": ..., "data": ...} handed to the page function
// "onNativeMessage".
#ifndef DESKTOP_CORE_APP_MESSAGE_H_
#define DESKTOP_CORE_APP_MESSAGE_H_

#include <optional>
#include <string>
#include <string_view>

#include <rapidjson/document.h>

namespace craftdeck {

// Compact JSON of `value`; nothing when a text in it is not valid UTF-8.
[[nodiscard]] std::optional<std::string> json_text(const rapidjson::Value& value);

// "onNativeMessage(" + JSON of {"command","data"} + ");", or nothing when the message has
// no JSON form.
[[nodiscard]] std::optional<std::string> app_message_script(std::string_view command,
                                                            const rapidjson::Value& data);

// The log line for a message without JSON form (the hyphen is U+2011).
[[nodiscard]] std::string app_message_encoding_failure(std::string_view command);

}  // namespace craftdeck

#endif  // DESKTOP_CORE_APP_MESSAGE_H_
