// Accounted heap blocks and the once-only arena.
#include "qn_malloc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "qn_error.h"
#include "qn_flags.h"
#include "qn_sys_globals.h"
#include "qn_thread.h"
#include "qnsys/qn_memory_header.h"
#include "qnsys/tests/child_process.h"
#include "qnsys/tests/error_hook_recorder.h"

namespace {

using qnsys::header_of;
using qnsys_test::Error_hook_recorder;

// One call of the memory service as the fakes below saw it. The owner is untyped because it holds
// two things: for "alloc" and "claim" the address of the owner slot, for "free" the owner itself.
struct Memory_call {
  std::string what;
  qn_psi_key key;
  size_t size;
  const void* owner;
  bool claim;
};

// The log grows over the whole process and is not cleared; its user runs in a child process, which
// leaves the parent's log untouched.
std::vector<Memory_call>& memory_calls() {
  static std::vector<Memory_call> calls;
  return calls;
}

// Just the address matters: it serves as a recognizable owner and is not read through.
int owner_record;
QN_PSI_THREAD* const kOwner = reinterpret_cast<QN_PSI_THREAD*>(&owner_record);

// Returns 7 whatever key was asked for, so the test can tell the key that the service chose from
// the one that the caller passed.
qn_psi_key account(qn_psi_key key, size_t size, QN_PSI_THREAD** owner) {
  memory_calls().push_back({"alloc", key, size, owner, false});
  *owner = kOwner;
  return 7;
}

// Returns a third key, 9, and leaves the owner slot alone, so the owner seen at the free must
// still be the one that account stored.
qn_psi_key claim(qn_psi_key key, size_t size, QN_PSI_THREAD** owner, bool claimed) {
  memory_calls().push_back({"claim", key, size, owner, claimed});
  return 9;
}

void release(qn_psi_key key, size_t size, QN_PSI_THREAD* owner) {
  memory_calls().push_back({"free", key, size, owner, false});
}

TEST(qnsys_runtime, MallocHeaderSeenThroughMemoryService) {
  qnsys_test::expect_in_child([] {
    // Starting from a copy of the current table keeps its other entries valid; just the three
    // block functions are replaced.
    QN_PSI_MEMORY_SERVICE table = *psi_memory_service;
    table.alloc_block = &account;
    table.claim_block = &claim;
    table.free_block = &release;
    set_psi_memory_service(&table);

    char* block = static_cast<char*>(qn_malloc(3, 10, 0));
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(memory_calls().size(), 1u);
    EXPECT_EQ(memory_calls()[0].key, 3u);
    // The service is told the full size: the 10 bytes asked for plus a 32-byte header.
    EXPECT_EQ(memory_calls()[0].size, 42u);
    // The slot handed to the service is the owner field inside the header, 16 bytes before the
    // user's bytes, so what account writes there is already stored in the block.
    EXPECT_EQ(memory_calls()[0].owner, block - 16);
    const qnsys::Memory_header* header = header_of(block);
    EXPECT_EQ(header->key, 7u);
    EXPECT_EQ(header->magic, qnsys::kBlockLive);
    EXPECT_EQ(header->size, 10u);
    EXPECT_EQ(header->owner, kOwner);

    qn_claim(block, true);
    ASSERT_EQ(memory_calls().size(), 2u);
    EXPECT_EQ(memory_calls()[1].what, "claim");
    // A claim passes the stored key 7, not the 3 of the original request, and the key it returns
    // replaces it in the header.
    EXPECT_EQ(memory_calls()[1].key, 7u);
    EXPECT_EQ(memory_calls()[1].size, 42u);
    EXPECT_EQ(memory_calls()[1].owner, block - 16);
    EXPECT_TRUE(memory_calls()[1].claim);
    EXPECT_EQ(header->key, 9u);

    EXPECT_EQ(qn_realloc(3, block, 10, 0), block);  // the recorded size: nothing happens
    EXPECT_EQ(memory_calls().size(), 2u);

    qn_free(block);
    ASSERT_EQ(memory_calls().size(), 3u);
    EXPECT_EQ(memory_calls()[2].what, "free");
    // The free uses what the header holds by now: key 9 from the claim and the owner from the
    // allocation.
    EXPECT_EQ(memory_calls()[2].key, 9u);
    EXPECT_EQ(memory_calls()[2].size, 42u);
    EXPECT_EQ(memory_calls()[2].owner, kOwner);
    // Null is accepted by both calls and does not reach the service, so the count stays at 3.
    qn_claim(nullptr, true);
    qn_free(nullptr);
    EXPECT_EQ(memory_calls().size(), 3u);
  });
}

// Requests of zero bytes still yield distinct blocks with a full header and 16-byte alignment. The
// key 5 is not kept, since the header stores the service's answer and not the caller's key.
TEST(qnsys_runtime, MallocWithoutServiceStoresKeyZeroAndNoOwner) {
  void* first = qn_malloc(5, 0, 0);
  void* second = qn_malloc(5, 0, 0);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  for (void* block : {first, second}) {
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 16, 0u);
    EXPECT_EQ(header_of(block)->key, 0u);
    EXPECT_EQ(header_of(block)->owner, nullptr);
    EXPECT_EQ(header_of(block)->magic, qnsys::kBlockLive);
    EXPECT_EQ(header_of(block)->size, 0u);
  }
  qn_free(first);
  qn_free(second);

  auto* zeroed = static_cast<unsigned char*>(qn_malloc(0, 64, QN_FLAG_ZEROFILL));
  ASSERT_NE(zeroed, nullptr);
  EXPECT_EQ(std::count(zeroed, zeroed + 64, 0), 64);
  qn_free(zeroed);
}

TEST(qnsys_runtime, ReallocCopiesTheSmallerSize) {
  char* block = static_cast<char*>(qn_malloc(0, 8, 0));
  // Eight bytes take in the terminating zero, which the string comparison after the growth relies
  // on.
  std::memcpy(block, "abcdefg", 8);
  char* grown = static_cast<char*>(qn_realloc(0, block, 100, 0));
  ASSERT_NE(grown, nullptr);
  EXPECT_STREQ(grown, "abcdefg");
  EXPECT_EQ(header_of(grown)->size, 100u);
  // The smaller of 100 and 3 bytes is copied, so the terminator is gone and the result must be
  // read with an explicit length.
  char* shrunk = static_cast<char*>(qn_realloc(0, grown, 3, 0));
  ASSERT_NE(shrunk, nullptr);
  EXPECT_EQ(std::string(shrunk, 3), "abc");
  // A failed growth leaves the block as it was.
  EXPECT_EQ(qn_realloc(0, shrunk, SIZE_MAX, 0), nullptr);
  EXPECT_EQ(std::string(shrunk, 3), "abc");
  EXPECT_EQ(header_of(shrunk)->size, 3u);
  qn_free(shrunk);

  // A null block makes qn_realloc act as a plain allocation.
  char* fresh = static_cast<char*>(qn_realloc(0, nullptr, 4, 0));
  ASSERT_NE(fresh, nullptr);
  qn_free(fresh);

  char* text = qn_strdup(0, "copy", 0);
  EXPECT_STREQ(text, "copy");
  char* part = qn_strndup(0, "copy", 2, 0);
  EXPECT_STREQ(part, "co");
  qn_free(text);
  qn_free(part);
}

TEST(qnsys_runtime, HugeAllocationReportsErrorFive) {
  Error_hook_recorder recorder;
  set_qn_errno(0);
  // Adding the 32-byte header to this size would wrap round to 15, so the request has to be
  // refused before a tiny block is allocated for it.
  EXPECT_EQ(qn_malloc(0, SIZE_MAX - 16, QN_FLAG_REPORT), nullptr);
  EXPECT_EQ(qn_errno(), ENOMEM);
  set_qn_errno(0);
  // This size plus the header does not wrap, so the failure comes from the allocation itself. The
  // error number was reset so that ENOMEM must stem from this call.
  EXPECT_EQ(qn_malloc(0, size_t{1} << 46, QN_FLAG_REPORT), nullptr);
  EXPECT_EQ(qn_errno(), ENOMEM);
  EXPECT_EQ(qn_malloc(0, SIZE_MAX - 16, 0), nullptr);  // silent without a report flag
  const auto& reports = Error_hook_recorder::reports();
  ASSERT_EQ(reports.size(), 2u);
  for (const auto& report : reports) {
    EXPECT_EQ(report.number, 5u);
    EXPECT_EQ(report.flags, QN_MSG_HEAP_FAILURE);
    // The size in the message is capped at 2^32 - 1 and not truncated: the low 32 bits of 2^46
    // would have printed as 0.
    EXPECT_EQ(report.text, "Out of memory (Needed 4294967295 bytes)");
  }
}

TEST(qnsys_runtime, FatalAllocationEndsTheProcessWithTheLastWordOnStderr) {
  // The process must exit with code 1 and the message must be on stderr, although a recorder is
  // installed. The expected text is a regular expression, hence the escaped parentheses.
  EXPECT_EXIT(
      {
        Error_hook_recorder recorder;  // swapped out before the report
        qn_malloc(0, SIZE_MAX - 16, QN_FLAG_FATAL);
      },
      testing::ExitedWithCode(1), "Out of memory \\(Needed 4294967295 bytes\\)");
}

TEST(qnsys_runtime, OnceAllocationsAreAlignedAndPacked) {
  qnsys_test::expect_in_child([] {
    // Drops whatever was allocated before the test, so that the offsets below count from a fresh
    // first block.
    qn_once_free();
    char* first = static_cast<char*>(qn_once_alloc(1, 0));
    char* second = static_cast<char*>(qn_once_alloc(1, 0));
    QN_ONCE_BLOCK* root = qn_once_root_block;
    ASSERT_NE(root, nullptr);
    // A request of 1 byte is rounded up to 8.
    EXPECT_EQ(second - first, 8);
    EXPECT_EQ(first, reinterpret_cast<char*>(root) + 16);
    EXPECT_EQ(root->size, 4088u);
    // The block's size includes its own 16-byte header: 4088 - 16 for the header - 2 * 8 for the
    // requests leaves 4056.
    EXPECT_EQ(root->left, 4088u - 16 - 16);

    // A request that the first block cannot serve, while it is still roomy, gets its own.
    char* large = static_cast<char*>(qn_once_alloc(5000, 0));
    ASSERT_NE(root->next, nullptr);
    // Exactly the request and the header, 5000 + 16, so nothing is left over for later requests.
    EXPECT_EQ(root->next->size, 5016u);
    EXPECT_EQ(root->next->left, 0u);
    EXPECT_EQ(large, reinterpret_cast<char*>(root->next) + 16);

    // Small requests still come from the first block.
    char* third = static_cast<char*>(qn_once_alloc(20, QN_FLAG_ZEROFILL));
    EXPECT_EQ(third - second, 8);
    // The fill covers the rounded length, 24 bytes, and not just the 20 asked for.
    EXPECT_EQ(std::count(third, third + 24, 0), 24);
    EXPECT_EQ(root->left, 4088u - 16 - 16 - 24);

    // Once every block is nearly full, a small request opens a block of the usual size.
    ASSERT_NE(qn_once_alloc(root->left, 0), nullptr);
    // The remaining 4032 bytes are a multiple of 8, so a request for all of them fits exactly.
    EXPECT_EQ(root->left, 0u);
    char* fourth = static_cast<char*>(qn_once_alloc(100, 0));
    ASSERT_NE(root->next->next, nullptr);
    EXPECT_EQ(root->next->next->size, 4088u);
    EXPECT_EQ(fourth, reinterpret_cast<char*>(root->next->next) + 16);

    EXPECT_STREQ(qn_once_strdup("lasting", 0), "lasting");
    qn_once_free();
    EXPECT_EQ(qn_once_root_block, nullptr);
  });
}

// Random requests, under usual block sizes of several kinds: every answer lies inside one
// block of the chain, aligned to 8 and apart from every other answer.
TEST(qnsys_runtime, RandomOnceAllocationsStayInsideTheirBlocks) {
  qnsys_test::expect_in_child([] {
    // A fixed seed makes a failure repeatable.
    std::mt19937 random(11);
    const auto below = [&random](std::size_t bound) {
      return std::uniform_int_distribution<std::size_t>(0, bound - 1)(random);
    };
    // The sizes include 0, where a block has to be sized by the request, and 13, which is neither
    // a multiple of 8 nor large enough for a header.
    for (const unsigned extra : {4088u, 0u, 13u, 100u, 65536u}) {
      // Starts a new chain, so that blocks of the previous size do not serve this round; the map
      // of answers is new for the same reason.
      qn_once_free();
      qn_once_extra = extra;
      std::map<const char*, std::size_t> given;
      for (int step = 0; step < 2000; ++step) {
        const std::size_t length = below(5) == 0 ? below(9000) : below(90);
        char* memory = static_cast<char*>(qn_once_alloc(length, 0));
        ASSERT_NE(memory, nullptr);
        ASSERT_EQ(reinterpret_cast<std::uintptr_t>(memory) % 8, 0u);
        std::memset(memory, 'o', length);
        bool inside = false;
        for (const QN_ONCE_BLOCK* block = qn_once_root_block; block != nullptr;
             block = block->next) {
          const char* start = reinterpret_cast<const char*>(block);
          // The free part of a block can never reach into its header.
          ASSERT_LE(block->left + 16u, block->size);
          inside = inside || (memory >= start + 16 && memory + length <= start + block->size);
        }
        ASSERT_TRUE(inside) << extra << " " << length;
        // An empty answer may share its address with the next one, so it has no place in the
        // overlap check.
        if (length == 0) continue;
        // The stored ranges do not overlap one another, so comparing with the nearest neighbour on
        // either side is enough.
        const auto next = given.lower_bound(memory);
        ASSERT_TRUE(next == given.end() || memory + length <= next->first);
        ASSERT_TRUE(next == given.begin() ||
                    std::prev(next)->first + std::prev(next)->second <= memory);
        given.emplace(memory, length);
      }
    }
    qn_once_free();
  });
}

TEST(qnsys_runtime, OnceAllocationBeyondTheHeaderFieldsIsRefused) {
  Error_hook_recorder recorder;
  // The chain may already hold blocks; what counts is that the refusals leave its head unchanged.
  QN_ONCE_BLOCK* const root = qn_once_root_block;
  // Rounding this size up to a multiple of 8 would wrap to 0, which would look like a request that
  // fits.
  EXPECT_EQ(qn_once_alloc(SIZE_MAX - 3, QN_FLAG_REPORT), nullptr);
  // Fits in 32 bits by itself, but rounded up and with the 16-byte header it comes to 2^32 + 8. It
  // has no report flag, which is why three refusals give two reports.
  EXPECT_EQ(qn_once_alloc(UINT32_MAX - 8, 0), nullptr);
  EXPECT_EQ(qn_once_alloc(size_t{1} << 40, QN_FLAG_REPORT), nullptr);
  EXPECT_EQ(qn_errno(), ENOMEM);
  EXPECT_EQ(qn_once_root_block, root);
  const auto& reports = Error_hook_recorder::reports();
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].number, 5u);
  EXPECT_EQ(reports[0].flags, QN_MSG_ONCE_FAILURE);
}

}  // namespace
