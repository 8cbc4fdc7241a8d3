// Opening an image file into the document and saving the current image.
#include "document/VoskaDoc.h"

#include "framework/ImageCodecs.h"
#include "framework/StringTable.h"
#include "framework/UiServices.h"

#include <cstring>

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

void CVoskaDoc::ResetImages()
{
    for (auto& slot : m_history)
        slot.reset();
    m_zoom = 1.0f;
    m_historyEnd = 0;
    m_historyPos = 0;
    m_targetMask.reset();
    m_sourceMask.reset();
    m_sourceRect = {};
    m_outlineCount = 0;
    m_painted.Reset();
}

bool CVoskaDoc::OnOpenDocument(const QString& path)
{
    if (!IsIdle())
        return false;
    if (!CDocument::OnOpenDocument(path))
        return false;
    ResetImages();

    Status status = Status::Ok;
    std::unique_ptr<Bitmap> decoded = Bitmap::FromFile(path, &status);
    if (!decoded) {
        Ui().ShowError(LoadString(IDS_OPEN_IMAGE_FAILED));
        return false;
    }
    const int width = decoded->GetWidth();
    const int height = decoded->GetHeight();
    const QImage::Format format = decoded->GetPixelFormat();
    m_targetMask = Bitmap::Create(width, height, PixelFormat8bppIndexed);
    m_sourceMask = Bitmap::Create(width, height, PixelFormat8bppIndexed);
    m_history[0] = Bitmap::Create(width, height, format);

    BitmapData from;
    BitmapData to;
    const bool copied = m_targetMask && m_sourceMask && m_history[0]
        && decoded->LockBits(0, 0, width, height, ImageLockModeRead, format, &from) == Status::Ok
        && m_history[0]->LockBits(0, 0, width, height, ImageLockModeWrite, format, &to) == Status::Ok;
    if (!copied) {
        ResetImages();
        return false;
    }
    // Same size and format, so the strides match and each row is one block copy.
    for (int r = 0; r < from.Height; ++r)
        std::memcpy(to.Scan0 + r * to.Stride, from.Scan0 + r * from.Stride, size_t(from.Stride));
    decoded->UnlockBits(&from);
    m_history[0]->UnlockBits(&to);
    m_history[0]->CopyColorTable(*decoded);
    decoded.reset();

    OnZoomActual();
    return true;
}

bool CVoskaDoc::OnSaveDocument(const QString& path)
{
    Bitmap* image = CurrentImage();
    if (!image) {
        SetModifiedFlag(false);
        return true;
    }
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    const EncoderMatch match = FindEncoderForExtension(path.mid(dot));
    if (!match.encoder) {
        Ui().ShowError(LoadString(IDS_UNKNOWN_FORMAT));
        return false;
    }
    const int quality = match.FormatID == ImageFormatId::Jpeg ? 100 : -1;
    if (image->Save(path, *match.encoder, quality, *m_fileWriter) != Status::Ok) {
        Ui().ShowError(LoadString(IDS_SAVE_IMAGE_FAILED));
        return false;
    }
    SetModifiedFlag(false);
    return true;
}

} // namespace voska
