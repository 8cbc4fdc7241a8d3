// The region painted with the brush or made by growing a target, with its own undo steps until a fill takes it.
#pragma once

#include "framework/Geometry.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace voska {

class CPaintedRegion {
public:
    // One edit: the bytes of a rectangle before and after it, and the outline it replaced, if it replaced one.
    struct Step {
        ImageRect rect;
        std::vector<std::uint8_t> before;
        std::vector<std::uint8_t> after;
        std::vector<ImagePoint> outlineBefore;
    };

    // Empties the region and drops its steps.
    void Reset();
    // Sizes the region for an image of `width` x `height`; a change of size empties it.
    void Fit(int width, int height);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // One byte a pixel, 255 painted and 0 not, rows `Width()` bytes apart; null before the first Fit.
    std::uint8_t* Bits() { return m_bits.data(); }
    const std::uint8_t* Bits() const { return m_bits.data(); }

    bool IsEmpty() const { return m_count == 0; }
    // A rectangle that holds every painted pixel, possibly with unpainted margins.
    ImageRect Extent() const { return m_extent; }

    // Records what the edits of Bits() since the last step changed inside `changed` as one step, and drops the
    // steps that were undone. Undoing it puts `outlineBefore` back as the outline when that is not empty.
    void CommitStep(ImageRect changed, std::vector<ImagePoint> outlineBefore = {});
    bool CanUndo() const { return m_position > 0; }
    bool CanRedo() const { return m_position < m_steps.size(); }
    // Take back or put back one step; the step is returned for its outline.
    const Step& Undo();
    const Step& Redo();
    // Forgets every step, keeping the region.
    void DropSteps();

private:
    // Copies the bytes of `rect` out of `from`, rows `m_width` apart.
    std::vector<std::uint8_t> CopyOut(const std::vector<std::uint8_t>& from, const ImageRect& rect) const;
    void CopyIn(std::vector<std::uint8_t>& to, const ImageRect& rect, const std::vector<std::uint8_t>& bytes) const;
    void Restore(const ImageRect& rect, const std::vector<std::uint8_t>& bytes);
    void Count(const std::vector<std::uint8_t>& removed, const std::vector<std::uint8_t>& added);
    void TrimToMemoryLimit();

    int m_width = 0;
    int m_height = 0;
    std::vector<std::uint8_t> m_bits;
    // The bits as of the last step, so that a stroke painted in many moves becomes one step at its end.
    std::vector<std::uint8_t> m_committed;
    std::int64_t m_count = 0;
    ImageRect m_extent;
    std::vector<Step> m_steps;
    std::size_t m_position = 0; // steps below it are done, the rest undone
};

} // namespace voska
