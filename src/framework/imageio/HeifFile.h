// HEIF and AVIF files through libheif: what they hold, their pixels and their metadata, in and out.
#pragma once

#include "framework/imageio/CodecProgress.h"
#include "framework/imageio/ImageMetadata.h"

#include <QImage>
#include <QSize>
#include <QString>

class QIODevice;

namespace voska {

enum class Status;

enum class HeifCodec { Hevc, Av1 };

// Whether the file starts as a HEIF or AVIF file does.
bool IsHeifFile(const QString& path);

// The primary picture's size as it shows, its rotation applied, before anything is decoded; invalid when unknown.
QSize ReadHeifSize(const QString& path);

// The primary picture upright, as the container's rotation and mirroring leave it, with its alpha; 10- and 12-bit
// pictures at 16 bits a channel. Its metadata go into `metadata`, what of them could not be read into `losses`. Null
// with `status` set on failure: OutOfMemory over the decoding limit, Damaged for a file libheif cannot decode.
// A large grid tells `progress` how many of its tiles are decoded.
QImage DecodeHeif(const QString& path, Status* status, ImageMetadata* metadata, MetadataLosses* losses,
                  const ProgressReport& progress);

// Whether this installation's libheif has an encoder for `codec`.
bool HaveHeifEncoder(HeifCodec codec);

// Encodes `image` at `quality` (0..100; 100 lossless where the encoder offers it) with its EXIF, XMP and colour
// description, at `metadata.bitDepth` bits for a picture of more than 8 bits a channel. False on failure.
bool EncodeHeif(const QImage& image, HeifCodec codec, int quality, const ImageMetadata& metadata, QIODevice& device,
                MetadataLosses* losses);

} // namespace voska
