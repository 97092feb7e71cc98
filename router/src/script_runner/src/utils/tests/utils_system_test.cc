/*
 * Checks that the physical memory size is a nonzero multiple of 4096 and that zero, negative and
 * unknown error numbers give an empty text.
 */
#include "utils/utils_system.h"

#include <errno.h>

#include <gtest/gtest.h>

namespace shcore {
namespace {

TEST(shcore_path, PhysicalMemorySize) {
  const std::uint64_t size = getPhysicalMemorySize();
  EXPECT_GT(size, 0U);
  EXPECT_EQ(size % 4096, 0U);
}

TEST(shcore_path, ErrnoToString) {
  EXPECT_EQ(errno_to_string(0), "");
  EXPECT_EQ(errno_to_string(ENOENT), "No such file or directory");
  EXPECT_EQ(errno_to_string(-1), "");
  EXPECT_EQ(errno_to_string(99999), "");
}

}  // namespace
}  // namespace shcore
