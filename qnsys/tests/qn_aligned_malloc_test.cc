// Aligned heap blocks.
#include "qnsys/qn_aligned_malloc.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

TEST(helpers_aligned, BlocksAreAlignedUsableAndFreed) {
  for (const std::size_t alignment :
       {sizeof(void*), std::size_t{16}, std::size_t{64}, std::size_t{4096}, std::size_t{1} << 20}) {
    // Size 0 must still give a block that is not null, and alignment + 1 is a size that is no
    // multiple of the alignment.
    for (const std::size_t size :
         {std::size_t{0}, std::size_t{1}, std::size_t{100}, alignment + 1}) {
      void* block = qn_aligned_malloc(size, alignment);
      ASSERT_NE(block, nullptr) << size << " bytes at " << alignment;
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % alignment, 0u) << alignment;
      std::memset(block, 0xA5, size);
      qn_aligned_free(block);
    }
  }
  qn_aligned_free(nullptr);
}

TEST(helpers_aligned, AlignmentsThatAreNotPowerOfTwoPointerMultiplesFail) {
  // With 8-byte pointers, 4 is a power of two but no multiple of 8, and 24 is a multiple of 8 but
  // no power of two.
  for (const std::size_t alignment :
       {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{4}, std::size_t{24},
        std::size_t{100}, std::numeric_limits<std::size_t>::max()}) {
    errno = 0;
    EXPECT_EQ(qn_aligned_malloc(100, alignment), nullptr) << alignment;
    EXPECT_EQ(errno, EINVAL) << alignment;
  }
}

TEST(helpers_aligned, SizesNearTheLimitFail) {
  constexpr std::size_t kLargest = std::numeric_limits<std::size_t>::max();
  // With 64-bit sizes, kLargest - 63 is already a multiple of 64, so rounding up does not wrap it,
  // and kLargest / 2 + 1 is 2^63, one more than PTRDIFF_MAX.
  for (const std::size_t size : {kLargest, kLargest - 63, kLargest / 2 + 1}) {
    errno = 0;
    EXPECT_EQ(qn_aligned_malloc(size, 64), nullptr) << size;
    EXPECT_EQ(errno, ENOMEM) << size;
  }
}

}  // namespace
