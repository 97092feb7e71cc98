// Visibility of the harness library's interface. Everything in quarn_harness is hidden
// unless marked, so that plugins see only what the harness offers them.

#ifndef ROUTER_HARNESS_EXPORT_H_
#define ROUTER_HARNESS_EXPORT_H_

#define QUARN_HARNESS_EXPORT __attribute__((visibility("default")))

// Marks a plugin's exported record; the loader finds it with dlsym.
#define QUARN_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

#endif  // ROUTER_HARNESS_EXPORT_H_
