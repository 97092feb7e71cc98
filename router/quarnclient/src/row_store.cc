/*
 * Packs the cells of all rows one after another, so value i of row r sits at index r *
 * field_count_ + i and every row must add exactly field_count_ values.
 */
#include "src/row_store.h"

namespace quarnrouter::client {

void RowStore::clear() {
  row_count_ = 0;
  bytes_.clear();
  offsets_.clear();
  lengths_.clear();
}

void RowStore::add_null() {
  offsets_.push_back(kNull);
  lengths_.push_back(0);
}

void RowStore::add_value(std::string_view bytes) {
  open_value().append(bytes);
  close_value();
}

std::string& RowStore::open_value() {
  value_start_ = bytes_.size();
  return bytes_;
}

void RowStore::close_value() {
  // Offsets are kept instead of pointers because bytes_ may move as it grows.
  offsets_.push_back(value_start_);
  lengths_.push_back(static_cast<unsigned long>(bytes_.size() - value_start_));
  bytes_.push_back('\0');
}

unsigned long* RowStore::expose_row(size_t row, std::vector<char*>& texts) {
  texts.resize(field_count_);
  size_t first = row * field_count_;
  for (unsigned int i = 0; i < field_count_; ++i) {
    size_t offset = offsets_[first + i];
    texts[i] = offset == kNull ? nullptr : bytes_.data() + offset;
  }
  return lengths_.data() + first;
}

}  // namespace quarnrouter::client
