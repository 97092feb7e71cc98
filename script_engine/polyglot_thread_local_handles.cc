/*
 * Keeps one thread's objects in a table that grows and shrinks like a stack, with the slot index
 * as the handle. Opening a frame records the current top, create() fills the slot at the top, and
 * popping a frame sets the top back to its record. A frame must therefore be open before handles
 * are created or read, and a handle lasts only as long as its frame. Freezing blocks new handles
 * and frames, but neither lookups nor pops.
 */
#include "script_engine/polyglot_thread_local_handles.h"

#include <limits>
#include <string>
#include <utility>

namespace scriptrunner {
namespace {

constexpr size_t kInitialSlots = 17;
constexpr size_t kInitialFrames = 4;

}  // namespace

PolyglotThreadLocalHandles::PolyglotThreadLocalHandles()
    : objects_(kInitialSlots), frame_stack_(kInitialFrames) {}

int64_t PolyglotThreadLocalHandles::create(ObjectRef object) {
  if (frozen_)
    fail(FailureKind::kIllegalState, "Cannot create handle while handle creation is frozen");
  if (frame_count_ == 0)
    fail(FailureKind::kIllegalState, "Cannot create handle with empty frame stack");
  // Checked after the state, so even a null object fails while frozen or without a frame.
  if (!object) return 0;
  if (top_ == std::numeric_limits<int32_t>::max()) {
    fail(FailureKind::kOutOfMemory, "The handle table of this thread is full");
  }
  ensure_capacity(1);
  const int32_t handle = top_;
  objects_[static_cast<size_t>(handle)] = std::move(object);
  // Advanced last, so a failed growth leaves the table as it was.
  ++top_;
  return handle;
}

ObjectRef PolyglotThreadLocalHandles::get_object(int64_t index) const {
  if (frame_count_ == 0)
    fail(FailureKind::kIllegalState, "Cannot get object with empty frame stack");
  // Slots at top_ and above may exist but hold no live object.
  if (index >= top_) {
    fail(FailureKind::kIndexRange, "Cannot get object from beyond the live object range.");
  }
  if (index < 0)
    fail(FailureKind::kIndexRange, "Invalid thread-local handle " + std::to_string(index));
  return objects_[static_cast<size_t>(index)];
}

int32_t PolyglotThreadLocalHandles::push_frame(int32_t capacity) {
  if (frozen_)
    fail(FailureKind::kIllegalState, "Cannot push frame while handle creation is frozen");
  if (static_cast<size_t>(frame_count_) == frame_stack_.size()) {
    frame_stack_.resize(frame_stack_.size() * 2);
  }
  ensure_capacity(capacity);
  frame_stack_[static_cast<size_t>(frame_count_)] = top_;
  return ++frame_count_;
}

void PolyglotThreadLocalHandles::pop_frames_including(int32_t frame) {
  if (frame < 1 || frame > frame_count_) {
    fail(FailureKind::kIllegalArgument,
         "Invalid frame pop request. Requested frame to pop: " + std::to_string(frame) +
             ", Frame count: " + std::to_string(frame_count_));
  }
  const int32_t old_top = top_;
  frame_count_ = frame - 1;
  // If the outer frame used slots 1 to 3, frame 2 recorded 4. Popping it makes 4 the next handle
  // again.
  top_ = frame_stack_[static_cast<size_t>(frame - 1)];
  // Move the released objects out first: their destructors may release further objects, and
  // the table must already be consistent when they run.
  std::vector<ObjectRef> released;
  released.reserve(static_cast<size_t>(old_top - top_));
  for (int32_t i = top_; i < old_top; ++i) {
    released.push_back(std::move(objects_[static_cast<size_t>(i)]));
  }
}

void PolyglotThreadLocalHandles::ensure_capacity(int64_t count) {
  const int64_t required = top_ + count;
  // With top_ at 1, asking for 16 gives 17. That meets a table of 17 slots, which grows to 34.
  if (required >= static_cast<int64_t>(objects_.size())) {
    objects_.resize(static_cast<size_t>(2 * required));
  }
}

}  // namespace scriptrunner
