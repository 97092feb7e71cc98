// Date: the native value of a DATE, TIME or DATETIME column as scripts receive it. It holds
// a date part, a time part or both, checks the range of every field, renders itself as
// description text, quoted text and JSON, parses the texts a database sends, and converts
// to and from milliseconds since the epoch in the process's local time zone.
//
// A Date never changes after construction; it may be read from any thread.

#ifndef ROUTER_SRC_SCRIPT_RUNNER_SRC_OBJECTS_POLYGLOT_DATE_H_
#define ROUTER_SRC_SCRIPT_RUNNER_SRC_OBJECTS_POLYGLOT_DATE_H_

#include <cstdint>
#include <string>

#include "native_wrappers/polyglot_object_bridge.h"

namespace shcore::polyglot {

class Date : public Object_bridge {
 public:
  // A date and a time; `month` is the calendar month (1 to 12, 0 allowed).
  Date(int year, int month, int day, int hour, int minute, int second, int usec);
  // A date only.
  Date(int year, int month, int day);
  // A time of day only.
  Date(int hour, int minute, int second, int usec);
  Date(const Date& other) = default;
  Date& operator=(const Date&) = delete;
  ~Date() override;

  // Every constructor but the copy checks the fields and throws std::invalid_argument at the
  // first one out of range.
  void validate() const;

  [[nodiscard]] std::string class_name() const override { return "Date"; }
  std::string& append_descr(std::string& out, int indent, int quote) const override;
  std::string& append_repr(std::string& out) const override;
  void append_json(shcore::JSON_dumper& dumper) const override;

  // Reads "HH:MM[:SS[.ffffff]]", "YYYY-MM-DD" or "YYYY-MM-DD HH:MM:SS[.ffffff]". Throws
  // std::invalid_argument "Invalid date value '<text>'" for a text of another shape or
  // with a number that does not fit 32 bits, or the range message of a field.
  [[nodiscard]] static Date unrepr(const std::string& text);

  // Milliseconds since the epoch of the date and time read as local time.
  [[nodiscard]] std::int64_t as_ms() const;
  // The local date and time of an instant; instants before 1970 included.
  [[nodiscard]] static Date from_ms(std::int64_t ms);

  // Equal when the other object is a Date with the same fields and the same has_time.
  [[nodiscard]] bool operator==(const Object_bridge& other) const override;
  [[nodiscard]] bool operator==(const Date& other) const;

  // A fraction of a second of at most 6 digits as microseconds ("5" gives 500000).
  [[nodiscard]] static int decimal_to_usec(const std::string& fraction);

  [[nodiscard]] int get_year() const { return m_year; }
  // Zero-based: the calendar month minus 1.
  [[nodiscard]] int get_month() const { return m_month; }
  [[nodiscard]] int get_day() const { return m_day; }
  [[nodiscard]] int get_hour() const { return m_hour; }
  [[nodiscard]] int get_minute() const { return m_min; }
  [[nodiscard]] int get_second() const { return m_sec; }
  [[nodiscard]] int get_usec() const { return m_usec; }
  [[nodiscard]] bool has_time() const { return m_has_time; }
  [[nodiscard]] bool has_date() const { return m_has_date; }

 private:
  std::int32_t m_year;
  std::int32_t m_month;
  std::int32_t m_day;
  std::int32_t m_hour;
  std::int32_t m_min;
  std::int32_t m_sec;
  std::int32_t m_usec;
  bool m_has_time;
  bool m_has_date;
};

}  // namespace shcore::polyglot

#endif  // ROUTER_SRC_SCRIPT_RUNNER_SRC_OBJECTS_POLYGLOT_DATE_H_
