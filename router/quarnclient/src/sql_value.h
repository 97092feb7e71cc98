// Values as the database stores them: one of five storage classes.
#ifndef ROUTER_QUARNCLIENT_SRC_SQL_VALUE_H_
#define ROUTER_QUARNCLIENT_SRC_SQL_VALUE_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace quarnrouter::client {

enum class StorageClass { kNull, kInteger, kReal, kText, kBlob };

// A value read in place; bytes (text or blob) belong to whoever handed the view out.
struct CellView {
  StorageClass storage = StorageClass::kNull;
  int64_t integer = 0;
  double real = 0;
  std::string_view bytes;
};

// A value that owns its bytes.
struct SqlValue {
  StorageClass storage = StorageClass::kNull;
  int64_t integer = 0;
  double real = 0;
  std::string bytes;

  static SqlValue null() { return {}; }
  static SqlValue of_integer(int64_t v) { return {StorageClass::kInteger, v, 0, {}}; }
  static SqlValue of_real(double v) { return {StorageClass::kReal, 0, v, {}}; }
  static SqlValue of_text(std::string v) { return {StorageClass::kText, 0, 0, std::move(v)}; }
  static SqlValue of_blob(std::string v) { return {StorageClass::kBlob, 0, 0, std::move(v)}; }

  [[nodiscard]] CellView view() const { return {storage, integer, real, bytes}; }
};

}  // namespace quarnrouter::client

#endif  // ROUTER_QUARNCLIENT_SRC_SQL_VALUE_H_
