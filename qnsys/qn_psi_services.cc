// The built-in instrumentation tables, the service pointers and their setters.
//
// Every slot of a built-in table answers 0 or NULL through one template, filled in from the
// slot lists of qn_psi.h; a handful of slots get a behaviour of their own afterwards.
#include "qn_psi.h"

#include <cstring>
#include <type_traits>

#include "qn_thread.h"

namespace {

// The one do-nothing shape of every slot without a behaviour.
template <typename R, typename... Args>
R noop_operation(Args...) noexcept {
  if constexpr (!std::is_void_v<R>) return R{};
}

template <typename R, typename... Args>
constexpr void set_noop(R (*&slot)(Args...)) {
  slot = &noop_operation<R, Args...>;
}

template <std::size_t N>
constexpr void set_noop(qn_psi_unused_fn (&slots)[N]) {
  for (qn_psi_unused_fn& slot : slots) slot = &noop_operation<void>;
}

#define QN_PSI_FILL_SLOT_(type, name) set_noop(table.name);
#define QN_PSI_FILL_RESERVED_(name, count) set_noop(table.name);

// noop_<kind>_table(): a table of the kind with every slot doing nothing.
#define QN_PSI_DEFINE_NOOP_MAKER_(kind, KIND, slots)                              \
  constexpr QN_PSI_##KIND##_SERVICE noop_##kind##_table() {                       \
    QN_PSI_##KIND##_SERVICE table{};                                              \
    QN_PSI_##KIND##_SLOTS(QN_PSI_FILL_SLOT_, QN_PSI_FILL_RESERVED_) return table; \
  }
QN_PSI_SERVICES(QN_PSI_DEFINE_NOOP_MAKER_)

// Each table is exactly its number of slots wide.
#define QN_PSI_CHECK_WIDTH_(kind, KIND, slots) \
  static_assert(sizeof(QN_PSI_##KIND##_SERVICE) == (slots) * sizeof(void*));
QN_PSI_SERVICES(QN_PSI_CHECK_WIDTH_)

// Positions that the library calls.
static_assert(offsetof(QN_PSI_THREAD_SERVICE, spawn) == 1 * sizeof(void*));
static_assert(offsetof(QN_PSI_THREAD_SERVICE, forget_current_thread) == 23 * sizeof(void*));
static_assert(offsetof(QN_PSI_THREAD_SERVICE, current_event_id) == 26 * sizeof(void*));
static_assert(offsetof(QN_PSI_THREAD_SERVICE, thread_event_id) == 27 * sizeof(void*));
static_assert(offsetof(QN_PSI_THREAD_SERVICE, thread_attributes) == 35 * sizeof(void*));
static_assert(offsetof(QN_PSI_MUTEX_SERVICE, unlock) == 5 * sizeof(void*));
static_assert(offsetof(QN_PSI_FILE_SERVICE, name_locker) == 2 * sizeof(void*));
static_assert(offsetof(QN_PSI_FILE_SERVICE, descriptor_locker) == 4 * sizeof(void*));
static_assert(offsetof(QN_PSI_FILE_SERVICE, end_open_wait_and_bind) == 7 * sizeof(void*));
static_assert(offsetof(QN_PSI_FILE_SERVICE, start_wait) == 9 * sizeof(void*));
static_assert(offsetof(QN_PSI_FILE_SERVICE, end_close_wait) == 12 * sizeof(void*));
static_assert(offsetof(QN_PSI_MEMORY_SERVICE, free_block) == 4 * sizeof(void*));

int noop_spawn(qn_psi_key, qn_thread_handle* thread, const pthread_attr_t* attributes,
               void* (*start)(void*), void* argument) {
  return qn_thread_create(thread, attributes, start, argument);
}

void noop_current_event_id(unsigned long long* event_id) { *event_id = 0; }

void noop_thread_event_id(QN_PSI_THREAD*, unsigned long long* event_id) { *event_id = 0; }

void noop_thread_attributes(QN_PSI_THREAD_ATTRS* attributes) {
  std::memset(attributes, 0, sizeof *attributes);
}

qn_psi_key noop_memory_alloc(qn_psi_key, size_t, QN_PSI_THREAD** owner) {
  *owner = nullptr;
  return 0;
}

qn_psi_key noop_memory_realloc(qn_psi_key, size_t, size_t, QN_PSI_THREAD** owner) {
  *owner = nullptr;
  return 0;
}

qn_psi_key noop_memory_claim(qn_psi_key, size_t, QN_PSI_THREAD** owner, bool) {
  *owner = nullptr;
  return 0;
}

// Behaviour that a few built-in slots have; every other kind keeps its no-op table.
template <typename Table>
constexpr Table with_behaviour(Table table) {
  return table;
}

constexpr QN_PSI_THREAD_SERVICE with_behaviour(QN_PSI_THREAD_SERVICE table) {
  table.spawn = &noop_spawn;
  table.current_event_id = &noop_current_event_id;
  table.thread_event_id = &noop_thread_event_id;
  table.thread_attributes = &noop_thread_attributes;
  return table;
}

constexpr QN_PSI_MEMORY_SERVICE with_behaviour(QN_PSI_MEMORY_SERVICE table) {
  table.alloc_block = &noop_memory_alloc;
  table.realloc_block = &noop_memory_realloc;
  table.claim_block = &noop_memory_claim;
  return table;
}

#define QN_PSI_DEFINE_BUILTIN_(kind, KIND, slots) \
  constexpr QN_PSI_##KIND##_SERVICE builtin_##kind = with_behaviour(noop_##kind##_table());
QN_PSI_SERVICES(QN_PSI_DEFINE_BUILTIN_)

}  // namespace

extern "C" {

#define QN_PSI_DEFINE_POINTERS_(kind, KIND, slots)                             \
  const QN_PSI_##KIND##_SERVICE* psi_##kind##_service = &builtin_##kind;       \
  QN_PSI_##KIND##_SERVICE* psi_##kind##_hook = nullptr;                        \
  void set_psi_##kind##_service(void* table) {                                 \
    psi_##kind##_service = static_cast<const QN_PSI_##KIND##_SERVICE*>(table); \
  }
QN_PSI_SERVICES(QN_PSI_DEFINE_POINTERS_)

}  // extern "C"
