// The cost table's listed values, its symmetry and its growth.
#include "fill/core/CostTable.h"

#include <gtest/gtest.h>

namespace voska::fill {
namespace {

TEST(CostTable, HasTheListedTruncatedValues)
{
    const CostTable cost = BuildCostTable();
    const struct {
        int d;
        std::int32_t value;
    } listed[] = {{0, 0},         {1, 16},        {2, 67},        {5, 418},       {10, 1608},
                  {20, 5613},     {50, 20270},    {100, 38015},   {200, 58150},   {255, 65418}};
    for (const auto& entry : listed) {
        // The offset moves negative differences to valid indexes, so both signs can be looked up
        // without a branch.
        EXPECT_EQ(cost[entry.d + kCostTableOffset], entry.value) << "d = " << entry.d;
        EXPECT_EQ(cost[-entry.d + kCostTableOffset], entry.value) << "d = " << -entry.d;
    }
    // Two bytes differ by at most 255, so this entry lies one past their range.
    EXPECT_EQ(cost[0], 65536); // d = -256
}

TEST(CostTable, IsSymmetricAndGrowsWithTheDifference)
{
    const CostTable cost = BuildCostTable();
    // Starts at 1 because the growth check looks back at d - 1; the first step compares 16 with 0.
    for (int d = 1; d <= 255; ++d) {
        EXPECT_EQ(cost[d + kCostTableOffset], cost[-d + kCostTableOffset]) << d;
        EXPECT_GT(cost[d + kCostTableOffset], cost[d - 1 + kCostTableOffset]) << d;
    }
}

} // namespace
} // namespace voska::fill
