/*
 * Builds the script text that calls the page's message function, going through a RapidJSON
 * document so that quoting and escaping are left to the writer.
 */
#include "desktop/core/app_message.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace craftdeck {

std::optional<std::string> json_text(const rapidjson::Value& value) {
  rapidjson::StringBuffer buffer;
  // The validating flag makes Accept fail on malformed UTF-8 instead of copying it through.
  rapidjson::Writer<rapidjson::StringBuffer, rapidjson::UTF8<>, rapidjson::UTF8<>,
                    rapidjson::CrtAllocator, rapidjson::kWriteValidateEncodingFlag>
      writer(buffer);
  if (!value.Accept(writer)) return std::nullopt;
  return std::string(buffer.GetString(), buffer.GetSize());
}

std::optional<std::string> app_message_script(std::string_view command,
                                              const rapidjson::Value& data) {
  rapidjson::Document message(rapidjson::kObjectType);
  auto& allocator = message.GetAllocator();
  message.AddMember(
      "command",
      rapidjson::Value(command.data(), static_cast<rapidjson::SizeType>(command.size()), allocator),
      allocator);
  // AddMember moves its value in, so the caller's const data is copied first. Command "x" with
  // data 1 gives onNativeMessage({"command":"x","data":1});
  message.AddMember("data", rapidjson::Value(data, allocator), allocator);
  std::optional<std::string> text = json_text(message);
  if (!text) return std::nullopt;
  return "onNativeMessage(" + *text + ");";
}

std::string app_message_encoding_failure(std::string_view command) {
  return "Failed to JSON\u2011encode app message: command=" + std::string(command);
}

}  // namespace craftdeck
