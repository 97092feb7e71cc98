// The field records of a result and the strings they point into.
#ifndef ROUTER_QUARNCLIENT_SRC_FIELD_SET_H_
#define ROUTER_QUARNCLIENT_SRC_FIELD_SET_H_

#include <string>
#include <vector>

#include "quarnclient/quarn.h"

namespace quarnrouter::client {

inline constexpr const char* kCatalog = "def";

struct FieldDescription {
  std::string name;
  std::string org_name;
  std::string table;
  std::string org_table;
  std::string db;
  std::string catalog = kCatalog;
  unsigned long length = 0;
  unsigned int flags = 0;
  unsigned int decimals = 0;
  unsigned int charsetnr = QUARN_CHARSET_UTF8MB4;
  enum_field_types type = QUARN_TYPE_VAR_STRING;
};

// Owns the descriptions; the QUARN_FIELD records point into them and are rebuilt on copy and move.
class FieldSet {
 public:
  FieldSet() = default;
  explicit FieldSet(std::vector<FieldDescription> descriptions);
  FieldSet(const FieldSet& other);
  FieldSet& operator=(const FieldSet& other);
  FieldSet(FieldSet&& other) noexcept;
  FieldSet& operator=(FieldSet&& other) noexcept;

  [[nodiscard]] unsigned int count() const {
    return static_cast<unsigned int>(descriptions_.size());
  }
  [[nodiscard]] QUARN_FIELD* records() { return records_.empty() ? nullptr : records_.data(); }
  [[nodiscard]] const std::vector<FieldDescription>& descriptions() const { return descriptions_; }

 private:
  void point_records();

  std::vector<FieldDescription> descriptions_;
  std::vector<QUARN_FIELD> records_;
};

}  // namespace quarnrouter::client

#endif  // ROUTER_QUARNCLIENT_SRC_FIELD_SET_H_
