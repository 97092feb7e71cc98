// The script Date: parsing database texts, ranges, text and JSON forms, equality and the
// conversion to and from milliseconds. The test program runs with TZ=UTC.
#include "objects/polyglot_date.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>

#include "utils/tests/test_objects.h"
#include "utils/utils_json.h"

namespace {

using shcore::polyglot::Date;

// A quote character of 0 asks for the bare text; ReprQuotesTheDescription passes a real one.
std::string descr(const Date& date) {
  std::string text;
  date.append_descr(text, 0, 0);
  return text;
}

// Set up this way, the dumper puts no spaces or line breaks between the parts, which the expected
// texts rely on.
std::string json(const Date& date) {
  shcore::JSON_dumper dumper(false, 0);
  date.append_json(dumper);
  return dumper.str();
}

// The description of a parsed text, or the message it was refused with.
std::string parsed(const std::string& text) {
  // Only std::invalid_argument is turned into text. Another exception type, such as
  // std::out_of_range from a number conversion, leaves the helper and fails the test, so the
  // "error: " cases check the type as well.
  try {
    return descr(Date::unrepr(text));
  } catch (const std::invalid_argument& e) {
    return std::string("error: ") + e.what();
  }
}

TEST(script_date, UnreprGivesDescriptionOrError) {
  struct Case {
    const char* text;
    const char* expected;
  };
  // A fraction counts as part of a second and is printed with six digits, so ".5" gives 500000
  // microseconds, while a zero fraction is left out. Month and day may be 0. 4294967297 is 2^32 +
  // 1 and would pass as month 1 if it were cut to 32 bits; -2147483648 still fits an int and so
  // gets as far as the year range.
  const Case cases[] = {
      {"2024-02-29 10:11:12.5", "2024-02-29 10:11:12.500000"},
      {"2024-02-29 10:11:12", "2024-02-29 10:11:12"},
      {"1999-12-31 23:59:59.000123", "1999-12-31 23:59:59.000123"},
      {"2024-02-29", "2024-02-29"},
      {"0000-00-00", "0000-00-00"},
      {"10:20", "10:20:00"},
      {"10:11:12.5", "10:11:12.500000"},
      {"00:00:00", "00:00:00"},
      // Time values the fields cannot hold.
      {"838:59:59", "error: Valid hour range is 0-23"},
      {"-12:00:00", "error: Invalid date value '-12:00:00'"},
      {"10:60", "error: Valid minute range is 0-59"},
      {"23:59:60", "error: Valid second range is 0-59"},
      {"2024-13-01", "error: Valid month range is 0-12"},
      {"2024-01-32", "error: Valid day range is 0-31"},
      {"10000-01-01", "error: Valid year range is 0-9999"},
      {"2024-01", "error: Invalid date value '2024-01'"},
      {"2024-01-01 10:11", "error: Invalid date value '2024-01-01 10:11'"},
      {"abc", "error: Invalid date value 'abc'"},
      {"", "error: Invalid date value ''"},
      // Numbers beyond 32 bits are refused instead of wrapping.
      {"99999999999:00", "error: Invalid date value '99999999999:00'"},
      {"2024-4294967297-01", "error: Invalid date value '2024-4294967297-01'"},
      {"-2147483648-01-01", "error: Valid year range is 0-9999"},
  };
  for (const Case& c : cases) EXPECT_EQ(parsed(c.text), c.expected) << c.text;

  // A fraction that is not a number fails its conversion.
  EXPECT_THROW((void)Date::unrepr("10:11:12.x"), std::invalid_argument);
}

TEST(script_date, ConstructorsCheckEveryField) {
  // Each entry builds its Date when it is called, so the exception arises inside EXPECT_THROW and
  // not while the table is set up. The entries cover the date, the date with time and the time
  // constructor.
  const std::function<Date()> refused[] = {
      [] { return Date(-1, 1, 1); },
      [] { return Date(2024, 13, 1); },
      [] { return Date(2024, -1, 1); },
      [] { return Date(2024, 1, 1, 24, 0, 0, 0); },
      [] { return Date(10, -1, 0, 0); },
      [] { return Date(0, 0, 0, 1000000); },
      [] { return Date(2024, std::numeric_limits<int>::min(), 1); },
  };
  for (const auto& make : refused) EXPECT_THROW(make(), std::invalid_argument);
  // The upper ends of the ranges are themselves valid: 999999 microseconds pass here, 1000000 are
  // refused above.
  EXPECT_EQ(descr(Date(9999, 12, 31, 23, 59, 59, 999999)), "9999-12-31 23:59:59.999999");
  EXPECT_EQ(descr(Date(2024, 0, 0)), "2024-00-00");
}

TEST(script_date, ReprQuotesTheDescription) {
  std::string text;
  Date(2024, 2, 29).append_repr(text);
  EXPECT_EQ(text, "\"2024-02-29\"");
  std::string single;
  // Four arguments make a time without a date. The 4 passed to append_descr leaves no trace in the
  // one-line text.
  Date(1, 2, 3, 0).append_descr(single, 4, '\'');
  EXPECT_EQ(single, "'01:02:03'");
}

// A part that the Date lacks has no keys at all. A time part keeps its usecond key even at 0,
// unlike the description, which drops a zero fraction.
TEST(script_date, JsonHoldsThePartsItHas) {
  EXPECT_EQ(
      json(Date(2024, 2, 29, 10, 11, 12, 500000)),
      R"({"year":2024,"month":2,"day":29,"hour":10,"minute":11,"second":12,"usecond":500000})");
  EXPECT_EQ(json(Date(2024, 2, 29)), R"({"year":2024,"month":2,"day":29})");
  EXPECT_EQ(json(Date(10, 11, 12, 0)), R"({"hour":10,"minute":11,"second":12,"usecond":0})");
}

TEST(script_date, Equality) {
  const Date full(2024, 2, 29, 10, 11, 12, 5);
  EXPECT_TRUE(full == Date(full));
  EXPECT_FALSE(full == Date(2024, 2, 29, 10, 11, 12, 6));
  // The time part counts even at midnight.
  EXPECT_FALSE(Date(2024, 2, 29) == Date(2024, 2, 29, 0, 0, 0, 0));
  // Whether the date part is meaningful does not count.
  EXPECT_TRUE(Date(10, 20, 0, 0) == Date(0, 1, 0, 10, 20, 0, 0));

  // Through the base class the other operand can be a bridge object of another kind, which must
  // compare unequal from either side.
  const shcore::polyglot::Object_bridge& bridge = full;
  EXPECT_TRUE(bridge == Date(full));
  EXPECT_FALSE(bridge == shcore::test::Plain_bridge());
  EXPECT_FALSE(shcore::test::Plain_bridge() == bridge);
}

TEST(script_date, MillisecondsBothWays) {
  struct Case {
    std::int64_t ms;
    const char* text;
  };
  // Negative values count back from 1970, so the split has to round down: -1 is the last
  // millisecond of 1969, not a moment after midnight. -86400001 is one day and one millisecond
  // before 1970, hence December 30. -62167219200000 is the start of year 0 and the earliest value
  // accepted.
  const Case cases[] = {
      {0, "1970-01-01 00:00:00"},
      {1234, "1970-01-01 00:00:01.234000"},
      {1709201472500, "2024-02-29 10:11:12.500000"},
      {-1, "1969-12-31 23:59:59.999000"},
      {-1000, "1969-12-31 23:59:59"},
      {-86400001, "1969-12-30 23:59:59.999000"},
      {-62167219200000, "0000-01-01 00:00:00"},
  };
  for (const Case& c : cases) {
    const Date date = Date::from_ms(c.ms);
    EXPECT_EQ(descr(date), c.text) << c.ms;
    EXPECT_EQ(date.as_ms(), c.ms) << c.text;
  }
  // Microseconds below a millisecond are dropped.
  EXPECT_EQ(Date(1970, 1, 1, 0, 0, 1, 999).as_ms(), 1000);
  // Both values lie one millisecond outside the years 0 to 9999, the range the constructors keep
  // too.
  EXPECT_THROW((void)Date::from_ms(253402300800000), std::invalid_argument);  // year 10000
  EXPECT_THROW((void)Date::from_ms(-62167219200001), std::invalid_argument);  // year -1
}

}  // namespace
