// The fill job on the worker thread: copies in, runs the core, writes back every 1 % and at the end.
#include "fill/FillRegion.h"

#include "document/VoskaDoc.h"
#include "fill/WriteBack.h"
#include "fill/core/FillCore.h"
#include "framework/StringTable.h"
#include "framework/UiServices.h"

#include <cstring>
#include <ctime>
#include <new>

namespace voska {
namespace {

// Copies a rectangle of `bitmap`, read in `format`, into a packed buffer of `bytesPerPixel`.
bool CopyRect(Bitmap& bitmap, const ImageRect& r, QImage::Format format, int bytesPerPixel, std::uint8_t* to)
{
    BitmapData data;
    if (bitmap.LockBits(r.X, r.Y, r.Width, r.Height, ImageLockModeRead, format, &data) != Status::Ok)
        return false;
    const size_t rowBytes = size_t(r.Width) * size_t(bytesPerPixel);
    for (int y = 0; y < r.Height; ++y)
        std::memcpy(to + y * rowBytes, data.Scan0 + y * data.Stride, rowBytes);
    bitmap.UnlockBits(&data);
    return true;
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
    Bitmap* image = inputs.image;
    if (!image || !inputs.targetMask || !inputs.sourceMask)
        return {FillJobOutcome::NoImage};
    const ImageRect window = FillWorkingWindow(inputs.targetBounds, image->GetWidth(), image->GetHeight());
    const ImageRect source = inputs.sourceRect;
    const bool inside = window.Width > 0 && window.Height > 0 && source.Width > 0 && source.Height > 0;
    if (!inside)
        return {FillJobOutcome::UnreadableArea};

    fill::FillWorkspace& workspace = fill::TheFillWorkspace();
    workspace.PrepareInputs(window.Width, window.Height, source.Width, source.Height);
    const bool copied = CopyRect(*image, window, PixelFormat24bppRGB, 3, workspace.WindowImage())
        && CopyRect(*inputs.targetMask, window, PixelFormat8bppIndexed, 1, workspace.WindowMask())
        && CopyRect(*image, source, PixelFormat24bppRGB, 3, workspace.SourceImage())
        && CopyRect(*inputs.sourceMask, source, PixelFormat8bppIndexed, 1, workspace.SourceAllowed());
    if (!copied)
        return {FillJobOutcome::UnreadableArea};

    FillWriteBack writeBack(*image, workspace, window, source);
    fill::FillOptions run;
    run.seed = options.seed.value_or(std::uint64_t(std::time(nullptr)));
    run.stopRequested = &doc.m_stopRequested;
    run.stopBeforePixel = options.stopBeforePixel;
    run.onProgress = [&](std::int64_t k) {
        writeBack.WriteUpTo(k);
        notifier.PostProgress();
    };
    const fill::FillResult result = workspace.Run(run);
    writeBack.WriteUpTo(result.filledCount);
    return {FromCore(result.outcome), result.targetCount, result.filledCount};
}

} // namespace

ImageRect FillWorkingWindow(const ImageRect& bounds, int imageWidth, int imageHeight)
{
    return ClampToImage({bounds.X - 50, bounds.Y - 50, bounds.Width + 100, bounds.Height + 100}, imageWidth, imageHeight);
}

FillJobInputs TakeFillJobInputs(const CVoskaDoc& doc)
{
    return {doc.m_history[doc.m_historyPos % kHistorySize].get(), doc.m_targetMask.get(), doc.m_sourceMask.get(),
        doc.m_targetBounds, doc.m_sourceRect};
}

bool PrepareFillSlot(CVoskaDoc& doc)
{
    Bitmap* current = doc.CurrentImage();
    std::unique_ptr<Bitmap> copy;
    try {
        copy = current->CloneArea(0, 0, current->GetWidth(), current->GetHeight(), current->GetPixelFormat());
    } catch (const std::bad_alloc&) {
    }
    if (!copy) {
        doc.Ui().ShowError(LoadString(IDS_FILL_NO_MEMORY));
        return false;
    }
    doc.PushHistoryImage(std::move(copy));
    return true;
}

FillJobResult FillRegion(CVoskaDoc& doc, FillNotifier& notifier, const FillJobOptions& options)
{
    return FillRegion(doc, TakeFillJobInputs(doc), notifier, options);
}

FillJobResult FillRegion(CVoskaDoc& doc, const FillJobInputs& inputs, FillNotifier& notifier, const FillJobOptions& options)
{
    doc.m_busy = true;
    FillJobResult result;
    try {
        result = RunJob(doc, inputs, notifier, options);
    } catch (const std::bad_alloc&) {
        result = {FillJobOutcome::OutOfMemory};
    }
    doc.m_busy = false;
    notifier.PostDone(result);
    return result;
}

int FillThreadProc(CVoskaDoc& doc, const FillJobInputs& inputs, FillNotifier& notifier)
{
    FillRegion(doc, inputs, notifier);
    return 0;
}

QString DescribeFillOutcome(FillJobOutcome outcome)
{
    switch (outcome) {
    case FillJobOutcome::Filled:
        return LoadString(IDS_FILL_DONE);
    case FillJobOutcome::Stopped:
        return LoadString(IDS_FILL_STOPPED);
    case FillJobOutcome::EmptyTarget:
        return LoadString(IDS_FILL_EMPTY_TARGET);
    case FillJobOutcome::NoUsableSource:
        return LoadString(IDS_FILL_NO_SOURCE);
    case FillJobOutcome::NoImage:
        return LoadString(IDS_FILL_NO_IMAGE);
    case FillJobOutcome::UnreadableArea:
        return LoadString(IDS_FILL_OUTSIDE_IMAGE);
    case FillJobOutcome::OutOfMemory:
        return LoadString(IDS_FILL_OUT_OF_MEMORY);
    }
    return {};
}

} // namespace voska
