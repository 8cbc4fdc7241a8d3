// The fine fill's grain: real source pixels copied one by one, as the standard method does, steered by the
// low frequencies that the scales decided.
#pragma once

#include "fill/core/FillBuffers.h"
#include "fill/core/fine/PatchSearch.h"

#include <cstdint>
#include <vector>

namespace voska::fill::fine {

// The scales' average is right in its low frequencies but smoother than the photo. Each hole pixel, from the
// border inwards, takes the source pixel whose surroundings best match its known ones (the pixels around the hole
// and those already copied), with the distance of the source's low frequencies and texture from the fill's added,
// so that grain comes from the source and structure from the scales. `finest` holds both low-passed
// (SmoothForGrain), and `knownLow` the window's known pixels low-passed by themselves; its field offers each pixel
// its patch's match as a candidate.
class GrainCopy {
public:
    GrainCopy(const FillBuffers& b, const FineLevel& finest, const FeatureImage& knownLow, const PatchField& field,
              std::uint64_t key);

    std::int64_t Count() const { return static_cast<std::int64_t>(m_order.size()); }

    // Copies the pixels [begin, end) of the order; earlier ones first.
    void Copy(std::int64_t begin, std::int64_t end);

    // Per window pixel: the source index copied into a hole pixel, and its colour (3 bytes).
    const std::vector<std::int32_t>& Chosen() const { return m_chosen; }
    const std::vector<std::uint8_t>& Colours() const { return m_colours; }

private:
    std::int32_t Distance(int x, int y, int sx, int sy, std::int32_t limit) const;

    const FillBuffers& m_b;
    const FineLevel& m_finest;
    const PatchField& m_field;
    std::uint64_t m_key;
    std::vector<Point> m_order;
    std::vector<Point> m_stencil; // the nearby offsets whose known pixels make up a pixel's surroundings
    std::vector<std::int32_t> m_chosen;
    std::vector<std::uint8_t> m_colours; // the window as it is being filled
    std::vector<std::uint8_t> m_known;
    std::vector<std::int16_t> m_detail; // of the known pixels, copied ones included: 3 a pixel
    struct Neighbour {
        Point offset;
        std::int16_t detail[3];
    };
    std::vector<Neighbour> m_neighbours; // of the pixel being copied
};

} // namespace voska::fill::fine
