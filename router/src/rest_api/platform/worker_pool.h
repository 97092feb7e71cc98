// The threads that run request handlers, so that no handler runs on (or waits on) an I/O
// thread, and the bounded queue in front of them.
//
// A caller first reserves a place (try_reserve), then submits its job into it; a full
// pool refuses the reservation at once, so the caller can answer "busy" instead of
// queueing without bound. Places are counted from reservation to the end of the job, so
// at most `threads` jobs run and at most `queue_size` wait. All functions are
// thread-safe.

#ifndef ROUTER_SRC_REST_API_PLATFORM_WORKER_POOL_H_
#define ROUTER_SRC_REST_API_PLATFORM_WORKER_POOL_H_

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace rest_api::platform {

class WorkerJob {
 public:
  virtual ~WorkerJob();
  // On a worker thread, then finish once the job's place is free again (so that what
  // finish sets going can already find it free). Must not throw.
  virtual void run() noexcept = 0;
  virtual void finish() noexcept = 0;
  // Instead of run, when the pool stops before the job started. Must not throw.
  virtual void drop() noexcept = 0;
};

class WorkerPool {
 public:
  // Starts `threads` workers (at least one).
  WorkerPool(size_t threads, size_t queue_size);
  ~WorkerPool();  // stops
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // False when every worker is busy and the queue is full, or the pool is stopping.
  [[nodiscard]] bool try_reserve();
  // Into a place reserved before; the pool does not own the job. A job submitted after
  // stop began is dropped on the calling thread.
  void submit(WorkerJob* job);

  // Refuses new reservations, drops the jobs that wait, lets the running ones finish and
  // joins the workers. Jobs of places reserved but not yet submitted are dropped when
  // they are submitted.
  void stop();

 private:
  void work();
  // The next job to run, or null once the pool stops.
  WorkerJob* next_job();

  const size_t capacity_;
  std::mutex mutex_;
  std::condition_variable queued_;
  std::deque<WorkerJob*> queue_;
  size_t reserved_ = 0;  // places taken: queued, running, or reserved and not yet submitted
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace rest_api::platform

#endif  // ROUTER_SRC_REST_API_PLATFORM_WORKER_POOL_H_
