// TIFF: Qt writes the pixels, Exiv2 then puts the metadata into its tags.
#include "framework/imageio/TiffFile.h"

#include "framework/imageio/XmpParseLimit.h"

#include <QBuffer>
#include <QImageWriter>

#include <algorithm>
#include <iterator>

namespace voska {

bool IsTiffPixelLayoutTag(quint16 tag)
{
    // NewSubfileType, SubfileType, BitsPerSample, Compression, PhotometricInterpretation, StripOffsets,
    // SamplesPerPixel, RowsPerStrip, StripByteCounts, PlanarConfiguration, Predictor, ColorMap, TileWidth,
    // TileLength, TileOffsets, TileByteCounts, SubIFDs, ExtraSamples, SampleFormat, JPEGInterchangeFormat and its
    // length.
    constexpr quint16 kTags[] = {254, 255, 258, 259, 262, 273, 277, 278, 279, 284, 317, 320, 322, 323, 324, 325, 330,
        338, 339, 513, 514};
    return std::find(std::begin(kTags), std::end(kTags), tag) != std::end(kTags);
}

bool EncodeTiff(const QImage& image, int quality, const ImageMetadata& metadata, QIODevice& device,
                MetadataLosses* losses)
{
    QByteArray tiff;
    QBuffer buffer(&tiff);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "tiff");
    if (quality >= 0)
        writer.setQuality(quality);
    // The pixels alone, without copying them: Qt's writer would otherwise add the texts and the colour space the
    // picture was read with, which stripped metadata must not bring back.
    QImage pixels(image.constBits(), image.width(), image.height(), image.bytesPerLine(), image.format());
    pixels.setColorTable(image.colorTable());
    pixels.setDotsPerMeterX(image.dotsPerMeterX());
    pixels.setDotsPerMeterY(image.dotsPerMeterY());
    if (!writer.write(pixels))
        return false;
    // XMP that would not be read back is not written (WithMetadata leaves it out).
    if (losses && !XmpWithinParseLimit({metadata.xmp}))
        AddLoss(losses, {MetadataPart::Xmp, LossReason::TooComplex});
    // Tags Exiv2 cannot write are left out rather than the picture.
    const QByteArray withMetadata = metadata.Empty() ? QByteArray() : WithMetadata(tiff, metadata, image.width(), image.height());
    const QByteArray& file = withMetadata.isEmpty() ? tiff : withMetadata;
    return device.write(file) == file.size();
}

} // namespace voska
