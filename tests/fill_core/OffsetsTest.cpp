// The offset list: every offset once, by squared length, generation order among equal lengths.
#include "fill/core/Offsets.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace voska::fill {
namespace {

std::vector<Point> StableSorted(int reachX, int reachY)
{
    std::vector<Point> offsets;
    for (int dy = -(reachY - 1); dy <= reachY - 1; ++dy) {
        for (int dx = -(reachX - 1); dx <= reachX - 1; ++dx) {
            offsets.push_back({dx, dy});
        }
    }
    std::stable_sort(offsets.begin(), offsets.end(),
                     [](Point p, Point q) { return p.x * p.x + p.y * p.y < q.x * q.x + q.y * q.y; });
    return offsets;
}

TEST(Offsets, StartWithTheNearestInGenerationOrder)
{
    std::vector<Point> offsets;
    std::vector<std::uint32_t> lengthStarts;
    BuildOffsetList(3, 3, offsets, lengthStarts);
    const Point expected[] = {{0, 0}, {0, -1}, {-1, 0}, {1, 0}, {0, 1}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1},
                              {0, -2}, {-2, 0}, {2, 0}, {0, 2}};
    ASSERT_EQ(offsets.size(), 25u);
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(offsets[i].x, expected[i].x) << i;
        EXPECT_EQ(offsets[i].y, expected[i].y) << i;
    }
}

TEST(Offsets, MatchAStableSortForManyShapes)
{
    const struct {
        int reachX;
        int reachY;
    } shapes[] = {{1, 1}, {1, 9}, {9, 1}, {2, 2}, {7, 4}, {30, 17}, {64, 64}, {3, 2}};
    // One pair of buffers for all shapes, as in a workspace that runs one job after another.
    std::vector<Point> offsets;
    std::vector<std::uint32_t> lengthStarts;
    for (const auto& shape : shapes) {
        BuildOffsetList(shape.reachX, shape.reachY, offsets, lengthStarts);
        const std::vector<Point> expected = StableSorted(shape.reachX, shape.reachY);
        ASSERT_EQ(offsets.size(), expected.size()) << shape.reachX << "x" << shape.reachY;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            ASSERT_TRUE(offsets[i].x == expected[i].x && offsets[i].y == expected[i].y)
                << shape.reachX << "x" << shape.reachY << " entry " << i;
        }
    }
}

// A list cut at a squared length is the start of the whole list: a search that stays within it sees the same order.
TEST(Offsets, CutAtALengthAreTheStartOfTheWholeList)
{
    std::vector<Point> whole;
    std::vector<Point> start;
    std::vector<std::uint32_t> lengthStarts;
    for (const std::int64_t longest : {0, 1, 2, 24, 25, 26, 399, 400, 2000, 1'000'000}) {
        BuildOffsetList(30, 17, whole, lengthStarts);
        BuildOffsetList(30, 17, start, lengthStarts, longest);
        const auto inside = std::count_if(whole.begin(), whole.end(),
                                          [&](Point p) { return p.x * p.x + p.y * p.y <= longest; });
        ASSERT_EQ(static_cast<std::int64_t>(start.size()), inside) << longest;
        for (std::size_t i = 0; i < start.size(); ++i) {
            ASSERT_TRUE(start[i].x == whole[i].x && start[i].y == whole[i].y) << longest << " entry " << i;
        }
    }
}

} // namespace
} // namespace voska::fill
