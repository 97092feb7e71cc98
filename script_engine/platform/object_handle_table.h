// The object handle table of one isolate: strong references to objects that outlive handle
// scopes (the global references of the C interface) and can be resolved on every thread of
// the isolate. Safe for concurrent use.
//
// A reference is a negative number built from a slot index and the slot's generation, so that
// a deleted reference stays invalid after its slot is reused.
#ifndef SCRIPT_ENGINE_PLATFORM_OBJECT_HANDLE_TABLE_H_
#define SCRIPT_ENGINE_PLATFORM_OBJECT_HANDLE_TABLE_H_

#include <cstdint>
#include <mutex>
#include <vector>

#include "script_engine/platform/handle_object.h"

namespace scriptrunner::platform {

class ObjectHandleTable {
 public:
  // A new reference (negative) to `object`, which must not be null.
  [[nodiscard]] int64_t add(ObjectRef object);

  // The object of a live reference; "Invalid handle" for anything else.
  [[nodiscard]] ObjectRef get(int64_t reference) const;

  // Releases a live reference; "Invalid handle" for anything else.
  void remove(int64_t reference);

  // Releases every reference (teardown).
  void clear();

 private:
  struct Slot {
    ObjectRef object;
    uint32_t generation = 0;
  };

  [[nodiscard]] size_t slot_index(int64_t reference) const;  // requires mutex_

  mutable std::mutex mutex_;
  std::vector<Slot> slots_;
  std::vector<size_t> free_slots_;
};

}  // namespace scriptrunner::platform

#endif  // SCRIPT_ENGINE_PLATFORM_OBJECT_HANDLE_TABLE_H_
