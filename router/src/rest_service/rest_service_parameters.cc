/*
 * Turns a request body, which must be a JSON array, into the argument list of a script call, one
 * value per element. parse_parameters() checks the encoding, the syntax and then the depth, and
 * only after that lets to_value() recurse. A body that fails a check throws BadRequestBody; an
 * empty array gives an empty list.
 */
#include "router/src/rest_service/rest_service_parameters.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "utils/utils_encoding.h"
#include "utils/utils_json.h"

namespace rest_service {

namespace {

// The deepest level of arrays and objects, walked with an explicit stack.
std::size_t nesting_depth(const rapidjson::Value& root) {
  struct Level {
    const rapidjson::Value* value;
    std::size_t depth;
  };
  // The root counts as level 1 and scalars add nothing: [1] has depth 1, [1, {"a": []}] has depth
  // 3, and a bare number 0.
  std::vector<Level> pending = {{&root, 1}};
  std::size_t deepest = 0;
  while (!pending.empty()) {
    const Level level = pending.back();
    pending.pop_back();
    if (level.value->IsArray()) {
      deepest = std::max(deepest, level.depth);
      for (const auto& element : level.value->GetArray()) pending.push_back({&element, level.depth + 1});
    } else if (level.value->IsObject()) {
      deepest = std::max(deepest, level.depth);
      for (const auto& member : level.value->GetObject()) {
        pending.push_back({&member.value, level.depth + 1});
      }
    }
  }
  return deepest;
}

// Recursive, over a value whose depth was bounded first.
shcore::Value to_value(const rapidjson::Value& json) {
  switch (json.GetType()) {
    case rapidjson::kNullType:
      return shcore::Value(nullptr);
    case rapidjson::kFalseType:
      return shcore::Value(false);
    case rapidjson::kTrueType:
      return shcore::Value(true);
    case rapidjson::kStringType:
      // The explicit length keeps a string with an escaped zero character whole instead of cutting
      // it there.
      return shcore::Value(std::string(json.GetString(), json.GetStringLength()));
    case rapidjson::kNumberType:
      // The order matters, as small positive integers satisfy both tests: 5 becomes signed,
      // 18446744073709551615 unsigned, and 1.5 a double.
      if (json.IsInt64()) return shcore::Value(static_cast<long long>(json.GetInt64()));
      if (json.IsUint64()) return shcore::Value(static_cast<unsigned long long>(json.GetUint64()));
      return shcore::Value(json.GetDouble());
    case rapidjson::kArrayType: {
      auto array = std::make_shared<shcore::Value::Array_type>();
      array->reserve(json.Size());
      for (const auto& element : json.GetArray()) array->push_back(to_value(element));
      return shcore::Value(std::move(array));
    }
    case rapidjson::kObjectType: {
      auto map = std::make_shared<shcore::Value::Map_type>();
      // When a name occurs twice in an object, the later value replaces the earlier one.
      for (const auto& member : json.GetObject()) {
        (*map)[std::string(member.name.GetString(), member.name.GetStringLength())] =
            to_value(member.value);
      }
      return shcore::Value(std::move(map));
    }
  }
  return {};
}

}  // namespace

std::vector<shcore::Value> parse_parameters(std::string_view body) {
  if (!shcore::is_valid_utf8(body)) throw BadRequestBody(kNotAnArrayMessage);
  const shcore::json::Document document = shcore::json::parse(body);
  if (document.HasParseError() || !document.IsArray()) throw BadRequestBody(kNotAnArrayMessage);
  // Must precede the conversion, whose recursion goes as deep as the document. A depth equal to
  // kMaxBodyNesting still passes.
  if (nesting_depth(document) > kMaxBodyNesting) throw BadRequestBody(kNestedTooDeeplyMessage);
  std::vector<shcore::Value> parameters;
  parameters.reserve(document.Size());
  for (const auto& element : document.GetArray()) parameters.push_back(to_value(element));
  return parameters;
}

}  // namespace rest_service
