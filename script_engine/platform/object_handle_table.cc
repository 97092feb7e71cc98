/*
 * Hands out negative numbers for strong object references and resolves them under one mutex.
 * Adding reuses the most recently freed slot before the vector grows. Lookup and removal both
 * validate the number through slot_index, and removal advances the slot's generation so that the
 * old number stops matching.
 */
#include "script_engine/platform/object_handle_table.h"

#include <utility>

namespace scriptrunner::platform {
namespace {

// A reference encodes -((generation << kIndexBits) | (index + 1)).
constexpr int kIndexBits = 31;
constexpr uint64_t kIndexMask = (uint64_t{1} << kIndexBits) - 1;
// With 31 bits each for generation and index, an encoded value stays below 2^62, so negating it
// cannot overflow.
constexpr uint32_t kGenerationMask = (uint32_t{1} << 31) - 1;

[[noreturn]] void invalid_handle() { fail(FailureKind::kIllegalArgument, "Invalid handle"); }

}  // namespace

int64_t ObjectHandleTable::add(ObjectRef object) {
  std::lock_guard lock(mutex_);
  size_t index;
  if (!free_slots_.empty()) {
    index = free_slots_.back();
    free_slots_.pop_back();
  } else {
    if (slots_.size() >= kIndexMask) fail(FailureKind::kOutOfMemory, "Too many global references");
    slots_.emplace_back();
    index = slots_.size() - 1;
  }
  Slot& slot = slots_[index];
  slot.object = std::move(object);
  // Slot 0 at generation 0 gives -1, and at generation 1 gives -2147483649. Adding 1 to the index
  // keeps the first reference from being 0.
  const uint64_t encoded = (uint64_t{slot.generation} << kIndexBits) | (index + 1);
  return -static_cast<int64_t>(encoded);
}

ObjectRef ObjectHandleTable::get(int64_t reference) const {
  std::lock_guard lock(mutex_);
  return slots_[slot_index(reference)].object;
}

void ObjectHandleTable::remove(int64_t reference) {
  ObjectRef released;  // destroyed after the lock is dropped
  std::lock_guard lock(mutex_);
  // Validated before anything changes, so a refused reference leaves the table as it was.
  const size_t index = slot_index(reference);
  Slot& slot = slots_[index];
  released = std::move(slot.object);
  slot.generation = (slot.generation + 1) & kGenerationMask;
  free_slots_.push_back(index);
}

void ObjectHandleTable::clear() {
  // Declared outside the locked block so that the objects are destroyed after the mutex is free.
  std::vector<Slot> released;
  {
    std::lock_guard lock(mutex_);
    released = std::move(slots_);
    slots_.clear();
    free_slots_.clear();
  }
}

size_t ObjectHandleTable::slot_index(int64_t reference) const {
  // INT64_MIN has no positive counterpart, so the negation below would overflow.
  if (reference >= 0 || reference == INT64_MIN) invalid_handle();
  const auto encoded = static_cast<uint64_t>(-reference);
  const uint64_t index_plus_one = encoded & kIndexMask;
  const uint64_t generation = encoded >> kIndexBits;
  if (index_plus_one == 0 || index_plus_one > slots_.size()) invalid_handle();
  const Slot& slot = slots_[index_plus_one - 1];
  if (!slot.object || slot.generation != generation) invalid_handle();
  return index_plus_one - 1;
}

}  // namespace scriptrunner::platform
