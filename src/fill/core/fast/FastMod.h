// Exact r mod n for a fixed n without a division per draw.
#pragma once

#include <cstdint>

namespace voska::fill {

class FastMod {
public:
    explicit FastMod(std::uint64_t divisor)
        : m_divisor(divisor)
        , m_reciprocal(~0ull / divisor)
    {
    }

    std::uint64_t operator()(std::uint64_t r) const
    {
        // The estimated quotient is at most two below the true one.
        const auto q = static_cast<std::uint64_t>((static_cast<unsigned __int128>(r) * m_reciprocal) >> 64);
        std::uint64_t rem = r - q * m_divisor;
        // Two selects instead of a loop whose trip count the processor cannot guess.
        rem = rem >= m_divisor ? rem - m_divisor : rem;
        rem = rem >= m_divisor ? rem - m_divisor : rem;
        return rem;
    }

private:
    std::uint64_t m_divisor;
    std::uint64_t m_reciprocal;
};

} // namespace voska::fill
