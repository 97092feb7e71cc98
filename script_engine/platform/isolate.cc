#include "script_engine/platform/isolate.h"

#include "script_engine/platform/isolate_thread.h"

namespace scriptrunner::platform {

Isolate::~Isolate() = default;

void Isolate::shut_down(const std::vector<std::shared_ptr<IsolateThread>>& detached) {
  for (const auto& thread : detached) thread->release_local_state();
  object_handles_.clear();
}

}  // namespace scriptrunner::platform
