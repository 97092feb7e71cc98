/*
 * Gives C callers plain field records whose pointers lead into strings owned by the same object.
 * Whatever changes descriptions_ must call point_records() afterwards, or the records would point
 * at old strings.
 */
#include "src/field_set.h"

#include <utility>

namespace quarnrouter::client {

FieldSet::FieldSet(std::vector<FieldDescription> descriptions)
    : descriptions_(std::move(descriptions)) {
  point_records();
}

FieldSet::FieldSet(const FieldSet& other) : descriptions_(other.descriptions_) { point_records(); }

FieldSet& FieldSet::operator=(const FieldSet& other) {
  if (this != &other) {
    descriptions_ = other.descriptions_;
    point_records();
  }
  return *this;
}

// The source's records are cleared because their strings now belong to this object.
FieldSet::FieldSet(FieldSet&& other) noexcept : descriptions_(std::move(other.descriptions_)) {
  point_records();
  other.records_.clear();
}

FieldSet& FieldSet::operator=(FieldSet&& other) noexcept {
  if (this != &other) {
    descriptions_ = std::move(other.descriptions_);
    point_records();
    // Move assignment need not leave the source vector empty, so it is emptied to match its
    // records.
    other.descriptions_.clear();
    other.records_.clear();
  }
  return *this;
}

void FieldSet::point_records() {
  records_.resize(descriptions_.size());
  for (size_t i = 0; i < descriptions_.size(); ++i) {
    FieldDescription& s = descriptions_[i];
    records_[i] = QUARN_FIELD{s.name.data(), s.org_name.data(), s.table.data(), s.org_table.data(),
                              s.db.data(),   s.catalog.data(),  s.length,       s.flags,
                              s.decimals,    s.charsetnr,       s.type};
  }
}

}  // namespace quarnrouter::client
