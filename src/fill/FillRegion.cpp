// The fill job on the worker thread: copies in, runs the core, writes back every 1 % and at the end.
#include "fill/FillRegion.h"

#include "document/VoskaDoc.h"
#include "fill/WriteBack.h"
#include "selection/SelectionMasks.h"
#include "fill/core/FillCore.h"
#include "framework/StringTable.h"
#include "framework/UiServices.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <new>

namespace voska {
namespace {

// Copies a rectangle of `bitmap`, read in `format`, into a packed buffer of `bytesPerPixel`.
bool CopyRect(Bitmap& bitmap, const ImageRect& r, QImage::Format format, int bytesPerPixel, std::uint8_t* to)
{
    // The lock covers just `r`, so row 0 of `data` is the rectangle's top row. Rows are copied one
    // by one because `Stride` may exceed the packed length: 5 pixels of 3 bytes give 15 bytes per
    // row in `to`, whatever the bitmap's own row length is.
    BitmapData data;
    if (bitmap.LockBits(r.X, r.Y, r.Width, r.Height, ImageLockModeRead, format, &data) != Status::Ok)
        return false;
    const size_t rowBytes = size_t(r.Width) * size_t(bytesPerPixel);
    for (int y = 0; y < r.Height; ++y)
        std::memcpy(to + y * rowBytes, data.Scan0 + y * data.Stride, rowBytes);
    bitmap.UnlockBits(&data);
    return true;
}

// True for a rectangle with at least one pixel that lies wholly inside the bitmap; an empty one
// does not fit.
bool Fits(const ImageRect& r, const Bitmap& bitmap)
{
    // The sums are made in 64 bits: X = 2147483600 with Width = 100 would overflow 32 bits and
    // could then pass as a small number.
    return r.Width > 0 && r.Height > 0 && r.X >= 0 && r.Y >= 0 && std::int64_t(r.X) + r.Width <= bitmap.GetWidth()
        && std::int64_t(r.Y) + r.Height <= bitmap.GetHeight();
}

// Whether any byte of the mask inside `r` differs from `value`.
bool MaskHasOtherThan(Bitmap& mask, const ImageRect& r, std::uint8_t value)
{
    // A mask that cannot be locked counts as having no other byte, so FindNothingToFill then ends
    // the job instead of starting it.
    BitmapData data;
    if (mask.LockBits(r.X, r.Y, r.Width, r.Height, ImageLockModeRead, PixelFormat8bppIndexed, &data) != Status::Ok)
        return false;
    bool found = false;
    // Ends at the first row with a match and looks at `Width` bytes per row, never at the padding
    // up to `Stride`. The loop has no early return, so the unlock below is always reached.
    for (int y = 0; y < data.Height && !found; ++y) {
        const uchar* row = data.Scan0 + y * data.Stride;
        found = std::any_of(row, row + data.Width, [value](uchar byte) { return byte != value; });
    }
    mask.UnlockBits(&data);
    return found;
}

FillJobOutcome FromCore(fill::FillOutcome outcome)
{
    switch (outcome) {
    case fill::FillOutcome::Filled:
        return FillJobOutcome::Filled;
    case fill::FillOutcome::Stopped:
        return FillJobOutcome::Stopped;
    case fill::FillOutcome::EmptyTarget:
        return FillJobOutcome::EmptyTarget;
    case fill::FillOutcome::NoUsableSource:
        break;
    }
    return FillJobOutcome::NoUsableSource;
}

FillJobResult RunJob(CVoskaDoc& doc, const FillJobInputs& inputs, FillNotifier& notifier, const FillJobOptions& options)
{
    // Start has asked this already, but callers of FillRegion may come without it, and the
    // pointers used below rely on the answer.
    if (const std::optional<FillJobOutcome> nothing = FindNothingToFill(inputs))
        return {*nothing};
    Bitmap* image = inputs.image;
    // KeepAreaForFill and the view updates compute their area with the same function; a window of
    // another size here could write pixels that Undo does not restore.
    const ImageRect window = FillWorkingWindow(inputs.targetBounds, image->GetWidth(), image->GetHeight());
    // The wide area replaces the source rectangle only while that still equals the default one; a
    // rectangle placed elsewhere is used as it is.
    const bool wide = options.method == fill::FillMethod::Fine
        && inputs.sourceRect == ClampToImage(DefaultSourceArea(inputs.targetBounds), image->GetWidth(), image->GetHeight());
    const ImageRect source = wide ? FineSourceArea(inputs.targetBounds, image->GetWidth(), image->GetHeight())
                                  : inputs.sourceRect;

    fill::FillWorkspace& workspace = fill::TheFillWorkspace();
    // The buffers get their sizes before the copies below write through their pointers.
    workspace.PrepareInputs(window.Width, window.Height, source.Width, source.Height);
    // The wider area's usable pixels are those outside the target, as the source mask marks them in its own area.
    const bool copied = CopyRect(*image, window, PixelFormat24bppRGB, 3, workspace.WindowImage())
        && CopyRect(*inputs.targetMask, window, PixelFormat8bppIndexed, 1, workspace.WindowMask())
        && CopyRect(*image, source, PixelFormat24bppRGB, 3, workspace.SourceImage())
        && CopyRect(wide ? *inputs.targetMask : *inputs.sourceMask, source, PixelFormat8bppIndexed, 1,
            workspace.SourceAllowed());
    if (!copied)
        return {FillJobOutcome::UnreadableArea};
    if (wide) {
        std::uint8_t* allowed = workspace.SourceAllowed();
        std::transform(allowed, allowed + size_t(source.Width) * size_t(source.Height), allowed,
            [](std::uint8_t target) { return target ? std::uint8_t(255) : std::uint8_t(0); });
    }

    // One object serves the whole job, since it remembers how many pixels it has written and each
    // call continues from there.
    FillWriteBack writeBack(*image, workspace, window, source, options.method == fill::FillMethod::Fine);
    fill::FillOptions run;
    // Two unseeded jobs started within the same second get the same seed; a caller that needs a
    // repeatable fill passes its own.
    run.seed = options.seed.value_or(std::uint64_t(std::time(nullptr)));
    // The core gets the flag's address, not its value, so a stop requested on another thread
    // reaches a running fill.
    run.stopRequested = &doc.m_stopRequested;
    run.stopBeforePixel = options.stopBeforePixel;
    run.method = options.method;
    // Guide points move from image to window coordinates: x = 130 in a window starting at 100
    // becomes 30.
    for (const GuidePolyline& line : inputs.guideLines) {
        fill::GuideLine& inWindow = run.lines.emplace_back();
        for (const ImagePoint& p : line)
            inWindow.push_back({p.x - window.X, p.y - window.Y});
    }
    // May be negative: a target at X = 200, 80 wide and no taller, has its wide source at 120 and
    // its window at 150, away from the image's edges, which gives -30.
    run.sourceOrigin = {source.X - window.X, source.Y - window.Y};
    // `k` pixels are done at this point. They are written before the notification goes out, so the
    // repaint it causes finds them in the picture.
    run.onProgress = [&](std::int64_t k) {
        // The fine method decides every pixel at its end: nothing to show before.
        if (options.method == fill::FillMethod::Standard)
            writeBack.WriteUpTo(k);
        notifier.PostProgress();
    };
    const fill::FillResult result = workspace.Run(run);
    // Writes what came after the last progress call, also when the job was stopped; for the fine
    // method this is the only write.
    writeBack.WriteUpTo(result.filledCount);
    return {FromCore(result.outcome), result.targetCount, result.filledCount};
}

} // namespace

ImageRect FineSourceArea(const ImageRect& bounds, int imageWidth, int imageHeight)
{
    // The longer side sets the margin, with 50 as the least: bounds of 80 x 30 give 240 x 190
    // before clamping, bounds of 20 x 10 give 120 x 110.
    const std::int32_t margin = std::max({bounds.Width, bounds.Height, 50});
    return ClampToImage({bounds.X - margin, bounds.Y - margin, bounds.Width + 2 * margin, bounds.Height + 2 * margin},
        imageWidth, imageHeight);
}

ImageRect FillWorkingWindow(const ImageRect& bounds, int imageWidth, int imageHeight)
{
    return ClampToImage({bounds.X - 50, bounds.Y - 50, bounds.Width + 100, bounds.Height + 100}, imageWidth, imageHeight);
}

FillJobInputs TakeFillJobInputs(const CVoskaDoc& doc)
{
    // The values follow the member order of FillJobInputs. The bitmaps are passed as plain
    // pointers, so the document must keep them alive until the job has ended.
    return {doc.CurrentImage(), doc.m_targetMask.get(), doc.m_sourceMask.get(),
        doc.m_targetBounds, doc.m_sourceRect, doc.m_guideLines.Finished()};
}

HistoryStep KeepAreaForFill(CVoskaDoc& doc)
{
    // Needs a current image; Start makes sure of one through FindNothingToFill before it calls
    // this.
    const Bitmap& image = *doc.CurrentImage();
    HistoryStep step = doc.CopyForStep(FillWorkingWindow(doc.m_targetBounds, image.GetWidth(), image.GetHeight()));
    if (!step.pixels)
        doc.Ui().ShowError(LoadString(IDS_FILL_NO_MEMORY));
    return step;
}

bool PrepareFillStep(CVoskaDoc& doc)
{
    HistoryStep step = KeepAreaForFill(doc);
    if (!step.pixels)
        return false;
    doc.PushHistoryStep(std::move(step));
    return true;
}

std::optional<FillJobOutcome> FindNothingToFill(const FillJobInputs& inputs)
{
    Bitmap* image = inputs.image;
    if (!image || !inputs.targetMask || !inputs.sourceMask)
        return FillJobOutcome::NoImage;
    // The target first: before the first outline is closed there is no source area either, and the empty
    // selection is what the user should hear about.
    const ImageRect window = FillWorkingWindow(inputs.targetBounds, image->GetWidth(), image->GetHeight());
    // The window must fit the mask as well as the image, because both are locked with the same
    // rectangle.
    if (!Fits(window, *image) || !Fits(window, *inputs.targetMask))
        return FillJobOutcome::UnreadableArea;
    if (!MaskHasOtherThan(*inputs.targetMask, window, 0))
        return FillJobOutcome::EmptyTarget;
    const ImageRect& source = inputs.sourceRect;
    if (!Fits(source, *image) || !Fits(source, *inputs.sourceMask))
        return FillJobOutcome::UnreadableArea;
    if (!MaskHasOtherThan(*inputs.sourceMask, source, 255))
        return FillJobOutcome::NoUsableSource;
    return std::nullopt;
}

FillJobResult FillRegion(CVoskaDoc& doc, FillNotifier& notifier, const FillJobOptions& options)
{
    // On the document's thread: a fill without a history step still tells the document where it may change pixels.
    if (const Bitmap* image = doc.CurrentImage())
        doc.NoteChangedArea(FillWorkingWindow(doc.m_targetBounds, image->GetWidth(), image->GetHeight()));
    return FillRegion(doc, TakeFillJobInputs(doc), notifier, options);
}

FillJobResult FillRegion(CVoskaDoc& doc, const FillJobInputs& inputs, FillNotifier& notifier, const FillJobOptions& options)
{
    doc.m_busy = true;
    FillJobResult result;
    try {
        result = RunJob(doc, inputs, notifier, options);
    } catch (const std::bad_alloc&) {
        // Both counts stay 0 here, even if progress calls had already written pixels into the
        // picture.
        result = {FillJobOutcome::OutOfMemory};
    }
    doc.m_busy = false;
    // Comes after the last access to the document, since the receiver may join the worker and
    // change the document as soon as it hears of the end.
    notifier.PostDone(result);
    return result;
}

int FillThreadProc(CVoskaDoc& doc, const FillJobInputs& inputs, FillNotifier& notifier, fill::FillMethod method)
{
    FillJobOptions options;
    options.method = method;
    // The result is not needed here: PostDone has already delivered it.
    FillRegion(doc, inputs, notifier, options);
    return 0;
}

QString DescribeFillOutcome(FillJobOutcome outcome)
{
    switch (outcome) {
    case FillJobOutcome::Filled:
        return LoadString(IDS_FILL_FILLED);
    case FillJobOutcome::Stopped:
        return LoadString(IDS_FILL_STOPPED);
    case FillJobOutcome::EmptyTarget:
        return LoadString(IDS_FILL_EMPTY_TARGET);
    case FillJobOutcome::NoUsableSource:
        return LoadString(IDS_FILL_NO_USABLE_SOURCE);
    case FillJobOutcome::NoImage:
        return LoadString(IDS_FILL_NO_IMAGE);
    case FillJobOutcome::UnreadableArea:
        return LoadString(IDS_FILL_UNREADABLE_AREA);
    case FillJobOutcome::OutOfMemory:
        return LoadString(IDS_FILL_OUT_OF_MEMORY);
    }
    return {};
}

} // namespace voska
