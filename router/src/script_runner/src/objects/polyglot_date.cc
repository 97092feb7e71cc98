/*
 * Checks, prints, parses and converts date and time values. Each constructor that takes fields
 * stores them and then validates them, so parsing and the conversion from milliseconds get their
 * range checks by building a Date. The month is kept zero-based, as the C library's tm has it, and
 * 1 is added back wherever it is shown. The two flags for the date and the time part decide which
 * fields are checked and written; the fields of an absent part hold zero.
 */
#include "objects/polyglot_date.h"

#include <cctype>
#include <cstdint>
#include <ctime>
#include <limits>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "utils/utils_json.h"
#include "utils/utils_string.h"

namespace shcore::polyglot {

namespace {

// The cast matters because std::isspace is undefined for a negative char, which a byte above 127
// can be.
bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads `text` the way sscanf reads it with a format made of "%d" fields, one "%6s" field,
// literal characters and blanks (a blank matches any run of white space, none included),
// and returns the number of fields read before the first that did not match. Unlike
// sscanf it refuses a number that does not fit 32 bits instead of leaving it undefined.
class Field_scanner {
 public:
  // Keeps only a view, so the scanned text must outlive the scanner.
  explicit Field_scanner(std::string_view text) : m_text(text) {}

  // Throws std::out_of_range for a number beyond 32 bits.
  int scan(std::string_view format, std::vector<int>* numbers, std::string* fraction) {
    int fields = 0;
    for (std::size_t f = 0; f < format.size(); ++f) {
      const char c = format[f];
      if (is_space(c)) {
        skip_spaces();
      } else if (c != '%') {
        // A mismatch ends the scan but keeps the fields already read: "12:30" against
        // "%d:%d:%d.%6s" stops at the second colon with 2 fields.
        if (m_pos >= m_text.size() || m_text[m_pos] != c) break;
        ++m_pos;
      } else if (format.substr(f, 2) == "%d") {
        ++f;
        int number = 0;
        if (!read_number(&number)) break;
        numbers->push_back(number);
        ++fields;
      } else {
        // "%6s": at most six characters up to the next white space.
        f += 2;
        skip_spaces();
        const std::size_t start = m_pos;
        while (m_pos < m_text.size() && m_pos - start < 6 && !is_space(m_text[m_pos])) ++m_pos;
        // A point with nothing after it does not count as a field, so "10:20:30." gives 3 fields
        // and leaves the fraction as it was.
        if (m_pos == start) break;
        *fraction = std::string(m_text.substr(start, m_pos - start));
        ++fields;
      }
    }
    return fields;
  }

 private:
  void skip_spaces() {
    while (m_pos < m_text.size() && is_space(m_text[m_pos])) ++m_pos;
  }

  // Moves the scan position past the number only on success. Leading blanks are consumed either
  // way, and one sign is accepted.
  bool read_number(int* number) {
    skip_spaces();
    std::size_t pos = m_pos;
    bool negative = false;
    if (pos < m_text.size() && (m_text[pos] == '-' || m_text[pos] == '+')) {
      negative = m_text[pos] == '-';
      ++pos;
    }
    if (pos >= m_text.size() || !is_digit(m_text[pos])) return false;
    // The negative side reaches one further: the limit is 2147483648 after a minus sign and
    // 2147483647 otherwise.
    const std::int64_t limit =
        negative ? -static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::min())
                 : std::numeric_limits<std::int32_t>::max();
    std::int64_t value = 0;
    for (; pos < m_text.size() && is_digit(m_text[pos]); ++pos) {
      value = value * 10 + (m_text[pos] - '0');
      // Checking after each digit keeps the 64-bit value from overflowing, however long the run of
      // digits is.
      if (value > limit) throw std::out_of_range("number beyond 32 bits");
    }
    m_pos = pos;
    *number = static_cast<int>(negative ? -value : value);
    return true;
  }

  std::string_view m_text;
  std::size_t m_pos = 0;
};

// True when `value` is negative or above `max`.
bool out_of_range(std::int64_t value, std::int64_t max) { return value < 0 || value > max; }

// The stored form of a calendar month. The least month wraps around to the greatest, which
// validate refuses as it refuses the month itself.
std::int32_t zero_based(int month) {
  // The subtraction is done in 64 bits because taking 1 from the least int would be signed
  // overflow.
  return static_cast<std::int32_t>(static_cast<std::int64_t>(month) - 1);
}

}  // namespace

Date::Date(int year, int month, int day, int hour, int minute, int second, int usec)
    : m_year(year),
      m_month(zero_based(month)),
      m_day(day),
      m_hour(hour),
      m_min(minute),
      m_sec(second),
      m_usec(usec),
      m_has_time(true),
      m_has_date(true) {
  // Runs once all fields are set; if it throws, no Date comes into being.
  validate();
}

Date::Date(int year, int month, int day)
    : m_year(year),
      m_month(zero_based(month)),
      m_day(day),
      m_hour(0),
      m_min(0),
      m_sec(0),
      m_usec(0),
      m_has_time(false),
      m_has_date(true) {
  validate();
}

// The zeros in the date fields are placeholders. The stored month 0 would read as January, so
// check has_date before using them.
Date::Date(int hour, int minute, int second, int usec)
    : m_year(0),
      m_month(0),
      m_day(0),
      m_hour(hour),
      m_min(minute),
      m_sec(second),
      m_usec(usec),
      m_has_time(true),
      m_has_date(false) {
  validate();
}

Date::~Date() = default;

// Each field is checked on its own, and the day is not compared with the length of the month. Zero
// is accepted for year, month and day, so "0000-00-00" makes a Date.
void Date::validate() const {
  if (m_has_date) {
    if (out_of_range(m_year, 9999)) throw std::invalid_argument("Valid year range is 0-9999");
    // The month is stored zero-based, so that month 0 is kept as -1.
    if (out_of_range(std::int64_t{m_month} + 1, 12)) {
      throw std::invalid_argument("Valid month range is 0-12");
    }
    if (out_of_range(m_day, 31)) throw std::invalid_argument("Valid day range is 0-31");
  }
  if (m_has_time) {
    if (out_of_range(m_hour, 23)) throw std::invalid_argument("Valid hour range is 0-23");
    if (out_of_range(m_min, 59)) throw std::invalid_argument("Valid minute range is 0-59");
    if (out_of_range(m_sec, 59)) throw std::invalid_argument("Valid second range is 0-59");
    if (out_of_range(m_usec, 999999)) {
      throw std::invalid_argument("Valid millisecond range is 0-999999");
    }
  }
}

// `quote` is the character code to put on both sides, or 0 for none. Microseconds are written only
// when they are not zero: 5 microseconds past 10:20:30 gives "10:20:30.000005", the full second
// "10:20:30".
std::string& Date::append_descr(std::string& out, int /*indent*/, int quote) const {
  if (quote != 0) out.push_back(static_cast<char>(quote));
  if (m_has_date && m_has_time) {
    out.append(m_usec != 0 ? str_format("%04d-%02d-%02d %02d:%02d:%02d.%06d", m_year, m_month + 1,
                                        m_day, m_hour, m_min, m_sec, m_usec)
                           : str_format("%04d-%02d-%02d %02d:%02d:%02d", m_year, m_month + 1, m_day,
                                        m_hour, m_min, m_sec));
  } else if (m_has_time) {
    out.append(m_usec != 0 ? str_format("%02d:%02d:%02d.%06d", m_hour, m_min, m_sec, m_usec)
                           : str_format("%02d:%02d:%02d", m_hour, m_min, m_sec));
  } else {
    out.append(str_format("%04d-%02d-%02d", m_year, m_month + 1, m_day));
  }
  if (quote != 0) out.push_back(static_cast<char>(quote));
  return out;
}

std::string& Date::append_repr(std::string& out) const { return append_descr(out, 0, '"'); }

// Writes only the keys of the parts that are present, so a reader can tell a time of day from a
// date at midnight.
void Date::append_json(shcore::JSON_dumper& dumper) const {
  dumper.start_object();
  if (m_has_date) {
    dumper.append_int("year", m_year);
    dumper.append_int("month", m_month + 1);
    dumper.append_int("day", m_day);
  }
  if (m_has_time) {
    dumper.append_int("hour", m_hour);
    dumper.append_int("minute", m_min);
    dumper.append_int("second", m_sec);
    dumper.append_int("usecond", m_usec);
  }
  dumper.end_object();
}

Date Date::unrepr(const std::string& text) {
  const auto invalid = [&text] {
    return std::invalid_argument("Invalid date value '" + text + "'");
  };
  // Turns the scanner's overflow exception into the parse error. The range errors of the
  // constructors are std::invalid_argument and pass through with their own message.
  try {
    std::vector<int> n;
    std::string fraction;
    // A colon without a dash marks a time of day; any other text goes straight to the date forms.
    if (!text.empty() && text.find(':') != std::string::npos &&
        text.find('-') == std::string::npos) {
      if (Field_scanner(text).scan("%d:%d:%d.%6s", &n, &fraction) >= 2) {
        // Seconds may be missing: "12:30" yields two numbers and becomes 12:30:00.
        n.resize(3, 0);
        return Date(n[0], n[1], n[2], decimal_to_usec(fraction));
      }
      // The second scan appends to the same vector, so numbers left by the failed attempt must go
      // first.
      n.clear();
      fraction.clear();
    }
    const int fields = Field_scanner(text).scan("%d-%d-%d %d:%d:%d.%6s", &n, &fraction);
    if (fields == 3) return Date(n[0], n[1], n[2]);
    // Six fields are a date and time, seven add the fraction. Four or five are refused, so
    // "2024-01-02 10:30" fails although "10:30" alone is accepted.
    if (fields == 6 || fields == 7) {
      return Date(n[0], n[1], n[2], n[3], n[4], n[5], decimal_to_usec(fraction));
    }
  } catch (const std::out_of_range&) {
    throw invalid();
  }
  throw invalid();
}

// Pads on the right, because the digits are decimal places: "042" becomes "042000", which is 42000
// microseconds. An empty fraction gives 0.
int Date::decimal_to_usec(const std::string& fraction) {
  std::string digits = fraction.substr(0, 6);
  digits.resize(6, '0');
  return std::stoi(digits);
}

std::int64_t Date::as_ms() const {
  std::tm tm{};
  tm.tm_year = m_year - 1900;
  // No adjustment is needed, as tm_mon is zero-based too.
  tm.tm_mon = m_month;
  tm.tm_mday = m_day;
  tm.tm_hour = m_hour;
  tm.tm_min = m_min;
  tm.tm_sec = m_sec;
  // Let the time zone rules decide whether daylight saving time applies.
  tm.tm_isdst = -1;
  const std::time_t seconds = std::mktime(&tm);
  // Microseconds below a full millisecond are dropped: 1999 microseconds add 1 ms.
  return static_cast<std::int64_t>(seconds) * 1000 + m_usec / 1000;
}

Date Date::from_ms(std::int64_t ms) {
  // Floor division, so that an instant before 1970 keeps a positive fraction of a second.
  std::int64_t seconds = ms / 1000;
  std::int64_t millis = ms % 1000;
  // For -1 ms the division gives 0 seconds and -1 ms, which becomes second -1 and 999 ms.
  if (millis < 0) {
    millis += 1000;
    --seconds;
  }
  const std::time_t instant = static_cast<std::time_t>(seconds);
  std::tm tm{};
  if (localtime_r(&instant, &tm) == nullptr) {
    throw std::invalid_argument("Valid year range is 0-9999");
  }
  // The year is computed and checked in 64 bits before it is narrowed to int, as adding 1900 to a
  // huge tm_year could overflow.
  const std::int64_t year = static_cast<std::int64_t>(tm.tm_year) + 1900;
  if (year < 0 || year > 9999) throw std::invalid_argument("Valid year range is 0-9999");
  return Date(static_cast<int>(year), tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
              static_cast<int>(millis * 1000));
}

bool Date::operator==(const Object_bridge& other) const {
  if (other.class_name() != "Date") return false;
  const auto* date = dynamic_cast<const Date*>(&other);
  // The dereferenced pointer has type Date, so this picks the field-by-field overload and does not
  // recurse.
  return date != nullptr && *this == *date;
}

// Comparing has_time keeps the date 2024-01-02 apart from 2024-01-02 00:00:00, whose fields are
// all the same.
bool Date::operator==(const Date& other) const {
  return m_year == other.m_year && m_month == other.m_month && m_day == other.m_day &&
         m_hour == other.m_hour && m_min == other.m_min && m_sec == other.m_sec &&
         m_usec == other.m_usec && m_has_time == other.m_has_time;
}

}  // namespace shcore::polyglot
