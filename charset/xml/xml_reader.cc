/*
 * Walks an XML text once with a cursor and reports elements, attributes and text to the callbacks
 * as it meets them. The main loop passes on the runs between tags as text and hands over to the
 * markup reader at a '<'. That reader pulls tokens and pairs openings with closings on one path
 * string, which serves as the stack of open elements. Tokens are pointers into the caller's text,
 * so the text must stay in place during the reading. Inner steps return non-zero to stop, and the
 * whole reading then returns 1.
 */
#include "xml/xml_reader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "conv/string_hooks.h"

namespace {

// Names in error texts are cut to this many bytes.
constexpr int kNameInErrorMax = 31;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Bytes from 0x80 up count as name characters, so a multibyte UTF-8 name stays whole without being
// decoded. The unsigned copy is needed because plain char may be signed.
bool is_name_start(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || byte == ':' ||
         byte == '_' || byte >= 0x80;
}

bool is_name_char(char c) {
  return is_name_start(c) || c == '-' || c == '.' || (c >= '0' && c <= '9');
}

// The length is compared first, so memcmp does not read past end.
bool starts_with(const char* p, const char* end, std::string_view prefix) {
  return static_cast<std::size_t>(end - p) >= prefix.size() &&
         std::memcmp(p, prefix.data(), prefix.size()) == 0;
}

// The first occurrence of needle in [p, end), or end.
const char* find(const char* p, const char* end, std::string_view needle) {
  const std::string_view text(p, static_cast<std::size_t>(end - p));
  const std::size_t at = text.find(needle);
  return at == std::string_view::npos ? end : p + at;
}

// Names point into the text without a NUL, so they are printed with "%.*s", which takes an int.
// With two names cut to 31 bytes, the longest mismatch message is 31 + 62 = 93 characters and fits
// error_.
int cut_name(std::size_t length) {
  return static_cast<int>(std::min<std::size_t>(length, kNameInErrorMax));
}

}  // namespace

// path_ is on the heap only once it has outgrown the inline buffer.
QN_XML_READER::~QN_XML_READER() {
  if (path_ != inline_path_) str_free_hook(path_);
}

const char* QN_XML_READER::token_name(Token_kind kind) {
  switch (kind) {
    case Token_kind::kExclamation:
      return "'!'";
    case Token_kind::kSlash:
      return "'/'";
    case Token_kind::kLess:
      return "'<'";
    case Token_kind::kEquals:
      return "'='";
    case Token_kind::kGreater:
      return "'>'";
    case Token_kind::kQuestion:
      return "'?'";
    case Token_kind::kComment:
      return "COMMENT";
    case Token_kind::kCdata:
      return "CDATA";
    case Token_kind::kEndOfInput:
      return "END-OF-INPUT";
    case Token_kind::kIdent:
      return "IDENT";
    case Token_kind::kString:
      return "STRING";
    case Token_kind::kText:
      return "TEXT";
    case Token_kind::kNul:
    case Token_kind::kUnknown:
      break;
  }
  return "unknown token";
}

// Applied to quoted strings and text runs; CDATA content keeps its spaces whatever the flag says.
void QN_XML_READER::trim(Token& token) const {
  if ((flags_ & kKeepSpaces) != 0) return;
  while (token.begin < token.end && is_space(*token.begin)) ++token.begin;
  while (token.end > token.begin && is_space(token.end[-1])) --token.end;
}

// Skips white space, then takes one token and leaves cursor_ just past it. The long openings
// "<!--" and "<![CDATA[" must be tried before the single '<', which would otherwise match first.
QN_XML_READER::Token QN_XML_READER::scan() {
  while (cursor_ < end_ && is_space(*cursor_)) ++cursor_;
  Token token{Token_kind::kUnknown, cursor_, cursor_};
  if (cursor_ >= end_) {
    token.kind = Token_kind::kEndOfInput;
    return token;
  }
  if (starts_with(cursor_, end_, "<!--")) {
    const char* close = find(cursor_ + 4, end_, "-->");
    cursor_ = close == end_ ? end_ : close + 3;
    token.kind = Token_kind::kComment;
    token.end = cursor_;
    return token;
  }
  if (starts_with(cursor_, end_, "<![CDATA[")) {
    token.begin = cursor_ + 9;
    token.end = find(token.begin, end_, "]]>");
    cursor_ = token.end == end_ ? end_ : token.end + 3;
    token.kind = Token_kind::kCdata;
    return token;
  }
  const char c = *cursor_;
  if (c == '"' || c == '\'') {
    // The token covers the content without its quotes, and the other kind of quote may appear
    // inside.
    token.begin = cursor_ + 1;
    token.end = std::find(token.begin, end_, c);
    cursor_ = token.end == end_ ? end_ : token.end + 1;
    token.kind = Token_kind::kString;
    trim(token);
    return token;
  }
  // A digit cannot start a name, so the unquoted value in a=5 becomes an unknown token and is
  // refused, while a=b is accepted.
  if (is_name_start(c)) {
    while (cursor_ < end_ && is_name_char(*cursor_)) ++cursor_;
    token.kind = Token_kind::kIdent;
    token.end = cursor_;
    return token;
  }
  switch (c) {
    case '!':
      token.kind = Token_kind::kExclamation;
      break;
    case '/':
      token.kind = Token_kind::kSlash;
      break;
    case '<':
      token.kind = Token_kind::kLess;
      break;
    case '=':
      token.kind = Token_kind::kEquals;
      break;
    case '>':
      token.kind = Token_kind::kGreater;
      break;
    case '?':
      token.kind = Token_kind::kQuestion;
      break;
    case '\0':
      token.kind = Token_kind::kNul;
      break;
    default:
      break;
  }
  // Unknown bytes are stepped over too, so a scan before the end of the text moves the cursor
  // forward.
  ++cursor_;
  token.end = cursor_;
  return token;
}

// Returns 1 so that callers can report and stop in one statement.
int QN_XML_READER::fail_unexpected(const Token& token, const char* wanted) {
  std::snprintf(error_, sizeof error_, "%s unexpected (%s)", token_name(token.kind), wanted);
  return 1;
}

// needed includes the terminating NUL.
bool QN_XML_READER::reserve_path(std::size_t needed) {
  if (needed <= path_capacity_) return true;
  // Growing by more than double keeps reallocations rare on deep paths: needing 129 bytes with 128
  // in place gives 129 + 2 + 256 = 387.
  const std::size_t capacity = needed + 2 + 2 * path_capacity_;
  char* grown;
  if (path_ == inline_path_) {
    grown = static_cast<char*>(str_malloc_hook(capacity));
    std::memcpy(grown, inline_path_, path_length_ + 1);
  } else {
    grown = static_cast<char*>(str_realloc_hook(path_, capacity));
  }
  if (grown == nullptr) return false;
  path_ = grown;
  path_capacity_ = capacity;
  return true;
}

// A missing callback counts as an answer of 0, and any non-zero answer becomes 1.
int QN_XML_READER::call(qn_xml_callback callback, const char* name, std::size_t length) {
  if (callback == nullptr) return 0;
  const int answer = (flags_ & kNamesOnly) != 0 ? callback(this, name, length)
                                                : callback(this, path_, path_length_);
  return answer != 0 ? 1 : 0;
}

int QN_XML_READER::open(const char* name, std::size_t length) {
  const std::size_t separator = path_length_ > 0 ? 1 : 0;
  // Room for the separator, the name and the NUL is secured before the path is touched, so a
  // refusal here leaves the path as it was.
  if (!reserve_path(path_length_ + separator + length + 1)) {
    std::snprintf(error_, sizeof error_, "out of memory");
    return 1;
  }
  if (separator != 0) path_[path_length_++] = '/';
  std::memcpy(path_ + path_length_, name, length);
  path_length_ += length;
  path_[path_length_] = '\0';
  in_attribute_ = false;
  return call(enter_, name, length);
}

int QN_XML_READER::close(const char* name, std::size_t length) {
  if (path_length_ == 0) {
    std::snprintf(error_, sizeof error_, "'</%.*s>' unexpected (END-OF-INPUT wanted)",
                  cut_name(length), name);
    return 1;
  }
  // The innermost component is matched by the closing name's length, not cut at the last '/':
  // the strings of a declaration are components too, and may hold '/'.
  const std::string_view path(path_, path_length_);
  // Where the innermost component would start. With path "a/b/c" and name "c" this is 4, path[3]
  // is '/', and the path is later cut to length 3, "a/b". The '/' test is what refuses "b" as the
  // end of "ab".
  const std::size_t outer = path.size() >= length ? path.size() - length : 0;
  if (!path.ends_with(std::string_view(name, length)) || (outer != 0 && path[outer - 1] != '/')) {
    const std::size_t slash = path.rfind('/');
    const std::string_view innermost = path.substr(slash == std::string_view::npos ? 0 : slash + 1);
    std::snprintf(error_, sizeof error_, "'</%.*s>' unexpected ('</%.*s>' wanted)",
                  cut_name(length), name, cut_name(innermost.size()), innermost.data());
    return 1;
  }
  // leave is called before the cut, so the callback still sees the path of what is closing. The
  // cut is made even when the callback asks to stop.
  const int answer = call(leave_, name, length);
  path_length_ = outer == 0 ? 0 : outer - 1;
  path_[path_length_] = '\0';
  in_attribute_ = false;
  return answer;
}

// Expects cursor_ at a '<' and reads one whole tag, comment or CDATA section, through its closing
// mark.
int QN_XML_READER::read_markup() {
  Token token = scan();
  if (token.kind == Token_kind::kComment) return 0;
  if (token.kind == Token_kind::kCdata) {
    if (value_ != nullptr) value_(this, token.begin, token.end - token.begin);
    return 0;
  }

  // The first token was the plain '<'; this one tells a closing tag, a declaration and an element
  // apart.
  token = scan();
  if (token.kind == Token_kind::kSlash) {
    token = scan();
    if (token.kind != Token_kind::kIdent) return fail_unexpected(token, "ident wanted");
    if (close(token.begin, token.end - token.begin) != 0) return 1;
    token = scan();
    if (token.kind != Token_kind::kGreater) return fail_unexpected(token, "'>' wanted");
    return 0;
  }

  const bool question = token.kind == Token_kind::kQuestion;
  const bool exclamation = token.kind == Token_kind::kExclamation;
  if (question || exclamation) token = scan();
  if (token.kind != Token_kind::kIdent) return fail_unexpected(token, "ident or '/' wanted");
  // Kept because token is overwritten while the attributes are read, and the name is needed again
  // to close the element.
  const Token element = token;
  if (open(element.begin, element.end - element.begin) != 0) return 1;

  // Attributes. In a declaration, strings count as names.
  const auto is_name = [exclamation](const Token& t) {
    return t.kind == Token_kind::kIdent || (exclamation && t.kind == Token_kind::kString);
  };
  token = scan();
  while (is_name(token)) {
    const Token attribute = token;
    const std::size_t attribute_length = attribute.end - attribute.begin;
    token = scan();
    if (token.kind == Token_kind::kEquals) {
      token = scan();
      if (token.kind != Token_kind::kString && token.kind != Token_kind::kIdent) {
        return fail_unexpected(token, "ident or string wanted");
      }
      if (open(attribute.begin, attribute_length) != 0) return 1;
      // Set after open, which clears it, so value and leave see it as true; close clears it again.
      in_attribute_ = true;
      if (value_ != nullptr && value_(this, token.begin, token.end - token.begin) != 0) return 1;
      if (close(attribute.begin, attribute_length) != 0) return 1;
      token = scan();
    } else if (is_name(token)) {
      // A name without a value; the name after it is passed over.
      if (open(attribute.begin, attribute_length) != 0) return 1;
      in_attribute_ = true;
      if (close(attribute.begin, attribute_length) != 0) return 1;
      token = scan();
    } else {
      // token already holds what follows the name, so the checks below use it without another
      // scan.
      break;
    }
  }

  const std::size_t element_length = element.end - element.begin;
  // An element without '/' stays on the path until its closing tag. "<a/>", "<?a?>" and "<!a>" are
  // closed here, so each gets its leave call at once.
  if (token.kind == Token_kind::kSlash) {
    if (close(element.begin, element_length) != 0) return 1;
    token = scan();
  } else if (question) {
    if (token.kind != Token_kind::kQuestion) return fail_unexpected(token, "'?' wanted");
    if (close(element.begin, element_length) != 0) return 1;
    token = scan();
  } else if (exclamation) {
    // A declaration has no mark of its own before '>', so token is already the one to check and
    // nothing more is scanned.
    if (close(element.begin, element_length) != 0) return 1;
  }
  if (token.kind != Token_kind::kGreater) return fail_unexpected(token, "'>' wanted");
  return 0;
}

// Resets the position, path and error, so one reader can read several texts in turn; a grown path
// buffer is kept for the next.
int QN_XML_READER::parse(const char* text, std::size_t length) {
  begin_ = cursor_ = text;
  end_ = text + length;
  error_[0] = '\0';
  path_length_ = 0;
  path_[0] = '\0';
  in_attribute_ = false;

  while (cursor_ < end_) {
    if (*cursor_ == '<') {
      if (read_markup() != 0) return 1;
      continue;
    }
    // Text is cut out directly because scan would drop leading spaces that kKeepSpaces must
    // preserve. A run that is empty after trimming, such as the line break between two tags, is
    // not reported.
    Token run{Token_kind::kText, cursor_, std::find(cursor_, end_, '<')};
    cursor_ = run.end;
    trim(run);
    if (run.begin < run.end && value_ != nullptr) value_(this, run.begin, run.end - run.begin);
  }
  // A path that is not empty means some element was never closed.
  if (path_length_ != 0) {
    std::snprintf(error_, sizeof error_, "unexpected END-OF-INPUT");
    return 1;
  }
  return 0;
}
