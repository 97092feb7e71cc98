// The shell core's JSON writer against RapidJSON's writer: an array of 10,000 maps with an
// integer, a text with quotes, control and non-ASCII characters, a double, a null and a
// bool, written compact. The peer walks the same tree by hand into Writer<StringBuffer>.

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>

#include "bench/bench_goal.h"
#include "script_runner_value.h"
#include "utils/utils_json.h"

namespace {

using shcore::Value;

// The fixed seed gives the same rows on each run, so timings stay comparable. Each row gets a map
// of its own, held by a shared pointer inside the array.
Value sample_tree() {
  std::mt19937_64 engine(11);
  std::uniform_int_distribution<int64_t> integer(-1'000'000'000, 1'000'000'000);
  std::uniform_real_distribution<double> real(-1e6, 1e6);
  auto array = std::make_shared<Value::Array_type>();
  for (int i = 0; i < 10'000; ++i) {
    auto map = std::make_shared<Value::Map_type>();
    (*map)["id"] = Value(static_cast<long long>(integer(engine)));
    (*map)["name"] = Value("row \"" + std::to_string(i) + "\"\t\x01 caf\xc3\xa9 \xe2\x82\xac");
    (*map)["score"] = Value(real(engine));
    (*map)["missing"] = Value(nullptr);
    (*map)["active"] = Value(i % 3 == 0);
    array->push_back(Value(map));
  }
  return Value(array);
}

// Recurses for each array item and map value, three levels deep for the sample tree: array, map,
// scalar. Start and End calls have to stay paired and a key has to come right before its value,
// because the writer places commas and colons from that order.
void write_by_hand(const Value& value, rapidjson::Writer<rapidjson::StringBuffer>& writer) {
  switch (value.get_type()) {
    case shcore::Value_type::Null:
      writer.Null();
      break;
    case shcore::Value_type::Bool:
      writer.Bool(value.as_bool());
      break;
    case shcore::Value_type::Integer:
      writer.Int64(value.as_int());
      break;
    case shcore::Value_type::Float:
      writer.Double(value.as_double());
      break;
    case shcore::Value_type::String: {
      const std::string& text = value.get_string();
      writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
      break;
    }
    case shcore::Value_type::Array:
      writer.StartArray();
      for (const Value& item : *value.as_array()) write_by_hand(item, writer);
      writer.EndArray();
      break;
    case shcore::Value_type::Map:
      writer.StartObject();
      for (const auto& [key, item] : *value.as_map()) {
        writer.Key(key.data(), static_cast<rapidjson::SizeType>(key.size()));
        write_by_hand(item, writer);
      }
      writer.EndObject();
      break;
    default:
      // A type not listed above still has to yield one value, or its key would be left without
      // one.
      writer.Null();
  }
}

std::string ours(const Value& tree) {
  shcore::JSON_dumper dumper;
  dumper.append_value(tree);
  return dumper.str();
}

std::string peer(const Value& tree) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  write_by_hand(tree, writer);
  // The buffer dies with this function, so its text is copied out. Both sides therefore end with a
  // std::string.
  return std::string(buffer.GetString(), buffer.GetSize());
}

const Value& tree() {
  // Built on the first call, which main makes before the benchmarks run, so neither row times the
  // construction.
  static const Value value = sample_tree();
  return value;
}

void BM_json_ours(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(ours(tree()));
}
BENCHMARK(BM_json_ours)->Unit(benchmark::kMillisecond);

void BM_json_peer(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(peer(tree()));
}
BENCHMARK(BM_json_peer)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Both texts must hold the same document (numbers read back exactly), or the rows
  // compare different work.
  const std::string a = ours(tree());
  const std::string b = peer(tree());
  rapidjson::Document da;
  rapidjson::Document db;
  // RapidJSON's default number parsing may be off in the last bits, so two spellings of one double
  // could read back unequal. The comparison ignores the order of an object's members.
  da.Parse<rapidjson::kParseFullPrecisionFlag>(a.data(), a.size());
  db.Parse<rapidjson::kParseFullPrecisionFlag>(b.data(), b.size());
  if (da.HasParseError() || db.HasParseError() || da != db) {
    size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
    // Backs up at most 100 bytes for context: 250 becomes 150, while 40 becomes 0 because the
    // unsigned subtraction would wrap.
    at = at < 100 ? 0 : at - 100;
    std::fprintf(stderr, "the writers disagree:\nours: %.300s\npeer: %.300s\n", a.c_str() + at,
                 b.c_str() + at);
    return 1;
  }
  quarn_bench::add_goal("json", 1.1, "<= 1.1x RapidJSON's writer");
  return quarn_bench::run_benchmarks(argc, argv);
}
