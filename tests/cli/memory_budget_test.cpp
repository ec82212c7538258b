// The memory tree's sets may take at once by default: how much there is,
// and sets started only while it holds them.
#include "cli/memory_budget.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>

namespace glyphstrip::cli {
namespace {

TEST(MemoryBudgetTest, TheMemoryAvailableIsReadFromTheSystemsTexts) {
  EXPECT_EQ(MemAvailableIn("MemTotal:       16303424 kB\nMemFree:         1000 kB\n"
                           "MemAvailable:    8000000 kB\nBuffers: 1 kB\n"),
            std::uint64_t{8000000} * 1024);
  EXPECT_EQ(MemAvailableIn("MemAvailable: 12 kB"), std::uint64_t{12} * 1024);
  EXPECT_EQ(MemAvailableIn("MemTotal: 5 kB\nMemFree: 3 kB\n"), std::nullopt);
  EXPECT_EQ(MemAvailableIn("MemAvailable: lots\n"), std::nullopt);
  EXPECT_EQ(MemAvailableIn("MemAvailable: 99999999999999999999 kB\n"), std::nullopt);

  EXPECT_EQ(CgroupRoom("max\n", "123\n"), std::nullopt);
  EXPECT_EQ(CgroupRoom("1000\n", "400\n"), 600u);
  EXPECT_EQ(CgroupRoom("1000\n", "1400\n"), 0u);
  EXPECT_TRUE(AvailableMemory().has_value());
}

TEST(MemoryBudgetTest, ASetStartsOnlyWhileTheBudgetHoldsItAndOneAlwaysRuns) {
  TMemoryBudget budget(100);
  {
    // Larger than the whole budget, alone: it runs.
    const TMemoryBudget::TGrant huge = budget.Take(1000);
    EXPECT_EQ(budget.Taken(), 1000u);
  }
  EXPECT_EQ(budget.Taken(), 0u);

  auto first = std::make_unique<TMemoryBudget::TGrant>(budget.Take(60));
  const TMemoryBudget::TGrant small = budget.Take(40);  // fits beside it
  std::atomic<bool> started{false};
  auto waiting = std::async(std::launch::async, [&] {
    const TMemoryBudget::TGrant grant = budget.Take(50);
    started = true;
  });
  // It waits while 100 of 100 are taken; giving 60 back lets it start.
  EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
  EXPECT_FALSE(started);
  first.reset();
  EXPECT_EQ(waiting.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_TRUE(started);
  EXPECT_EQ(budget.Taken(), 40u);
}

TEST(MemoryBudgetTest, ASetIsEstimatedFromItsCell) {
  // Five cells of 4 bytes a pixel, and the writers' 16 MiB.
  EXPECT_EQ(SetMemoryEstimate(4096, 4096), std::uint64_t{5} * 4096 * 4096 * 4 + (16u << 20));
  EXPECT_EQ(SetMemoryEstimate(0, 0), std::uint64_t{16} << 20);
}

}  // namespace
}  // namespace glyphstrip::cli
