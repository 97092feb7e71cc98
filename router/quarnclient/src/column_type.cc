/*
 * Turns a column's declared type, or failing that its first value, into the type code, length,
 * flags and rendering of its field record. DeclarationReader splits the text into a Declaration
 * with an upper-case, folded name; column_type_from_declaration matches that name and hands the
 * parts to a small builder for the type's family, which ends in make(). Declared numbers out of
 * range are clamped or ignored, not reported as errors. An unknown name gives no type, which
 * leaves column_type_from_value as the fallback. No state is kept between calls.
 */
#include "src/column_type.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace quarnrouter::client {
namespace {

constexpr unsigned long kMaxLength = 4294967295UL;
constexpr unsigned int kMaxDecimalPrecision = 65;
// Stays one below kNotFixedDecimals (31), so an accepted scale cannot be mistaken for "no fixed
// digits".
constexpr unsigned int kMaxDecimalScale = 30;
constexpr unsigned int kMaxFractionalSeconds = 6;
constexpr unsigned int kMaxBits = 64;

// A declared type split into its parts: "DECIMAL(10,2) UNSIGNED" gives the name DECIMAL, the
// numbers 10 and 2 and the unsigned word.
struct Declaration {
  std::string name;
  std::vector<unsigned long> numbers;
  std::vector<std::string> members;
  bool is_unsigned = false;
  bool zerofill = false;
};

// Plain ASCII tests, so the result does not depend on the locale.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_word_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The methods share pos_, which moves forward through the text; fold_name alone moves it back, to
// return a word it did not need. One reader serves one read().
class DeclarationReader {
 public:
  explicit DeclarationReader(std::string_view text) : text_(text) {}

  std::optional<Declaration> read() {
    Declaration d;
    d.name = word();
    if (d.name.empty()) return std::nullopt;
    // Folding comes before the parenthesis test because the extra words stand in front of it:
    // CHARACTER VARYING(20) becomes VARCHAR with the number 20.
    fold_name(d.name);
    if (peek() == '(') read_arguments(d);
    // When word() finds nothing, skip_other() steps over one character, so each round makes
    // progress and the rest of a malformed argument list cannot stall the loop. Words other than
    // the two below are ignored.
    for (std::string w = word(); !w.empty() || skip_other(); w = word()) {
      if (w == "UNSIGNED") d.is_unsigned = true;
      // ZEROFILL implies UNSIGNED even when the declaration does not say so.
      if (w == "ZEROFILL") d.is_unsigned = d.zerofill = true;
    }
    return d;
  }

 private:
  char peek() {
    while (pos_ < text_.size() && is_space(text_[pos_])) ++pos_;
    return pos_ < text_.size() ? text_[pos_] : '\0';
  }

  // The next word in upper case, or "" when none starts here.
  std::string word() {
    peek();
    std::string w;
    while (pos_ < text_.size() && is_word_char(text_[pos_])) {
      char c = text_[pos_++];
      w.push_back((c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c);
    }
    return w;
  }

  // Steps over one character that starts no word; false at the end.
  bool skip_other() {
    if (peek() == '\0') return false;
    ++pos_;
    return true;
  }

  // Multi-word names: DOUBLE PRECISION, CHARACTER VARYING, NATIONAL CHAR and the like.
  void fold_name(std::string& name) {
    // The look-ahead is undone unless a rule below uses the word: INT UNSIGNED must leave UNSIGNED
    // for read() to find.
    size_t saved = pos_;
    std::string next = word();
    if (name == "DOUBLE" && next == "PRECISION") return;
    if ((name == "CHARACTER" || name == "CHAR") && next == "VARYING") {
      name = "VARCHAR";
      return;
    }
    // NATIONAL is dropped and the following word is folded in its place: NATIONAL CHARACTER
    // VARYING goes to CHARACTER and then to VARCHAR.
    if (name == "NATIONAL" && !next.empty()) {
      name = next;
      fold_name(name);
      return;
    }
    pos_ = saved;
  }

  // "(10,2)" or "('a','b')"; anything malformed leaves the declaration without arguments.
  void read_arguments(Declaration& d) {
    ++pos_;
    // Collected apart from the declaration and moved into it at the closing parenthesis, so an
    // early return cannot leave half a list behind.
    std::vector<unsigned long> numbers;
    std::vector<std::string> members;
    for (;;) {
      char c = peek();
      if (c == ')') {
        ++pos_;
        d.numbers = std::move(numbers);
        d.members = std::move(members);
        return;
      }
      if (c == ',') {
        ++pos_;
      } else if (c >= '0' && c <= '9') {
        unsigned long n = 0;
        while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') {
          // The cap is applied after each digit, not once at the end: with a 64-bit unsigned long,
          // a digit run of any length settles at kMaxLength instead of wrapping.
          n = std::min<unsigned long>(n * 10 + static_cast<unsigned long>(text_[pos_++] - '0'),
                                      kMaxLength);
        }
        numbers.push_back(n);
      } else if (c == '\'') {
        auto member = quoted();
        if (!member) return;
        members.push_back(std::move(*member));
      } else {
        return;
      }
    }
  }

  // Starts with pos_ on the opening quote and ends just past the closing one. A doubled quote
  // stands for one, so 'it''s' gives it's. Text that ends before the closing quote gives nothing,
  // and read_arguments then drops the whole list.
  std::optional<std::string> quoted() {
    std::string s;
    for (++pos_; pos_ < text_.size(); ++pos_) {
      if (text_[pos_] == '\'') {
        if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '\'') {
          s.push_back('\'');
          ++pos_;
          continue;
        }
        ++pos_;
        return s;
      }
      s.push_back(text_[pos_]);
    }
    return std::nullopt;
  }

  // Borrowed: the declared text must outlive the reader.
  std::string_view text_;
  size_t pos_ = 0;
};

// Takes 64 bits so that callers can multiply by 4 before the cut; 4 * 4294967295 would wrap in 32
// bits.
unsigned long clamp_length(uint64_t n) {
  return static_cast<unsigned long>(std::min<uint64_t>(n, kMaxLength));
}

unsigned long number_or(const Declaration& d, size_t i, unsigned long fallback) {
  return i < d.numbers.size() ? d.numbers[i] : fallback;
}

unsigned int sign_flags(const Declaration& d) {
  return (d.is_unsigned ? QUARN_UNSIGNED_FLAG : 0u) | (d.zerofill ? QUARN_ZEROFILL_FLAG : 0u);
}

ColumnType make(enum_field_types type, unsigned long length, unsigned int flags,
                unsigned int charsetnr, Rendering rendering, unsigned int decimals = 0) {
  ColumnType c;
  c.type = type;
  c.length = length;
  c.decimals = decimals;
  c.flags = flags;
  c.charsetnr = charsetnr;
  c.rendering = rendering;
  return c;
}

// A display width such as the 5 in INT(5) is ignored. The length comes from the caller's pair,
// with room for the sign when signed: INT has 11 for -2147483648 and 10 for 4294967295. It is also
// the padding width under ZEROFILL.
ColumnType integer(const Declaration& d, enum_field_types type, unsigned long signed_length,
                   unsigned long unsigned_length) {
  return make(type, d.is_unsigned ? unsigned_length : signed_length, QUARN_NUM_FLAG | sign_flags(d),
              QUARN_CHARSET_BINARY, Rendering::kInteger);
}

ColumnType real(const Declaration& d, bool is_float) {
  // A single number is a precision in bits: FLOAT(53) becomes a DOUBLE of length 22, while
  // FLOAT(24) stays a FLOAT of length 12.
  if (is_float && d.numbers.size() == 1 && d.numbers[0] > 24) is_float = false;
  ColumnType c = make(is_float ? QUARN_TYPE_FLOAT : QUARN_TYPE_DOUBLE, is_float ? 12 : 22,
                      QUARN_NUM_FLAG | sign_flags(d), QUARN_CHARSET_BINARY,
                      is_float ? Rendering::kFloat : Rendering::kDouble, kNotFixedDecimals);
  // Two numbers are width and scale: FLOAT(7,3) gives length 7 and three fixed digits. With a
  // scale above 30 both numbers are ignored and the shortest form is kept.
  if (d.numbers.size() == 2 && d.numbers[1] <= kMaxDecimalScale) {
    c.length = d.numbers[0];
    c.decimals = static_cast<unsigned int>(d.numbers[1]);
  }
  return c;
}

// DECIMAL alone counts as (10,0). The length leaves room for the point and the sign: DECIMAL(10,2)
// gives 10 + 1 + 1 = 12, or 11 when unsigned. The scale cannot exceed the precision, so
// DECIMAL(3,5) gets scale 3, and a precision of 0 is raised to 1.
ColumnType decimal(const Declaration& d) {
  auto precision = static_cast<unsigned int>(
      std::clamp<unsigned long>(number_or(d, 0, 10), 1, kMaxDecimalPrecision));
  auto scale = static_cast<unsigned int>(
      std::min<unsigned long>({number_or(d, 1, 0), kMaxDecimalScale, precision}));
  unsigned long length = precision + (scale > 0 ? 1 : 0) + (d.is_unsigned ? 0 : 1);
  return make(QUARN_TYPE_NEWDECIMAL, length, QUARN_NUM_FLAG | sign_flags(d), QUARN_CHARSET_BINARY,
              Rendering::kDecimal, scale);
}

ColumnType temporal(const Declaration& d, enum_field_types type, unsigned long length,
                    unsigned int flags) {
  // DATETIME(3) gives 19 + 1 + 3 = 23, the 1 being the point; DATETIME(9) is cut to six digits and
  // gives 26.
  auto fsp =
      static_cast<unsigned int>(std::min<unsigned long>(number_or(d, 0, 0), kMaxFractionalSeconds));
  return make(type, fsp > 0 ? length + 1 + fsp : length, flags, QUARN_CHARSET_BINARY,
              Rendering::kAsStored, fsp);
}

// Lengths are in bytes and a utf8mb4 character takes up to four, which is why callers multiply
// declared character counts by 4.
ColumnType text(enum_field_types type, uint64_t length, unsigned int flags = 0) {
  return make(type, clamp_length(length), flags, QUARN_CHARSET_UTF8MB4, Rendering::kAsStored);
}

ColumnType bytes(enum_field_types type, uint64_t length, unsigned int flags) {
  return make(type, clamp_length(length), QUARN_BINARY_FLAG | flags, QUARN_CHARSET_BINARY,
              Rendering::kAsStored);
}

// A SET value can join several members with commas, so the sizes are added up; an ENUM value is
// one member, so the longest counts. SET('a','bc','d') gives 4 * (4 + 2) = 24, and ENUM with the
// same list 4 * 2 = 8.
ColumnType members(const Declaration& d, bool is_set) {
  uint64_t length = 0;
  for (const std::string& m : d.members) {
    length = is_set ? length + m.size() : std::max<uint64_t>(length, m.size());
  }
  // One comma between neighbours. The empty check keeps size() - 1 from wrapping when the list is
  // missing or malformed.
  if (is_set && !d.members.empty()) length += d.members.size() - 1;
  return text(QUARN_TYPE_STRING, 4 * length, is_set ? QUARN_SET_FLAG : QUARN_ENUM_FLAG);
}

bool is_geometry(const std::string& name) {
  static constexpr std::string_view kNames[] = {
      "GEOMETRY",        "POINT",        "LINESTRING",         "POLYGON",       "MULTIPOINT",
      "MULTILINESTRING", "MULTIPOLYGON", "GEOMETRYCOLLECTION", "GEOMCOLLECTION"};
  return std::find(std::begin(kNames), std::end(kNames), name) != std::end(kNames);
}

}  // namespace

// The comparisons rely on read() having put the name in upper case and folded it, so int and INT
// match alike. Text that starts with no word gives no type.
std::optional<ColumnType> column_type_from_declaration(std::string_view declared) {
  std::optional<Declaration> parsed = DeclarationReader(declared).read();
  if (!parsed) return std::nullopt;
  const Declaration& d = *parsed;
  const std::string& n = d.name;

  // Shares the type code of TINYINT but has length 1 and ignores UNSIGNED and ZEROFILL.
  if (n == "BOOL" || n == "BOOLEAN") {
    return make(QUARN_TYPE_TINY, 1, QUARN_NUM_FLAG, QUARN_CHARSET_BINARY, Rendering::kInteger);
  }
  if (n == "TINYINT") return integer(d, QUARN_TYPE_TINY, 4, 3);
  if (n == "SMALLINT") return integer(d, QUARN_TYPE_SHORT, 6, 5);
  if (n == "MEDIUMINT") return integer(d, QUARN_TYPE_INT24, 9, 8);
  if (n == "INT" || n == "INTEGER") return integer(d, QUARN_TYPE_LONG, 11, 10);
  // Both lengths are 20: 19 digits and a sign when signed, 20 digits when unsigned.
  if (n == "BIGINT") return integer(d, QUARN_TYPE_LONGLONG, 20, 20);
  if (n == "FLOAT") return real(d, true);
  if (n == "DOUBLE" || n == "REAL") return real(d, false);
  if (n == "DECIMAL" || n == "NUMERIC" || n == "DEC" || n == "FIXED") return decimal(d);
  if (n == "DATE") return temporal(d, QUARN_TYPE_DATE, 10, 0);
  if (n == "TIME") return temporal(d, QUARN_TYPE_TIME, 10, 0);
  if (n == "DATETIME") return temporal(d, QUARN_TYPE_DATETIME, 19, 0);
  if (n == "TIMESTAMP") return temporal(d, QUARN_TYPE_TIMESTAMP, 19, QUARN_TIMESTAMP_FLAG);
  if (n == "YEAR") {
    return make(QUARN_TYPE_YEAR, 4, QUARN_NUM_FLAG | QUARN_UNSIGNED_FLAG | QUARN_ZEROFILL_FLAG,
                QUARN_CHARSET_BINARY, Rendering::kYear);
  }
  if (n == "BIT") {
    // The length counts bits here, and kBit turns it into bytes: BIT(10) gives (10 + 7) / 8 = 2.
    // BIT alone means one bit.
    unsigned long bits = std::clamp<unsigned long>(number_or(d, 0, 1), 1, kMaxBits);
    return make(QUARN_TYPE_BIT, bits, QUARN_UNSIGNED_FLAG, QUARN_CHARSET_BINARY, Rendering::kBit);
  }
  // Without a number CHAR means one character, length 4, while VARCHAR below gets length 0.
  if (n == "CHAR" || n == "CHARACTER" || n == "NCHAR") {
    return text(QUARN_TYPE_STRING, 4 * uint64_t{number_or(d, 0, 1)});
  }
  if (n == "VARCHAR" || n == "NVARCHAR") {
    return text(QUARN_TYPE_VAR_STRING, 4 * uint64_t{number_or(d, 0, 0)});
  }
  if (n == "TINYTEXT") return text(QUARN_TYPE_BLOB, 4 * 255, QUARN_BLOB_FLAG);
  if (n == "TEXT" || n == "CLOB") return text(QUARN_TYPE_BLOB, 4 * 65535, QUARN_BLOB_FLAG);
  if (n == "MEDIUMTEXT") return text(QUARN_TYPE_BLOB, 4 * 16777215, QUARN_BLOB_FLAG);
  // Already at the cap, so a factor of 4 would change nothing.
  if (n == "LONGTEXT") return text(QUARN_TYPE_BLOB, kMaxLength, QUARN_BLOB_FLAG);
  if (n == "BINARY") return bytes(QUARN_TYPE_STRING, number_or(d, 0, 1), 0);
  if (n == "VARBINARY") return bytes(QUARN_TYPE_VAR_STRING, number_or(d, 0, 0), 0);
  if (n == "TINYBLOB") return bytes(QUARN_TYPE_BLOB, 255, QUARN_BLOB_FLAG);
  if (n == "BLOB") return bytes(QUARN_TYPE_BLOB, 65535, QUARN_BLOB_FLAG);
  if (n == "MEDIUMBLOB") return bytes(QUARN_TYPE_BLOB, 16777215, QUARN_BLOB_FLAG);
  if (n == "LONGBLOB") return bytes(QUARN_TYPE_BLOB, kMaxLength, QUARN_BLOB_FLAG);
  if (n == "JSON") return text(QUARN_TYPE_JSON, kMaxLength, QUARN_BLOB_FLAG);
  // Four bytes per entry: VECTOR(3) gives 12, and VECTOR alone 4 * 2048 = 8192.
  if (n == "VECTOR") return bytes(QUARN_TYPE_VECTOR, 4 * uint64_t{number_or(d, 0, 2048)}, 0);
  if (is_geometry(n)) return bytes(QUARN_TYPE_GEOMETRY, kMaxLength, QUARN_BLOB_FLAG);
  if (n == "ENUM") return members(d, false);
  if (n == "SET") return members(d, true);
  return std::nullopt;
}

// The length of a text or blob comes from the first value alone, so later rows may be longer: a
// first text of 3 bytes gives 12. Numbers use kAsStored because there is no declared width or
// scale to apply.
ColumnType column_type_from_value(const CellView& first) {
  switch (first.storage) {
    case StorageClass::kInteger:
      return make(QUARN_TYPE_LONGLONG, 21, QUARN_NUM_FLAG, QUARN_CHARSET_BINARY,
                  Rendering::kAsStored);
    case StorageClass::kReal:
      return make(QUARN_TYPE_DOUBLE, 22, QUARN_NUM_FLAG, QUARN_CHARSET_BINARY, Rendering::kAsStored,
                  kNotFixedDecimals);
    case StorageClass::kText:
      return text(QUARN_TYPE_VAR_STRING, 4 * uint64_t{first.bytes.size()});
    case StorageClass::kBlob:
      return bytes(QUARN_TYPE_BLOB, first.bytes.size(), QUARN_BLOB_FLAG);
    case StorageClass::kNull:
      break;
  }
  // Never the NULL type: it would make every later value of the column read as null.
  return text(QUARN_TYPE_VAR_STRING, 0);
}

}  // namespace quarnrouter::client
