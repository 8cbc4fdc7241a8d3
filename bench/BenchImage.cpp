// Builds the benchmark image and cuts fill jobs out of it.
#include "BenchImage.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace voska::bench {
namespace {

// Computes a picture from sines, bricks and hashed noise, with no random state, so each run gets
// the same pixels. BuildImage makes the two sizes on first use, and PhotoOf picks one.
// LoadFillCase centres a hole in it, derives a window and a source area clamped to the picture,
// and writes their pixels and masks into the workspace. InEllipse decides the hole in picture
// coordinates for both masks, so they agree on each pixel.
struct Rect {
    int x, y, width, height;
};

// Unsigned arithmetic wraps around by definition, so overflow is harmless here and the result
// depends on x and y alone.
std::uint32_t Hash(std::uint32_t x, std::uint32_t y)
{
    std::uint32_t h = x * 0x9E3779B1u ^ (y + 0x7F4A7C15u) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0xC2B2AE3Du;
    return h ^ (h >> 13);
}

Image BuildImage(int width, int height)
{
    Image image{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3)};
    // The waves depend on x or y alone, so the sines are taken once per column and row instead of
    // once per pixel.
    std::vector<double> waveX(width);
    std::vector<double> waveY(height);
    for (int x = 0; x < width; ++x) {
        waveX[x] = 22.0 * std::sin(x * 0.013) + 9.0 * std::sin(x * 0.071);
    }
    for (int y = 0; y < height; ++y) {
        waveY[y] = 18.0 * std::sin(y * 0.021) + 7.0 * std::sin(y * 0.093);
    }
    for (int y = 0; y < height; ++y) {
        const bool wall = y > height / 2;
        const int row = y / 24;
        for (int x = 0; x < width; ++x) {
            const std::uint32_t h = Hash(x, y);
            // Each channel takes other bits of the hash and gets its own noise from -12 to 12.
            const int noise[3] = {static_cast<int>(h % 25) - 12, static_cast<int>((h >> 8) % 25) - 12,
                                  static_cast<int>((h >> 16) % 25) - 12};
            double shade = waveX[x] + waveY[y];
            if (wall) {
                // Staggered bricks with darker mortar lines.
                const int bx = (x + (row % 2) * 30) % 60;
                const bool mortar = y % 24 < 3 || bx < 3;
                // A brick's shade, 0 to 40 in steps of 10, is hashed from its row and column, so
                // all its pixels share it.
                shade += mortar ? -60.0 : 10.0 * ((Hash(row, (x + (row % 2) * 30) / 60) % 5));
            }
            const double base[3] = {70.0 + 110.0 * y / height, 110.0 + 70.0 * x / width, 190.0 - 90.0 * y / height};
            std::uint8_t* p = &image.pixels[(static_cast<std::size_t>(y) * width + x) * 3];
            for (int ch = 0; ch < 3; ++ch) {
                // The clamp must come before the cast, as converting an out-of-range double is
                // undefined.
                p[ch] = static_cast<std::uint8_t>(std::clamp(base[ch] + shade + noise[ch], 0.0, 255.0));
            }
        }
    }
    return image;
}

// Clamps corners, not sizes: x = -50 with width 200 becomes x = 0 with width 150.
Rect Clamp(Rect r, int width, int height)
{
    const int x0 = std::clamp(r.x, 0, width);
    const int y0 = std::clamp(r.y, 0, height);
    const int x1 = std::clamp(r.x + r.width, 0, width);
    const int y1 = std::clamp(r.y + r.height, 0, height);
    return {x0, y0, x1 - x0, y1 - y0};
}

// Tests pixel centres, hence the 0.5. The bounds must not be empty, since both radii are divisors.
bool InEllipse(const Rect& bounds, int x, int y)
{
    const double rx = bounds.width / 2.0;
    const double ry = bounds.height / 2.0;
    const double dx = (x + 0.5 - bounds.x - rx) / rx;
    const double dy = (y + 0.5 - bounds.y - ry) / ry;
    return dx * dx + dy * dy <= 1.0;
}

} // namespace

const Image& PhotoLikeImage()
{
    static const Image image = BuildImage(6000, 4000);
    return image;
}

const Image& SmallPhotoLikeImage()
{
    static const Image image = BuildImage(1400, 930);
    return image;
}

const Image& PhotoOf(const FillCase& fillCase)
{
    return fillCase.photo == Photo::Small ? SmallPhotoLikeImage() : PhotoLikeImage();
}

fill::Point LoadFillCase(fill::FillWorkspace& workspace, const Image& image, const FillCase& c)
{
    const Rect hole{(image.width - c.holeWidth) / 2, (image.height - c.holeHeight) / 2, c.holeWidth, c.holeHeight};
    const Rect window = Clamp({hole.x - 50, hole.y - 50, hole.width + 100, hole.height + 100}, image.width, image.height);
    const int margin = std::max(50, hole.width / 2);
    // A 200 x 150 hole in the large photo starts at (2900, 1925). The margin is 100, so the
    // default band is 400 x 160 at (2800, 1920), the window starts at (2850, 1875), and the
    // function returns (-50, 45).
    const Rect source = c.source == SourceArea::WholeImage
        ? Rect{0, 0, image.width, image.height}
        : Clamp({hole.x - margin, hole.y - 5, hole.width + 2 * margin, hole.height + 10}, image.width, image.height);

    workspace.PrepareInputs(window.width, window.height, source.width, source.height);
    auto copyRows = [&](const Rect& r, std::uint8_t* to) {
        for (int y = 0; y < r.height; ++y) {
            const std::uint8_t* from = &image.pixels[(static_cast<std::size_t>(r.y + y) * image.width + r.x) * 3];
            std::copy(from, from + static_cast<std::size_t>(r.width) * 3, to + static_cast<std::size_t>(y) * r.width * 3);
        }
    };
    copyRows(window, workspace.WindowImage());
    copyRows(source, workspace.SourceImage());
    for (int y = 0; y < window.height; ++y) {
        for (int x = 0; x < window.width; ++x) {
            workspace.WindowMask()[static_cast<std::size_t>(y) * window.width + x] =
                InEllipse(hole, window.x + x, window.y + y) ? 255 : 0;
        }
    }
    for (int y = 0; y < source.height; ++y) {
        for (int x = 0; x < source.width; ++x) {
            workspace.SourceAllowed()[static_cast<std::size_t>(y) * source.width + x] =
                InEllipse(hole, source.x + x, source.y + y) ? 255 : 0;
        }
    }
    return {source.x - window.x, source.y - window.y};
}

} // namespace voska::bench
