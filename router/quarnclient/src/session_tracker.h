// The session-tracking entries of the statement last run, by kind, with a read position per
// kind for quarn_session_track_get_first and _get_next.
#ifndef ROUTER_QUARNCLIENT_SRC_SESSION_TRACKER_H_
#define ROUTER_QUARNCLIENT_SRC_SESSION_TRACKER_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quarnrouter::client {

class SessionTracker {
 public:
  static constexpr int kKinds = 6;
  static constexpr int kSystemVariables = 0;
  static constexpr int kGtids = 3;

  void clear();
  // Drops the entries of the previous statement and records the new one's id.
  void begin_statement(uint64_t statement_id);
  void add_gtid(std::string gtid);

  // 0 and the entry while there is one, 1 after the last (and for an unknown kind).
  [[nodiscard]] int first(int kind, const char** data, size_t* length);
  [[nodiscard]] int next(int kind, const char** data, size_t* length);

 private:
  std::array<std::vector<std::string>, kKinds> entries_;
  std::array<size_t, kKinds> next_ = {};
};

}  // namespace quarnrouter::client

#endif  // ROUTER_QUARNCLIENT_SRC_SESSION_TRACKER_H_
