// MEM_ROOT: block growth, dedicated blocks, the capacity limit, clearing and the copies.
#include "qn_mem_root.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>
#include <random>
#include <vector>

#include "qn_error.h"
#include "qnsys/tests/error_hook_recorder.h"

namespace {

using qnsys_test::Error_hook_recorder;

// The usable space starts right behind the Block header, hence block + 1, and runs to end.
std::size_t space_of(const MEM_ROOT::Block* block) {
  return static_cast<std::size_t>(block->end - reinterpret_cast<const char*>(block + 1));
}

// Sizes of the blocks from the newest back.
std::vector<std::size_t> block_sizes(const MEM_ROOT& root) {
  std::vector<std::size_t> sizes;
  for (const MEM_ROOT::Block* block = root.head_block; block != nullptr; block = block->prev) {
    sizes.push_back(space_of(block));
  }
  return sizes;
}

TEST(qnsys_memroot_strings, BlocksGrowByHalf) {
  MEM_ROOT root(0, 1024);
  // An empty root points both ends of its free space at one shared dummy, so the room between them
  // is zero and the pointers need not be null.
  EXPECT_EQ(root.free_start, &MEM_ROOT::s_dummy_target);
  EXPECT_EQ(root.free_end, &MEM_ROOT::s_dummy_target);

  char* first = static_cast<char*>(root.Alloc(10));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, reinterpret_cast<char*>(root.head_block + 1));
  // The 10 bytes are rounded up to 16.
  EXPECT_EQ(root.free_start, first + 16);
  // Each new block raises the next size by half: 1024 * 3 / 2 = 1536.
  EXPECT_EQ(root.next_block_size, 1536u);
  // The total counts usable space without the block headers.
  EXPECT_EQ(root.allocated, 1024u);

  ASSERT_NE(root.Alloc(1020), nullptr);  // no room left for it: the next block
  // Rounded up to 1536, this exceeds the 512 bytes left in the second block (1536 - 1024), so a
  // third one of 2304 is opened.
  ASSERT_NE(root.Alloc(1530), nullptr);
  EXPECT_EQ(block_sizes(root), (std::vector<std::size_t>{2304, 1536, 1024}));
  EXPECT_EQ(root.allocated, 1024u + 1536 + 2304);
  EXPECT_EQ(root.next_block_size, 3456u);
  // Served from the 768 bytes left in the newest block; the earlier odd lengths do not disturb the
  // alignment.
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(root.Alloc(3)) % 8, 0u);
}

TEST(qnsys_memroot_strings, LargeRequestsGetABlockOfTheirOwn) {
  MEM_ROOT root(0, 1024);
  ASSERT_NE(root.Alloc(10), nullptr);
  MEM_ROOT::Block* const current = root.head_block;
  char* const free_start = root.free_start;

  // More than the next block size of 1536, so the request gets a block of exactly its own length.
  char* large = static_cast<char*>(root.Alloc(5000));
  ASSERT_NE(large, nullptr);
  EXPECT_EQ(root.head_block, current);  // still serving small requests
  EXPECT_EQ(root.free_start, free_start);
  // The dedicated block is linked behind the current one, so it is still found when the chain is
  // freed, while small requests go on using the current block's free space.
  ASSERT_NE(current->prev, nullptr);
  EXPECT_EQ(large, reinterpret_cast<char*>(current->prev + 1));
  EXPECT_EQ(space_of(current->prev), 5000u);
  // A dedicated block advances the growth as well: 1536 * 3 / 2.
  EXPECT_EQ(root.next_block_size, 2304u);
  EXPECT_EQ(root.allocated, 6024u);
  std::memset(large, 'x', 5000);

  // Without a current block the dedicated block becomes current, and full.
  MEM_ROOT fresh(0, 1024);
  char* alone = static_cast<char*>(fresh.Alloc(5000));
  ASSERT_NE(alone, nullptr);
  EXPECT_EQ(alone, reinterpret_cast<char*>(fresh.head_block + 1));
  // With both ends at the end of the block there is no free room, so the next request has to open
  // another block.
  EXPECT_EQ(fresh.free_start, fresh.head_block->end);
  EXPECT_EQ(fresh.free_end, fresh.head_block->end);
}

TEST(qnsys_memroot_strings, CapacityLimitRefusesOrReports) {
  Error_hook_recorder recorder;
  {
    MEM_ROOT root(0, 1024);
    root.capacity_limit = 2000;
    ASSERT_NE(root.Alloc(10), nullptr);
    // The first block used 1024 of the 2000 bytes, so 976 remain, too few for 1504.
    EXPECT_EQ(root.Alloc(1500), nullptr);
    EXPECT_EQ(root.allocated, 1024u);
    ASSERT_NE(root.Alloc(1000), nullptr);  // fills the first block
    // What is left under the limit still serves a request that fits in it.
    ASSERT_NE(root.Alloc(900), nullptr);
    EXPECT_EQ(root.allocated, 2000u);
    // The new block is cut down from its usual size to the 976 bytes left under the limit; the
    // request takes 904 of them.
    EXPECT_EQ(space_of(root.head_block), 976u);
    // Just 72 bytes are free in the block and none under the limit, so even a small request is
    // refused.
    EXPECT_EQ(root.Alloc(100), nullptr);
  }
  EXPECT_TRUE(Error_hook_recorder::reports().empty());

  MEM_ROOT root(0, 1024);
  root.capacity_limit = 2000;
  root.error_on_capacity_exceeded = true;
  ASSERT_NE(root.Alloc(10), nullptr);
  // The same request as the one refused above: with error_on_capacity_exceeded set, the limit
  // leads to a report, and the memory is handed out all the same.
  ASSERT_NE(root.Alloc(1500), nullptr);
  // The total of 2560 passes the limit of 2000, and the block is not cut down to fit.
  EXPECT_EQ(root.allocated, 1024u + 1536);
  ASSERT_EQ(Error_hook_recorder::reports().size(), 1u);
  EXPECT_EQ(Error_hook_recorder::reports()[0].number, 34u);
  EXPECT_EQ(Error_hook_recorder::reports()[0].text,
            "Memory capacity exceeded (capacity 2000 bytes)");
}

// Random requests against roots of random block sizes and limits: every answer lies inside
// one of the root's blocks, aligned to 8, apart from every other answer since the last clear,
// and the root's totals stay those of its blocks.
TEST(qnsys_memroot_strings, RandomRequestsStayInsideTheirBlocks) {
  Error_hook_recorder recorder;  // takes the capacity and memory reports
  std::mt19937 random(7);
  const auto below = [&random](std::size_t bound) {
    return std::uniform_int_distribution<std::size_t>(0, bound - 1)(random);
  };
  // Includes block sizes smaller than many requests, and 0, so that the root must size blocks by
  // the request.
  const std::size_t block_sizes[] = {0, 8, 100, 1024, 4096};
  for (int round = 0; round < 300; ++round) {
    MEM_ROOT root(0, block_sizes[below(std::size(block_sizes))]);
    // A limit of 0 means no limit, so at least half of the roots are unlimited.
    root.capacity_limit = below(2) != 0 ? 0 : below(20000);
    root.error_on_capacity_exceeded = below(2) != 0;
    std::map<const char*, std::size_t> given;  // start and length of each answer
    for (int step = 0; step < 200; ++step) {
      const std::size_t action = below(100);
      // Either way of clearing makes earlier answers invalid and their space free to be given
      // again, so the map must be emptied along with the root.
      if (action < 2) {
        root.ClearForReuse();
        given.clear();
      } else if (action < 3) {
        root.Clear();
        given.clear();
      }
      const std::size_t length = below(4) == 0 ? below(6000) : below(70);
      char* memory = static_cast<char*>(root.Alloc(length));
      if (memory == nullptr) {
        // A null answer is right just for a root that has a limit and refuses beyond it; in
        // reporting mode or without a limit, a request this small has to succeed.
        ASSERT_NE(root.capacity_limit, 0u);
        ASSERT_FALSE(root.error_on_capacity_exceeded);
        continue;
      }
      if (length == 0) continue;  // any pointer will do
      ASSERT_EQ(reinterpret_cast<std::uintptr_t>(memory) % 8, 0u);
      std::memset(memory, 'm', length);
      bool inside = false;
      std::size_t total = 0;
      for (const MEM_ROOT::Block* block = root.head_block; block != nullptr; block = block->prev) {
        const char* space = reinterpret_cast<const char*>(block + 1);
        inside = inside || (memory >= space && memory + length <= block->end);
        total += static_cast<std::size_t>(block->end - space);
      }
      ASSERT_TRUE(inside) << length;
      // Dedicated blocks count too, so the total must match a walk of the whole chain.
      ASSERT_EQ(root.allocated, total);
      // In reporting mode the total may pass the limit, so the bound holds for refusing roots
      // alone.
      if (root.capacity_limit != 0 && !root.error_on_capacity_exceeded) {
        ASSERT_LE(root.allocated, root.capacity_limit);
      }
      ASSERT_LE(root.free_start, root.free_end);
      // The stored answers are apart from one another, so checking the neighbours on both sides
      // rules out an overlap with the rest.
      const auto next = given.lower_bound(memory);
      ASSERT_TRUE(next == given.end() || memory + length <= next->first);
      ASSERT_TRUE(next == given.begin() ||
                  std::prev(next)->first + std::prev(next)->second <= memory);
      given.emplace(memory, length);
    }
  }
}

// Kept at namespace scope so that the handler lambda can count without capturing anything.
int handler_calls = 0;

TEST(qnsys_memroot_strings, SystemRefusalCallsTheHandler) {
  Error_hook_recorder recorder;
  MEM_ROOT root(0, 1024);
  handler_calls = 0;
  root.out_of_memory_handler = [] { ++handler_calls; };
  // Rounding gives 2^64 - 16, which does not wrap yet, but there is no room left for a block
  // header on top.
  EXPECT_EQ(root.Alloc(SIZE_MAX - 20), nullptr);
  EXPECT_EQ(handler_calls, 1);
  ASSERT_EQ(Error_hook_recorder::reports().size(), 1u);
  EXPECT_EQ(Error_hook_recorder::reports()[0].number, 5u);
  // The failed request leaves the root empty, with no half-linked block.
  EXPECT_EQ(root.head_block, nullptr);
}

TEST(qnsys_memroot_strings, ClearForReuseKeepsTheCurrentBlock) {
  MEM_ROOT root(0, 1024);
  ASSERT_NE(root.Alloc(10), nullptr);
  ASSERT_NE(root.Alloc(1020), nullptr);
  ASSERT_NE(root.Alloc(1530), nullptr);
  ASSERT_EQ(block_sizes(root).size(), 3u);
  MEM_ROOT::Block* const current = root.head_block;

  root.ClearForReuse();
  EXPECT_EQ(root.head_block, current);
  // The newest block, which is also the largest of the three, survives, and the older two are
  // freed.
  EXPECT_EQ(block_sizes(root), (std::vector<std::size_t>{2304}));
  EXPECT_EQ(root.allocated, 2304u);
  EXPECT_EQ(root.free_start, reinterpret_cast<char*>(current + 1));
  // The whole block is free again: a request of its full 2304 bytes is served from its start, with
  // no new block.
  EXPECT_EQ(root.Alloc(2304), reinterpret_cast<char*>(current + 1));

  root.Clear();
  EXPECT_EQ(root.head_block, nullptr);
  EXPECT_EQ(root.allocated, 0u);
  // Clear also undoes the growth, back to the block size given at construction, whereas
  // ClearForReuse keeps a block.
  EXPECT_EQ(root.next_block_size, 1024u);
  EXPECT_EQ(root.free_start, &MEM_ROOT::s_dummy_target);
  EXPECT_EQ(root.free_end, &MEM_ROOT::s_dummy_target);
  root.Clear();  // nothing to free
  ASSERT_NE(root.Alloc(10), nullptr);
  EXPECT_EQ(root.allocated, 1024u);
}

TEST(qnsys_memroot_strings, MultiAllocAndCopies) {
  MEM_ROOT root(0, 1024);
  // Opens a block first, so that free_start points at real space and the distance measured below
  // is meaningful.
  ASSERT_NE(root.Alloc(8), nullptr);
  char* const before = root.free_start;
  char* first = nullptr;
  char* second = nullptr;
  // The arguments are pairs of a pointer's address and a length, ended by a null. The lengths are
  // written as unsigned because a variable argument list is not converted to the type that the
  // callee reads.
  void* start = multi_alloc_root(&root, &first, 3u, &second, 10u, nullptr);
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(first, start);
  // Each piece is rounded up by itself, 3 to 8 and 10 to 16, so both are aligned and the single
  // allocation takes 24 bytes.
  EXPECT_EQ(second, first + 8);
  EXPECT_EQ(root.free_start, before + 24);

  EXPECT_STREQ(strdup_root(&root, "text"), "text");
  // Copies at most the given number of characters and adds the terminator; a shorter string such
  // as the next one ends at its own length.
  EXPECT_STREQ(strmake_root(&root, "abcdef", 3), "abc");
  EXPECT_STREQ(strmake_root(&root, "ab", 10), "ab");
  EXPECT_EQ(safe_strdup_root(&root, nullptr), nullptr);
  EXPECT_STREQ(safe_strdup_root(&root, "safe"), "safe");
  char* const copy_at = root.free_start;
  // The data starts with a zero byte, so the copy must go by length, and memcmp is needed to
  // compare it.
  EXPECT_EQ(std::memcmp(memdup_root(&root, "\0\1\2", 3), "\0\1\2", 3), 0);
  EXPECT_EQ(root.free_start, copy_at + 8);

  MEM_ROOT limited(0, 64);
  limited.capacity_limit = 64;
  // Uses up the one block and the limit together, so the two requests that follow have to fail.
  ASSERT_NE(limited.Alloc(64), nullptr);
  char* untouched = nullptr;
  EXPECT_EQ(multi_alloc_root(&limited, &untouched, 8u, nullptr), nullptr);
  // On failure the caller's pointers are not written, so they must not be read without checking
  // the result first.
  EXPECT_EQ(untouched, nullptr);
  EXPECT_EQ(strdup_root(&limited, "x"), nullptr);
}

}  // namespace
