// The library's small XML reader, for charset definition files.
//
// It walks a text once and reports what it meets through three callbacks: enter when an
// element or attribute opens, value for text, CDATA and attribute values, leave when it
// closes. Elements and attributes are named by their path, the names of the open elements
// (and of the attribute being read) joined with "/", such as "charsets/charset/name". No
// entities or character references are decoded: text is passed on unchanged. Comments are
// skipped; declarations (<?xml ...?>, <!...>) are entered and left like elements.
//
// A reader is used by one thread at a time.
#ifndef CHARSET_XML_XML_READER_H_
#define CHARSET_XML_XML_READER_H_

#include <cstddef>

class QN_XML_READER;

// Callbacks answer 0 to go on; any other answer of enter or leave, or of value for an
// attribute value, stops the reading as a failure (the error text is left as it is).
using qn_xml_callback = int (*)(QN_XML_READER* reader, const char* text, std::size_t length);

class QN_XML_READER {
 public:
  // Callbacks receive the element's own name instead of its whole path.
  static constexpr unsigned kNamesOnly = 0x1;
  // Spaces around text and string values are kept (else they are trimmed).
  static constexpr unsigned kKeepSpaces = 0x2;

  static constexpr std::size_t kErrorSize = 128;

  explicit QN_XML_READER(unsigned flags = 0) : flags_(flags) {}
  ~QN_XML_READER();
  QN_XML_READER(const QN_XML_READER&) = delete;
  QN_XML_READER& operator=(const QN_XML_READER&) = delete;

  void set_callbacks(qn_xml_callback enter, qn_xml_callback value, qn_xml_callback leave) {
    enter_ = enter;
    value_ = value;
    leave_ = leave;
  }
  void set_user_data(void* user_data) { user_data_ = user_data; }
  [[nodiscard]] void* user_data() const { return user_data_; }

  // Reads the whole text; 0 on success, 1 on failure with error() set (unless a callback
  // stopped the reading).
  [[nodiscard]] int parse(const char* text, std::size_t length);

  [[nodiscard]] const char* error() const { return error_; }
  // The path of the innermost open element or attribute, NUL-terminated.
  [[nodiscard]] const char* path() const { return path_; }
  [[nodiscard]] std::size_t path_length() const { return path_length_; }
  // Whether the innermost path component is an attribute.
  [[nodiscard]] bool in_attribute() const { return in_attribute_; }
  // The text being read and how far the reading got.
  [[nodiscard]] const char* text_begin() const { return begin_; }
  [[nodiscard]] const char* cursor() const { return cursor_; }

 private:
  enum class Token_kind {
    kExclamation,
    kSlash,
    kLess,
    kEquals,
    kGreater,
    kQuestion,
    kNul,
    kComment,
    kCdata,
    kEndOfInput,
    kIdent,
    kString,
    kText,
    kUnknown,
  };
  struct Token {
    Token_kind kind;
    const char* begin;  // the token's text (a string's or CDATA's content)
    const char* end;
  };

  static const char* token_name(Token_kind kind);

  Token scan();
  void trim(Token& token) const;
  int fail_unexpected(const Token& token, const char* wanted);
  // Appends a name to the path and calls enter; non-zero stops the reading.
  int open(const char* name, std::size_t length);
  // Checks a closing name against the innermost path component, calls leave and cuts it off.
  int close(const char* name, std::size_t length);
  int call(qn_xml_callback callback, const char* name, std::size_t length);
  bool reserve_path(std::size_t needed);
  int read_markup();

  unsigned flags_;
  char error_[kErrorSize] = {};
  char inline_path_[128] = {};
  char* path_ = inline_path_;
  std::size_t path_length_ = 0;
  std::size_t path_capacity_ = sizeof inline_path_;
  bool in_attribute_ = false;
  const char* begin_ = nullptr;
  const char* cursor_ = nullptr;
  const char* end_ = nullptr;
  qn_xml_callback enter_ = nullptr;
  qn_xml_callback value_ = nullptr;
  qn_xml_callback leave_ = nullptr;
  void* user_data_ = nullptr;
};

#endif  // CHARSET_XML_XML_READER_H_
