// Opening an image file into the document and saving the current image.
#include "document/VoskaDoc.h"

#include "document/MemoryBudget.h"

#include "framework/imageio/HeifFile.h"
#include "framework/imageio/ImageCodecs.h"
#include "framework/imageio/WebpFile.h"
#include "framework/StringTable.h"
#include "framework/UiServices.h"

#include <QSettings>

#include <algorithm>
#include <cmath>

namespace voska {

EncoderMatch FindEncoderForExtension(const QString& extension)
{
    // Only the extension is upper-cased, and a partial extension matches the first list containing it.
    const QString wanted = extension.toUpper();
    for (const ImageCodecInfo& encoder : ImageEncoders()) {
        if (QString::fromLatin1(encoder.FilenameExtension).contains(wanted))
            return {&encoder, encoder.FormatID};
    }
    return {};
}

namespace {

QString LossLine(const MetadataLoss& loss, unsigned lineId)
{
    const unsigned part[] = {IDS_PART_EXIF, IDS_PART_XMP, IDS_PART_ICC, IDS_PART_COMMENT, IDS_PART_TEXT};
    const unsigned reason[] = {IDS_LOSS_DAMAGED, IDS_LOSS_OVER_READ_LIMIT, IDS_LOSS_FORMAT_LIMIT, IDS_LOSS_CANNOT_SPLIT,
                               IDS_LOSS_TOO_COMPLEX, IDS_LOSS_NO_PLACE};
    return LoadString(lineId).arg(LoadString(part[int(loss.part)]), LoadString(reason[int(loss.reason)]));
}

// A long open's or save's percentage, in the words of `textId`.
ProgressReport BusyProgress(UiServices& ui, unsigned textId)
{
    return [&ui, textId](int percent) { ui.ShowBusyProgress(LoadString(textId).arg(percent), percent); };
}

// JPEG at its best; HEIF, AVIF and WebP at the quality of the settings; the others have none to give.
int SaveQuality(ImageFormatId format)
{
    const char* key = format == ImageFormatId::Webp ? "Save/WebpQuality"
        : format == ImageFormatId::Heif || format == ImageFormatId::Avif ? "Save/HeifQuality"
                                                                         : nullptr;
    if (!key)
        return format == ImageFormatId::Jpeg ? 100 : -1;
    bool valid = false;
    const int quality = QSettings(QStringLiteral("Dovlek"), QStringLiteral("Voska")).value(QLatin1String(key)).toInt(&valid);
    return valid ? std::clamp(quality, 0, 100) : 90;
}

// Why `image` cannot be saved as `format` before anything is written; empty when it can.
QString SaveRefusal(ImageFormatId format, const Bitmap& image)
{
    if (format == ImageFormatId::Heif && !HaveHeifEncoder(HeifCodec::Hevc))
        return LoadString(IDS_NO_ENCODER).arg(QLatin1String("HEIC"));
    if (format == ImageFormatId::Avif && !HaveHeifEncoder(HeifCodec::Av1))
        return LoadString(IDS_NO_ENCODER).arg(QLatin1String("AVIF"));
    if (format == ImageFormatId::Webp && std::max(image.GetWidth(), image.GetHeight()) > kMaxWebpSide)
        return LoadString(IDS_WEBP_TOO_LARGE).arg(image.GetWidth()).arg(image.GetHeight());
    return {};
}

QStringList LossLines(const MetadataLosses& losses, unsigned lineId)
{
    QStringList lines;
    for (const MetadataLoss& loss : losses)
        lines << LossLine(loss, lineId);
    return lines;
}

} // namespace

void CVoskaDoc::ResetImages()
{
    // Said before the pictures go, so that nothing reads them any more.
    emit ImagesReplaced();
    m_image.reset();
    for (HistoryStep& step : m_history)
        step = {};
    m_zoom = 1.0f;
    m_historyEnd = 0;
    m_historyPos = 0;
    m_targetMask.reset();
    m_sourceMask.reset();
    ClearOutline();
    m_guideLines.Clear();
    m_metadata = {};
    m_damaged = false;
    m_jpegOrigin.reset();
    m_changedAreas.clear();
    m_painted.Reset();
}

bool CVoskaDoc::OnOpenDocument(const QString& path)
{
    if (!IsIdle())
        return false;
    // Before anything changes: a picture that cannot be held must not cost the one there is.
    if (!FitsInMemory(path) || !CDocument::OnOpenDocument(path))
        return false;
    ResetImages();

    Status status = Status::Ok;
    ImageMetadata metadata;
    OpenReport report;
    std::unique_ptr<Bitmap> decoded;
    std::optional<JpegOrigin> origin;
    {
        const BusyIndicator busy(Ui(), LoadString(IDS_OPENING_IMAGE));
        // Before the decoding, so that a file replaced meanwhile is not taken for the one decoded.
        origin = ReadJpegOrigin(path, 1);
        decoded = Bitmap::FromFile(path, &status, &metadata, &report, BusyProgress(Ui(), IDS_OPENING_IMAGE_PERCENT));
    }
    if (!decoded) {
        // The canvas shows the empty document behind the message, not the last picture.
        UpdateAllViews();
        Ui().ShowError(LoadString(status == Status::Damaged ? IDS_IMAGE_DAMAGED : IDS_OPEN_IMAGE_FAILED));
        return false;
    }
    const int width = decoded->GetWidth();
    const int height = decoded->GetHeight();
    m_targetMask = Bitmap::Create(width, height, PixelFormat8bppIndexed);
    m_sourceMask = Bitmap::Create(width, height, PixelFormat8bppIndexed);
    if (!m_targetMask || !m_sourceMask) {
        ResetImages();
        UpdateAllViews();
        return false;
    }
    // The decoded bitmap is independent of the file and of everything else, so it becomes the working copy itself:
    // a copy would cost a second picture's memory and time.
    m_image = std::move(decoded);
    m_metadata = std::move(metadata);
    m_damaged = report.damage.share > 0;
    if (origin && IsUnchanged(*origin)) {
        origin->orientation = m_metadata.orientation;
        m_jpegOrigin = std::move(origin);
    }

    OnZoomActual();
    emit ImageOpened();
    QStringList warnings;
    if (m_damaged)
        warnings << LoadString(report.damage.coarse ? IDS_IMAGE_INCOMPLETE_COARSE : IDS_IMAGE_INCOMPLETE)
                        .arg(std::max(1, int(std::lround(report.damage.share * 100))));
    Ui().ShowWarnings(warnings + LossLines(report.losses, IDS_METADATA_NOT_READ));
    return true;
}

bool CVoskaDoc::FitsInMemory(const QString& path)
{
    const QSize size = Bitmap::ReadSize(path);
    if (!size.isValid())
        return true; // the decoder's own limit holds for pictures that tell their size only when decoded
    const auto megabytes = [](std::int64_t bytes) { return QString::number((bytes + (1 << 20) - 1) >> 20); };
    if (std::int64_t(size.width()) * size.height() * 4 > kMaxDecodedBytes) {
        Ui().ShowError(LoadString(IDS_IMAGE_OVER_LIMIT)
                           .arg(size.width())
                           .arg(size.height())
                           .arg(kMaxDecodedBytes / 4 / 1000000));
        return false;
    }
    const std::int64_t needed = MemoryToOpen(size.width(), size.height());
    std::int64_t available = m_availableMemory();
    if (available >= 0 && m_image) // the current picture makes way for the new one
        available += MemoryToOpen(m_image->GetWidth(), m_image->GetHeight());
    if (available < 0 || needed <= available)
        return true;
    Ui().ShowError(LoadString(IDS_IMAGE_TOO_LARGE)
                       .arg(size.width())
                       .arg(size.height())
                       .arg(megabytes(needed), megabytes(available)));
    return false;
}

bool CVoskaDoc::OnSaveDocument(const QString& path)
{
    Bitmap* image = CurrentImage();
    if (!image) {
        SetModifiedFlag(false);
        return true;
    }
    // A name without an extension names no format either; failing without a word would look like a save.
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    const EncoderMatch match = dot < 0 ? EncoderMatch {} : FindEncoderForExtension(path.mid(dot));
    if (!match.encoder) {
        Ui().ShowError(LoadString(IDS_UNKNOWN_FORMAT));
        return false;
    }
    const QString refusal = SaveRefusal(match.FormatID, *image);
    if (!refusal.isEmpty()) {
        Ui().ShowError(refusal);
        return false;
    }
    const int quality = SaveQuality(match.FormatID);
    MetadataLosses losses;
    QStringList notes;
    std::optional<bool> keptBlocks;
    const bool saved = [&] {
        const BusyIndicator busy(Ui(), LoadString(IDS_SAVING_IMAGE));
        const ProgressReport progress = BusyProgress(Ui(), IDS_SAVING_IMAGE_PERCENT);
        if (match.FormatID == ImageFormatId::Jpeg && m_keepJpegBlocks && m_jpegOrigin)
            keptBlocks = SaveKeepingJpegBlocks(path, progress, &losses, &notes);
        if (keptBlocks)
            return *keptBlocks;
        return image->Save(path, *match.encoder, quality, m_metadata, *m_fileWriter, &losses, progress) == Status::Ok;
    }();
    if (!saved) {
        Ui().ShowError(LoadString(IDS_SAVE_IMAGE_FAILED));
        return false;
    }
    // Written in place of the original without its blocks, the file leaves none to keep.
    if (!keptBlocks && m_jpegOrigin && !IsUnchanged(*m_jpegOrigin))
        m_jpegOrigin.reset();
    SetModifiedFlag(false);
    Ui().ShowWarnings(notes + LossLines(losses, IDS_METADATA_NOT_WRITTEN));
    return true;
}

void CVoskaDoc::StripMetadata()
{
    // Kept blocks would need the EXIF orientation of their layout, and the colours may change everywhere.
    m_jpegOrigin.reset();
    // How the pixels were stored is no metadata: a lossless or 10-bit file is saved so still.
    ImageMetadata storage;
    storage.bitDepth = m_metadata.bitDepth;
    storage.lossless = m_metadata.lossless;
    m_metadata = storage;
    if (m_image)
        m_image->ConvertToSrgb();
    for (HistoryStep& step : m_history) {
        if (step.pixels)
            step.pixels->ConvertToSrgb();
    }
    emit PixelsChanged(ImageArea());
}

} // namespace voska
