// JSON documents from untrusted text: a document that parses is written by JSON_dumper and
// read again, and the second document must equal the first.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_finding.h"
#include "utils/utils_json.h"

namespace {

// Members in order (RapidJSON's own == looks names up, so a repeated name compares
// unequal even to itself); a number that either side holds as a double compares by value
// (-0.0 is written "-0", which reads back as the integer 0).
bool same(const rapidjson::Value& a, const rapidjson::Value& b) {
  if (a.GetType() != b.GetType()) return false;
  if (a.IsObject()) {
    if (a.MemberCount() != b.MemberCount()) return false;
    for (auto i = a.MemberBegin(), j = b.MemberBegin(); i != a.MemberEnd(); ++i, ++j) {
      if (i->name != j->name || !same(i->value, j->value)) return false;
    }
    return true;
  }
  if (a.IsArray()) {
    if (a.Size() != b.Size()) return false;
    for (rapidjson::SizeType i = 0; i < a.Size(); ++i) {
      if (!same(a[i], b[i])) return false;
    }
    return true;
  }
  if (a.IsNumber() && (a.IsDouble() || b.IsDouble())) return a.GetDouble() == b.GetDouble();
  return a == b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const shcore::json::Document first = shcore::json::parse(text);
  if (first.HasParseError()) return 0;

  for (const bool pretty : {false, true}) {
    shcore::JSON_dumper dumper(pretty);
    dumper.append_json(text);
    const shcore::json::Document second = shcore::json::parse(dumper.str());
    quarn_fuzz::expect(!second.HasParseError(), "the written document does not parse");
    quarn_fuzz::expect(same(first, second), "the written document differs from the first");
  }
  return 0;
}
