// Saving a picture that came from a JPEG as JPEG with the original's untouched blocks kept.
#include "document/VoskaDoc.h"

#include "framework/StringTable.h"

#include <QFileInfo>
#include <QIODevice>
#include <QSettings>

#include <mutex>

namespace voska {
namespace {

QString RefusalLine(KeepBlocksRefusal refusal)
{
    const unsigned reason[] = {IDS_JPEG_ORIGIN_CHANGED, IDS_JPEG_ORIGIN_UNREADABLE, IDS_JPEG_ORIGIN_KIND,
                               IDS_JPEG_ORIGIN_MEMORY};
    return LoadString(IDS_JPEG_BLOCKS_NOT_KEPT).arg(LoadString(reason[int(refusal)]));
}

// Whether both paths name one file; false when either does not exist.
bool SameFile(const QString& a, const QString& b)
{
    const QString canonical = QFileInfo(a).canonicalFilePath();
    return !canonical.isEmpty() && canonical == QFileInfo(b).canonicalFilePath();
}

QRect ToQRect(const ImageRect& area)
{
    return QRect(area.X, area.Y, area.Width, area.Height);
}

ImageRect FromQRect(const QRect& area)
{
    return {area.x(), area.y(), area.width(), area.height()};
}

} // namespace

bool KeepJpegBlocksSetting(const QSettings& settings)
{
    bool number = false;
    const int value = settings.value(kKeepJpegBlocksKey).toInt(&number);
    return !number || value != 0;
}

void CVoskaDoc::NoteChangedArea(const ImageRect& area)
{
    if (area.Width > 0 && area.Height > 0)
        m_changedAreas.push_back(area);
}

std::optional<bool> CVoskaDoc::SaveKeepingJpegBlocks(const QString& path, const ProgressReport& report,
                                                     MetadataLosses* losses, QStringList* notes)
{
    const bool replacesOrigin = SameFile(path, m_jpegOrigin->path);
    std::lock_guard lock(m_image->PixelLock());
    CodecProgress progress(report, qint64(m_image->GetWidth()) * m_image->GetHeight());
    std::vector<QRect> areas;
    for (const ImageRect& area : m_changedAreas)
        areas.push_back(ToQRect(area));
    KeepBlocksRefusal refusal {};
    const std::unique_ptr<JpegBlockSave> save = JpegBlockSave::Prepare(*m_jpegOrigin, m_image->Image(), areas,
        std::max<std::int64_t>(m_availableMemory(), 0), &refusal, &progress);
    if (!save) {
        notes->append(RefusalLine(refusal));
        return std::nullopt;
    }
    MetadataLosses lost;
    const bool written = m_fileWriter->Write(path, [&](QIODevice& device) {
        lost.clear(); // a writer may produce the file more than once
        return save->Write(m_metadata, device, &lost, &progress);
    });
    if (!written)
        return false;
    progress(1, 1);
    for (const MetadataLoss& loss : lost)
        AddLoss(losses, loss);
    if (!replacesOrigin)
        return true;
    // The file written is now the one whose blocks the next save keeps. The picture differs from its decoding in the
    // MCUs encoded anew, and may come to differ wherever a step is undone or redone.
    m_jpegOrigin = ReadJpegOrigin(path, m_jpegOrigin->orientation);
    m_changedAreas.clear();
    for (const QRect& area : save->ReencodedAreas())
        m_changedAreas.push_back(FromQRect(area));
    for (const HistoryStep& step : m_history) {
        if (step.pixels)
            NoteChangedArea(step.area);
    }
    return true;
}

} // namespace voska
