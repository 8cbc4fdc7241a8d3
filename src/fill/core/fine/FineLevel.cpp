// Building the scales of the fine fill.
#include "fill/core/fine/FineLevel.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <vector>

namespace voska::fill::fine {
namespace {

// Gradients count about as much as colours: without them the search favours flat patches, which blurs.
constexpr int kGradientWeight = 2;

// The weights add up to 256, so the shift by 8 divides by their sum and the result stays in the
// range of the channels: a pixel of 255, 255, 255 gives 65280 >> 8 = 255. It reads both raw bytes
// and feature pixels, whose first three channels are the colours.
template <typename Channel>
int Luminance(const Channel* pixel)
{
    return (77 * pixel[0] + 150 * pixel[1] + 29 * pixel[2]) >> 8;
}

// Derives isCentre and centres from level.usable, which must be complete and hold only 0 or 1.
// Without a single wholly usable patch, every usable pixel becomes a centre instead and
// wholePatches is false. A stop leaves the lists unfinished, so the caller has to check the flag
// before using them.
void ListCentres(FineLevel& level, const std::atomic<bool>* stop)
{
    const FeatureImage& s = level.source;
    const std::size_t count = static_cast<std::size_t>(s.width) * s.height;
    level.isCentre.Resize(count);
    level.centres.clear();
    std::size_t centres = 0;
    // A patch is wholly usable when its centre is at least the radius from the edges and every pixel is usable:
    // counted with a running sum of usable pixels along rows, then along columns.
    LargeArray<std::uint8_t> across; // written for every centre column
    across.Resize(count);
    const int side = 2 * kPatchRadius + 1;
    for (int y = 0; y < s.height && !Stopped(stop); ++y) {
        int run = 0;
        for (int x = 0; x < s.width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * s.width + x;
            run += level.usable[i] ? 1 : 0;
            // Column x - side has just left the stretch of `side` pixels that ends at x.
            if (x >= side) {
                run -= level.usable[i - side] ? 1 : 0;
            }
            // The stretch now covers columns x - side + 1 to x, so its count belongs to the middle
            // one, x - kPatchRadius. The columns nearer the edges get no count, and the loop below
            // does not read them.
            if (x >= side - 1) {
                across[i - kPatchRadius] = static_cast<std::uint8_t>(run);
            }
        }
    }
    for (int y = 0; y < s.height && !Stopped(stop); ++y) {
        // Cleared before the edge rows are skipped, since the later pass over isCentre reads every
        // pixel, edges included.
        std::fill_n(&level.isCentre[static_cast<std::size_t>(y) * s.width], s.width, std::uint8_t{0});
        if (y < kPatchRadius || y + kPatchRadius >= s.height) {
            continue;
        }
        for (int x = kPatchRadius; x + kPatchRadius < s.width; ++x) {
            int sum = 0;
            for (int dy = -kPatchRadius; dy <= kPatchRadius; ++dy) {
                sum += across[static_cast<std::size_t>(y + dy) * s.width + x];
            }
            // One unusable pixel is enough to miss the full count: a radius of 3 would need 49,
            // and 48 is refused.
            if (sum == side * side) {
                level.isCentre[static_cast<std::size_t>(y) * s.width + x] = 1;
                ++centres;
            }
        }
    }
    // Reserved at once: growing a list of millions step by step would copy it in pieces too long to stop.
    level.centres.reserve(centres);
    // Walking the flags in row order makes the list ascending, each entry being y * width + x in
    // the source of this level.
    for (int y = 0; y < s.height && !Stopped(stop); ++y) {
        for (int x = 0; x < s.width; ++x) {
            if (level.isCentre[static_cast<std::size_t>(y) * s.width + x]) {
                level.centres.push_back(y * s.width + x);
            }
        }
    }
    // BuildLevels drops a coarser scale for which this is false. The finest scale is kept either
    // way, which is when the fallback list below is put to use.
    level.wholePatches = !level.centres.empty();
    if (level.wholePatches || Stopped(stop)) {
        return; // a stopped level's empty list is never used
    }
    // No flag is set at this point, so flags and list again name the same pixels afterwards. A
    // patch around such a centre may reach unusable pixels or go past the edge of the source.
    for (std::size_t i = 0; i < count; ++i) {
        if (level.usable[i]) {
            level.isCentre[i] = 1;
            level.centres.push_back(static_cast<std::int32_t>(i));
        }
    }
}

// Texture and guide take the mean over a square around each pixel; these squares are 9 x 9 and 7 x 7.
constexpr int kTextureRadius = 4;
constexpr int kGuideRadius = 3;
// Texture weighs one and a half times a gradient: on the quality harness the texture ratio rose from 0.79 to 0.85,
// for 0.25 dB; a weight of two lost 0.2 dB more.
constexpr int kTextureWeight = 3;

// Calls store(i, sum, count) with the sum and the number of valid pixels of the (2 radius + 1)-square around each
// pixel i, of the values value(i) of valid pixels, row by row. Running sums along each row, kept for the last
// square's rows, and running sums of those down each column: the memory is read in order.
template <typename Value, typename Store>
void SquareSums(int w, int h, int radius, const std::uint8_t* valid, const Value& value, const Store& store,
                const std::atomic<bool>* stop)
{
    const int side = 2 * radius + 1;
    // A ring of `side` rows: row y lives in slot y % side until row y + side needs the place.
    std::vector<std::int32_t> rowSums(static_cast<std::size_t>(side) * w);
    std::vector<std::int32_t> rowCounts(static_cast<std::size_t>(side) * w);
    std::vector<std::int32_t> sums(static_cast<std::size_t>(w), 0);
    std::vector<std::int32_t> counts(static_cast<std::size_t>(w), 0);
    // Output lags input by `radius` rows, so the loop runs that far past the last row to emit the
    // bottom ones. These extra turns add no row but still drop the ones that leave the square.
    for (int y = 0; y < h + radius && !Stopped(stop); ++y) {
        // The slot of row y - side, which leaves the square now, takes row y.
        std::int32_t* slotSums = &rowSums[static_cast<std::size_t>(y % side) * w];
        std::int32_t* slotCounts = &rowCounts[static_cast<std::size_t>(y % side) * w];
        if (y >= side) {
            for (int x = 0; x < w; ++x) {
                sums[x] -= slotSums[x];
                counts[x] -= slotCounts[x];
            }
        }
        if (y < h) {
            const std::size_t row = static_cast<std::size_t>(y) * w;
            std::int32_t sum = 0;
            std::int32_t count = 0;
            // The same lag applies along the row. With w = 10 and radius 3, the turn x = 12 drops
            // column 5 and stores the sum of columns 6 to 9 for column 9, the square being clipped
            // at the edge. As radius is less than side, x - side stays below w.
            for (int x = 0; x < w + radius; ++x) {
                if (x < w && valid[row + x]) {
                    sum += value(row + x);
                    ++count;
                }
                if (x >= side && valid[row + x - side]) {
                    sum -= value(row + x - side);
                    --count;
                }
                if (x >= radius) {
                    slotSums[x - radius] = sum;
                    slotCounts[x - radius] = count;
                }
            }
            for (int x = 0; x < w; ++x) {
                sums[x] += slotSums[x];
                counts[x] += slotCounts[x];
            }
        }
        // The column sums now hold rows y - 2 radius to y, clipped to the image, which is the
        // square around row y - radius. The first output, at y = radius, is row 0.
        if (y >= radius) {
            const std::size_t row = static_cast<std::size_t>(y - radius) * w;
            for (int x = 0; x < w; ++x) {
                store(row + x, sums[x], counts[x]);
            }
        }
    }
}

// The texture features of valid pixels; invalid ones get none.
void AddTexture(FeatureImage& image, const std::uint8_t* valid, const std::atomic<bool>* stop)
{
    // One pass for each gradient direction. Reading gradients while writing texture into the same
    // image is sound because the two are separate channels.
    for (int f = 0; f < 2; ++f) {
        SquareSums(
            image.width, image.height, kTextureRadius, valid,
            [&](std::size_t i) { return std::abs(image.features[i * kFeatures + kGradient + f]); },
            [&](std::size_t i, std::int32_t sum, std::int32_t count) {
                // Multiplying before the division keeps precision: a sum of 100 over 40 pixels
                // gives 300 / 40 = 7, where dividing first would give 6. Colours of 0 to 255 give
                // gradients of at most 255 in size, so the result is at most 765 and fits 16 bits.
                image.features[i * kFeatures + kTexture + f]
                    = static_cast<std::int16_t>(valid[i] && count > 0 ? kTextureWeight * sum / count : 0);
            },
            stop);
    }
}

// The guide feature: the mean luminance of the valid pixels of `rgb` around each pixel.
void SetGuide(FeatureImage& image, const std::uint8_t* rgb, const std::uint8_t* valid, const std::atomic<bool>* stop)
{
    SquareSums(
        image.width, image.height, kGuideRadius, valid,
        [&](std::size_t i) { return Luminance(rgb + i * 3); },
        [&](std::size_t i, std::int32_t sum, std::int32_t count) {
            // Unlike texture, an invalid pixel gets a guide value too if a valid one lies in its
            // square. It is 0 only where the square holds none.
            image.features[i * kFeatures + kGuide] = static_cast<std::int16_t>(count > 0 ? sum / count : 0);
        },
        stop);
}

// Zeroes the guide channel for a level without a guide. It has to be written even then, because
// Halve averages it for every pixel.
void ClearGuide(FeatureImage& image)
{
    const std::size_t n = static_cast<std::size_t>(image.width) * image.height;
    for (std::size_t i = 0; i < n; ++i) {
        image.features[i * kFeatures + kGuide] = 0;
    }
}

// Fills colours, gradients and texture, but not the guide: the caller must follow with SetGuide or
// ClearGuide before the image is halved. `valid` affects the texture alone; colours and gradients
// are set for every pixel.
void FromBytes(FeatureImage& image, const std::uint8_t* bytes, const std::uint8_t* valid, int width, int height,
               const std::atomic<bool>* stop)
{
    image.width = width;
    image.height = height;
    image.features.Resize(static_cast<std::size_t>(width) * height * kFeatures);
    for (int y = 0; y < height && !Stopped(stop); ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * width;
        for (std::size_t i = row; i < row + width; ++i) {
            for (int c = 0; c < 3; ++c) {
                image.features[i * kFeatures + c] = bytes[i * 3 + c];
            }
        }
    }
    // Gradients need the colours of the rows above and below, and texture averages the gradients,
    // so each step waits for the one before to cover the whole image.
    UpdateGradients(image, 0, height, stop);
    AddTexture(image, valid, stop);
}

// Averages the fine pixels of each coarse pixel for which `counts` says yes; all of them when none does.
template <typename Counts>
void Halve(const FeatureImage& fine, FeatureImage& coarse, Counts counts, const std::atomic<bool>* stop)
{
    // Sizes round up: a width of 5 becomes 3, and the last coarse column averages a single fine
    // column. Each coarse pixel thus covers at least one fine pixel, and nAll is never 0.
    coarse.width = (fine.width + 1) / 2;
    coarse.height = (fine.height + 1) / 2;
    coarse.features.Resize(static_cast<std::size_t>(coarse.width) * coarse.height * kFeatures);
    for (int y = 0; y < coarse.height && !Stopped(stop); ++y) {
        for (int x = 0; x < coarse.width; ++x) {
            int sum[kCarried] = {};
            int sumAll[kCarried] = {};
            int guide = 0;
            int n = 0;
            int nAll = 0;
            for (int fy = 2 * y; fy < std::min(2 * y + 2, fine.height); ++fy) {
                for (int fx = 2 * x; fx < std::min(2 * x + 2, fine.width); ++fx) {
                    const std::int16_t* p = fine.At(fx, fy);
                    const bool counted = counts(fx, fy);
                    // The guide is averaged over all fine pixels, whatever `counts` says.
                    guide += p[kGuide];
                    for (int c = 0; c < kCarried; ++c) {
                        sumAll[c] += p[c];
                        sum[c] += counted ? p[c] : 0;
                    }
                    n += counted ? 1 : 0;
                    ++nAll;
                }
            }
            std::int16_t* to = coarse.At(x, y);
            // Adding half the divisor rounds to the nearest: a sum of 10 over 4 pixels gives 12 /
            // 4 = 3 instead of 2.
            to[kGuide] = static_cast<std::int16_t>((guide + nAll / 2) / nAll);
            for (int c = 0; c < kCarried; ++c) {
                to[c] = static_cast<std::int16_t>(n > 0 ? (sum[c] + n / 2) / n : (sumAll[c] + nAll / 2) / nAll);
            }
        }
    }
    // Gradients are taken anew from the averaged colours, so that they span neighbours at this
    // scale.
    UpdateGradients(coarse, 0, coarse.height, stop);
}

} // namespace

// Reads only colours and writes only gradients, so it works in place and on any band of rows. The
// colours of the rows just outside the band must be up to date as well. Call it after each change
// of colours.
void UpdateGradients(FeatureImage& image, int rowBegin, int rowEnd, const std::atomic<bool>* stop)
{
    const int w = image.width;
    const int h = image.height;
    for (int y = rowBegin; y < rowEnd && !Stopped(stop); ++y) {
        for (int x = 0; x < w; ++x) {
            // At an edge the missing neighbour is replaced by the pixel itself, so the difference
            // there spans one step instead of two.
            const int across = Luminance(image.At(std::min(x + 1, w - 1), y)) - Luminance(image.At(std::max(x - 1, 0), y));
            const int down = Luminance(image.At(x, std::min(y + 1, h - 1))) - Luminance(image.At(x, std::max(y - 1, 0)));
            std::int16_t* p = image.At(x, y);
            // The 2 is the distance between the two neighbours. Multiplying first keeps odd
            // differences whole: 5 * 2 / 2 = 5, while 5 / 2 * 2 would give 4.
            p[kGradient] = static_cast<std::int16_t>(across * kGradientWeight / 2);
            p[kGradient + 1] = static_cast<std::int16_t>(down * kGradientWeight / 2);
        }
    }
}

// Builds the full-size scale from bytes; a null `guide` means that neither image gets a guide
// feature. After a stop the level comes back unfinished.
FineLevel FinestLevel(const std::uint8_t* windowImage, const std::uint8_t* windowMask, const std::uint8_t* guide,
                      int width, int height, const std::uint8_t* sourceImage, const std::uint8_t* usable,
                      int sourceWidth, int sourceHeight, const std::atomic<bool>* stop)
{
    FineLevel level;
    level.hole.resize(static_cast<std::size_t>(width) * height);
    std::vector<std::uint8_t> known(level.hole.size());
    for (std::size_t i = 0; i < level.hole.size(); ++i) {
        level.hole[i] = windowMask[i] != 0 ? 1 : 0;
        known[i] = 1 - level.hole[i];
    }
    FromBytes(level.window, windowImage, known.data(), width, height, stop);
    level.usable.Resize(static_cast<std::size_t>(sourceWidth) * sourceHeight);
    for (std::size_t i = 0; i < level.usable.size(); ++i) {
        // Reduced to exactly 0 or 1, because CoarserLevel combines these with a bitwise and: 2 & 1
        // would be 0 although both mean usable.
        level.usable[i] = usable[i] != 0 ? 1 : 0;
    }
    FromBytes(level.source, sourceImage, level.usable.data(), sourceWidth, sourceHeight, stop);
    if (guide != nullptr) {
        // The guide picture counts everywhere, hole included, whereas the source's guide is taken
        // from its own usable pixels.
        const std::vector<std::uint8_t> all(known.size(), 1);
        SetGuide(level.window, guide, all.data(), stop);
        SetGuide(level.source, sourceImage, level.usable.data(), stop);
    } else {
        ClearGuide(level.window);
        ClearGuide(level.source);
    }
    ListCentres(level, stop);
    return level;
}

FineLevel CoarserLevel(const FineLevel& fine, const std::atomic<bool>* stop)
{
    FineLevel coarse;
    const int fw = fine.window.width;
    // Hole pixels are left out of the average, so their colours do not leak into a block that also
    // has known pixels.
    Halve(fine.window, coarse.window, [&](int x, int y) { return fine.hole[static_cast<std::size_t>(y) * fw + x] == 0; }, stop);
    coarse.hole.assign(static_cast<std::size_t>(coarse.window.width) * coarse.window.height, 0);
    for (int y = 0; y < fine.window.height; ++y) {
        for (int x = 0; x < fw; ++x) {
            if (fine.hole[static_cast<std::size_t>(y) * fw + x]) {
                // One hole pixel makes its whole block a hole: fine pixel (3, 2) marks coarse
                // pixel (1, 1). The known area can therefore only lose pixels at the border, never
                // gain uncertain ones.
                coarse.hole[static_cast<std::size_t>(y / 2) * coarse.window.width + x / 2] = 1;
            }
        }
    }
    const int sw = fine.source.width;
    const int sh = fine.source.height;
    // Every source pixel counts here; a block with an unusable one is ruled out by the mask built
    // next.
    Halve(fine.source, coarse.source, [](int, int) { return true; }, stop);
    const int cw = coarse.source.width;
    coarse.usable.Resize(static_cast<std::size_t>(cw) * coarse.source.height);
    for (int y = 0; y < coarse.source.height && !Stopped(stop); ++y) {
        for (int x = 0; x < cw; ++x) {
            // A coarse pixel cut by the far edge is not usable: part of it lies outside the source area.
            std::uint8_t all = (2 * x + 1 < sw && 2 * y + 1 < sh) ? 1 : 0;
            // With sw = 5, coarse column 2 holds only fine column 4, so `all` starts at 0 and
            // stays there. Otherwise a single unusable fine pixel clears it.
            for (int fy = 2 * y; fy < std::min(2 * y + 2, sh); ++fy) {
                for (int fx = 2 * x; fx < std::min(2 * x + 2, sw); ++fx) {
                    all &= fine.usable[static_cast<std::size_t>(fy) * sw + fx];
                }
            }
            coarse.usable[static_cast<std::size_t>(y) * cw + x] = all;
        }
    }
    ListCentres(coarse, stop);
    return coarse;
}

// Halves `times` times with the same rounding as the scales, so the result matches the window of
// that scale pixel for pixel: a width of 101 becomes 51, then 26. With `times` 0 it keeps its full
// size.
FeatureImage ScaledDown(const std::uint8_t* rgb, int width, int height, int times)
{
    FeatureImage image;
    const std::vector<std::uint8_t> all(static_cast<std::size_t>(width) * height, 1);
    FromBytes(image, rgb, all.data(), width, height, nullptr);
    SetGuide(image, rgb, all.data(), nullptr);
    for (int i = 0; i < times; ++i) {
        FeatureImage half;
        Halve(image, half, [](int, int) { return true; }, nullptr);
        image = std::move(half);
    }
    return image;
}

// Low-passes the colours in place, counting only valid pixels: weighted sums and their weights go
// through both directions separately and are divided once at the end. Invalid pixels receive a
// value too if a valid one is in reach.
void SmoothForGrain(FeatureImage& image, const std::uint8_t* valid)
{
    // A Gaussian wide enough that a real patch's low frequencies are as smooth as the scales' average.
    // Sigma 3 against 2 or 4.5: within 0.1 dB and 0.02 of texture ratio on the quality harness.
    constexpr double kSigma = 3;
    // At 8 pixels the tap has fallen to exp(-64 / 18), about 0.03 of the middle one. The taps need
    // not add up to 1, as the final division by the weight takes care of that.
    constexpr int kReach = 8;
    float taps[2 * kReach + 1];
    for (int k = -kReach; k <= kReach; ++k) {
        taps[k + kReach] = static_cast<float>(std::exp(-0.5 * k * k / (kSigma * kSigma)));
    }
    const int w = image.width;
    const int h = image.height;
    const std::size_t n = static_cast<std::size_t>(w) * h;
    std::vector<float> across(n);
    std::vector<float> weightAcross(n);
    for (int c = 0; c < 3; ++c) {
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                float sum = 0;
                float weight = 0;
                for (int k = -kReach; k <= kReach; ++k) {
                    const int px = x + k;
                    const std::size_t i = static_cast<std::size_t>(y) * w + px;
                    // The range check has to come first: for px outside the row, i names a pixel
                    // of another row or none at all.
                    if (px >= 0 && px < w && valid[i]) {
                        sum += taps[k + kReach] * image.features[i * kFeatures + c];
                        weight += taps[k + kReach];
                    }
                }
                // Kept undivided, so that a row with one valid pixel does not weigh as much as a
                // full row in the pass down the columns.
                across[static_cast<std::size_t>(y) * w + x] = sum;
                weightAcross[static_cast<std::size_t>(y) * w + x] = weight;
            }
        }
        // This pass reads only the buffers, so overwriting the colours cannot disturb pixels still
        // to come.
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                float sum = 0;
                float weight = 0;
                for (int k = std::max(-kReach, -y); k <= std::min(kReach, h - 1 - y); ++k) {
                    const std::size_t i = static_cast<std::size_t>(y + k) * w + x;
                    sum += taps[k + kReach] * across[i];
                    weight += taps[k + kReach] * weightAcross[i];
                }
                const std::size_t i = static_cast<std::size_t>(y) * w + x;
                // Without a valid pixel within kReach rows and columns there is nothing to
                // average, and the colour stays as it was.
                if (weight > 0) {
                    image.features[i * kFeatures + c] = static_cast<std::int16_t>(std::lround(sum / weight));
                }
            }
        }
    }
    // The old gradients belong to the colours before smoothing; texture and guide are left alone.
    for (std::size_t i = 0; i < n; ++i) {
        image.features[i * kFeatures + kGradient] = 0;
        image.features[i * kFeatures + kGradient + 1] = 0;
    }
}

// The largest number of steps, diagonals included, from a hole pixel to the nearest known one: 1
// for a single pixel, 3 for a 5 x 5 hole amid known pixels, 0 without a hole. The image's edge
// does not count as known, and a window that is all hole gives w + h.
int HoleRadius(const FineLevel& level)
{
    // Two passes of a chessboard distance transform.
    const int w = level.window.width;
    const int h = level.window.height;
    // Larger than any real distance in the window, which is below the greater of w and h.
    const int far = w + h;
    std::vector<int> distance(static_cast<std::size_t>(w) * h);
    auto at = [&](int x, int y) -> int& { return distance[static_cast<std::size_t>(y) * w + x]; };
    // The first pass carries distances down and to the right, using the neighbours already
    // visited: three above and one to the left.
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int d = level.hole[static_cast<std::size_t>(y) * w + x] ? far : 0;
            if (d != 0) {
                for (int dx = -1; dx <= 1; ++dx) {
                    if (y > 0 && x + dx >= 0 && x + dx < w) {
                        d = std::min(d, at(x + dx, y - 1) + 1);
                    }
                }
                if (x > 0) {
                    d = std::min(d, at(x - 1, y) + 1);
                }
            }
            at(x, y) = d;
        }
    }
    int radius = 0;
    // The second pass brings in the other four neighbours. Each distance is final once visited
    // here, so the maximum can be taken along the way.
    for (int y = h - 1; y >= 0; --y) {
        for (int x = w - 1; x >= 0; --x) {
            int d = at(x, y);
            for (int dx = -1; dx <= 1; ++dx) {
                if (y + 1 < h && x + dx >= 0 && x + dx < w) {
                    d = std::min(d, at(x + dx, y + 1) + 1);
                }
            }
            if (x + 1 < w) {
                d = std::min(d, at(x + 1, y) + 1);
            }
            at(x, y) = d;
            radius = std::max(radius, d);
        }
    }
    return radius;
}

} // namespace voska::fill::fine
