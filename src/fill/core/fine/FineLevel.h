// One scale of the fine fill: the working window and the source area as feature images, and the hole.
#pragma once

#include "fill/core/LargeArray.h"
#include "fill/core/Parallel.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace voska::fill::fine {

constexpr int kPatchRadius = 3; // 7 x 7 patches

// Per pixel, in this order: three colour channels (0..255); the texture across and down, the mean size of the
// luminance gradient around the pixel, which a vote's average does not wipe out; the luminance gradient across
// and down; and the guide, the mean luminance around the pixel, which in the hole is the structure guide's. A
// vote carries the colours and the texture; the gradients are recomputed from the colours, and the guide stays.
constexpr int kTexture = 3;
constexpr int kCarried = 5;
constexpr int kGradient = 5;
constexpr int kGuide = 7;
constexpr int kFeatures = 8;

struct FeatureImage {
    int width = 0;
    int height = 0;
    LargeArray<std::int16_t> features; // width x height x kFeatures, packed; every entry written when built

    std::int16_t* At(int x, int y) { return features.data() + (static_cast<std::size_t>(y) * width + x) * kFeatures; }
    const std::int16_t* At(int x, int y) const
    {
        return features.data() + (static_cast<std::size_t>(y) * width + x) * kFeatures;
    }
};

struct FineLevel {
    FeatureImage window;
    std::vector<std::uint8_t> hole; // window pixels to fill
    FeatureImage source;
    LargeArray<std::uint8_t> usable; // source pixels that may be copied
    // Source positions a patch may be taken from: those whose whole patch is usable, or, on a source area with no
    // such patch, every usable position. `centres` lists them row-major.
    LargeArray<std::uint8_t> isCentre;
    std::vector<std::int32_t> centres;
    bool wholePatches = false; // true when every centre's whole patch is usable
};

// The finest level from the packed inputs: 3 bytes a pixel, a hole flag (non-zero) and a usable flag (non-zero);
// `guide` is the window with the structure guide in its hole, or null where the guide found no structure to
// carry across: its smooth guess would only pull textured ground toward a blob. A source area of many megapixels takes a while:
// once `stop` is set, the level is left unfinished.
FineLevel FinestLevel(const std::uint8_t* windowImage, const std::uint8_t* windowMask, const std::uint8_t* guide,
                      int width, int height, const std::uint8_t* sourceImage, const std::uint8_t* usable,
                      int sourceWidth, int sourceHeight, const std::atomic<bool>* stop);

// Half the size: a coarse pixel averages its up to four fine pixels. It is a hole pixel when any of them is, and
// usable when all of them are.
FineLevel CoarserLevel(const FineLevel& fine, const std::atomic<bool>* stop);

// Recomputes the gradient features of rows [rowBegin, rowEnd) from the colours.
void UpdateGradients(FeatureImage& image, int rowBegin, int rowEnd, const std::atomic<bool>* stop = nullptr);

// A packed picture (3 bytes a pixel) as a feature image halved `times` times.
FeatureImage ScaledDown(const std::uint8_t* rgb, int width, int height, int times);

// What the grain step matches on: the colours low-passed (over the `valid` pixels only) and the gradients
// dropped, so that a smooth fill and a grainy source patch of the same low frequencies are a close match.
void SmoothForGrain(FeatureImage& image, const std::uint8_t* valid);

// The largest distance (in steps of eight neighbours) from a hole pixel to the nearest pixel outside the hole.
int HoleRadius(const FineLevel& level);

} // namespace voska::fill::fine
