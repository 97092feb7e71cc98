// Row texts of a result, packed into one buffer: each value is followed by a NUL, and a
// row is handed out as an array of pointers into the buffer plus its lengths.
#ifndef ROUTER_QUARNCLIENT_SRC_ROW_STORE_H_
#define ROUTER_QUARNCLIENT_SRC_ROW_STORE_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quarnrouter::client {

class RowStore {
 public:
  explicit RowStore(unsigned int field_count = 0) : field_count_(field_count) {}

  void clear();

  // A row is added one value at a time, then closed with end_row().
  void add_null();
  void add_value(std::string_view bytes);
  // For values written in place: append to the returned buffer, then call close_value().
  [[nodiscard]] std::string& open_value();
  void close_value();
  void end_row() { ++row_count_; }

  [[nodiscard]] unsigned int field_count() const { return field_count_; }
  [[nodiscard]] size_t row_count() const { return row_count_; }

  // Points texts at the values of a row (null for NULL) and gives its lengths; both stay
  // valid until the store changes.
  [[nodiscard]] unsigned long* expose_row(size_t row, std::vector<char*>& texts);

 private:
  static constexpr size_t kNull = static_cast<size_t>(-1);

  unsigned int field_count_;
  size_t row_count_ = 0;
  std::string bytes_;
  std::vector<size_t> offsets_;
  std::vector<unsigned long> lengths_;
  size_t value_start_ = 0;
};

}  // namespace quarnrouter::client

#endif  // ROUTER_QUARNCLIENT_SRC_ROW_STORE_H_
