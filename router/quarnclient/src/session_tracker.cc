/*
 * Keeps one list of strings per kind. begin_statement empties them all, so a statement's GTIDs
 * must be added after it; first and next then walk a list by its own position.
 */
#include "src/session_tracker.h"

#include <utility>

namespace quarnrouter::client {

void SessionTracker::clear() {
  for (auto& list : entries_) list.clear();
  next_ = {};
}

void SessionTracker::begin_statement(uint64_t statement_id) {
  clear();
  // Name and value are two separate entries, read by two successive calls.
  entries_[kSystemVariables] = {"statement_id", std::to_string(statement_id)};
}

void SessionTracker::add_gtid(std::string gtid) { entries_[kGtids].push_back(std::move(gtid)); }

int SessionTracker::first(int kind, const char** data, size_t* length) {
  if (kind < 0 || kind >= kKinds) return 1;
  next_[kind] = 0;
  return next(kind, data, length);
}

int SessionTracker::next(int kind, const char** data, size_t* length) {
  if (kind < 0 || kind >= kKinds) return 1;
  const std::vector<std::string>& list = entries_[kind];
  if (next_[kind] >= list.size()) return 1;
  const std::string& entry = list[next_[kind]++];
  if (data) *data = entry.data();
  if (length) *length = entry.size();
  return 0;
}

}  // namespace quarnrouter::client
