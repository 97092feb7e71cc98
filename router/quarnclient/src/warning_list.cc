/*
 * Collects the warnings one statement raises and hands them out as a stored result. SQL values
 * come in through add_from_sql, which checks them and passes them to add; to_result later copies
 * what was kept into rows. The kept entries and the count are separate state: past kMaxKept only
 * the count grows, so the two can differ until clear resets both.
 */
#include "src/warning_list.h"

#include <cstdint>
#include <limits>
#include <string_view>
#include <utility>

#include "src/field_set.h"
#include "src/result_set.h"
#include "src/row_store.h"

namespace quarnrouter::client {
namespace {

constexpr std::string_view kLevels[] = {"Note", "Warning", "Error"};

// Folds only A to Z, so the outcome does not depend on the locale and bytes outside ASCII must
// match exactly.
bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) {
      return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The result is the spelling in kLevels, not the caller's, so 'note' and 0 both become "Note". Any
// other storage class, null included, gives no name.
std::optional<std::string_view> level_name(const CellView& level) {
  if (level.storage == StorageClass::kInteger) {
    // The range check has to precede the index: 2 selects "Error", while 3 and -1 select nothing.
    if (level.integer >= 0 && level.integer < 3) return kLevels[level.integer];
    return std::nullopt;
  }
  if (level.storage == StorageClass::kText) {
    for (std::string_view name : kLevels) {
      if (equal_ignoring_case(level.bytes, name)) return name;
    }
  }
  return std::nullopt;
}

FieldDescription column(std::string name, enum_field_types type, unsigned long length,
                        unsigned int flags, unsigned int charsetnr) {
  FieldDescription f;
  f.name = std::move(name);
  f.type = type;
  f.length = length;
  f.flags = flags;
  f.charsetnr = charsetnr;
  return f;
}

}  // namespace

void WarningList::clear() {
  entries_.clear();
  count_ = 0;
}

void WarningList::add(std::string level, unsigned int code, std::string message) {
  // The count stops at its maximum instead of wrapping to 0.
  if (count_ < std::numeric_limits<unsigned int>::max()) ++count_;
  if (entries_.size() < kMaxKept) entries_.push_back({std::move(level), code, std::move(message)});
}

// Arguments are checked in order and the first bad one decides the error text; nothing is added
// unless all three pass.
std::optional<std::string> WarningList::add_from_sql(const CellView& level, const CellView& code,
                                                     const CellView& message) {
  std::optional<std::string_view> name = level_name(level);
  if (!name) return "warn(): the level must be 'Note', 'Warning' or 'Error' (or 0, 1, 2)";
  // Both bounds are compared in 64 bits before the cast below, which would otherwise turn
  // 4294967296 into 0.
  if (code.storage != StorageClass::kInteger || code.integer < 0 ||
      code.integer > int64_t{std::numeric_limits<unsigned int>::max()}) {
    return "warn(): the code must be an integer from 0 to 4294967295";
  }
  if (message.storage != StorageClass::kText) return "warn(): the message must be a text";
  add(std::string(*name), static_cast<unsigned int>(code.integer), std::string(message.bytes));
  return std::nullopt;
}

// Copies the entries, so the list stays as it was and can be asked for again.
std::unique_ptr<QUARN_RES> WarningList::to_result() const {
  FieldSet fields(
      {column("Level", QUARN_TYPE_VAR_STRING, 28, QUARN_NOT_NULL_FLAG, QUARN_CHARSET_UTF8MB4),
       column("Code", QUARN_TYPE_LONG, 4,
              QUARN_NOT_NULL_FLAG | QUARN_UNSIGNED_FLAG | QUARN_NUM_FLAG, QUARN_CHARSET_BINARY),
       column("Message", QUARN_TYPE_VAR_STRING, 2048, QUARN_NOT_NULL_FLAG, QUARN_CHARSET_UTF8MB4)});
  RowStore rows(fields.count());
  for (const Warning& w : entries_) {
    // Values go in by position and must follow the column order above. The code is written as
    // text, like the other cells.
    rows.add_value(w.level);
    rows.add_value(std::to_string(w.code));
    rows.add_value(w.message);
    rows.end_row();
  }
  return std::make_unique<QUARN_RES>(std::move(fields), std::move(rows));
}

}  // namespace quarnrouter::client
