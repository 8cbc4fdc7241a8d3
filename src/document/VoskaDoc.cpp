// The document's state, history, zoom ladder, outline and command rules.
#include "document/VoskaDoc.h"

#include "document/MemoryBudget.h"
#include "framework/CommandIds.h"

#include <algorithm>
#include <new>

namespace voska {

// Carries out the document's commands and decides which of them are enabled. OnUpdateCmdUI sets a
// command's state and OnCmdMsg runs it without testing that state again, so callers must ask
// first. The history is a ring of eight slots in which a step holds only the pixels of its own
// area; undo and redo both exchange them with the picture through SwapStep. A change to the
// picture is bracketed by CopyForStep before it and PushHistoryStep, with DropNewestHistoryStep to
// take the push back. The zoom handlers walk a fixed ladder, and the outline is a fixed array with
// a count.
CVoskaDoc::CVoskaDoc(UiServices& ui)
    : CDocument(ui)
    , m_fileWriter(std::make_unique<FileWriter>())
    , m_availableMemory(&AvailableMemory)
{
    m_sourceTracker.m_nStyle = CRectTracker::dottedLine | CRectTracker::resizeInside;
    m_sourceTracker.m_sizeMinX = 50;
    m_sourceTracker.m_sizeMinY = 50;
    m_sourceTracker.m_nHandleSize = 8;
}

CVoskaDoc::~CVoskaDoc() = default;

bool CVoskaDoc::AppendOutlinePoint(std::int32_t x, std::int32_t y)
{
    // A full outline refuses further points rather than overrun its storage.
    if (m_outlineCount >= kMaxOutlinePoints)
        return false;
    m_outline[size_t(m_outlineCount)] = {x, y};
    ++m_outlineCount;
    return true;
}

// Moves an existing point only: with 3 points, index 3 is refused rather than appended.
bool CVoskaDoc::SetOutlinePoint(int index, std::int32_t x, std::int32_t y)
{
    if (index < 0 || index >= m_outlineCount)
        return false;
    m_outline[size_t(index)] = {x, y};
    return true;
}

void CVoskaDoc::TruncateOutline(int count)
{
    // Never lengthens the outline, since entries past the count may be stale: with 5 points, a
    // count of 9 keeps 5 and a count of -1 leaves 0.
    m_outlineCount = std::clamp(count, 0, m_outlineCount);
}

void CVoskaDoc::ClearOutline()
{
    m_outlineCount = 0;
    m_sourceRect = {};
}

// The document keeps ownership; the pointer is null without a picture and dangles once m_image is
// reset or replaced.
Bitmap* CVoskaDoc::CurrentImage() const
{
    return m_image.get();
}

ImageRect CVoskaDoc::ImageArea() const
{
    return m_image ? ImageRect {0, 0, m_image->GetWidth(), m_image->GetHeight()} : ImageRect {};
}

const HistoryStep* CVoskaDoc::StepBeforeCurrent() const
{
    // Eight steps back lies the slot the newest push reused; a push that discarded redo steps emptied their slots.
    if (m_historyPos == 0 || m_historyEnd - m_historyPos == kHistorySize - 1)
        return nullptr;
    // Step p leads from position p - 1 to p, so the step at the current position is the one to
    // undo. If it was stored without pixels, the result is null and the older steps cannot be
    // reached either.
    const HistoryStep& step = m_history[m_historyPos % kHistorySize];
    return step.pixels ? &step : nullptr;
}

// Needs a picture and must run before the pixels change. In a picture 100 wide at 1 bit a pixel,
// the area {5, 10, 20, 4} becomes {0, 10, 100, 4}, because neighbouring pixels share bytes there.
// When memory runs out the step still carries its area, so the change can go ahead without an
// undo.
HistoryStep CVoskaDoc::CopyForStep(const ImageRect& area) const
{
    HistoryStep step {area, nullptr};
    if (m_image->Image().depth() < 8)
        step.area = {0, area.Y, m_image->GetWidth(), area.Height};
    try {
        step.pixels = m_image->CloneArea(
            step.area.X, step.area.Y, step.area.Width, step.area.Height, m_image->GetPixelFormat());
    } catch (const std::bad_alloc&) {
    }
    return step;
}

void CVoskaDoc::PushHistoryStep(HistoryStep step)
{
    // With position 3 and end 5, the push becomes step 4, the loop empties slots 4 and 5, and the
    // end drops to 4. With nothing to redo, the position is already past the end and the loop does
    // not run.
    ++m_historyPos;
    for (std::uint32_t p = m_historyPos; p <= m_historyEnd; ++p)
        m_history[p % kHistorySize] = {};
    m_historyEnd = m_historyPos;
    NoteChangedArea(step.area);
    m_history[m_historyPos % kHistorySize] = std::move(step);
    // The step eight back can never be undone again (its slot would be the newest's); its pixels go now.
    m_history[(m_historyPos + 1) % kHistorySize] = {};
}

// Call only right after a push, while the position is the newest step. Steps the push discarded do
// not come back, and the area it noted for JPEG saves stays noted.
void CVoskaDoc::DropNewestHistoryStep()
{
    HistoryStep& step = m_history[m_historyPos % kHistorySize];
    SwapStep(step);
    step = {};
    --m_historyPos;
    m_historyEnd = m_historyPos;
}

// Being an exchange, the same call undoes an applied step and redoes an undone one, so calls must
// alternate. A step without pixels leaves the picture alone, but the signal still goes out.
void CVoskaDoc::SwapStep(HistoryStep& step)
{
    if (step.pixels)
        m_image->SwapArea(step.area.X, step.area.Y, *step.pixels);
    emit PixelsChanged(step.area);
}

void CVoskaDoc::SetBrushDiameter(int diameter)
{
    m_brushDiameter = std::clamp(diameter, kMinBrushDiameter, kMaxBrushDiameter);
    emit ToolSettingsChanged();
}

void CVoskaDoc::SetGrowPixels(int pixels)
{
    m_growPixels = std::clamp(pixels, kMinGrowPixels, kMaxGrowPixels);
    emit ToolSettingsChanged();
}

namespace {

// The next diameter for `]` (or `[` with a negative direction): fine steps for fine brushes.
int NextBrushDiameter(int diameter, int direction)
{
    // Going down, the step is chosen from one below the diameter, so that it retraces the way up:
    // 10 goes up by 5 to 15 and 15 comes back to 10, while 10 goes down by 1 to 9. The result may
    // leave the range, as 200 up gives 210; SetBrushDiameter clamps it.
    const int from = direction > 0 ? diameter : diameter - 1;
    const int step = from < 10 ? 1 : from < 50 ? 5 : 10;
    return diameter + direction * step;
}

} // namespace

bool CVoskaDoc::IsIdle() const
{
    // The worker's flag alone would report idle too early, as m_jobActive lasts until the job's
    // end has been handled.
    return !m_busy && !m_jobActive;
}

// Zoom ladder: 0.0625 ... 0.5, 0.75, 1, 1.5, 2 ... 16; every value is exact in a float.
void CVoskaDoc::OnZoomIn()
{
    if (m_zoom >= 16.0f)
        return;
    // The comparisons with == are reliable because the zoom takes only exact ladder values. The
    // rungs 0.75 and 1.5 break the doubling, so the steps around them are spelled out.
    if (m_zoom == 0.5f)
        m_zoom = 0.75f;
    else if (m_zoom == 0.75f)
        m_zoom = 1.0f;
    else if (m_zoom == 1.0f)
        m_zoom = 1.5f;
    else if (m_zoom == 1.5f)
        m_zoom = 2.0f;
    else
        m_zoom *= 2.0f;
    UpdateAllViews();
}

void CVoskaDoc::OnZoomOut()
{
    if (m_zoom <= 0.0625f)
        return;
    if (m_zoom == 2.0f)
        m_zoom = 1.5f;
    else if (m_zoom == 1.5f)
        m_zoom = 1.0f;
    else if (m_zoom == 1.0f)
        m_zoom = 0.75f;
    else if (m_zoom == 0.75f)
        m_zoom = 0.5f;
    else
        m_zoom /= 2.0f;
    UpdateAllViews();
}

float LargestFittingZoom(int imageWidth, int imageHeight, int areaWidth, int areaHeight)
{
    // Must stay in descending order, as the first fit is returned. A picture 1001 x 500 in an area
    // 750 x 600 gets 0.75: 750.75 is cut to 750.
    constexpr float kLadder[] = {16.0f, 8.0f, 4.0f, 2.0f, 1.5f, 1.0f, 0.75f, 0.5f, 0.25f, 0.125f};
    for (const float zoom : kLadder) {
        // Measured like the scrollable area, in whole screen pixels.
        if (int(imageWidth * double(zoom)) <= areaWidth && int(imageHeight * double(zoom)) <= areaHeight)
            return zoom;
    }
    return 0.125f;
}

void CVoskaDoc::OnZoomActual()
{
    m_zoom = 1.0f;
    UpdateAllViews();
}

void CVoskaDoc::OnEditUndo()
{
    // Swaps first and steps back after: from position 3, step 3 is exchanged and the position
    // becomes 2. At position 0 the unsigned position would wrap, so StepBeforeCurrent must have
    // returned a step.
    SwapStep(m_history[m_historyPos % kHistorySize]);
    --m_historyPos;
    UpdateAllViews();
}

void CVoskaDoc::OnEditRedo()
{
    // The reverse order of undo: from position 2 it moves to 3 and then exchanges step 3. The
    // position must be below m_historyEnd.
    ++m_historyPos;
    SwapStep(m_history[m_historyPos % kHistorySize]);
    UpdateAllViews();
}

void CVoskaDoc::OnUpdateEditUndo(CCmdUI& state) const
{
    state.Enable(CurrentImage() && IsIdle() && StepBeforeCurrent());
}

void CVoskaDoc::OnUpdateEditRedo(CCmdUI& state) const
{
    state.Enable(CurrentImage() && IsIdle() && m_historyPos != m_historyEnd);
}

void CVoskaDoc::OnUpdateZoomIn(CCmdUI& state) const
{
    state.Enable(CurrentImage() && IsIdle() && m_zoom < 16.0f);
}

void CVoskaDoc::OnUpdateZoomOut(CCmdUI& state) const
{
    state.Enable(CurrentImage() && IsIdle() && m_zoom > 0.125f);
}

void CVoskaDoc::OnUpdateZoomActual(CCmdUI& state) const
{
    state.Enable(CurrentImage() && IsIdle() && m_zoom != 1.0f);
}

void CVoskaDoc::OnUpdateRun(CCmdUI& state) const
{
    // Painted pixels are enough without any outline; otherwise it takes at least two outline
    // points.
    state.Enable(CurrentImage() && IsIdle() && (m_outlineCount >= 2 || !m_painted.IsEmpty()));
}

void CVoskaDoc::OnUpdateStop(CCmdUI& state) const
{
    // Also between Run and the worker's first step, so a stop can never be missed.
    state.Enable(CurrentImage() && (m_busy || m_jobActive));
}

namespace {

// Shared by running a tool command and by checking its button, so both agree; -1 matches no tool.
std::int32_t ToolOfCommand(unsigned id)
{
    switch (id) {
    case ID_TOOL_RECTANGLE:
        return ToolRectangle;
    case ID_TOOL_POLYGON:
        return ToolPolygon;
    case ID_TOOL_SELECT:
        return ToolSelect;
    case ID_TOOL_MOVE:
        return ToolMove;
    case ID_TOOL_BRUSH:
        return ToolBrush;
    case ID_TOOL_HEAL:
        return ToolHeal;
    case ID_TOOL_GUIDE_LINE:
        return ToolGuideLine;
    default:
        return -1;
    }
}

} // namespace

bool CVoskaDoc::OnCmdMsg(unsigned id)
{
    switch (id) {
    case ID_EDIT_UNDO:
        OnEditUndo();
        return true;
    case ID_EDIT_REDO:
        OnEditRedo();
        return true;
    case ID_ZOOM_IN:
        OnZoomIn();
        return true;
    case ID_ZOOM_OUT:
        OnZoomOut();
        return true;
    case ID_ZOOM_ACTUAL:
        OnZoomActual();
        return true;
    case ID_TOOL_RECTANGLE:
    case ID_TOOL_POLYGON:
        // Choosing either outline tool starts afresh, even when it is already the current one. The
        // painted region is kept.
        ClearOutline();
        m_guideLines.Clear();
        m_tool = ToolOfCommand(id);
        UpdateAllViews(); // the dropped outline and its tracker must not stay drawn
        return true;
    case ID_TOOL_SELECT:
    case ID_TOOL_MOVE:
    case ID_TOOL_BRUSH:
    case ID_TOOL_HEAL:
    case ID_TOOL_GUIDE_LINE:
        // The outline survives a change to these tools, unlike with the two above.
        m_guideLines.DropDrawn();
        m_tool = ToolOfCommand(id);
        return true;
    case ID_BRUSH_SMALLER:
        SetBrushDiameter(NextBrushDiameter(m_brushDiameter, -1));
        return true;
    case ID_BRUSH_LARGER:
        SetBrushDiameter(NextBrushDiameter(m_brushDiameter, +1));
        return true;
    default:
        return CDocument::OnCmdMsg(id);
    }
}

bool CVoskaDoc::OnUpdateCmdUI(unsigned id, CCmdUI& state)
{
    const bool imageAndIdle = CurrentImage() && IsIdle();
    switch (id) {
    case ID_EDIT_UNDO:
        OnUpdateEditUndo(state);
        return true;
    case ID_EDIT_REDO:
        OnUpdateEditRedo(state);
        return true;
    case ID_ZOOM_IN:
        OnUpdateZoomIn(state);
        return true;
    case ID_ZOOM_OUT:
        OnUpdateZoomOut(state);
        return true;
    case ID_ZOOM_ACTUAL:
        OnUpdateZoomActual(state);
        return true;
    case ID_TOOL_RECTANGLE:
    case ID_TOOL_POLYGON:
    case ID_TOOL_SELECT:
    case ID_TOOL_MOVE:
    case ID_TOOL_BRUSH:
    case ID_TOOL_HEAL:
    case ID_TOOL_GUIDE_LINE:
        state.Enable(imageAndIdle);
        // Set even while the command is disabled, so the current tool stays marked during a fill.
        state.SetCheck(m_tool == ToolOfCommand(id));
        return true;
    case ID_BRUSH_SMALLER:
        // Depends on the diameter alone, so the brush can be resized during a fill or without a
        // picture.
        state.Enable(m_brushDiameter > kMinBrushDiameter);
        return true;
    case ID_BRUSH_LARGER:
        state.Enable(m_brushDiameter < kMaxBrushDiameter);
        return true;
    case ID_FILL_RUN:
        OnUpdateRun(state);
        return true;
    case ID_FILL_STOP:
        OnUpdateStop(state);
        return true;
    case ID_FILE_OPEN:
        // Needs no picture, unlike saving, but waits for a running fill, as opening replaces the
        // images.
        state.Enable(IsIdle());
        return true;
    case ID_FILE_SAVE:
    case ID_FILE_SAVE_AS:
        state.Enable(imageAndIdle);
        return true;
    default:
        // Tells the caller that the id is not handled here and `state` was left as it came.
        return false;
    }
}

} // namespace voska
