// Query attributes: the store's limits, refusals and reports, and the binding records the
// stored values become.
#include "database/query_attributes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "objects/polyglot_date.h"
#include "router/harness/logging.h"
#include "utils/tests/test_objects.h"

namespace {

using shcore::Value;
using shcore::polyglot::Date;
using shcore::polyglot::database::Classic_query_attribute;
using shcore::polyglot::database::Query_attribute_store;
using shcore::polyglot::database::to_classic_query_attribute;

// Lists the names in the order the store hands them out. The store needs a converter to produce
// its attributes, so the real one is passed even though the values are dropped here.
std::vector<std::string> names_of(const Query_attribute_store& store) {
  std::vector<std::string> names;
  for (const auto& attribute : store.get_query_attributes(
           [](const Value& value) { return to_classic_query_attribute(value); })) {
    names.push_back(attribute.name);
  }
  return names;
}

// The text that a raising report throws; empty when there was nothing to report.
std::string raised(Query_attribute_store& store) {
  // A raising report also empties the store, so tests look at the names and the size before they
  // call this. An exception of another type passes through and fails the test.
  try {
    store.handle_errors(true);
  } catch (const std::invalid_argument& e) {
    return e.what();
  }
  return {};
}

Value date_value(Date date) { return Value(std::make_shared<Date>(date)); }

// The reference points into the object that `value` owns, so the owner has to stay alive while the
// record is read. That is why callers keep the converted value in a local first.
const Classic_query_attribute& classic(
    const std::unique_ptr<shcore::polyglot::database::IQuery_attribute_value>& value) {
  const auto* record = dynamic_cast<const Classic_query_attribute*>(value.get());
  EXPECT_NE(record, nullptr);
  return *record;
}

// Copies eight bytes out of the untyped buffer, so the record must hold an integer. An unsigned
// value comes back with the same bits and may look negative.
std::int64_t int_at(const Classic_query_attribute& record) {
  std::int64_t value = 0;
  std::memcpy(&value, record.data(), sizeof value);
  return value;
}

// The length comes from size(), so the text needs no terminator and may hold zero bytes.
std::string text_at(const Classic_query_attribute& record) {
  return std::string(static_cast<const char*>(record.data()), record.size());
}

// The limit counts distinct names: a0 to a31 fill the store, a32 is refused, and giving a5 a new
// value still works because it adds no name.
TEST(db_attributes, AtMostThirtyTwoNames) {
  Query_attribute_store store;
  for (int i = 0; i < 32; ++i) EXPECT_TRUE(store.set("a" + std::to_string(i), Value(i)));
  EXPECT_FALSE(store.set("a32", Value(32)));
  // A stored name may still change its value.
  EXPECT_TRUE(store.set("a5", Value("five")));
  EXPECT_EQ(store.size(), 32u);
  const std::vector<std::string> names = names_of(store);
  ASSERT_EQ(names.size(), 32u);
  // Replacing the value of a5 left it in its old position, index 5, instead of moving it to the
  // end.
  EXPECT_EQ(names[5], "a5");
  EXPECT_EQ(raised(store),
            "Invalid query attributes found: The following query attribute exceed the maximum"
            " limit (32): a32");
}

// Both limits are inclusive: 1024 characters are accepted and 1025 are refused, for names and for
// string values alike.
TEST(db_attributes, NameAndValueLengths) {
  Query_attribute_store store;
  const std::string name_1024(1024, 'n');
  const std::string name_1025(1025, 'm');
  EXPECT_TRUE(store.set(name_1024, Value(1)));
  EXPECT_FALSE(store.set(name_1025, Value(1)));
  EXPECT_TRUE(store.set("short", Value(std::string(1024, 'v'))));
  EXPECT_FALSE(store.set("long", Value(std::string(1025, 'v'))));
  // The second argument makes this a binary string. It is one byte long, so it is refused for its
  // kind and not for its length.
  EXPECT_FALSE(store.set("bytes", Value(std::string("\x01"), true)));
  EXPECT_EQ(names_of(store), (std::vector<std::string>{name_1024, "short"}));
  // One report covers all refusals, grouped by cause: name length, value length, then data type,
  // joined by a newline and a tab. A group with one name says "attribute", one with several says
  // "attributes".
  EXPECT_EQ(raised(store),
            "Invalid query attributes found: The following query attribute exceed the maximum"
            " name length (1024): " +
                name_1025 +
                "\n\tThe following query attribute exceed the maximum value length (1024): long"
                "\n\tThe following query attribute have an unsupported data type: bytes");
}

// Null can be stored but undefined cannot, and a string can be stored unless it is binary.
TEST(db_attributes, KindsThatCanBeStored) {
  Query_attribute_store store;
  const std::pair<const char*, Value> accepted[] = {
      {"null", Value(nullptr)},
      {"bool", Value(true)},
      {"int", Value(-3)},
      {"uint", Value(7u)},
      {"float", Value(1.5)},
      {"text", Value("t")},
      {"date", date_value(Date(2024, 2, 29))},
  };
  for (const auto& [name, value] : accepted) EXPECT_TRUE(store.set(name, value)) << name;
  // The binary value is empty, which shows that its kind alone is enough to refuse it. The names
  // serve as failure labels too, and the report lists them in the order they were tried.
  const std::pair<const char*, Value> refused[] = {
      {"undefined", Value()},
      {"array", shcore::test::array_of({Value(1)})},
      {"map", shcore::test::map_of({{"k", Value(1)}})},
      {"binary", Value(std::string(), true)},
      {"script", shcore::test::script_object()},
      {"native", Value(std::make_shared<shcore::test::Plain_bridge>())},
  };
  for (const auto& [name, value] : refused) EXPECT_FALSE(store.set(name, value)) << name;
  EXPECT_EQ(raised(store),
            "Invalid query attributes found: The following query attributes have an unsupported"
            " data type: undefined, array, map, binary, script, native");
}

// The position of a name is fixed when it is first set. Setting b, a and b again gives b = 3
// followed by a = 2.
TEST(db_attributes, OrderOfFirstSettingAndRefusedReplacements) {
  Query_attribute_store store;
  EXPECT_TRUE(store.set("b", Value(1)));
  EXPECT_TRUE(store.set("a", Value(2)));
  EXPECT_TRUE(store.set("b", Value(3)));
  // A refused value leaves the earlier one in place.
  EXPECT_FALSE(store.set("a", Value()));
  const auto attributes = store.get_query_attributes(
      [](const Value& value) { return to_classic_query_attribute(value); });
  ASSERT_EQ(attributes.size(), 2u);
  EXPECT_EQ(attributes[0].name, "b");
  EXPECT_EQ(int_at(classic(attributes[0].value)), 3);
  EXPECT_EQ(attributes[1].name, "a");
  EXPECT_EQ(int_at(classic(attributes[1].value)), 2);
}

// Setting from a map replaces the whole content, so "old" disappears. The entries arrive in the
// map's key order, a before z, although z was inserted first.
TEST(db_attributes, SetFromMap) {
  Query_attribute_store store;
  EXPECT_TRUE(store.set("old", Value(1)));
  auto map = std::make_shared<Value::Map_type>();
  (*map)["z"] = Value(1);
  (*map)["a"] = Value(2);
  EXPECT_TRUE(store.set(map));
  EXPECT_EQ(names_of(store), (std::vector<std::string>{"a", "z"}));

  (*map)["bad"] = Value();
  // False means that some entry was refused, not that nothing was stored: a and z are in the store
  // afterwards.
  EXPECT_FALSE(store.set(map));
  EXPECT_EQ(names_of(store), (std::vector<std::string>{"a", "z"}));

  // A null map counts as an empty one and clears the store. It also drops the refusal of "bad",
  // which had not been reported yet, so the report below has nothing to say.
  EXPECT_TRUE(store.set(std::shared_ptr<Value::Map_type>()));
  EXPECT_EQ(store.size(), 0u);
  EXPECT_EQ(raised(store), "");
}

// Raising discards the valid attribute "kept" along with the two refusals, so nothing carries over
// and a second report is silent.
TEST(db_attributes, RaisingReportEmptiesTheStore) {
  Query_attribute_store store;
  EXPECT_TRUE(store.set("kept", Value(1)));
  EXPECT_FALSE(store.set("one", Value()));
  EXPECT_FALSE(store.set("two", Value()));
  EXPECT_EQ(raised(store),
            "Invalid query attributes found: The following query attributes have an unsupported"
            " data type: one, two");
  EXPECT_EQ(store.size(), 0u);
  EXPECT_TRUE(names_of(store).empty());
  EXPECT_EQ(raised(store), "");
}

TEST(db_attributes, ReportWithoutRaisingLogsAWarningAndKeepsTheRest) {
  Query_attribute_store store;
  EXPECT_TRUE(store.set("kept", Value(1)));
  EXPECT_FALSE(store.set(std::string(1025, 'x'), Value(1)));
  EXPECT_FALSE(store.set("bin", Value(std::string("b"), true)));
  // The capture has to exist before the report is made, since it is what receives the warning.
  quarn_harness::LogCapture capture;
  store.handle_errors(false);
  const std::vector<quarn_harness::LogRecord> records = capture.records();
  // Two refusals with different causes still make a single log record.
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].level, quarn_harness::LogLevel::kWarning);
  EXPECT_EQ(records[0].domain, "script_runner_plugin");
  EXPECT_EQ(records[0].message,
            "Invalid query attributes found, they will be ignored: The following query attribute"
            " exceed the maximum name length (1024): " +
                std::string(1025, 'x') +
                "\n\tThe following query attribute have an unsupported data type: bin");
  EXPECT_EQ(names_of(store), std::vector<std::string>{"kept"});
  // Reported once.
  store.handle_errors(false);
  // The capture keeps what it has collected, so a second warning would have raised the count to 2.
  EXPECT_EQ(capture.records().size(), 1u);
}

TEST(db_attributes, ValuesBecomeBindingRecords) {
  const auto null_record = to_classic_query_attribute(Value(nullptr));
  EXPECT_EQ(classic(null_record).type(), QUARN_TYPE_NULL);
  EXPECT_TRUE(classic(null_record).is_null());
  EXPECT_EQ(classic(null_record).data(), nullptr);
  EXPECT_EQ(classic(null_record).size(), 0u);

  // Bool is bound as a signed integer.
  const auto yes = to_classic_query_attribute(Value(true));
  EXPECT_EQ(classic(yes).type(), QUARN_TYPE_LONGLONG);
  EXPECT_EQ(int_at(classic(yes)), 1);
  EXPECT_EQ(classic(yes).size(), 8u);
  EXPECT_EQ(classic(yes).flags(), 0u);
  EXPECT_FALSE(classic(yes).is_null());

  // The largest 64-bit unsigned value shares its type with signed integers, so the flag alone
  // tells them apart. Its bits read as -1 through int_at, and the cast restores
  // 18446744073709551615.
  const auto big = to_classic_query_attribute(Value(std::uint64_t{18446744073709551615u}));
  EXPECT_EQ(classic(big).type(), QUARN_TYPE_LONGLONG);
  EXPECT_EQ(classic(big).flags(), Classic_query_attribute::k_unsigned_flag);
  EXPECT_EQ(static_cast<std::uint64_t>(int_at(classic(big))), 18446744073709551615u);

  const auto real = to_classic_query_attribute(Value(2.5));
  EXPECT_EQ(classic(real).type(), QUARN_TYPE_DOUBLE);
  // 2.5 has an exact binary form, so comparing for equality is sound.
  EXPECT_EQ(*static_cast<const double*>(classic(real).data()), 2.5);

  const auto text = to_classic_query_attribute(Value("hello"));
  EXPECT_EQ(classic(text).type(), QUARN_TYPE_STRING);
  EXPECT_EQ(text_at(classic(text)), "hello");

  // A value that has no binding form gives a null pointer instead of an exception.
  EXPECT_EQ(to_classic_query_attribute(shcore::test::array_of({})), nullptr);
  EXPECT_EQ(to_classic_query_attribute(Value(std::make_shared<shcore::test::Plain_bridge>())),
            nullptr);
}

// Which parts a Date holds decides the bound type: date and time give a timestamp, a date alone
// gives a date, a time alone gives a time.
TEST(db_attributes, DatesAreBoundAsTimeValues) {
  struct Case {
    Date date;
    enum_field_types type;
    enum_quarn_timestamp_type time_type;
  };
  const Case cases[] = {
      {Date(2024, 2, 29, 10, 11, 12, 345678), QUARN_TYPE_TIMESTAMP, QUARN_TIMESTAMP_DATETIME},
      {Date(2024, 2, 29), QUARN_TYPE_DATE, QUARN_TIMESTAMP_DATE},
      {Date(10, 11, 12, 345678), QUARN_TYPE_TIME, QUARN_TIMESTAMP_TIME},
  };
  for (const Case& c : cases) {
    const auto value = to_classic_query_attribute(date_value(c.date));
    const Classic_query_attribute& record = classic(value);
    EXPECT_EQ(record.type(), c.type);
    EXPECT_EQ(record.size(), sizeof(QUARN_TIME));
    const auto* time = static_cast<const QUARN_TIME*>(record.data());
    EXPECT_EQ(time->time_type, c.time_type);
    EXPECT_FALSE(time->neg);
    // Parts that the date lacks have fixed values: hour and fraction are 0 without a time, and a
    // time alone has year 0 and month 1.
    EXPECT_EQ(time->hour, c.date.has_time() ? 10u : 0u);
    EXPECT_EQ(time->second_part, c.date.has_time() ? 345678u : 0u);
    // The calendar month, not the stored zero-based one.
    EXPECT_EQ(time->month, c.date.has_date() ? 2u : 1u);
    EXPECT_EQ(time->year, c.date.has_date() ? 2024u : 0u);
  }
}

// A record hands out a pointer to storage inside itself. A copy or move that took over the old
// pointer would leave it referring to the other object, so both the addresses and the contents are
// checked.
TEST(db_attributes, RecordsPointIntoThemselvesAfterCopiesAndMoves) {
  Classic_query_attribute number(std::int64_t{42});
  Classic_query_attribute text(std::string("a value"));

  Classic_query_attribute copied(number);
  EXPECT_NE(copied.data(), number.data());
  EXPECT_EQ(int_at(copied), 42);

  // Moving exchanges the contents; both records must refer to what they now hold.
  copied = std::move(text);
  EXPECT_EQ(copied.type(), QUARN_TYPE_STRING);
  EXPECT_EQ(text_at(copied), "a value");
  // The moved-from record now holds the 42 that `copied` had before, and its type has changed with
  // it.
  EXPECT_EQ(text.type(), QUARN_TYPE_LONGLONG);
  EXPECT_EQ(int_at(text), 42);

  Classic_query_attribute moved(std::move(copied));
  EXPECT_EQ(text_at(moved), "a value");

  Classic_query_attribute assigned;
  assigned = moved;
  EXPECT_EQ(text_at(assigned), "a value");
  EXPECT_NE(assigned.data(), moved.data());

  // The bind structure borrows the record's buffer, so the record must outlive its use. The length
  // of 7 is that of "a value".
  QUARN_BIND bind = assigned.as_bind();
  EXPECT_EQ(bind.buffer_type, QUARN_TYPE_STRING);
  EXPECT_EQ(bind.buffer, assigned.data());
  EXPECT_EQ(*bind.length, 7u);
  EXPECT_FALSE(*bind.is_null);
  EXPECT_FALSE(bind.is_unsigned);
  EXPECT_TRUE(Classic_query_attribute(std::uint64_t{1}).as_bind().is_unsigned);
}

}  // namespace
