// Counter-based random draws: the j-th draw of a stream is a pure function of (seed, stream, j).
#pragma once

#include <cstdint>

namespace voska::fill {

constexpr std::uint64_t kGoldenGamma = 0x9E3779B97F4A7C15ull;

// The SplitMix64 finaliser; the vector draws repeat it lane by lane with these multipliers.
constexpr std::uint64_t kMixMultiplier1 = 0xBF58476D1CE4E5B9ull;
constexpr std::uint64_t kMixMultiplier2 = 0x94D049BB133111EBull;

constexpr std::uint64_t Mix64(std::uint64_t z)
{
    z = (z ^ (z >> 30)) * kMixMultiplier1;
    z = (z ^ (z >> 27)) * kMixMultiplier2;
    return z ^ (z >> 31);
}

// Stream 0 orders the targets; stream k + 1 draws the random candidates of target k.
constexpr std::uint64_t StreamKey(std::uint64_t seed, std::uint64_t stream)
{
    return Mix64(seed ^ Mix64(stream * kGoldenGamma + 0x632BE59BD9B4E019ull));
}

// Draw j of the stream with this key: a SplitMix64 sequence started at the key.
constexpr std::uint64_t Draw(std::uint64_t streamKey, std::uint64_t j)
{
    return Mix64(streamKey + (j + 1) * kGoldenGamma);
}

} // namespace voska::fill
