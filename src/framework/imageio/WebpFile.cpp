// WebP through libwebp: the picture encoded, then wrapped with its metadata chunks by the muxer.
#include "framework/imageio/WebpFile.h"

#include <QIODevice>
#include <QtEndian>

#include <webp/encode.h>
#include <webp/mux.h>

#include <memory>

namespace voska {

// Reads and writes WebP at the container level. One entry point walks the RIFF chunks of an open
// file to tell lossless from lossy, moving the file's position and not restoring it. The other
// encodes the pixels to a bitstream in memory, hands that and the metadata to a mux, and writes
// the assembled bytes to the device in one go. The mux borrows its buffers, so they must stay
// alive and unchanged until assembly is done.
bool IsLosslessWebp(QIODevice& file)
{
    if (!file.seek(0) || !file.read(4).startsWith("RIFF") || !file.seek(8) || file.read(4) != "WEBP")
        return false;
    // The chunks in turn, up to the first that holds the picture.
    for (qint64 at = 12; file.seek(at);) {
        const QByteArray header = file.read(8);
        // Also ends the walk when a chunk's size leads past the end of the file.
        if (header.size() < 8)
            return false;
        if (header.startsWith("VP8L"))
            return true;
        if (header.startsWith("VP8 ") || header.startsWith("ANIM"))
            return false;
        const quint32 size = qFromLittleEndian<quint32>(header.constData() + 4);
        // RIFF pads odd-sized chunks with one byte that the size leaves out: a chunk at 12 with
        // size 5 puts the next at 12 + 8 + 5 + 1 = 26.
        at += 8 + qint64(size) + (size & 1);
    }
    return false;
}

namespace {

// Frees the pixel buffers libwebp allocated, not the struct itself, which lives on the stack.
struct PictureFree {
    void operator()(WebPPicture* picture) const { WebPPictureFree(picture); }
};
struct MuxDelete {
    void operator()(WebPMux* mux) const { WebPMuxDelete(mux); }
};

struct EncodeProgress {
    CodecProgress* progress;
};

WebPData DataOf(const QByteArray& bytes)
{
    return {reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())};
}

// The bare bitstream of the picture, in a RIFF container without metadata.
QByteArray EncodePicture(const QImage& image, int quality, bool lossless, CodecProgress* progress)
{
    WebPConfig config;
    if (!WebPConfigInit(&config))
        return {};
    // For lossless output libwebp takes this as effort: higher is slower and smaller, with the
    // same pixels.
    config.quality = float(quality);
    config.lossless = lossless;
    config.exact = lossless; // a lossless file keeps the colours under transparent pixels too
    const bool alpha = image.hasAlphaChannel();
    // Qt's 32-bit pixels lie in memory as blue, green, red, alpha.
    const QImage pixels = image.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    WebPPicture picture;
    if (pixels.isNull() || !WebPPictureInit(&picture))
        return {};
    const std::unique_ptr<WebPPicture, PictureFree> owned(&picture);
    // Must be set before the import, which would otherwise convert the pixels to YUV and lose
    // colour detail.
    picture.use_argb = 1;
    picture.width = pixels.width();
    picture.height = pixels.height();
    const int stride = int(pixels.bytesPerLine());
    const bool imported = alpha ? WebPPictureImportBGRA(&picture, pixels.constBits(), stride)
                                : WebPPictureImportBGRX(&picture, pixels.constBits(), stride);
    if (!imported)
        return {};
    EncodeProgress state {progress};
    // A pointer to a local is enough, as the hook runs only inside WebPEncode below.
    picture.user_data = &state;
    picture.progress_hook = [](int percent, const WebPPicture* current) {
        auto* state = static_cast<EncodeProgress*>(current->user_data);
        if (state->progress)
            (*state->progress)(percent, 100);
        // Zero would make libwebp abort the encoding.
        return 1;
    };
    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    picture.writer = WebPMemoryWrite;
    picture.custom_ptr = &writer;
    const bool encoded = WebPEncode(&config, &picture);
    QByteArray bitstream =
        encoded ? QByteArray(reinterpret_cast<const char*>(writer.mem), qsizetype(writer.size)) : QByteArray();
    // The bytes were copied above; the writer's memory is released whether or not the encoding
    // succeeded.
    WebPMemoryWriterClear(&writer);
    return bitstream;
}

} // namespace

bool EncodeWebp(const QImage& image, int quality, const ImageMetadata& metadata, QIODevice& device,
                MetadataLosses* losses, CodecProgress* progress)
{
    if (image.width() > kMaxWebpSide || image.height() > kMaxWebpSide)
        return false;
    const QByteArray bitstream = EncodePicture(image, quality, metadata.lossless, progress);
    const std::unique_ptr<WebPMux, MuxDelete> mux(WebPMuxNew());
    if (bitstream.isEmpty() || !mux)
        return false;
    const WebPData picture = DataOf(bitstream);
    // The last argument, 0, makes the mux refer to `bitstream` rather than copy it.
    if (WebPMuxSetImage(mux.get(), &picture, 0) != WEBP_MUX_OK)
        return false;
    const QByteArray exif = UprightExif(metadata.exif, image.width(), image.height(), ExifRoom::Unlimited, losses);
    const std::pair<const char*, const QByteArray*> chunks[] = {
        {"ICCP", &metadata.icc}, {"EXIF", &exif}, {"XMP ", &metadata.xmp}};
    for (const auto& [fourcc, bytes] : chunks) {
        const WebPData data = DataOf(*bytes);
        // Empty parts get no chunk; one that is refused fails the whole file.
        if (!bytes->isEmpty() && WebPMuxSetChunk(mux.get(), fourcc, &data, 0) != WEBP_MUX_OK)
            return false;
    }
    if (!metadata.comment.isEmpty())
        AddLoss(losses, {MetadataPart::Comment, LossReason::NoPlace});
    WebPData assembled;
    WebPDataInit(&assembled);
    if (WebPMuxAssemble(mux.get(), &assembled) != WEBP_MUX_OK)
        return false;
    const bool written =
        device.write(reinterpret_cast<const char*>(assembled.bytes), qint64(assembled.size)) == qint64(assembled.size);
    // WebPMuxAssemble allocated this buffer, so it is freed even after a short write.
    WebPDataClear(&assembled);
    return written;
}

} // namespace voska
