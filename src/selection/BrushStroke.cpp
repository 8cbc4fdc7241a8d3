// Brush strokes and growing, as plain loops over mask rows.
#include "selection/BrushStroke.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace voska {
namespace {

std::uint8_t* Row(const MaskView& mask, int y)
{
    return mask.bits + std::ptrdiff_t(y) * mask.stride;
}

// The rectangle from (left, top) to (right, bottom), exclusive, cut to the mask.
ImageRect ClipToMask(const MaskView& mask, int left, int top, int right, int bottom)
{
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, mask.width);
    bottom = std::min(bottom, mask.height);
    if (right <= left || bottom <= top)
        return {};
    return {left, top, right - left, bottom - top};
}

} // namespace

ImageRect PaintSegment(const MaskView& mask, BrushPoint a, BrushPoint b, int diameter, bool erase)
{
    const double radius = diameter / 2.0;
    const double limit = radius * radius;
    const ImageRect box = ClipToMask(mask, int(std::floor(std::min(a.x, b.x) - radius)),
        int(std::floor(std::min(a.y, b.y) - radius)), int(std::ceil(std::max(a.x, b.x) + radius)) + 1,
        int(std::ceil(std::max(a.y, b.y) + radius)) + 1);
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double length2 = dx * dx + dy * dy;
    const std::uint8_t value = erase ? 0 : 255;
    for (int y = box.Y; y < box.Y + box.Height; ++y) {
        std::uint8_t* row = Row(mask, y);
        const double cy = y + 0.5 - a.y;
        for (int x = box.X; x < box.X + box.Width; ++x) {
            const double cx = x + 0.5 - a.x;
            // The nearest point of the segment to the pixel's centre, as a share of the way from a to b.
            const double t = length2 > 0 ? std::clamp((cx * dx + cy * dy) / length2, 0.0, 1.0) : 0.0;
            const double ex = cx - t * dx;
            const double ey = cy - t * dy;
            // Centres exactly at the radius count; rounding must not lose them.
            if (ex * ex + ey * ey <= limit + 1e-9)
                row[x] = value;
        }
    }
    return box;
}

ImageRect MarkedBounds(const MaskView& mask, const ImageRect& within)
{
    const ImageRect area = ClipToMask(mask, within.X, within.Y, within.X + within.Width, within.Y + within.Height);
    int left = mask.width, top = mask.height, right = -1, bottom = -1;
    for (int y = area.Y; y < area.Y + area.Height; ++y) {
        const std::uint8_t* row = Row(mask, y);
        const std::uint8_t* begin = row + area.X;
        const std::uint8_t* end = begin + area.Width;
        const std::uint8_t* first = std::find_if(begin, end, [](std::uint8_t v) { return v != 0; });
        if (first == end)
            continue;
        const std::uint8_t* last = std::find_if(std::make_reverse_iterator(end), std::make_reverse_iterator(first),
            [](std::uint8_t v) { return v != 0; }).base() - 1;
        left = std::min(left, int(first - row));
        right = std::max(right, int(last - row));
        top = std::min(top, y);
        bottom = y;
    }
    if (right < 0)
        return {};
    return {left, top, right - left + 1, bottom - top + 1};
}

ImageRect GrowMask(const MaskView& from, const MaskView& to, int pixels)
{
    const ImageRect marked = MarkedBounds(from, {0, 0, from.width, from.height});
    for (int y = 0; y < to.height; ++y)
        std::memset(Row(to, y), 0, size_t(to.width));
    if (marked.Width == 0)
        return {};
    const ImageRect grown = ClipToMask(from, marked.X - pixels, marked.Y - pixels,
        marked.X + marked.Width + pixels, marked.Y + marked.Height + pixels);

    // For every marked row, how far each column of the grown area is from the nearest marked pixel of that
    // row, capped just beyond the grow distance.
    const std::uint8_t far = std::uint8_t(pixels + 1);
    std::vector<std::uint8_t> across(size_t(marked.Height) * size_t(grown.Width));
    for (int r = 0; r < marked.Height; ++r) {
        const std::uint8_t* row = Row(from, marked.Y + r) + grown.X;
        std::uint8_t* distance = across.data() + size_t(r) * size_t(grown.Width);
        std::uint8_t run = far;
        for (int x = 0; x < grown.Width; ++x) {
            run = row[x] ? 0 : std::uint8_t(std::min<int>(run + 1, far));
            distance[x] = run;
        }
        run = far;
        for (int x = grown.Width - 1; x >= 0; --x) {
            run = row[x] ? 0 : std::uint8_t(std::min<int>(run + 1, far));
            distance[x] = std::min(distance[x], run);
        }
    }

    // A row `k` above or below reaches sideways as far as the disc of radius `pixels` allows.
    std::vector<int> reach(size_t(pixels) + 1);
    for (int k = 0; k <= pixels; ++k) {
        int w = 0;
        while ((w + 1) * (w + 1) + k * k <= pixels * pixels)
            ++w;
        reach[size_t(k)] = w;
    }
    for (int y = grown.Y; y < grown.Y + grown.Height; ++y) {
        std::uint8_t* out = Row(to, y) + grown.X;
        const int first = std::max(y - pixels, marked.Y);
        const int last = std::min(y + pixels, marked.Y + marked.Height - 1);
        for (int r = first; r <= last; ++r) {
            const int w = reach[size_t(std::abs(r - y))];
            const std::uint8_t* distance = across.data() + size_t(r - marked.Y) * size_t(grown.Width);
            for (int x = 0; x < grown.Width; ++x)
                if (distance[x] <= w)
                    out[x] = 255;
        }
    }
    return MarkedBounds(to, grown);
}

} // namespace voska
