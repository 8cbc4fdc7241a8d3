// JPEG through libjpeg-turbo: decoding straight into the document's pixel format, encoding with metadata.
#pragma once

#include "framework/imageio/CodecProgress.h"
#include "framework/imageio/ImageMetadata.h"

#include <QImage>

#include <vector>

class QIODevice;
struct jpeg_compress_struct;

namespace voska {

enum class Status;
struct PixelDamage;

// Encodes with full-resolution chroma at `quality` 0..100, with whatever of `metadata` a JPEG can hold; what it
// cannot hold is added to `losses`. Tells `progress` the rows written.
bool EncodeJpeg(const QImage& image, int quality, const ImageMetadata& metadata, QIODevice& device,
                MetadataLosses* losses = nullptr, CodecProgress* progress = nullptr);

// The metadata markers of a JPEG whose pixels are `width` x `height`, stored in EXIF `orientation`, made before its
// compression starts; what a JPEG cannot hold of `metadata` is added to `losses`.
struct JpegMarkersToWrite {
    QByteArray exif;                     // each with its header
    QByteArray xmp;
    std::vector<QByteArray> extendedXmp;
    QByteArray icc;                      // the whole profile, spread over markers when written
    QByteArray comment;                  // spread over markers when written
};
JpegMarkersToWrite PrepareJpegMarkers(const ImageMetadata& metadata, int width, int height, int orientation,
                                      MetadataLosses* losses);
// Writes them, right after the compression has started.
void WriteJpegMarkers(jpeg_compress_struct* info, const JpegMarkersToWrite& markers);

// Decodes a grey or colour JPEG as stored, not turned upright. Null with `status` UnknownImageFormat for a
// file it leaves to Qt's reader (CMYK, unreadable headers), OutOfMemory when the picture is too large to decode.
// A cut-off or damaged file decodes with the rows from the damage on made up, which `damage` describes. Tells
// `progress` the rows decoded.
QImage DecodeJpeg(const QString& path, Status* status, PixelDamage* damage, CodecProgress* progress = nullptr);

// The metadata markers of a JPEG as they stand, read up to its pixels, with no more than kMaxMetadataBytes kept.
struct JpegMetadataMarkers {
    QByteArray exif;                     // the first EXIF block, without "Exif\0\0"
    QByteArray xmp;                      // the first (main) XMP packet
    std::vector<QByteArray> extendedXmp; // each: GUID, total length, offset, portion
    std::vector<QByteArray> icc;         // each: number, count, portion
    QByteArray comment;                  // every comment marker joined
    std::vector<MetadataPart> overLimit; // parts left out for the bound
};
JpegMetadataMarkers ReadJpegMarkers(const QString& path);

// The extended XMP packet with this GUID from its portions; empty unless they cover it all.
QByteArray JoinExtendedXmp(const std::vector<QByteArray>& portions, const QByteArray& guid);
// The profile from its chunks in any order; empty unless every number from 1 to the count is there once.
QByteArray JoinIccProfile(const std::vector<QByteArray>& chunks);

} // namespace voska
