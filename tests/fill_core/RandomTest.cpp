// The counter-based generator: frozen values, independent streams, full range of large lists.
#include "fill/core/Random.h"

#include <gtest/gtest.h>

#include <set>

namespace voska::fill {
namespace {

TEST(Random, DrawsAreFrozenForASeed)
{
    // Fill results for a seed depend on these values; changing them changes every fill.
    EXPECT_EQ(Draw(StreamKey(0, 0), 0), 0x83318A9282400131ull);
    EXPECT_EQ(Draw(StreamKey(1700000000, 1), 499), 0x5C3775B6F444D46Bull);
    EXPECT_EQ(Draw(StreamKey(42, 12345), 7), 0xC4F98BFF5CB2FFC9ull);
}

TEST(Random, StreamsAndSeedsGiveDifferentSequences)
{
    std::set<std::uint64_t> seen;
    for (std::uint64_t seed = 0; seed < 4; ++seed) {
        for (std::uint64_t stream = 0; stream < 64; ++stream) {
            for (std::uint64_t j = 0; j < 64; ++j) {
                seen.insert(Draw(StreamKey(seed, stream), j));
            }
        }
    }
    EXPECT_EQ(seen.size(), 4u * 64 * 64);
}

TEST(Random, ReachesTheWholeOfALargeList)
{
    const std::uint64_t length = 24'000'000;
    const std::uint64_t key = StreamKey(3, 1);
    std::uint64_t highest = 0;
    int inUpperQuarter = 0;
    for (std::uint64_t j = 0; j < 20000; ++j) {
        const std::uint64_t r = Draw(key, j) % length;
        highest = std::max(highest, r);
        inUpperQuarter += r >= length / 4 * 3;
    }
    EXPECT_GT(highest, length - length / 100);
    EXPECT_NEAR(inUpperQuarter, 5000, 300);
}

} // namespace
} // namespace voska::fill
