// Marks what the script_runner plugin exports: the component and the caller interface that
// the REST service plugin programs against.

#ifndef ROUTER_SRC_SCRIPT_RUNNER_SRC_SCRIPT_RUNNER_EXPORT_H_
#define ROUTER_SRC_SCRIPT_RUNNER_SRC_SCRIPT_RUNNER_EXPORT_H_

#define SCRIPT_RUNNER_EXPORT __attribute__((visibility("default")))

#endif  // ROUTER_SRC_SCRIPT_RUNNER_SRC_SCRIPT_RUNNER_EXPORT_H_
