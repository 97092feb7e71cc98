// One thread's handle table: the slots that thread-local handles (1 to 2^31-1) index, grouped
// in a stack of frames (handle scopes). Used only by its own thread, so it takes no lock.
#ifndef SCRIPT_ENGINE_POLYGLOT_THREAD_LOCAL_HANDLES_H_
#define SCRIPT_ENGINE_POLYGLOT_THREAD_LOCAL_HANDLES_H_

#include <cstdint>
#include <vector>

#include "script_engine/platform_names.h"

namespace scriptrunner {

class PolyglotThreadLocalHandles {
 public:
  // Room a scope reserves when it opens.
  static constexpr int32_t kFrameCapacity = 16;

  PolyglotThreadLocalHandles();

  // A new handle for `object` in the innermost frame; 0 for a null object (no slot used).
  [[nodiscard]] int64_t create(ObjectRef object);

  // The object of a live slot of any open frame.
  [[nodiscard]] ObjectRef get_object(int64_t index) const;

  // Opens a frame with room for `capacity` further handles; returns its number (1 for the
  // outermost).
  int32_t push_frame(int32_t capacity);

  // Pops `frame` and every frame above it, emptying their slots.
  void pop_frames_including(int32_t frame);

  [[nodiscard]] int32_t frame_count() const { return frame_count_; }
  [[nodiscard]] bool frozen() const { return frozen_; }
  void set_frozen(bool frozen) { frozen_ = frozen; }

 private:
  void ensure_capacity(int64_t count);

  std::vector<ObjectRef> objects_;  // slot 0 is never used
  std::vector<int32_t> frame_stack_;
  int32_t top_ = 1;
  int32_t frame_count_ = 0;
  bool frozen_ = false;
};

}  // namespace scriptrunner

#endif  // SCRIPT_ENGINE_POLYGLOT_THREAD_LOCAL_HANDLES_H_
