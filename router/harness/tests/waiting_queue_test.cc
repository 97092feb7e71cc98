/*
 * Checks the waiting queue from push to pop: order and timeouts on one thread, wake-ups across
 * threads, the fate of leftover items, and a run with several producers. The test's own thread is
 * the sole consumer, which keeps the one-popper rule. Each producer thread is declared after its
 * queue, so it is joined before the queue is destroyed.
 */
#include "router/harness/waiting_queue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace quarn_harness {
namespace {

using namespace std::chrono_literals;

template <typename T>
using WaitingQueue = WaitingQueueAdaptor<MPSCQueueDV<T>>;

TEST(waiting_queue, ItemsComeOutInPushOrder) {
  WaitingQueue<int> queue;
  for (int i = 0; i < 5; ++i) queue.push(i);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(queue.pop(), i);
  int item = -1;
  // A failed try_pop returns before assigning, so the -1 must survive.
  EXPECT_FALSE(queue.try_pop(item, 0ms));
  EXPECT_EQ(item, -1);
}

TEST(waiting_queue, TryPopWithZeroTimeout) {
  WaitingQueue<std::string> queue;
  std::string item;
  const auto before = std::chrono::steady_clock::now();
  EXPECT_FALSE(queue.try_pop(item, 0ms));
  EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);

  queue.push("ready");
  // The queue is checked before the deadline counts, so a zero timeout still takes a waiting item.
  EXPECT_TRUE(queue.try_pop(item, 0ms));
  EXPECT_EQ(item, "ready");
}

TEST(waiting_queue, TryPopTimesOutThenWakesOnALaterPush) {
  WaitingQueue<int> queue;
  int item = 0;
  const auto before = std::chrono::steady_clock::now();
  EXPECT_FALSE(queue.try_pop(item, 20ms));
  EXPECT_GE(std::chrono::steady_clock::now() - before, 20ms);

  std::jthread producer([&queue] { queue.push(7); });
  // The wait is long enough never to expire on a loaded machine; the push ends it.
  EXPECT_TRUE(queue.try_pop(item, 60s));
  EXPECT_EQ(item, 7);
}

TEST(waiting_queue, BlockingPopIsWokenByAnotherThread) {
  WaitingQueue<std::unique_ptr<int>> queue;
  // The push may land before or after pop starts waiting; both must work, here with a move-only
  // item.
  std::jthread producer([&queue] { queue.push(std::make_unique<int>(42)); });
  const auto item = queue.pop();
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(*item, 42);
}

struct Counted {
  explicit Counted(int* count) : count(count) {}
  Counted() = default;
  Counted(Counted&& other) noexcept : count(std::exchange(other.count, nullptr)) {}
  // Swapping hands the old pointer to the source, so each counter pointer keeps one owner and is
  // counted once.
  Counted& operator=(Counted&& other) noexcept {
    std::swap(count, other.count);
    return *this;
  }
  ~Counted() {
    if (count != nullptr) ++*count;
  }
  int* count = nullptr;
};

TEST(waiting_queue, DestructionDropsWhatIsLeft) {
  int destroyed = 0;
  {
    WaitingQueue<Counted> queue;
    queue.push(Counted(&destroyed));
    queue.push(Counted(&destroyed));
    queue.push(Counted(&destroyed));
    (void)queue.pop();
    EXPECT_EQ(destroyed, 1);
  }
  // The two leftovers raise the count from 1 to 3: one dies with the last node, the other with the
  // destructor's local item.
  EXPECT_EQ(destroyed, 3);

  // A string left behind is freed (the sanitizer builds see a leak otherwise).
  { WaitingQueue<std::string>().push(std::string(1000, 'x')); }

  // A pointer item is dropped, not deleted: the object stays usable.
  auto context = std::make_unique<int>(5);
  {
    WaitingQueue<int*> queue;
    queue.push(context.get());
    // Null is an ordinary item, since emptiness is reported by dequeue's return value.
    queue.push(nullptr);
  }
  EXPECT_EQ(*context, 5);
}

TEST(waiting_queue, FourProducersOneConsumerKeepEachProducersOrder) {
  constexpr int kProducers = 4;
  constexpr int kPerProducer = 20000;
  struct Item {
    int producer = -1;
    int sequence = -1;
  };
  WaitingQueue<Item> queue;
  std::vector<std::jthread> producers;
  for (int p = 0; p < kProducers; ++p) {
    producers.emplace_back([&queue, p] {
      for (int i = 0; i < kPerProducer; ++i) queue.push(Item{p, i});
    });
  }
  // Holds the sequence number due next from each producer; the interleaving between producers is
  // left open.
  std::vector<int> next(kProducers, 0);
  Item item;
  for (int received = 0; received < kProducers * kPerProducer; ++received) {
    // Alternates both ways of popping over the 80000 items.
    if (received % 2 == 0) {
      item = queue.pop();
    } else {
      ASSERT_TRUE(queue.try_pop(item, 60s));
    }
    ASSERT_GE(item.producer, 0);
    ASSERT_LT(item.producer, kProducers);
    ASSERT_EQ(item.sequence, next[item.producer]) << "producer " << item.producer;
    ++next[item.producer];
  }
  EXPECT_FALSE(queue.try_pop(item, 0ms));
  for (int p = 0; p < kProducers; ++p) EXPECT_EQ(next[p], kPerProducer);
}

}  // namespace
}  // namespace quarn_harness
