// Fuzz target: any bytes as an image file whose metadata is read, written with a small picture into JPEG, PNG and
// TIFF, and read again: what was written must read back without a loss, upright, with the profile and comment as
// they were written.
#include "FuzzSupport.h"
#include "FuzzTargets.h"

#include "framework/imageio/ImageCodecs.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

namespace voska::fuzz {
namespace {

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    Require(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size(), "a file can be written");
}

} // namespace

int FuzzMetadataRoundTrip(const std::uint8_t* data, std::size_t size)
{
    QTemporaryDir dir;
    const QString input = dir.filePath(QStringLiteral("in"));
    WriteFile(input, QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    MetadataLosses readLosses;
    const ImageMetadata metadata = ReadImageMetadata(input, &readLosses);
    Require(metadata.orientation >= 1 && metadata.orientation <= 8, "an orientation in range");
    Require(metadata.icc.isEmpty() || IsIccProfile(metadata.icc), "only a checked profile is kept");
    // Grey, so that a colour profile also takes the way through a colour picture.
    const QImage picture = QImage(5, 3, QImage::Format_Grayscale8);
    const struct {
        ImageFormatId format;
        const char* name;
    } formats[] = {{ImageFormatId::Jpeg, "out.jpg"}, {ImageFormatId::Png, "out.png"}, {ImageFormatId::Tiff, "out.tif"}};
    for (const auto& format : formats) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        MetadataLosses writeLosses;
        Require(EncodeImage(picture, format.format, -1, metadata, buffer, &writeLosses), "the picture is written");
        const QString output = dir.filePath(QString::fromLatin1(format.name));
        WriteFile(output, buffer.data());
        MetadataLosses againLosses;
        const ImageMetadata again = ReadImageMetadata(output, &againLosses);
        Require(againLosses.empty(), "what was written reads back without a loss");
        Require(again.orientation == 1, "what was written is upright");
        const bool iccLost = std::any_of(writeLosses.begin(), writeLosses.end(),
            [](const MetadataLoss& loss) { return loss.part == MetadataPart::Icc; });
        Require(again.icc == (iccLost ? QByteArray() : metadata.icc), "the profile reads back as written");
        if (format.format == ImageFormatId::Jpeg)
            Require(again.comment == metadata.comment, "a JPEG's comment reads back as written");
    }
    return 0;
}

} // namespace voska::fuzz
