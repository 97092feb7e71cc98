// What the charset-file reader collects while it reads one file, and the step that turns a
// finished collation element into a registry record.
#ifndef CHARSET_REGISTRY_CHARSET_FILE_STATE_H_
#define CHARSET_REGISTRY_CHARSET_FILE_STATE_H_

#include <cstddef>
#include <cstdint>

#include "qn_charset_info.h"

namespace quarn::collation {

class CollationRegistry;

struct Charset_file_state {
  static constexpr std::size_t kNameMax = 31;
  static constexpr std::size_t kDescriptionMax = 63;
  static constexpr std::size_t kContextMax = 63;

  Charset_file_state(QN_CHARSET_LOADER* file_loader, CollationRegistry* file_registry)
      : loader(file_loader), registry(file_registry) {}
  ~Charset_file_state();
  Charset_file_state(const Charset_file_state&) = delete;
  Charset_file_state& operator=(const Charset_file_state&) = delete;

  // Clears what belongs to one collation; the charset-level values stay for the next
  // collation of the same set.
  void clear_collation();

  // Appends printf-style text to the rule text; false when it cannot grow.
  [[nodiscard]] bool append_rule(const char* format, ...) __attribute__((format(printf, 2, 3)));

  QN_CHARSET_LOADER* loader;
  CollationRegistry* registry;

  char charset_name[kNameMax + 1] = {};
  char collation_name[kNameMax + 1] = {};
  char description[kDescriptionMax + 1] = {};
  uint8_t ctype_map[257] = {};
  uint8_t lower_map[256] = {};
  uint8_t upper_map[256] = {};
  uint8_t collation_map[256] = {};
  uint16_t unicode_map[256] = {};
  char context[kContextMax + 1] = {};

  // The rule text of the collation being read (heap, from the string hooks).
  char* rules = nullptr;
  std::size_t rules_length = 0;
  std::size_t rules_capacity = 0;

  // The record being filled: its text and map fields point into the arrays above when the
  // file gave them, else NULL. Its id field is unused: ids are kept wider, below, so that an
  // overflowing id is refused rather than wrapped.
  CHARSET_INFO record = {};
  uint64_t collation_id = 0;

  // Set when the reading must fail for a reason of our own (no memory); the reader's error
  // text is then empty.
  const char* failure = nullptr;
};

// Adds the collation just read to the registry (a new record, or a file record filled again);
// skips it when it has no name, no usable id, or names a built-in or ready record. Answers 0
// to go on, 1 to fail the reading.
int qn_charset_file_add_collation(Charset_file_state& state);

}  // namespace quarn::collation

#endif  // CHARSET_REGISTRY_CHARSET_FILE_STATE_H_
