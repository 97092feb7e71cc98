// Queues that carry work between threads:
//
// MPSCQueueDV<T>: an unbounded multi-producer single-consumer queue (Vyukov's
//   node-based algorithm). enqueue may be called from any thread; dequeue only by one
//   consumer at a time. Items come out in the order in which their enqueue completed the
//   exchange of the head.
// WaitingQueueAdaptor<Q>: adds a blocking pop and a pop with a timeout on top of such a
//   queue. Same threading rules: any number of pushers, one popper at a time.
//
// Items left in a queue when it is destroyed are destroyed with it (a pointer item is
// dropped, not deleted).

#ifndef ROUTER_HARNESS_WAITING_QUEUE_H_
#define ROUTER_HARNESS_WAITING_QUEUE_H_

#include <atomic>
#include <chrono>
#include <concepts>
#include <condition_variable>
#include <mutex>
#include <utility>

namespace quarn_harness {

template <typename T>
requires std::default_initializable<T> && std::movable<T>
class MPSCQueueDV {
 public:
  using value_type = T;

  MPSCQueueDV() : head_(new Node), tail_(head_.load(std::memory_order_relaxed)) {}
  MPSCQueueDV(const MPSCQueueDV&) = delete;
  MPSCQueueDV& operator=(const MPSCQueueDV&) = delete;

  ~MPSCQueueDV() {
    T item;
    while (dequeue(item)) {
    }
    delete tail_;
  }

  void enqueue(T item) {
    Node* node = new Node{std::move(item), nullptr};
    Node* previous = head_.exchange(node, std::memory_order_acq_rel);
    // Until this store the new item is invisible to the consumer, even though later
    // producers may already have linked theirs behind it.
    previous->next.store(node, std::memory_order_release);
  }

  bool dequeue(T& item) {
    Node* next = tail_->next.load(std::memory_order_acquire);
    if (next == nullptr) return false;
    item = std::move(next->item);
    delete tail_;
    tail_ = next;
    return true;
  }

 private:
  struct Node {
    T item{};
    std::atomic<Node*> next{nullptr};
  };

  std::atomic<Node*> head_;  // the node appended last; producers exchange it
  Node* tail_;               // the consumer's node, whose item is consumed or empty
};

template <typename Q>
class WaitingQueueAdaptor {
 public:
  using value_type = typename Q::value_type;

  void push(value_type item) {
    {
      std::lock_guard lock(enqueue_mtx_);
      q_.enqueue(std::move(item));
    }
    // Taking the dequeue mutex orders this wake-up after a waiting consumer's last empty
    // check, so the wake-up is never lost.
    std::lock_guard lock(dequeue_mtx_);
    dequeue_cond_.notify_all();
  }

  value_type pop() {
    value_type item;
    {
      std::unique_lock lock(dequeue_mtx_);
      dequeue_cond_.wait(lock, [&] { return q_.dequeue(item); });
    }
    notify_dequeued();
    return item;
  }

  bool try_pop(value_type& item, std::chrono::milliseconds timeout) {
    bool taken;
    {
      std::unique_lock lock(dequeue_mtx_);
      const auto deadline = std::chrono::steady_clock::now() + timeout;
      taken = dequeue_cond_.wait_until(lock, deadline, [&] { return q_.dequeue(item); });
    }
    if (taken) notify_dequeued();
    return taken;
  }

 private:
  void notify_dequeued() {
    std::lock_guard lock(enqueue_mtx_);
    enqueue_cond_.notify_all();
  }

  Q q_;
  std::mutex dequeue_mtx_;
  std::condition_variable dequeue_cond_;
  std::mutex enqueue_mtx_;
  std::condition_variable enqueue_cond_;
};

}  // namespace quarn_harness

#endif  // ROUTER_HARNESS_WAITING_QUEUE_H_
