// Exports: isolates and threads. They return the runtime's integer codes, record nothing in
// the per-thread error state, and enter no isolate.
#include <new>

#include "script_engine/platform/isolate_entry_points.h"
#include "scriptrunner/poly_api.h"

using scriptrunner::platform::IsolateEntryPoints;
using scriptrunner::platform::kIsolateRefused;

namespace {

// Runs a registry operation at the C boundary; running out of memory is a refusal.
template <class Operation>
int guarded(Operation&& operation) noexcept {
  try {
    return operation(IsolateEntryPoints::instance());
  } catch (...) {
    return kIsolateRefused;
  }
}

}  // namespace

extern "C" {

POLY_EXPORT int poly_set_isolate_params(poly_isolate_params* params, int argc, char** argv) {
  if (params == nullptr) return 1;
  // The first entry is a placeholder for the program name and must be null.
  if (argc >= 1 && (argv == nullptr || argv[0] != nullptr)) return 1;
  params->version = 4;
  params->reserved_setting_8 = 0;
  params->reserved_setting_16 = 0;
  params->reserved_setting_24 = 0;
  params->argc = argc;
  params->argv = argv;
  params->reserved_setting_48 = 0;
  params->reserved_flag_52 = 0;
  params->reserved_flag_53 = 0;
  return 0;
}

POLY_EXPORT int poly_create_isolate(const poly_isolate_params* params, poly_isolate* isolate,
                                    poly_thread* thread) {
  return guarded(
      [&](IsolateEntryPoints& registry) { return registry.create(params, isolate, thread); });
}

POLY_EXPORT int poly_attach_thread(poly_isolate isolate, poly_thread* thread) {
  return guarded([&](IsolateEntryPoints& registry) { return registry.attach(isolate, thread); });
}

POLY_EXPORT int poly_detach_thread(poly_thread thread) {
  return guarded([&](IsolateEntryPoints& registry) { return registry.detach(thread); });
}

POLY_EXPORT poly_thread poly_get_current_thread(poly_isolate isolate) {
  try {
    return IsolateEntryPoints::instance().current_thread(isolate);
  } catch (...) {
    return nullptr;
  }
}

POLY_EXPORT poly_isolate poly_get_isolate(poly_thread thread) {
  return IsolateEntryPoints::instance().isolate_of(thread);
}

POLY_EXPORT int poly_tear_down_isolate(poly_thread thread) {
  return guarded([&](IsolateEntryPoints& registry) { return registry.tear_down(thread, false); });
}

POLY_EXPORT int poly_detach_all_threads_and_tear_down_isolate(poly_thread thread) {
  return guarded([&](IsolateEntryPoints& registry) { return registry.tear_down(thread, true); });
}

}  // extern "C"
