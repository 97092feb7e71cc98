/*
 * Releases a holder through its registry pointer alone, without needing its language, and leaves
 * the deletion to a later clean().
 */
#include "native_wrappers/polyglot_handlers.h"

namespace shcore::polyglot {

poly_value handler_release_collectable(poly_thread thread, poly_callback_info info) {
  void* data = nullptr;
  if (get_data(thread, info, "destroy", &data) && data != nullptr) {
    auto* collectable = static_cast<ICollectable*>(data);
    collectable->registry()->remove(collectable);
  }
  return nullptr;
}

}  // namespace shcore::polyglot
