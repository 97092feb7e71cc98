// Thin wrappers over the POSIX thread calls, thread naming and the per-thread error number.
#include "qn_thread.h"

#include <cstring>

namespace {

// The system keeps at most 15 bytes of a thread name.
constexpr std::size_t kThreadNameMax = 15;

thread_local int thread_errno = 0;

}  // namespace

extern "C" {

int qn_thread_create(qn_thread_handle* thread, const pthread_attr_t* attributes,
                     void* (*start)(void*), void* argument) {
  return pthread_create(&thread->thread, attributes, start, argument);
}

void qn_thread_handle_self(qn_thread_handle* thread) { thread->thread = pthread_self(); }

int qn_thread_join(qn_thread_handle* thread, void** result) {
  return pthread_join(thread->thread, result);
}

int qn_thread_cancel(qn_thread_handle* thread) { return pthread_cancel(thread->thread); }

void qn_thread_exit(void* result) { pthread_exit(result); }

void qn_thread_self_setname(const char* name) {
  // A longer name would make the system refuse the call altogether.
  char cut[kThreadNameMax + 1];
  const std::size_t length = strnlen(name, kThreadNameMax);
  std::memcpy(cut, name, length);
  cut[length] = '\0';
  pthread_setname_np(pthread_self(), cut);
}

bool qn_thread_is_inited(void) { return true; }

void qn_thread_end(void) { psi_thread_service->forget_current_thread(); }

int qn_errno(void) { return thread_errno; }

void set_qn_errno(int number) { thread_errno = number; }

}  // extern "C"
