// The one document: the image history, zoom, tool, outline, masks, source area and fill-job flags.
#pragma once

#include "document/PaintedRegion.h"
#include "framework/imageio/Bitmap.h"
#include "framework/Document.h"
#include "framework/imageio/FileWriter.h"
#include "framework/Geometry.h"
#include "framework/imageio/ImageCodecs.h"
#include "framework/RectTracker.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

namespace voska {

enum Tool : std::int32_t { ToolPolygon = 0, ToolRectangle = 1, ToolSelect = 2, ToolMove = 3, ToolBrush = 4, ToolHeal = 5 };

// The tools that paint with the round brush: the brush itself and the healing brush.
inline bool PaintsWithBrush(std::int32_t tool)
{
    return tool == ToolBrush || tool == ToolHeal;
}

constexpr int kHistorySize = 8;
constexpr int kMaxOutlinePoints = 8000;
// Brush diameters and grow distances in image pixels.
constexpr int kMinBrushDiameter = 1;
constexpr int kMaxBrushDiameter = 200;
constexpr int kMinGrowPixels = 1;
constexpr int kMaxGrowPixels = 20;

// An encoder found for an extension; FormatID None when there is none.
struct EncoderMatch {
    const ImageCodecInfo* encoder = nullptr;
    ImageFormatId FormatID = ImageFormatId::None;
};

EncoderMatch FindEncoderForExtension(const QString& extension);

// The largest zoom of the ladder from 0.125 to 16 at which a picture of `imageWidth` x `imageHeight` fits an area
// of `areaWidth` x `areaHeight` screen pixels; 0.125 when even that is too large.
float LargestFittingZoom(int imageWidth, int imageHeight, int areaWidth, int areaHeight);

class CVoskaDoc : public CDocument {
    Q_OBJECT
public:
    explicit CVoskaDoc(UiServices& ui);
    ~CVoskaDoc() override;

    float m_zoom = 1.0f;
    std::atomic<bool> m_busy {false};
    std::atomic<bool> m_stopRequested {false};
    std::array<std::unique_ptr<Bitmap>, kHistorySize> m_history;
    std::uint32_t m_historyEnd = 0;
    std::uint32_t m_historyPos = 0;
    std::unique_ptr<Bitmap> m_targetMask;
    std::unique_ptr<Bitmap> m_sourceMask;
    ImageMetadata m_metadata; // of the open file, written back on save
    bool m_damaged = false;   // the open file's pixels were cut off or damaged, and filled in
    std::int32_t m_progressStep = 0;
    CRectTracker m_sourceTracker;
    ImageRect m_sourceRect;
    ImageRect m_targetBounds;
    std::int32_t m_tool = ToolPolygon;
    std::int32_t m_savedTool = ToolPolygon;
    std::array<ImagePoint, kMaxOutlinePoints> m_outline {};
    std::int32_t m_outlineCount = 0;
    // From Run until the job's end has been handled; the worker's m_busy ends earlier.
    bool m_jobActive = false;
    // Painted with the brush or grown, added to the outline's region; emptied when a fill starts.
    CPaintedRegion m_painted;
    int m_brushDiameter = 20;
    int m_growPixels = 3;

    // Clamped to their ranges; both announce the change.
    void SetBrushDiameter(int diameter);
    void SetGrowPixels(int pixels);

    // Outline storage.
    bool AppendOutlinePoint(std::int32_t x, std::int32_t y);
    bool SetOutlinePoint(int index, std::int32_t x, std::int32_t y);
    void ClearOutline();

    // History.
    Bitmap* CurrentImage() const;
    // The whole current picture, as an area; empty without one.
    ImageRect ImageArea() const;
    // The picture one step back in the history, the one before the fill that made the current one; null when
    // there is none to go back to.
    Bitmap* ImageBeforeCurrent() const;
    void PushHistoryImage(std::unique_ptr<Bitmap> image);
    // Takes back the push just made: its slot is emptied and the picture before it is current again.
    void DropNewestHistoryImage();

    // True when no fill job holds the document, from Run until its end has been handled.
    bool IsIdle() const override;

    // Image files.
    bool OnOpenDocument(const QString& path) override;
    bool OnSaveDocument(const QString& path) override;
    // Leaves out everything but the pixels from what is saved: metadata, texts and the colour profile, whose effect
    // goes into the pixels (converted to sRGB).
    void StripMetadata();
    // Replaces how files are written (tests make writes fail through it).
    void SetFileWriter(std::unique_ptr<FileWriter> writer) { m_fileWriter = std::move(writer); }

    // Commands.
    bool OnCmdMsg(unsigned id) override;
    bool OnUpdateCmdUI(unsigned id, CCmdUI& state) override;

    void OnEditUndo();
    void OnEditRedo();
    void OnZoomIn();
    void OnZoomOut();
    void OnZoomActual();

    void OnUpdateEditUndo(CCmdUI& state) const;
    void OnUpdateEditRedo(CCmdUI& state) const;
    void OnUpdateZoomIn(CCmdUI& state) const;
    void OnUpdateZoomOut(CCmdUI& state) const;
    void OnUpdateZoomActual(CCmdUI& state) const;
    void OnUpdateRun(CCmdUI& state) const;
    void OnUpdateStop(CCmdUI& state) const;

signals:
    // The history is about to be emptied to take another picture: views start again at its top-left corner, and
    // let go of the pictures.
    void ImagesReplaced();
    // The brush diameter or the grow distance changed.
    void ToolSettingsChanged();
    // Pixels of the current picture changed within `area` (a fill's progress, undo, redo), or the current picture
    // is now another one of the same size.
    void PixelsChanged(const ImageRect& area);

private:
    void ResetImages();

    std::unique_ptr<FileWriter> m_fileWriter;
};

} // namespace voska
