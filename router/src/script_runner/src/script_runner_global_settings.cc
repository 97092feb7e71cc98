/*
 * Walks from the JSON text to the "scriptRunner" object and reads two optional numbers from it,
 * returning the settings gathered so far as soon as a step fails.
 */
#include "script_runner_global_settings.h"

#include "utils/utils_json.h"

namespace script_runner {

namespace {

// Gives nothing for a missing member and for -1, 1.5 or "512" alike, so a bad value leaves only
// its own setting empty.
std::optional<std::uint64_t> unsigned_member(const rapidjson::Value& object, const char* name) {
  const auto member = object.FindMember(name);
  if (member == object.MemberEnd() || !member->value.IsUint64()) return std::nullopt;
  return member->value.GetUint64();
}

}  // namespace

GlobalSettings parse_global_settings(std::string_view json_text) {
  GlobalSettings settings;
  if (json_text.empty()) return settings;
  const shcore::json::Document document = shcore::json::parse(json_text);
  if (document.HasParseError() || !document.IsObject()) return settings;
  const auto section = document.FindMember("scriptRunner");
  if (section == document.MemberEnd() || !section->value.IsObject()) return settings;
  settings.maximum_ram_usage = unsigned_member(section->value, "maximumRamUsage");
  settings.maximum_idle_time = unsigned_member(section->value, "maximumIdleTime");
  return settings;
}

}  // namespace script_runner
