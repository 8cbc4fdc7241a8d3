// Halving blocks of pixels, four channels at once in two 32-bit words.
#include "view/PyramidLevels.h"

#include <algorithm>
#include <cstdint>

namespace voska {

namespace {

constexpr int kSmallestLongerSide = 512;

// The rounded mean of four pixels, channel by channel: two channels a word leave each sum room for ten bits.
inline std::uint32_t Mean(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d)
{
    constexpr std::uint32_t kMask = 0x00FF00FF;
    constexpr std::uint32_t kHalf = 0x00020002;
    const std::uint32_t low = (a & kMask) + (b & kMask) + (c & kMask) + (d & kMask) + kHalf;
    const std::uint32_t high =
        ((a >> 8) & kMask) + ((b >> 8) & kMask) + ((c >> 8) & kMask) + ((d >> 8) & kMask) + kHalf;
    return ((low >> 2) & kMask) | (((high >> 2) & kMask) << 8);
}

void HalveRow(const std::uint32_t* top, const std::uint32_t* bottom, int width, std::uint32_t* half)
{
    const int pairs = width / 2;
    for (int x = 0; x < pairs; ++x)
        half[x] = Mean(top[2 * x], top[2 * x + 1], bottom[2 * x], bottom[2 * x + 1]);
    if (width % 2)
        half[pairs] = Mean(top[width - 1], top[width - 1], bottom[width - 1], bottom[width - 1]);
}

} // namespace

std::vector<QSize> PyramidLevelSizes(int width, int height)
{
    std::vector<QSize> sizes;
    while (std::max(width, height) >= kSmallestLongerSide && int(sizes.size()) < kDeepestPyramidLevel) {
        width = (width + 1) / 2;
        height = (height + 1) / 2;
        sizes.emplace_back(width, height);
    }
    return sizes;
}

int PyramidLevelForZoom(float zoom, int levelCount)
{
    int level = 0;
    while (level < levelCount && zoom <= 1.0f / float(2 << level))
        ++level;
    return level;
}

void HalvePixels(const uchar* source, int width, int height, qsizetype sourceStride, uchar* half, qsizetype halfStride)
{
    // QImage rows start on 4-byte boundaries, so 4-byte pixels can be read as words in place.
    for (int y = 0; y < height; y += 2) {
        const auto* top = reinterpret_cast<const std::uint32_t*>(source + y * sourceStride);
        const auto* bottom =
            reinterpret_cast<const std::uint32_t*>(source + std::min(y + 1, height - 1) * sourceStride);
        HalveRow(top, bottom, width, reinterpret_cast<std::uint32_t*>(half + (y / 2) * halfStride));
    }
}

ImageRect EvenBlock(const ImageRect& area, int width, int height)
{
    const int left = std::clamp(area.X, 0, width) / 2 * 2;
    const int top = std::clamp(area.Y, 0, height) / 2 * 2;
    const int right = std::min((std::clamp(area.X + area.Width, 0, width) + 1) / 2 * 2, width);
    const int bottom = std::min((std::clamp(area.Y + area.Height, 0, height) + 1) / 2 * 2, height);
    return {left, top, std::max(0, right - left), std::max(0, bottom - top)};
}

} // namespace voska
