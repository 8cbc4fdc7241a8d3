// Painted region storage and its undo steps.
#include "document/PaintedRegion.h"

#include <algorithm>
#include <cstring>

namespace voska {
namespace {

// Steps beyond this many bytes are forgotten, oldest first, so long sessions of large strokes stay bounded.
constexpr std::size_t kStepMemoryLimit = 256u << 20;

} // namespace

void CPaintedRegion::Reset()
{
    m_width = m_height = 0;
    m_bits = {};
    m_committed = {};
    m_count = 0;
    m_extent = {};
    m_steps.clear();
    m_position = 0;
}

// An unchanged size keeps the paint and its undo steps; a new size discards both, since offsets
// into the old rows would no longer fit.
void CPaintedRegion::Fit(int width, int height)
{
    if (width == m_width && height == m_height && !m_bits.empty())
        return;
    Reset();
    m_width = width;
    m_height = height;
    m_bits.assign(size_t(width) * size_t(height), 0);
    m_committed = m_bits;
}

// Packs the rectangle's rows without gaps. There is no clipping, so `rect` must lie inside the
// picture; CommitStep sees to that for the steps.
std::vector<std::uint8_t> CPaintedRegion::CopyOut(const std::vector<std::uint8_t>& from, const ImageRect& rect) const
{
    std::vector<std::uint8_t> bytes(size_t(rect.Width) * size_t(rect.Height));
    for (int y = 0; y < rect.Height; ++y)
        std::memcpy(bytes.data() + size_t(y) * size_t(rect.Width),
            from.data() + size_t(rect.Y + y) * size_t(m_width) + size_t(rect.X), size_t(rect.Width));
    return bytes;
}

void CPaintedRegion::CopyIn(std::vector<std::uint8_t>& to, const ImageRect& rect, const std::vector<std::uint8_t>& bytes) const
{
    for (int y = 0; y < rect.Height; ++y)
        std::memcpy(to.data() + size_t(rect.Y + y) * size_t(m_width) + size_t(rect.X),
            bytes.data() + size_t(y) * size_t(rect.Width), size_t(rect.Width));
}

// Adjusts the running count by the difference, which spares a scan of the whole picture. Any
// nonzero byte counts as one pixel.
void CPaintedRegion::Count(const std::vector<std::uint8_t>& removed, const std::vector<std::uint8_t>& added)
{
    for (std::uint8_t b : removed)
        m_count -= b != 0;
    for (std::uint8_t b : added)
        m_count += b != 0;
}

void CPaintedRegion::CommitStep(ImageRect changed, std::vector<ImagePoint> outlineBefore)
{
    // Clips to the picture: X = -5 with Width 20 becomes X = 0 with Width 15. A rectangle wholly
    // outside ends with a zero size, not a negative one.
    const int left = std::max(changed.X, 0);
    const int top = std::max(changed.Y, 0);
    const int right = std::min(changed.X + changed.Width, m_width);
    const int bottom = std::min(changed.Y + changed.Height, m_height);
    changed = {left, top, std::max(right - left, 0), std::max(bottom - top, 0)};

    // m_bits already contains the new paint while m_committed still shows the state after the last
    // step, so both sides must be copied before m_committed catches up.
    Step step {changed, CopyOut(m_committed, changed), CopyOut(m_bits, changed), std::move(outlineBefore)};
    CopyIn(m_committed, changed, step.after);
    Count(step.before, step.after);
    m_extent = UniteRects(m_extent, changed);
    // Steps that were undone are forgotten: with 5 steps and position 3, two are cut and the new
    // one becomes the fourth.
    m_steps.resize(m_position);
    m_steps.push_back(std::move(step));
    m_position = m_steps.size();
    TrimToMemoryLimit();
}

void CPaintedRegion::Restore(const ImageRect& rect, const std::vector<std::uint8_t>& bytes)
{
    // The count needs the old bytes, so it comes before they are overwritten. Both bitmaps are
    // then brought in line, or the next step would record a wrong "before".
    Count(CopyOut(m_bits, rect), bytes);
    CopyIn(m_bits, rect, bytes);
    CopyIn(m_committed, rect, bytes);
}

// m_position is the number of steps in effect and must be above 0 here. The returned reference
// points into m_steps and lasts only until the steps are next changed.
const CPaintedRegion::Step& CPaintedRegion::Undo()
{
    const Step& step = m_steps[--m_position];
    Restore(step.rect, step.before);
    return step;
}

// Needs a step that was undone, that is, m_position below the number of steps.
const CPaintedRegion::Step& CPaintedRegion::Redo()
{
    const Step& step = m_steps[m_position++];
    Restore(step.rect, step.after);
    return step;
}

// Forgets the history only; the paint and its count stay.
void CPaintedRegion::DropSteps()
{
    m_steps.clear();
    m_position = 0;
}

void CPaintedRegion::TrimToMemoryLimit()
{
    const auto bytes = [](const Step& step) { return step.before.size() + step.after.size(); };
    std::size_t total = 0;
    for (const Step& step : m_steps)
        total += bytes(step);
    std::size_t drop = 0;
    // The newest step is kept even when it exceeds the limit alone, so the last stroke can be
    // undone. A 12000 x 12000 step takes 288,000,000 bytes, above the limit of 268,435,456.
    while (total > kStepMemoryLimit && m_steps.size() - drop > 1)
        total -= bytes(m_steps[drop++]);
    m_steps.erase(m_steps.begin(), m_steps.begin() + std::ptrdiff_t(drop));
    // CommitStep calls this with the position at the end, so subtracting the dropped steps keeps
    // it there.
    m_position -= drop;
}

} // namespace voska
