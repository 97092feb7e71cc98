// What an isolate's contexts share of the runtime: its log, its performance counters and its
// recurring callbacks. Contexts keep it alive while their engine instances may still report.
#ifndef SCRIPT_ENGINE_PLATFORM_RUNTIME_SERVICES_H_
#define SCRIPT_ENGINE_PLATFORM_RUNTIME_SERVICES_H_

#include "script_engine/platform/heap_options.h"
#include "script_engine/platform/performance_counters.h"
#include "script_engine/platform/recurring_callbacks.h"
#include "script_engine/platform/runtime_log.h"

namespace scriptrunner::platform {

struct RuntimeServices {
  explicit RuntimeServices(const HeapOptions& heap);

  RuntimeLog log;
  PerformanceCounters counters;
  RecurringCallbacks recurring;
};

}  // namespace scriptrunner::platform

#endif  // SCRIPT_ENGINE_PLATFORM_RUNTIME_SERVICES_H_
