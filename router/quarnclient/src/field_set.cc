#include "src/field_set.h"

#include <utility>

namespace quarnrouter::client {

FieldSet::FieldSet(std::vector<FieldSpec> specs) : specs_(std::move(specs)) { point_records(); }

FieldSet::FieldSet(const FieldSet& other) : specs_(other.specs_) { point_records(); }

FieldSet& FieldSet::operator=(const FieldSet& other) {
  if (this != &other) {
    specs_ = other.specs_;
    point_records();
  }
  return *this;
}

FieldSet::FieldSet(FieldSet&& other) noexcept : specs_(std::move(other.specs_)) {
  point_records();
  other.records_.clear();
}

FieldSet& FieldSet::operator=(FieldSet&& other) noexcept {
  if (this != &other) {
    specs_ = std::move(other.specs_);
    point_records();
    other.specs_.clear();
    other.records_.clear();
  }
  return *this;
}

void FieldSet::point_records() {
  records_.resize(specs_.size());
  for (size_t i = 0; i < specs_.size(); ++i) {
    FieldSpec& s = specs_[i];
    records_[i] = QUARN_FIELD{s.name.data(), s.org_name.data(), s.table.data(), s.org_table.data(),
                              s.db.data(),   s.catalog.data(),  s.length,       s.flags,
                              s.decimals,    s.charsetnr,       s.type};
  }
}

}  // namespace quarnrouter::client
