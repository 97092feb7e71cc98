/*
 * Creates, attaches, detaches and tears down isolates, answering with status codes or null. An
 * attachment is listed twice, in its isolate's threads and in the thread-local list of the OS
 * thread that owns it, and both lists change under one registry mutex. The attached flag ties them
 * together: clearing it retires an entry that sits in another thread's list, which only that
 * thread can reach. Thread state is released after the mutex is let go.
 */
#include "script_engine/platform/isolate_entry_points.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace scriptrunner::platform {
namespace {

// The attachments of the calling OS thread, one per isolate. Ending the thread detaches what
// is still attached, so that an isolate never keeps a dead thread's state.
struct ThreadAttachments {
  std::vector<std::shared_ptr<IsolateThread>> threads;
  ~ThreadAttachments() { IsolateEntryPoints::instance().detach_exiting(threads); }
};

thread_local ThreadAttachments attachments;

void erase(std::vector<std::shared_ptr<IsolateThread>>& threads, const IsolateThread& thread) {
  std::erase_if(threads, [&](const auto& entry) { return entry.get() == &thread; });
}

bool owned_by_caller(const IsolateThread& thread) {
  return thread.owner() == std::this_thread::get_id();
}

}  // namespace

IsolateEntryPoints& IsolateEntryPoints::instance() {
  // Never destroyed: threads that end after static destruction still detach through it.
  static auto* registry = new IsolateEntryPoints;
  return *registry;
}

int IsolateEntryPoints::create(const poly_isolate_params* params, poly_isolate* isolate,
                               poly_thread* thread) {
  if (isolate == nullptr || thread == nullptr) return kIsolateNullArgument;
  HeapOptions heap;
  // The argument vector counts from layout version 3 on; its first entry is skipped.
  if (params != nullptr && params->version >= 3 && params->argc > 1) {
    if (params->argv == nullptr) return kIsolateRefused;
    // With argc 2 and argv {"app", "-Xmx512m"} only the second entry is applied. One bad option
    // refuses the whole call, before an id is used or anything is registered.
    for (int i = 1; i < params->argc; ++i) {
      if (params->argv[i] == nullptr || !heap.apply(params->argv[i])) return kIsolateInvalidOption;
    }
  }

  std::lock_guard lock(mutex_);
  const uint64_t id = next_id_++;
  auto owned = std::make_unique<Isolate>(id, heap);
  Isolate& created = *owned;
  auto first = std::make_shared<IsolateThread>(created, id);
  created.threads.push_back(first);
  attachments.threads.push_back(first);
  // The address serves as the key and, as handle() returns it, as the caller's handle, so attach
  // can look it up before it reads any member.
  isolates_.emplace(&created, std::move(owned));
  *isolate = created.handle();
  *thread = first->handle();
  return kIsolateOk;
}

int IsolateEntryPoints::attach(poly_isolate isolate, poly_thread* thread) {
  if (isolate == nullptr || thread == nullptr) return kIsolateNullArgument;
  std::lock_guard lock(mutex_);
  const auto found = isolates_.find(&Isolate::from(isolate));
  if (found == isolates_.end()) return kIsolateUnknown;
  Isolate& target = *found->second;
  if (auto existing = find_current(target)) {
    // A repeated attach hands out the same handle and only raises the count, which detach has to
    // bring down to zero before it releases the thread.
    ++existing->attach_count;
    *thread = existing->handle();
    return kIsolateOk;
  }
  auto attached = std::make_shared<IsolateThread>(target, target.id());
  target.threads.push_back(attached);
  attachments.threads.push_back(attached);
  *thread = attached->handle();
  return kIsolateOk;
}

int IsolateEntryPoints::detach(poly_thread thread) {
  if (thread == nullptr) return kIsolateNullArgument;
  std::shared_ptr<IsolateThread> released;
  {
    std::lock_guard lock(mutex_);
    IsolateThread& target = IsolateThread::from(thread);
    if (!owned_by_caller(target) || !target.attached) return kIsolateUnknown;
    if (target.calls_in_progress() > 0) return kIsolateBusy;
    if (--target.attach_count > 0) return kIsolateOk;
    // Must come before unlink, which clears the flag find_current relies on; the reference also
    // keeps the thread object alive once both lists have dropped it.
    released = find_current(target.isolate());
    // A thread of the runtime itself (the cleaner's) is not the embedder's to detach.
    if (!released) return kIsolateUnknown;
    unlink(target);
  }
  // Objects of the thread's handles are released outside the registry lock.
  released->release_local_state();
  return kIsolateOk;
}

poly_thread IsolateEntryPoints::current_thread(poly_isolate isolate) {
  if (isolate == nullptr) return nullptr;
  std::lock_guard lock(mutex_);
  const auto found = isolates_.find(&Isolate::from(isolate));
  if (found == isolates_.end()) return nullptr;
  const auto current = find_current(*found->second);
  return current ? current->handle() : nullptr;
}

poly_isolate IsolateEntryPoints::isolate_of(poly_thread thread) {
  if (thread == nullptr) return nullptr;
  std::lock_guard lock(mutex_);
  IsolateThread& target = IsolateThread::from(thread);
  return target.attached ? target.isolate().handle() : nullptr;
}

int IsolateEntryPoints::tear_down(poly_thread thread, bool all) {
  if (thread == nullptr) return kIsolateNullArgument;
  // Declared before threads and so destroyed after them: the isolate outlives the references this
  // call holds to its former threads.
  std::unique_ptr<Isolate> isolate;
  std::vector<std::shared_ptr<IsolateThread>> threads;
  {
    std::lock_guard lock(mutex_);
    IsolateThread& caller = IsolateThread::from(thread);
    if (!owned_by_caller(caller) || !caller.attached) return kIsolateUnknown;
    Isolate& target = caller.isolate();
    for (const auto& attached : target.threads) {
      if (attached->calls_in_progress() > 0) return kIsolateBusy;
      // Without all, one other attached thread is enough to refuse, even when it is idle.
      if (!all && attached.get() != &caller) return kIsolateBusy;
    }
    const auto found = isolates_.find(&target);
    isolate = std::move(found->second);
    isolates_.erase(found);
    threads = std::move(target.threads);
    target.threads.clear();
    // Other OS threads still list these entries; the cleared flag makes find_current drop them and
    // detach_exiting skip them without touching the isolate, which is destroyed when this call
    // returns.
    for (const auto& attached : threads) attached->attached = false;
    erase(attachments.threads, caller);
  }
  isolate->shut_down(threads);
  return kIsolateOk;
}

// Ignores attach_count, since the ending thread will not balance its attaches. The list passed in
// is the thread-local one itself, so released holds the references that survive clearing it.
void IsolateEntryPoints::detach_exiting(std::vector<std::shared_ptr<IsolateThread>>& exiting) {
  std::vector<std::shared_ptr<IsolateThread>> released;
  {
    std::lock_guard lock(mutex_);
    for (auto& thread : exiting) {
      if (!thread->attached) continue;
      thread->attached = false;
      erase(thread->isolate().threads, *thread);
      thread->isolate().forget_thread(thread->owner());
      released.push_back(thread);
    }
    exiting.clear();
  }
  for (auto& thread : released) thread->release_local_state();
}

// Callers hold mutex_, since a tear_down on another thread may clear attached.
std::shared_ptr<IsolateThread> IsolateEntryPoints::find_current(const Isolate& isolate) {
  auto& threads = attachments.threads;
  // Attachments of torn-down isolates are dropped on the way.
  std::erase_if(threads, [](const auto& entry) { return !entry->attached; });
  for (const auto& entry : threads) {
    // Ids are compared, not addresses: next_id_ moves on with each isolate, while a new isolate
    // may occupy the address of a freed one.
    if (entry->isolate_id() == isolate.id()) return entry;
  }
  return nullptr;
}

void IsolateEntryPoints::unlink(IsolateThread& thread) {
  thread.attached = false;
  thread.isolate().forget_thread(thread.owner());
  erase(thread.isolate().threads, thread);
  erase(attachments.threads, thread);
}

}  // namespace scriptrunner::platform
