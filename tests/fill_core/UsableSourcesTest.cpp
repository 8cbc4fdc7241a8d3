// Drawing from the runs finds the same position as the list of all usable positions.
#include "RunnableKernels.h"

#include "fill/core/Random.h"
#include "fill/core/fast/UsableSources.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace voska::fill::test {
namespace {

constexpr int kBorder = 5;

struct MaskCase {
    std::string name;
    int width;
    int height;
    std::function<bool(int x, int y)> usable;
};

const MaskCase kMasks[] = {
    {"allUsable", 300, 40, [](int, int) { return true; }},
    {"holeInTheMiddle", 300, 40, [](int x, int y) { return !(x >= 100 && x < 180 && y >= 10 && y < 30); }},
    {"onePixelRuns", 90, 30, [](int x, int y) { return (x + y) % 2 == 0; }},
    {"shortAndLongRuns", 400, 20, [](int x, int y) { return y % 3 == 0 ? x % 3 != 0 : x != 200; }},
    {"randomHalf", 120, 80, [](int x, int y) { return Mix64(static_cast<std::uint64_t>(y) * 1000 + x) % 2 == 0; }},
    {"oneUsablePixel", 50, 50, [](int x, int y) { return x == 49 && y == 0; }},
    {"oneColumn", 1, 200, [](int, int y) { return y != 7; }},
    // Long runs make the buckets long, so that one bucket spans many of the one-pixel runs at the bottom.
    {"longRowsThenSpeckles", 400, 12, [](int x, int y) { return y < 10 || x % 2 == 0; }},
    // Runs and gaps that begin exactly where a long uniform stretch would, and a short tail after them.
    {"stretchEdges", 261, 6,
     [](int x, int y) { return x < 64 ? y % 2 == 0 : (x >= 128 && x < 192) || x == 256 || (y == 3 && x == 255); }},
};

TEST(UsableSources, RunsGiveTheListedPositions)
{
    for (const MaskCase& mask : kMasks) {
        SCOPED_TRACE(mask.name);
        std::vector<std::uint8_t> allowed;
        for (int y = 0; y < mask.height; ++y) {
            for (int x = 0; x < mask.width; ++x) {
                allowed.push_back(mask.usable(x, y) ? 255 : 0);
            }
        }
        const int paddedWidth = mask.width + 2 * kBorder;
        const UsableSources listed = BuildUsableSources(allowed.data(), mask.width, mask.height, paddedWidth, kBorder);
        const UsableSources runs = BuildUsableSources(allowed.data(), mask.width, mask.height, paddedWidth, kBorder, 0);
        ASSERT_EQ(listed.listed.size(), listed.count);
        ASSERT_TRUE(runs.listed.empty());
        ASSERT_EQ(runs.count, listed.count);

        std::vector<std::uint32_t> ranks(runs.count);
        for (std::uint32_t r = 0; r < runs.count; ++r) {
            ranks[r] = r;
            const std::uint32_t p = listed.listed[r];
            ASSERT_NE(allowed[(p / paddedWidth - kBorder) * mask.width + p % paddedWidth - kBorder], 0) << r;
            ASSERT_EQ(RunPosition(runs, r), p) << r;
        }
        ForEachRunnableKernel([&](auto kernel, const char* name) {
            std::vector<std::uint32_t> positions = ranks;
            kernel.LookUpRuns(runs, positions.data(), static_cast<int>(positions.size()));
            EXPECT_EQ(positions, listed.listed) << name;
        });
    }
}

} // namespace
} // namespace voska::fill::test
