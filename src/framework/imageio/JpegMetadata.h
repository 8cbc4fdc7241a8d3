// JPEG metadata: the markers that hold it, read up to the pixels, and XMP and profiles spread over several markers.
#pragma once

#include "framework/imageio/ImageMetadata.h"

#include <vector>

namespace voska {

// The headers that open each kind of marker, each with its terminating zero.
constexpr char kExifHeader[] = "Exif\0"; // six bytes
constexpr char kXmpHeader[] = "http://ns.adobe.com/xap/1.0/";
constexpr char kExtendedXmpHeader[] = "http://ns.adobe.com/xmp/extension/";
constexpr char kIccHeader[] = "ICC_PROFILE"; // then the marker's number and the count
constexpr qsizetype kMaxMarkerData = 65533;
constexpr qsizetype kIccPortion = kMaxMarkerData - qsizetype(sizeof kIccHeader) - 2;
// The markers of a profile are numbered in one byte.
constexpr qsizetype kMaxIccMarkers = 255;

// Reads the metadata markers of a JPEG part by part, within kMaxMetadataBytes: a part that cannot be read is left
// empty and added to `losses`. The main and extended XMP packets are joined into one.
void ReadJpegMetadata(const QString& path, ImageMetadata* metadata, MetadataLosses* losses);

// XMP as a JPEG holds it. One marker takes a packet of up to `limit` bytes; a larger one is split the standard
// way: the main packet names the GUID of an extended one (xmpNote:HasExtendedXMP), which takes the largest
// properties and is spread over markers of its own.
struct JpegXmp {
    QByteArray main;     // empty when the packet cannot be read
    QByteArray extended; // empty when the packet fits as it is
    QByteArray guid;     // 32 upper-case hexadecimal digits, the MD5 of `extended`
};
// Empty `main` when the packet cannot be parsed.
JpegXmp SplitXmp(const QByteArray& packet, qsizetype limit);
// The markers of the extended packet, in order of their offsets.
std::vector<QByteArray> ExtendedXmpMarkers(const JpegXmp& xmp);

// A marker's header and data as one block; empty when it does not fit into one marker.
QByteArray MarkerData(const char* header, qsizetype headerSize, const QByteArray& data);

} // namespace voska
