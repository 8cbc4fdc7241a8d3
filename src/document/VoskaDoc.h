// The one document: the image history, zoom, tool, outline, masks, source area and fill-job flags.
#pragma once

#include "document/GuideLineSet.h"
#include "document/PaintedRegion.h"
#include "framework/imageio/Bitmap.h"
#include "framework/Document.h"
#include "framework/imageio/FileWriter.h"
#include "framework/Geometry.h"
#include "framework/imageio/ImageCodecs.h"
#include "framework/imageio/JpegBlocks.h"
#include "framework/RectTracker.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QSettings;

namespace voska {

enum Tool : std::int32_t {
    ToolPolygon = 0,
    ToolRectangle = 1,
    ToolSelect = 2,
    ToolMove = 3,
    ToolBrush = 4,
    ToolHeal = 5,
    ToolGuideLine = 6,
};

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

// One step of the history: the part of the picture a fill changed, and its pixels on the other side of the step
// (those before it while the step is applied, those after it once it is undone).
struct HistoryStep {
    ImageRect area;
    std::unique_ptr<Bitmap> pixels;
};

// The largest zoom of the ladder from 0.125 to 16 at which a picture of `imageWidth` x `imageHeight` fits an area
// of `areaWidth` x `areaHeight` screen pixels; 0.125 when even that is too large.
float LargestFittingZoom(int imageWidth, int imageHeight, int areaWidth, int areaHeight);

// [Save] KeepJpegBlocks of the settings, which only 0 turns off.
inline const QString kKeepJpegBlocksKey = QStringLiteral("Save/KeepJpegBlocks");
bool KeepJpegBlocksSetting(const QSettings& settings);

class CVoskaDoc : public CDocument {
    Q_OBJECT
public:
    explicit CVoskaDoc(UiServices& ui);
    ~CVoskaDoc() override;

    float m_zoom = 1.0f;
    std::atomic<bool> m_busy {false};
    std::atomic<bool> m_stopRequested {false};
    // The picture as it stands; the history keeps only what each step changed in it.
    std::unique_ptr<Bitmap> m_image;
    std::array<HistoryStep, kHistorySize> m_history; // step p in slot p % kHistorySize; position 0 has none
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
    // Cleared with the outline and on open; kept across fills, so that a second run follows them too.
    CGuideLineSet m_guideLines;
    int m_brushDiameter = 20;
    int m_growPixels = 3;

    // Clamped to their ranges; both announce the change.
    void SetBrushDiameter(int diameter);
    void SetGrowPixels(int pixels);

    // Outline storage.
    bool AppendOutlinePoint(std::int32_t x, std::int32_t y);
    bool SetOutlinePoint(int index, std::int32_t x, std::int32_t y);
    // Keeps the first `count` points.
    void TruncateOutline(int count);
    void ClearOutline();

    // History.
    Bitmap* CurrentImage() const;
    // The whole current picture, as an area; empty without one.
    ImageRect ImageArea() const;
    // The step that made the current picture, holding the pixels from before it; null when there is none to go
    // back to.
    const HistoryStep* StepBeforeCurrent() const;
    // A step, not yet in the history, for a change about to be made to `area` of the current picture: the area
    // (whole rows for pictures of less than a byte a pixel) and its pixels as they are now, or no pixels when
    // memory runs out.
    HistoryStep CopyForStep(const ImageRect& area) const;
    // Makes `step` the newest: the steps that could be redone go.
    void PushHistoryStep(HistoryStep step);
    // Takes back the step just pushed: its pixels go back into the picture and it is forgotten.
    void DropNewestHistoryStep();

    // True when no fill job holds the document, from Run until its end has been handled.
    bool IsIdle() const override;

    // Image files.
    bool OnOpenDocument(const QString& path) override;
    bool OnSaveDocument(const QString& path) override;
    // Leaves out everything but the pixels from what is saved: metadata, texts and the colour profile, whose effect
    // goes into the pixels (converted to sRGB).
    void StripMetadata();
    // Whether a picture from a JPEG, saved as JPEG, keeps the original's blocks where the edits left its pixels
    // alone; otherwise the whole picture is encoded anew at quality 100.
    void SetKeepJpegBlocks(bool keep) { m_keepJpegBlocks = keep; }
    // Notes that the picture's pixels may change within `area`, so that a JPEG save compares them there.
    void NoteChangedArea(const ImageRect& area);
    // Replaces how files are written (tests make writes fail through it).
    void SetFileWriter(std::unique_ptr<FileWriter> writer) { m_fileWriter = std::move(writer); }
    // Replaces how the memory there is for opening a picture is found (tests give a little).
    void SetMemoryProbe(std::int64_t (*probe)()) { m_availableMemory = probe; }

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
    // A picture was opened, at zoom 1.
    void ImageOpened();
    // The brush diameter or the grow distance changed.
    void ToolSettingsChanged();
    // Pixels of the current picture changed within `area` (a fill's progress, undo, redo), or the current picture
    // is now another one of the same size.
    void PixelsChanged(const ImageRect& area);

private:
    void ResetImages();
    // Exchanges the step's pixels with the picture's, undoing or redoing it.
    void SwapStep(HistoryStep& step);

    // Refuses, with a message that says why, a picture in `path` that the memory there is cannot hold.
    bool FitsInMemory(const QString& path);

    // Saves as JPEG keeping the original's blocks: true when written, false when writing failed, nothing when the
    // blocks cannot be kept, which `notes` then says.
    std::optional<bool> SaveKeepingJpegBlocks(const QString& path, const ProgressReport& report, MetadataLosses* losses,
                                              QStringList* notes);

    bool m_keepJpegBlocks = true;
    // The JPEG the picture came from, or was last saved to with its blocks kept: the blocks a JPEG save keeps.
    std::optional<JpegOrigin> m_jpegOrigin;
    // Where the picture may differ from the decoding of m_jpegOrigin.
    std::vector<ImageRect> m_changedAreas;

    std::unique_ptr<FileWriter> m_fileWriter;
    std::int64_t (*m_availableMemory)();
};

} // namespace voska
