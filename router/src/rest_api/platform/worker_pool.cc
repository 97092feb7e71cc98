/*
 * Runs jobs on a fixed set of threads, with one mutex guarding the queue, the stop flag and the
 * count of places. A place taken by try_reserve is given back on one of three ways: after run, in
 * stop for a waiting job, or in submit once stopping.
 */
#include "router/src/rest_api/platform/worker_pool.h"

#include <pthread.h>

#include <algorithm>

namespace rest_api::platform {

WorkerJob::~WorkerJob() = default;

WorkerPool::WorkerPool(size_t threads, size_t queue_size)
    : capacity_(std::max<size_t>(threads, 1) + queue_size) {
  threads = std::max<size_t>(threads, 1);
  threads_.reserve(threads);
  for (size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
}

WorkerPool::~WorkerPool() { stop(); }

bool WorkerPool::try_reserve() {
  std::lock_guard lock(mutex_);
  if (stopping_ || reserved_ >= capacity_) return false;
  ++reserved_;
  return true;
}

void WorkerPool::submit(WorkerJob* job) {
  {
    std::lock_guard lock(mutex_);
    if (!stopping_) {
      queue_.push_back(job);
      queued_.notify_one();
      return;
    }
    --reserved_;
  }
  // Outside the lock, so a drop that calls back into the pool cannot deadlock.
  job->drop();
}

void WorkerPool::stop() {
  std::deque<WorkerJob*> waiting;
  {
    std::lock_guard lock(mutex_);
    // Lets the destructor follow an explicit stop.
    if (stopping_) return;
    stopping_ = true;
    waiting.swap(queue_);
    reserved_ -= waiting.size();
    queued_.notify_all();
  }
  for (WorkerJob* job : waiting) job->drop();
  for (auto& thread : threads_) thread.join();
  threads_.clear();
}

void WorkerPool::work() {
  pthread_setname_np(pthread_self(), "http_worker");
  while (WorkerJob* job = next_job()) {
    job->run();
    {
      std::lock_guard lock(mutex_);
      --reserved_;
    }
    job->finish();
  }
}

WorkerJob* WorkerPool::next_job() {
  std::unique_lock lock(mutex_);
  queued_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
  // Woken with an empty queue means stopping: stop has taken the waiting jobs.
  if (queue_.empty()) return nullptr;
  WorkerJob* job = queue_.front();
  queue_.pop_front();
  return job;
}

}  // namespace rest_api::platform
