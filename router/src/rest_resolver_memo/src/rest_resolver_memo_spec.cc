/*
 * Builds the OpenAPI fragment of the three resources as RapidJSON values and writes it into the
 * caller's document. Small helpers make the type objects, the schema functions combine them into
 * definitions, and path_item describes one GET whose schema points to a definition by reference.
 * The entry point at the end puts each piece in place with JSON pointers. Values are built with
 * the document's own allocator, because RapidJSON moves them into their parent without copying
 * their memory.
 */
#include "router/src/rest_resolver_memo/src/rest_resolver_memo_spec.h"

#include <rapidjson/pointer.h>
#include <rapidjson/stringbuffer.h>

#include <initializer_list>
#include <string>
#include <string_view>

namespace {

using Value = SpecDocument::ValueType;
using Allocator = SpecDocument::AllocatorType;
using Pointer = rapidjson::GenericPointer<Value>;

// Gives the URI fragment form that "$ref" takes: the pointer /definitions/ResolverMemoStatus
// becomes "#/definitions/ResolverMemoStatus".
std::string json_pointer_stringfy(const Pointer& pointer) {
  rapidjson::StringBuffer buffer;
  pointer.StringifyUriFragment(buffer);
  return std::string(buffer.GetString(), buffer.GetSize());
}

// Copies the characters, so the pointer need not outlive the call. String literals given directly
// to AddMember are merely referred to, which is fine for their static lifetime.
Value text(const char* s, Allocator& allocator) { return Value(s, allocator); }

// Makes a new object on each call, because AddMember leaves the value it takes empty and one
// object could not serve two members.
Value integer_type(Allocator& allocator) {
  Value type(rapidjson::kObjectType);
  type.AddMember("type", "integer", allocator);
  return type;
}

Value typed(const char* type, Allocator& allocator) {
  Value value(rapidjson::kObjectType);
  value.AddMember("type", text(type, allocator), allocator);
  return value;
}

// {"type": "object", "properties": {name: {"type": "integer"}, ...}}
Value integer_object(std::initializer_list<const char*> names, Allocator& allocator) {
  Value properties(rapidjson::kObjectType);
  for (const char* name : names) {
    // Members keep the order of the list, and the tests compare the resulting text exactly.
    properties.AddMember(text(name, allocator), integer_type(allocator), allocator);
  }
  Value object = typed("object", allocator);
  object.AddMember("properties", properties, allocator);
  return object;
}

// {"type": "object", "additionalProperties": <item>}
Value map_of(Value item, Allocator& allocator) {
  Value object = typed("object", allocator);
  // Takes over the contents of item, which is why the parameter is passed by value.
  object.AddMember("additionalProperties", item, allocator);
  return object;
}

// The names repeat by hand what the status handler writes, so a member added or renamed there has
// to be changed here too. The order may differ: the handler writes "cache" last.
Value status_schema(Allocator& allocator) {
  Value properties(rapidjson::kObjectType);
  properties.AddMember(
      "cache",
      integer_object({"hits", "misses", "inserts", "evictions", "expiredPurges"}, allocator),
      allocator);
  properties.AddMember("numberOfEntries", integer_type(allocator), allocator);
  properties.AddMember("numberOfTemporaryEntries", integer_type(allocator), allocator);
  Value schema = typed("object", allocator);
  schema.AddMember("properties", properties, allocator);
  return schema;
}

Value config_schema(Allocator& allocator) {
  Value properties(rapidjson::kObjectType);
  properties.AddMember("enabled", typed("boolean", allocator), allocator);
  properties.AddMember("ttlSuccessSeconds", integer_type(allocator), allocator);
  properties.AddMember("ttlNegativeSeconds", integer_type(allocator), allocator);
  properties.AddMember("maxEntries", integer_type(allocator), allocator);
  properties.AddMember("jitterRatio", typed("number", allocator), allocator);
  Value schema = typed("object", allocator);
  schema.AddMember("properties", properties, allocator);
  return schema;
}

// Host names are the member names of both maps and cannot be listed in advance, so the schema
// describes just the value that stands under any name, as in {"a.example": {"ttl": 60, ...}}.
Value entries_schema(Allocator& allocator) {
  Value properties(rapidjson::kObjectType);
  properties.AddMember(
      "entries",
      map_of(integer_object({"secondsRemainingTtl", "ttl", "cacheHits", "singleFlight"}, allocator),
             allocator),
      allocator);
  properties.AddMember(
      "inProgress", map_of(integer_object({"ageMilliseconds", "consumers"}, allocator), allocator),
      allocator);
  Value schema = typed("object", allocator);
  schema.AddMember("properties", properties, allocator);
  return schema;
}

// Builds the item from the inside out; each finished value is moved into its parent and is empty
// afterwards. The first text describes the operation, the second its 200 response. The reference
// is copied, since the string belongs to the caller.
Value path_item(const char* operation, const char* response, const std::string& reference,
                Allocator& allocator) {
  Value tags(rapidjson::kArrayType);
  tags.PushBack("resolvermemo", allocator);
  Value schema(rapidjson::kObjectType);
  schema.AddMember("$ref", Value(reference.c_str(), allocator), allocator);
  Value ok(rapidjson::kObjectType);
  ok.AddMember("description", text(response, allocator), allocator);
  ok.AddMember("schema", schema, allocator);
  Value responses(rapidjson::kObjectType);
  responses.AddMember("200", ok, allocator);
  Value get(rapidjson::kObjectType);
  get.AddMember("tags", tags, allocator);
  get.AddMember("description", text(operation, allocator), allocator);
  get.AddMember("responses", responses, allocator);
  Value item(rapidjson::kObjectType);
  item.AddMember("get", get, allocator);
  return item;
}

}  // namespace

void append_specification(SpecDocument& spec) {
  auto& allocator = spec.GetAllocator();

  Value tag(rapidjson::kObjectType);
  tag.AddMember("name", "resolvermemo", allocator);
  tag.AddMember("description", "Resolver Memo", allocator);
  // The token "-" means the place after the last element, so applying the function twice leaves
  // two equal tags but a single copy of each definition and path.
  Pointer("/tags/-").Set(spec, tag, allocator);

  const Pointer status_pointer("/definitions/ResolverMemoStatus");
  status_pointer.Set(spec, status_schema(allocator), allocator);
  // Derived from the pointer that placed the definition, so the reference and the place cannot
  // drift apart.
  const std::string status_ref = json_pointer_stringfy(status_pointer);

  const Pointer config_pointer("/definitions/ResolverMemoConfig");
  config_pointer.Set(spec, config_schema(allocator), allocator);
  const std::string config_ref = json_pointer_stringfy(config_pointer);

  const Pointer entries_pointer("/definitions/ResolverMemoEntries");
  entries_pointer.Set(spec, entries_schema(allocator), allocator);
  const std::string entries_ref = json_pointer_stringfy(entries_pointer);

  // The path names hold '/', so they are tokens of their own rather than pointer text.
  const auto set_path = [&](std::string_view path, Value item) {
    // Parsed as pointer text, "/resolver_memo/status" would split into two nested members. The 5
    // is the length of "paths".
    Pointer()
        .Append("paths", 5, &allocator)
        .Append(path.data(), static_cast<rapidjson::SizeType>(path.size()), &allocator)
        .Set(spec, item, allocator);
  };
  set_path("/resolver_memo/status",
           path_item("Get status of the resolver_memo plugin",
                     "Get status of the resolver_memo plugin", status_ref, allocator));
  set_path("/resolver_memo/config",
           path_item("Get config of resolver_memo plugin", "config of resolver_memo plugin",
                     config_ref, allocator));
  set_path("/resolver_memo/entries",
           path_item("Get entries of the resolver_memo plugin",
                     "entries of the resolver_memo plugin", entries_ref, allocator));
}
