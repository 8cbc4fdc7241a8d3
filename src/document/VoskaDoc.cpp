// The document's state, history, zoom ladder, outline and command rules.
#include "document/VoskaDoc.h"

#include "framework/CommandIds.h"

#include <algorithm>

namespace voska {

CVoskaDoc::CVoskaDoc(UiServices& ui)
    : CDocument(ui)
    , m_fileWriter(std::make_unique<FileWriter>())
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

bool CVoskaDoc::SetOutlinePoint(int index, std::int32_t x, std::int32_t y)
{
    if (index < 0 || index >= m_outlineCount)
        return false;
    m_outline[size_t(index)] = {x, y};
    return true;
}

void CVoskaDoc::ClearOutline()
{
    m_outlineCount = 0;
    m_sourceRect = {};
}

Bitmap* CVoskaDoc::CurrentImage() const
{
    return m_history[m_historyPos % kHistorySize].get();
}

Bitmap* CVoskaDoc::ImageBeforeCurrent() const
{
    // Eight steps back lies the slot the newest push reused.
    if (m_historyPos == 0 || m_historyEnd - m_historyPos == kHistorySize - 1)
        return nullptr;
    return m_history[(m_historyPos - 1) % kHistorySize].get();
}

void CVoskaDoc::PushHistoryImage(std::unique_ptr<Bitmap> image)
{
    ++m_historyPos;
    for (std::uint32_t p = m_historyPos; p <= m_historyEnd; ++p)
        m_history[p % kHistorySize].reset();
    m_historyEnd = m_historyPos;
    m_history[m_historyPos % kHistorySize] = std::move(image);
}

void CVoskaDoc::DropNewestHistoryImage()
{
    m_history[m_historyPos % kHistorySize].reset();
    --m_historyPos;
    m_historyEnd = m_historyPos;
    emit PixelsChanged(ImageArea());
}

ImageRect CVoskaDoc::ImageArea() const
{
    const Bitmap* image = CurrentImage();
    return image ? ImageRect {0, 0, image->GetWidth(), image->GetHeight()} : ImageRect {};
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
    const int from = direction > 0 ? diameter : diameter - 1;
    const int step = from < 10 ? 1 : from < 50 ? 5 : 10;
    return diameter + direction * step;
}

} // namespace

bool CVoskaDoc::IsIdle() const
{
    return !m_busy && !m_jobActive;
}

// Zoom ladder: 0.0625 ... 0.5, 0.75, 1, 1.5, 2 ... 16; every value is exact in a float.
void CVoskaDoc::OnZoomIn()
{
    if (m_zoom >= 16.0f)
        return;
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
    --m_historyPos;
    emit PixelsChanged(ImageArea());
    UpdateAllViews();
}

void CVoskaDoc::OnEditRedo()
{
    ++m_historyPos;
    emit PixelsChanged(ImageArea());
    UpdateAllViews();
}

void CVoskaDoc::OnUpdateEditUndo(CCmdUI& state) const
{
    state.Enable(CurrentImage() && IsIdle() && ImageBeforeCurrent());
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
    state.Enable(CurrentImage() && IsIdle() && (m_outlineCount >= 2 || !m_painted.IsEmpty()));
}

void CVoskaDoc::OnUpdateStop(CCmdUI& state) const
{
    // Also between Run and the worker's first step, so a stop can never be missed.
    state.Enable(CurrentImage() && (m_busy || m_jobActive));
}

namespace {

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
        ClearOutline();
        m_tool = ToolOfCommand(id);
        UpdateAllViews(); // the dropped outline and its tracker must not stay drawn
        return true;
    case ID_TOOL_SELECT:
    case ID_TOOL_MOVE:
    case ID_TOOL_BRUSH:
    case ID_TOOL_HEAL:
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
        state.Enable(imageAndIdle);
        state.SetCheck(m_tool == ToolOfCommand(id));
        return true;
    case ID_BRUSH_SMALLER:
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
        state.Enable(IsIdle());
        return true;
    case ID_FILE_SAVE:
    case ID_FILE_SAVE_AS:
        state.Enable(imageAndIdle);
        return true;
    default:
        return false;
    }
}

} // namespace voska
