// Access to CHARSET_INFO::state.
//
// The field stays a plain uint32_t for the family's programs, but inside the library every
// read and write goes through std::atomic_ref: lookups test CS_STATE_READY without the
// registry's lock, so the store that sets it publishes (release) the fields that the init
// slots wrote, and that test acquires them. Every other access is relaxed.
#ifndef CHARSET_RECORDS_CHARSET_STATE_H_
#define CHARSET_RECORDS_CHARSET_STATE_H_

#include <atomic>
#include <cstdint>

#include "qn_charset_info.h"

namespace quarn::charset {

static_assert(alignof(uint32_t) >= std::atomic_ref<uint32_t>::required_alignment);

namespace state_internal {
// Lock-free readers share records through const pointers; the atomic read does not write.
inline std::atomic_ref<uint32_t> ref(const CHARSET_INFO& cs) {
  return std::atomic_ref<uint32_t>(const_cast<uint32_t&>(cs.state));
}
}  // namespace state_internal

[[nodiscard]] inline uint32_t state_bits(const CHARSET_INFO& cs) {
  return state_internal::ref(cs).load(std::memory_order_relaxed);
}

// The lock-free check of a lookup: true once the record's init slots have all succeeded, and
// then every field they wrote is visible.
[[nodiscard]] inline bool is_ready(const CHARSET_INFO& cs) {
  return (state_internal::ref(cs).load(std::memory_order_acquire) & CS_STATE_READY) != 0;
}

// Sets CS_STATE_READY after the init slots have run.
inline void publish_ready(CHARSET_INFO& cs) {
  state_internal::ref(cs).fetch_or(CS_STATE_READY, std::memory_order_release);
}

inline void set_state_bits(CHARSET_INFO& cs, uint32_t bits) {
  state_internal::ref(cs).fetch_or(bits, std::memory_order_relaxed);
}

inline void clear_state_bits(CHARSET_INFO& cs, uint32_t bits) {
  state_internal::ref(cs).fetch_and(~bits, std::memory_order_relaxed);
}

// Replaces every bit; for records that are not ready (a charset file filling one again).
inline void store_state_bits(CHARSET_INFO& cs, uint32_t bits) {
  state_internal::ref(cs).store(bits, std::memory_order_relaxed);
}

}  // namespace quarn::charset

#endif  // CHARSET_RECORDS_CHARSET_STATE_H_
