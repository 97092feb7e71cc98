/*
 * Checks that a budget is split in proportion to units: budget_ratio gives the budget per unit,
 * and budget_share multiplies it by a unit count and cuts off the fraction.
 */
#include "script_runner_memory_budget.h"

#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

namespace script_runner {
namespace {

TEST(script_runner_e2e_budget, splits_by_units) {
  const double ratio = budget_ratio(4096, 10 + 30);
  EXPECT_EQ(budget_share(10, ratio), 1024u);
  EXPECT_EQ(budget_share(30, ratio), 3072u);
}

TEST(script_runner_e2e_budget, truncates_shares) {
  const double ratio = budget_ratio(1000, 3);
  EXPECT_EQ(budget_share(1, ratio), 333u);
  EXPECT_EQ(budget_share(2, ratio), 666u);
}

TEST(script_runner_e2e_budget, saturates_beyond_64_bits) {
  constexpr std::uint64_t k_max = std::numeric_limits<std::uint64_t>::max();
  const double ratio = budget_ratio(k_max, 10 + 30);
  // As a double k_max rounds up to 2^64, so 40 units reach a product that no uint64_t holds, which
  // has to clamp.
  EXPECT_EQ(budget_share(40, ratio), k_max);
  EXPECT_EQ(budget_share(k_max, budget_ratio(k_max, 1)), k_max);
  EXPECT_LT(budget_share(10, ratio), k_max);
}

}  // namespace
}  // namespace script_runner
