// Saving a picture that came from a JPEG as a JPEG again by keeping the original's DCT coefficients for every block
// the edits left alone and re-encoding only the MCUs that hold changed pixels, with the original's tables.
#pragma once

#include "framework/imageio/CodecProgress.h"
#include "framework/imageio/ImageMetadata.h"

#include <QImage>
#include <QRect>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QIODevice;

namespace voska {

// A JPEG file as it was when a picture was read from it: enough to tell later whether it is still that file.
struct JpegOrigin {
    QString path;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    QByteArray hash;
    int orientation = 1; // the EXIF orientation its pixels are stored in
};

// The record of the file at `path` as it stands, with `orientation`; nothing when it is not a JPEG or cannot be read.
std::optional<JpegOrigin> ReadJpegOrigin(const QString& path, int orientation);
// Whether the file's size and modification time are still those recorded.
bool IsUnchanged(const JpegOrigin& origin);

// Why the original's blocks cannot be kept, so that the picture is encoded whole instead.
enum class KeepBlocksRefusal { OriginChanged, OriginUnreadable, UnsupportedKind, OutOfMemory };

// The original's coefficients with the changed MCUs encoded anew, ready to be written.
class JpegBlockSave {
public:
    // Reads the original again and compares `upright` (the picture as shown, turned upright from the stored layout)
    // with the original's decoding wherever `changedAreas` (upright) say it may differ; every MCU with a differing
    // pixel is encoded from `upright` with the original's tables and sampling. The coefficients are held within
    // `memoryLimit` bytes (0 for no limit). Null with `refusal` set when the blocks cannot be kept. Tells `progress`
    // the first half of the save.
    static std::unique_ptr<JpegBlockSave> Prepare(const JpegOrigin& origin, const QImage& upright,
        const std::vector<QRect>& changedAreas, qint64 memoryLimit, KeepBlocksRefusal* refusal,
        CodecProgress* progress = nullptr);
    ~JpegBlockSave();
    JpegBlockSave(const JpegBlockSave&) = delete;
    JpegBlockSave& operator=(const JpegBlockSave&) = delete;

    // Writes the file in the original's mode (baseline or progressive) and restart interval, with what a JPEG can
    // hold of `metadata`, its EXIF orientation kept; what it cannot hold is added to `losses`. Tells `progress` the
    // second half of the save.
    bool Write(const ImageMetadata& metadata, QIODevice& device, MetadataLosses* losses,
               CodecProgress* progress = nullptr);

    // The MCUs encoded anew, in upright coordinates: where the written file's decoding differs from the picture.
    const std::vector<QRect>& ReencodedAreas() const { return m_reencoded; }

    struct Source;

private:
    explicit JpegBlockSave(std::unique_ptr<Source> source);

    std::unique_ptr<Source> m_source;
    std::vector<QRect> m_reencoded;
};

} // namespace voska
