// The painted region's commands and whole-region edits.
#include "selection/PaintCommands.h"

#include "document/VoskaDoc.h"
#include "framework/CommandIds.h"
#include "selection/BrushStroke.h"
#include "selection/SelectionMasks.h"
#include "selection/SelectionTools.h"

#include <cstring>

namespace voska {
namespace {

// Edits the painted region as a whole and routes undo, redo and growing to it. Merging and growing
// first have the target mask built, then write from it into the painted region's own mask and
// commit the changed rectangle as one step. Undo and redo are taken here only while the painted
// region has steps to give, and otherwise left to other handlers by returning false. After
// growing, undo or redo the masks are built again before the views update, because the target has
// changed.
MaskView PaintedBits(CPaintedRegion& painted)
{
    return {painted.Bits(), painted.Width(), painted.Height(), painted.Width()};
}

// Runs `edit` on the target mask, read only; false when it cannot be read.
template <typename Edit>
bool WithTargetMask(CVoskaDoc& doc, Edit edit)
{
    const Bitmap* image = doc.CurrentImage();
    BitmapData target;
    if (!image || !doc.m_targetMask
        || doc.m_targetMask->LockBits(0, 0, image->GetWidth(), image->GetHeight(), ImageLockModeRead,
               PixelFormat8bppIndexed, &target) != Status::Ok)
        return false;
    // The view points into the locked bits, so `edit` must not keep it beyond the call.
    edit(MaskView {target.Scan0, target.Width, target.Height, int(target.Stride)});
    doc.m_targetMask->UnlockBits(&target);
    return true;
}

} // namespace

bool HasGrowableTarget(const CVoskaDoc& doc)
{
    // Two points enclose no area, so an outline counts from three points on, and only when closed.
    return (IsOutlineClosed(doc) && doc.m_outlineCount > 2) || HasPaintedRegion(doc);
}

void MergeOutlineIntoPaintedRegion(CVoskaDoc& doc, const ViewPlacement& view)
{
    if (!HasPaintedRegion(doc) || !IsOutlineClosed(doc) || doc.m_outlineCount <= 2)
        return;
    // The outline is merged through the mask, so the mask and m_targetBounds must be current
    // before they are read below.
    BuildSelectionMasks(doc, view, false);
    const ImageRect& b = doc.m_targetBounds;
    // Bounds with a margin of one pixel left and above and two right and below: X 10, Width 5
    // becomes columns 9 to 16. It can reach past the image, so the loops clip it.
    const ImageRect rect {b.X - 1, b.Y - 1, b.Width + 3, b.Height + 3};
    CPaintedRegion& painted = doc.m_painted;
    WithTargetMask(doc, [&](const MaskView& target) {
        const int left = std::max(rect.X, 0);
        const int right = std::min(rect.X + rect.Width, target.width);
        for (int y = std::max(rect.Y, 0); y < std::min(rect.Y + rect.Height, target.height); ++y) {
            const std::uint8_t* from = target.bits + std::ptrdiff_t(y) * target.stride;
            std::uint8_t* to = painted.Bits() + size_t(y) * size_t(painted.Width());
            // Or-ing keeps what was painted before where the target is unmarked.
            for (int x = left; x < right; ++x)
                to[x] |= from[x];
        }
    });
    painted.CommitStep(rect);
}

void ClearPaintedRegion(CVoskaDoc& doc)
{
    if (!HasPaintedRegion(doc))
        return;
    CPaintedRegion& painted = doc.m_painted;
    // Taken once, so that the rows cleared and the step committed cover the same rectangle.
    const ImageRect extent = painted.Extent();
    for (int y = extent.Y; y < extent.Y + extent.Height; ++y)
        std::memset(painted.Bits() + size_t(y) * size_t(painted.Width()) + size_t(extent.X), 0, size_t(extent.Width));
    painted.CommitStep(extent);
}

void GrowTarget(CVoskaDoc& doc, const ViewPlacement& view)
{
    const Bitmap* image = doc.CurrentImage();
    if (!image || !HasGrowableTarget(doc))
        return;
    BuildSelectionMasks(doc, view, false);
    CPaintedRegion& painted = doc.m_painted;
    painted.Fit(image->GetWidth(), image->GetHeight());
    // GrowMask wipes the whole painted mask before it writes, so the step must cover the old
    // extent as well as the grown one.
    const ImageRect before = painted.Extent();
    ImageRect grown;
    if (!WithTargetMask(doc, [&](const MaskView& target) { grown = GrowMask(target, PaintedBits(painted), doc.m_growPixels); }))
        return;
    // Copied before ClearOutline, and handed to the step so that undo can restore it. Only the
    // first m_outlineCount entries are taken.
    std::vector<ImagePoint> outline(doc.m_outline.begin(), doc.m_outline.begin() + doc.m_outlineCount);
    doc.ClearOutline();
    painted.CommitStep(UniteRects(before, grown), std::move(outline));
    // Built a second time because the target is now the grown region, without the outline.
    BuildSelectionMasks(doc, view, false);
    doc.UpdateAllViews();
}

CPaintCommands::CPaintCommands(CVoskaDoc& doc, ToolHost& host)
    : m_doc(doc)
    , m_host(host)
{
}

bool CPaintCommands::OwnsUndo() const
{
    return m_doc.m_painted.CanUndo();
}

bool CPaintCommands::OwnsRedo() const
{
    return m_doc.m_painted.CanRedo();
}

bool CPaintCommands::OnCmdMsg(unsigned id)
{
    switch (id) {
    case ID_EDIT_UNDO:
        if (!OwnsUndo()) {
            // Back into the picture history: the undone strokes cannot come back after it.
            m_doc.m_painted.DropSteps();
            return false;
        }
        AfterStep(m_doc.m_painted.Undo().outlineBefore, true);
        return true;
    case ID_EDIT_REDO:
        if (!OwnsRedo())
            return false;
        AfterStep(m_doc.m_painted.Redo().outlineBefore, false);
        return true;
    case ID_SELECT_GROW:
        // Handled even when there is nothing to grow; GrowTarget then returns without a change.
        GrowTarget(m_doc, m_host.Placement());
        return true;
    case ID_TOOL_RECTANGLE:
    case ID_TOOL_POLYGON:
        // Once something is painted, outlines add up: the document's command then drops the outline as usual.
        MergeOutlineIntoPaintedRegion(m_doc, m_host.Placement());
        return false;
    default:
        return false;
    }
}

bool CPaintCommands::OnUpdateCmdUI(unsigned id, CCmdUI& state)
{
    const bool imageAndIdle = m_doc.CurrentImage() && m_doc.IsIdle();
    switch (id) {
    case ID_EDIT_UNDO:
        // The same test as in OnCmdMsg, so the handler that sets the command's state is also the
        // one that runs it.
        if (!OwnsUndo())
            return false;
        state.Enable(imageAndIdle);
        return true;
    case ID_EDIT_REDO:
        if (!OwnsRedo())
            return false;
        state.Enable(imageAndIdle);
        return true;
    case ID_SELECT_GROW:
        state.Enable(imageAndIdle && HasGrowableTarget(m_doc));
        return true;
    default:
        return false;
    }
}

void CPaintCommands::AfterStep(const std::vector<ImagePoint>& outline, bool undone)
{
    // A grow replaced the outline: undoing it gives the outline back, redoing it takes it away again.
    if (!outline.empty()) {
        // Cleared before the points are appended, or they would extend an outline drawn since. A
        // step that carries no outline leaves the current one alone.
        m_doc.ClearOutline();
        if (undone)
            for (const ImagePoint& p : outline)
                m_doc.AppendOutlinePoint(p.x, p.y);
    }
    BuildSelectionMasks(m_doc, m_host.Placement(), false);
    m_doc.UpdateAllViews();
}

} // namespace voska
