/*
 * Turns a charset XML text into collation records. qn_charset_file_parse gives the XML reader
 * three callbacks that share one Charset_file_state, and each callback looks its path up in kPaths
 * to learn what to do. Values fill the record and its arrays or, for tailoring elements, are
 * printed through a form onto one growing rule text. Leaving a collation element passes the state
 * to qn_charset_file_add_collation, so charset-level values must come before the collations that
 * need them. A callback stops the reading by returning nonzero, and failure, when set, supplies
 * the message.
 */
#include "registry/charset_file.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>
#include <string_view>

#include "catalogue/char_length.h"
#include "conv/string_hooks.h"
#include "qn_charset_loader.h"
#include "qn_charsets.h"
#include "registry/charset_file_state.h"
#include "registry/collation_registry.h"
#include "xml/xml_reader.h"

namespace quarn::collation {

namespace {

// Error numbers of the loader's reports.
constexpr unsigned kUnknownTag = 90;  // "Unknown LDML tag: '%.*s'."

// What the reader does at an element, by its path. 0 is an unknown path.
enum Path_state : int {
  kUnknown = 0,
  kIgnored = 1,
  kCollationId = 2,
  kCharsetName = 3,
  kFamily = 4,
  kOrder = 5,
  kCollationName = 6,
  kFlag = 7,
  kCharset = 8,
  kCollation = 9,
  kUpperMap = 10,
  kLowerMap = 11,
  kUnicodeMap = 12,
  kCollationMap = 13,
  kCtypeMap = 14,
  kPrimaryId = 15,
  kBinaryId = 16,
  kDescription = 17,
  // From here on the numbers are operands as well as labels: rule_value and on_leave subtract the
  // start of a range to index a table of texts, so a range must stay contiguous and in its table's
  // order. For example, 103 - 100 picks entry 3, the shift-after-method form.
  kVersion = 100,
  kShiftAfterMethod = 103,
  kSettings = 200,
  kMatchStyle = 211,
  kRules = 300,
  kReset = 301,
  kPrimary = 302,
  kIdentical = 306,
  kExpansion = 320,
  kExtend = 321,
  kContextPrimary = 322,
  kContextIdentical = 326,
  kPrimaryChars = 351,
  kIdenticalChars = 355,
  kContext = 370,
  kBefore = 380,
  kFirstPrimaryIgnorable = 401,
  kLastNonIgnorable = 412,
};

struct Path_entry {
  std::string_view path;
  // An int, because states inside a range, such as 303, have no enumerator.
  int state;
};

// Prefixes for literal concatenation: QN_RULES_PATH "p" is the single string
// "charsets/charset/collation/rules/p".
#define QN_COLLATION_PATH "charsets/charset/collation/"
#define QN_RULES_PATH QN_COLLATION_PATH "rules/"

// Paths are compared whole and with case, so a container element needs a row of its own even when
// only its children carry data. Without a kIgnored row, on_enter would report it as an unknown
// tag.
constexpr Path_entry kPaths[] = {
    {"xml", kIgnored},
    {"xml/version", kIgnored},
    {"xml/encoding", kIgnored},
    {"charsets", kIgnored},
    {"charsets/max-id", kIgnored},
    {"charsets/copyright", kIgnored},
    {"charsets/description", kIgnored},
    {"charsets/charset", kCharset},
    {"charsets/charset/primary-id", kPrimaryId},
    {"charsets/charset/binary-id", kBinaryId},
    {"charsets/charset/name", kCharsetName},
    {"charsets/charset/family", kFamily},
    {"charsets/charset/description", kDescription},
    {"charsets/charset/alias", kIgnored},
    {"charsets/charset/ctype", kIgnored},
    {"charsets/charset/ctype/map", kCtypeMap},
    {"charsets/charset/upper", kIgnored},
    {"charsets/charset/upper/map", kUpperMap},
    {"charsets/charset/lower", kIgnored},
    {"charsets/charset/lower/map", kLowerMap},
    {"charsets/charset/unicode", kIgnored},
    {"charsets/charset/unicode/map", kUnicodeMap},
    {"charsets/charset/collation", kCollation},
    {QN_COLLATION_PATH "name", kCollationName},
    {QN_COLLATION_PATH "id", kCollationId},
    {QN_COLLATION_PATH "order", kOrder},
    {QN_COLLATION_PATH "flag", kFlag},
    {QN_COLLATION_PATH "map", kCollationMap},
    {QN_COLLATION_PATH "version", kVersion},
    {QN_COLLATION_PATH "suppress_contractions", 101},
    {QN_COLLATION_PATH "optimize", 102},
    {QN_COLLATION_PATH "shift-after-method", kShiftAfterMethod},
    {QN_COLLATION_PATH "settings", kSettings},
    {QN_COLLATION_PATH "settings/strength", 201},
    {QN_COLLATION_PATH "settings/alternate", 202},
    {QN_COLLATION_PATH "settings/backwards", 203},
    {QN_COLLATION_PATH "settings/normalization", 204},
    {QN_COLLATION_PATH "settings/caseLevel", 205},
    {QN_COLLATION_PATH "settings/caseFirst", 206},
    {QN_COLLATION_PATH "settings/hiraganaQuaternary", 207},
    {QN_COLLATION_PATH "settings/numeric", 208},
    {QN_COLLATION_PATH "settings/variableTop", 209},
    {QN_COLLATION_PATH "settings/match-boundaries", 210},
    {QN_COLLATION_PATH "settings/match-style", kMatchStyle},
    {QN_COLLATION_PATH "rules", kRules},
    {QN_RULES_PATH "reset", kReset},
    {QN_RULES_PATH "p", kPrimary},
    {QN_RULES_PATH "s", 303},
    {QN_RULES_PATH "t", 304},
    {QN_RULES_PATH "q", 305},
    {QN_RULES_PATH "i", kIdentical},
    {QN_RULES_PATH "x", kExpansion},
    {QN_RULES_PATH "x/extend", kExtend},
    {QN_RULES_PATH "x/p", kContextPrimary},
    {QN_RULES_PATH "x/s", 323},
    {QN_RULES_PATH "x/t", 324},
    {QN_RULES_PATH "x/q", 325},
    {QN_RULES_PATH "x/i", kContextIdentical},
    {QN_RULES_PATH "x/context", kContext},
    {QN_RULES_PATH "pc", kPrimaryChars},
    {QN_RULES_PATH "sc", 352},
    {QN_RULES_PATH "tc", 353},
    {QN_RULES_PATH "qc", 354},
    {QN_RULES_PATH "ic", kIdenticalChars},
    {QN_RULES_PATH "reset/before", kBefore},
    {QN_RULES_PATH "reset/first_non_ignorable", 411},
    {QN_RULES_PATH "reset/last_non_ignorable", kLastNonIgnorable},
    {QN_RULES_PATH "reset/first_primary_ignorable", kFirstPrimaryIgnorable},
    {QN_RULES_PATH "reset/last_primary_ignorable", 402},
    {QN_RULES_PATH "reset/first_secondary_ignorable", 403},
    {QN_RULES_PATH "reset/last_secondary_ignorable", 404},
    {QN_RULES_PATH "reset/first_tertiary_ignorable", 405},
    {QN_RULES_PATH "reset/last_tertiary_ignorable", 406},
    {QN_RULES_PATH "reset/first_trailing", 407},
    {QN_RULES_PATH "reset/last_trailing", 408},
    {QN_RULES_PATH "reset/first_variable", 409},
    {QN_RULES_PATH "reset/last_variable", 410},
};

#undef QN_RULES_PATH
#undef QN_COLLATION_PATH

// Adding or removing a row stops the build until this number is changed with it.
static_assert(std::size(kPaths) == 77);

// Rule-text forms of the collation options (states 100 to 103) and settings (201 to 211).
constexpr const char* kOptionForms[] = {"[version %.*s]", "[suppress contractions %.*s]",
                                        "[optimize %.*s]", "[shift-after-method %.*s]"};
// Indexed by state - 201, so strength is entry 0 and match-style entry 10. The rule text's keyword
// can differ from the element's name, as hiraganaQ does.
constexpr const char* kSettingForms[] = {
    "[strength %.*s]",    "[alternate %.*s]",        "[backwards %.*s]",  "[normalization %.*s]",
    "[caseLevel %.*s]",   "[caseFirst %.*s]",        "[hiraganaQ %.*s]",  "[numeric %.*s]",
    "[variableTop %.*s]", "[match-boundaries %.*s]", "[match-style %.*s]"};
// Relations by strength: primary to identical (states 302 to 306 and their variants).
constexpr const char* kRelationForms[] = {"<%.*s", "<<%.*s", "<<<%.*s", "<<<<%.*s", "=%.*s"};
// Same order of strengths as kRelationForms, but each form takes two length and text pairs: the
// context first, then the character.
constexpr const char* kContextRelationForms[] = {"<%.*s|%.*s", "<<%.*s|%.*s", "<<<%.*s|%.*s",
                                                 "<<<<%.*s|%.*s", "=%.*s|%.*s"};
// Logical reset positions (states 401 to 412).
constexpr const char* kResetPositions[] = {"[first primary ignorable]",
                                           "[last primary ignorable]",
                                           "[first secondary ignorable]",
                                           "[last secondary ignorable]",
                                           "[first tertiary ignorable]",
                                           "[last tertiary ignorable]",
                                           "[first trailing]",
                                           "[last trailing]",
                                           "[first variable]",
                                           "[last variable]",
                                           "[first non-ignorable]",
                                           "[last non-ignorable]"};

int path_state(const char* path, std::size_t length) {
  const std::string_view wanted(path, length);
  for (const Path_entry& entry : kPaths) {
    if (entry.path == wanted) return entry.state;
  }
  return kUnknown;
}

Charset_file_state& state_of(QN_XML_READER* reader) {
  // Relies on qn_charset_file_parse having stored a Charset_file_state as user data before
  // parsing; the cast cannot detect another type.
  return *static_cast<Charset_file_state*>(reader->user_data());
}

int length_arg(std::size_t length) {
  // The precision of %.*s is an int, and printf treats a negative one as absent. A length of
  // 3000000000 cast directly would typically become -1294967296, and printf would read on to the
  // next NUL.
  return static_cast<int>(std::min<std::size_t>(length, INT32_MAX));
}

// The files are read the same whatever the program's locale: ASCII classes only.
char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Only the first argument is folded, so the second must already be in lower case.
bool same_ignoring_case(std::string_view text, std::string_view lower) {
  return text.size() == lower.size() &&
         std::equal(text.begin(), text.end(), lower.begin(),
                    [](char a, char b) { return ascii_lower(a) == b; });
}

// The target needs max + 1 bytes, because the terminator is written after the kept ones. A 40-byte
// name with max 31 keeps its first 31 bytes.
void copy_cut(char* target, std::size_t max, const char* text, std::size_t length) {
  const std::size_t kept = std::min(length, max);
  std::memcpy(target, text, kept);
  target[kept] = '\0';
}

// Leading decimal digits, saturating at the largest value.
uint64_t decimal(const char* text, std::size_t length) {
  uint64_t value = 0;
  for (std::size_t i = 0; i < length && text[i] >= '0' && text[i] <= '9'; ++i) {
    const unsigned digit = text[i] - '0';
    // Tests before multiplying, so value * 10 + digit cannot wrap. With value 1844674407370955161
    // a digit 5 still fits and gives exactly UINT64_MAX, while a digit 6 lowers the limit to
    // ...160 and saturates.
    if (value > (UINT64_MAX - digit) / 10) return UINT64_MAX;
    value = value * 10 + digit;
  }
  return value;
}

uint32_t decimal_u32(const char* text, std::size_t length) {
  // Clamps instead of truncating: "4294967296" gives 4294967295, where a plain cast would give 0.
  return static_cast<uint32_t>(std::min<uint64_t>(decimal(text, length), UINT32_MAX));
}

bool is_map_separator(char c) { return c == '\0' || c == ' ' || (c >= '\t' && c <= '\r'); }

// Hexadecimal numbers separated by white space or NUL into at most `count` entries; the rest
// of the map is zero. Digits of a number beyond its entry's width are cut off at the top.
template <typename Entry>
void read_map(Entry* map, std::size_t count, const char* text, std::size_t length) {
  // Zeroing first means a short map has defined entries and a repeated map element replaces the
  // earlier one completely.
  std::fill(map, map + count, Entry{0});
  const char* p = text;
  const char* const end = text + length;
  std::size_t filled = 0;
  while (filled < count) {
    while (p < end && is_map_separator(*p)) ++p;
    if (p == end) break;
    unsigned long value = 0;
    const char* number = p;
    while (p < end && !is_map_separator(*p)) ++p;
    std::string_view digits(number, static_cast<std::size_t>(p - number));
    // A bare "0x" is too short to lose its prefix; its 0 is read and the x ends the number, giving
    // 0.
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
      digits.remove_prefix(2);
    }
    for (const char c : digits) {
      if (!is_hex_digit(c)) break;
      const unsigned digit = c <= '9' ? c - '0' : ascii_lower(c) - 'a' + 10;
      // Masking at each digit keeps the last four digits however long the number is: "12345"
      // becomes 0x2345. The cast below then narrows a byte map's entry further, to 0x45.
      value = ((value << 4) | digit) & 0xFFFFu;
    }
    // A token without any hexadecimal digit still fills an entry, with 0, so the numbers after it
    // keep their positions.
    map[filled++] = static_cast<Entry>(value);
  }
}

// The flag keywords; a value that is a beginning of one counts as it (an empty value as
// "primary").
uint32_t flag_bits(const char* text, std::size_t length) {
  static constexpr struct {
    std::string_view keyword;
    uint32_t bits;
  } kFlags[] = {
      {"primary", CS_STATE_PRIMARY}, {"binary", CS_STATE_BINARY}, {"compiled", CS_STATE_BUILT_IN}};
  const std::string_view value(text, length);
  for (const auto& flag : kFlags) {
    // The keyword must start with the value, not the reverse: "bin" counts as binary, but
    // "binary2" matches nothing and adds no bits. The keywords differ in their first letter, so
    // only an empty value depends on their order.
    if (flag.keyword.starts_with(value)) return flag.bits;
  }
  return 0;
}

void set_collation_name(Charset_file_state& state, const char* text, std::size_t length) {
  // utf8_ names belong to utf8mb3: utf8_general_ci is kept as utf8mb3_general_ci.
  if (length > 4 && same_ignoring_case(std::string_view(text, 5), "utf8_")) {
    char renamed[Charset_file_state::kNameMax + 1];
    std::size_t out = 0;
    const auto put = [&](char c) {
      if (out < Charset_file_state::kNameMax) {
        renamed[out++] = ascii_lower(c);
      }
    };
    for (const char c : std::string_view("utf8mb3")) put(c);
    // Starts at the underscore, since "utf8" has been replaced. The result is three bytes longer
    // than the input, so a name of 28 bytes just fits the 31 and a longer one loses its end.
    for (std::size_t i = 4; i < length; ++i) put(text[i]);
    renamed[out] = '\0';
    std::memcpy(state.collation_name, renamed, out + 1);
  } else {
    copy_cut(state.collation_name, Charset_file_state::kNameMax, text, length);
  }
  state.record.name = state.collation_name;
}

// Characters of a rule value one by one: a \u escape with its hexadecimal digits, a lone
// backslash, a UTF-8 sequence (an invalid one ends the value) or a single byte.
bool append_each_character(Charset_file_state& state, const char* form, const char* text,
                           std::size_t length) {
  const char* p = text;
  const char* const end = text + length;
  while (p < end) {
    const char* character = p;
    if (*p == '\\') {
      ++p;
      if (p < end && *p == 'u') {
        ++p;
        while (p < end && is_hex_digit(*p)) ++p;
      }
    } else if (static_cast<unsigned char>(*p) < 0x80) {
      ++p;
    } else {
      const unsigned sequence = qn_is_mb_char_utf8mb3(&qn_charset_utf8mb3_general_ci, p, end);
      if (sequence == 0) break;
      p += sequence;
    }
    // The form is repeated for each character, so "ab" under the primary form appends "<a<b".
    if (!state.append_rule(form, length_arg(p - character), character)) return false;
  }
  return true;
}

// The value of a rule element; false when the rule text cannot grow.
bool rule_value(Charset_file_state& state, int kind, const char* text, std::size_t length) {
  // The pieces join up across calls: a reset of a, a primary b, then an x element with context c,
  // primary d and extend e give " &a<b<c|d / e", where " &" comes from on_enter.
  const int n = length_arg(length);
  if (kind >= kVersion && kind <= kShiftAfterMethod) {
    return state.append_rule(kOptionForms[kind - kVersion], n, text);
  }
  // kSettings itself is the container and has no form, hence the strict comparison and the extra 1
  // in the index.
  if (kind > kSettings && kind <= kMatchStyle) {
    return state.append_rule(kSettingForms[kind - kSettings - 1], n, text);
  }
  if (kind == kReset) return state.append_rule("%.*s", n, text);
  if (kind >= kPrimary && kind <= kIdentical) {
    return state.append_rule(kRelationForms[kind - kPrimary], n, text);
  }
  if (kind == kExtend) return state.append_rule(" / %.*s", n, text);
  if (kind >= kContextPrimary && kind <= kContextIdentical) {
    const int strength = kind - kContextPrimary;
    // A context is optional inside an x element; without one the relation is written in the same
    // form as outside it.
    if (state.context[0] == '\0') return state.append_rule(kRelationForms[strength], n, text);
    const bool appended =
        state.append_rule(kContextRelationForms[strength], length_arg(std::strlen(state.context)),
                          state.context, n, text);
    // A context serves one relation only. Left in place, it would also be attached to the next x
    // element that has none.
    state.context[0] = '\0';
    return appended;
  }
  if (kind >= kPrimaryChars && kind <= kIdenticalChars) {
    return append_each_character(state, kRelationForms[kind - kPrimaryChars], text, length);
  }
  if (kind == kContext) {
    // Nothing is appended yet: the context has to be printed after the relation sign, which is
    // known only when the relation's value arrives.
    if (length <= Charset_file_state::kContextMax) {
      copy_cut(state.context, Charset_file_state::kContextMax, text, length);
    }
    return true;
  }
  if (kind == kBefore) return state.append_rule("[before %.*s]", n, text);
  // Kinds without rule text, including unknown and ignored paths, succeed here, because on_value
  // sends everything it does not handle itself to this function.
  return true;
}

int on_enter(QN_XML_READER* reader, const char* path, std::size_t length) {
  Charset_file_state& state = state_of(reader);
  switch (path_state(path, length)) {
    case kUnknown:
      // Only a warning: the reading goes on, and values below the unknown element have no effect.
      state.loader->report(QN_LOG_WARNING, kUnknownTag, length_arg(length), path);
      return 0;
    case kCharset:
      // Sets every map pointer back to null. Otherwise a set that leaves out a map would inherit
      // the pointer to the array filled by the set before it.
      state.record = CHARSET_INFO{};
      state.collation_id = 0;
      return 0;
    case kCollation:
      // Only the length is reset; the buffer and its capacity are kept for the next collation's
      // rules.
      state.rules_length = 0;
      state.context[0] = '\0';
      return 0;
    case kReset:
      // Written on entry so that it precedes whatever the element holds: its text, a before value
      // or a logical position.
      if (state.append_rule(" &")) return 0;
      state.failure = "out of memory";
      return 1;
    default:
      return 0;
  }
}

int on_value(QN_XML_READER* reader, const char* text, std::size_t length) {
  Charset_file_state& state = state_of(reader);
  CHARSET_INFO& record = state.record;
  // The value callback receives no path, so the element is identified by the reader's current one.
  const int kind = path_state(reader->path(), reader->path_length());
  switch (kind) {
    case kCollationId:
      state.collation_id = decimal(text, length);
      return 0;
    case kCharsetName:
      // Compares the whole name, so "UTF8" is stored as utf8mb3 while "utf8mb4" is copied as it
      // stands.
      if (same_ignoring_case(std::string_view(text, length), "utf8")) {
        copy_cut(state.charset_name, Charset_file_state::kNameMax, "utf8mb3", 7);
      } else {
        copy_cut(state.charset_name, Charset_file_state::kNameMax, text, length);
      }
      record.charset_name = state.charset_name;
      return 0;
    case kCollationName:
      set_collation_name(state, text, length);
      return 0;
    case kFlag:
      // Flags accumulate: one element with primary and another with binary leave both bits set.
      record.state |= flag_bits(text, length);
      return 0;
    case kUpperMap:
      read_map(state.upper_map, std::size(state.upper_map), text, length);
      record.upper_map = state.upper_map;
      return 0;
    case kLowerMap:
      read_map(state.lower_map, std::size(state.lower_map), text, length);
      record.lower_map = state.lower_map;
      return 0;
    case kCollationMap:
      read_map(state.collation_map, std::size(state.collation_map), text, length);
      record.collation_map = state.collation_map;
      return 0;
    case kUnicodeMap:
      read_map(state.unicode_map, std::size(state.unicode_map), text, length);
      record.unicode_map = state.unicode_map;
      return 0;
    case kCtypeMap:
      // This array has 257 entries where the other maps have 256, so the count must come from the
      // array itself.
      read_map(state.ctype_map, std::size(state.ctype_map), text, length);
      record.ctype_map = state.ctype_map;
      return 0;
    case kPrimaryId:
      record.primary_id = decimal_u32(text, length);
      return 0;
    case kBinaryId:
      record.binary_id = decimal_u32(text, length);
      return 0;
    case kDescription:
      copy_cut(state.description, Charset_file_state::kDescriptionMax, text, length);
      record.description = state.description;
      return 0;
    default:
      if (rule_value(state, kind, text, length)) return 0;
      state.failure = "out of memory";
      return 1;
  }
}

int on_leave(QN_XML_READER* reader, const char* path, std::size_t length) {
  Charset_file_state& state = state_of(reader);
  const int kind = path_state(path, length);
  // Comes before the collation is handed over, so that one with incomplete rule text is not added.
  if (state.failure != nullptr) return 1;
  if (kind >= kFirstPrimaryIgnorable && kind <= kLastNonIgnorable) {
    // These elements are named by their path alone, so their text is appended on leaving, without
    // needing a value.
    if (state.append_rule("%s", kResetPositions[kind - kFirstPrimaryIgnorable])) return 0;
    state.failure = "out of memory";
    return 1;
  }
  if (kind == kCollation) {
    // Tests the length, not the pointer: after an earlier collation with rules, the buffer still
    // holds that collation's text. The record borrows the buffer, which the next append may move
    // or overwrite.
    state.record.rules_text = state.rules_length > 0 ? state.rules : nullptr;
    return qn_charset_file_add_collation(state);
  }
  return 0;
}

struct Position {
  int line;
  int column;
};

// Line (from 1) and bytes since the last newline before the cursor (or the text's start).
Position position_of(const char* begin, const char* cursor) {
  Position position{1, static_cast<int>(cursor - begin)};
  // Stops before the cursor, so a cursor standing on a newline still belongs to the line which
  // that newline ends.
  for (const char* p = begin; p < cursor; ++p) {
    if (*p == '\n') {
      ++position.line;
      position.column = static_cast<int>(cursor - p);
    }
  }
  return position;
}

}  // namespace

Charset_file_state::~Charset_file_state() {
  // The buffer came from str_realloc_hook, so it goes back through the matching hook; the other
  // texts and maps are arrays inside the state.
  if (rules != nullptr) str_free_hook(rules);
}

// The rule text is left alone here, since on_enter resets its length when the next collation
// begins. Maps other than collation_map, the charset name and the description belong to the set
// and also stay.
void Charset_file_state::clear_collation() {
  collation_id = 0;
  record.primary_id = 0;
  record.binary_id = 0;
  record.state = 0;
  collation_name[0] = '\0';
  record.name = nullptr;
  record.collation_map = nullptr;
}

bool Charset_file_state::append_rule(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  // Measuring consumes a va_list, so it works on a copy and leaves the original for the real write
  // below.
  va_list measure;
  va_copy(measure, arguments);
  const int wanted = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (wanted < 0) {
    va_end(arguments);
    return false;
  }
  const std::size_t addition = static_cast<std::size_t>(wanted);
  // Grow in large steps, keeping at least 64 bytes spare.
  if (rules_length + addition + 64 > rules_capacity) {
    // A first append of 2 bytes allocates 32834, and the buffer then serves until the text would
    // pass 32770 bytes. Capacity starts at 0, so the first append always allocates, even for an
    // empty text, and the write below never meets a null buffer.
    const std::size_t capacity = rules_length + addition + 32832;
    char* grown = static_cast<char*>(str_realloc_hook(rules, capacity));
    // The old buffer is still held in rules, so earlier text survives a failed growth and the
    // destructor frees it.
    if (grown == nullptr) {
      va_end(arguments);
      return false;
    }
    rules = grown;
    rules_capacity = capacity;
  }
  std::vsnprintf(rules + rules_length, rules_capacity - rules_length, format, arguments);
  va_end(arguments);
  // The terminator is not counted, so the next append overwrites it and the text stays one string.
  rules_length += addition;
  return true;
}

}  // namespace quarn::collation

bool qn_charset_file_parse(QN_CHARSET_LOADER* loader, const char* text, std::size_t length,
                           QN_CHARSET_ERRMSG* error) {
  using quarn::collation::Charset_file_state;
  // Lives on the stack for one text only; names and maps in its record point into it and must not
  // be used after this function returns.
  Charset_file_state state(loader, quarn::collation::CollationRegistry::current());
  QN_XML_READER reader(0);
  reader.set_callbacks(&quarn::collation::on_enter, &quarn::collation::on_value,
                       &quarn::collation::on_leave);
  reader.set_user_data(&state);

  int failed;
  try {
    // A bad_alloc thrown during parsing is turned into the same failure that the callbacks report
    // for memory, so it does not reach the caller.
    failed = reader.parse(text, length);
  } catch (const std::bad_alloc&) {
    failed = 1;
    state.failure = "out of memory";
  }
  if (failed == 0) return false;

  // Our own reason goes first, because the reader has no text for a stop requested by a callback;
  // syntax errors leave failure null and use the reader's.
  const char* what = state.failure != nullptr ? state.failure : reader.error();
  if (std::strlen(what) <= 159) {
    const auto position = quarn::collation::position_of(reader.text_begin(), reader.cursor());
    std::snprintf(error->argument, sizeof error->argument, "at line %d pos %d: %s", position.line,
                  position.column, what);
  }
  return true;
}
