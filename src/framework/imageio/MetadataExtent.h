// How much metadata a TIFF or WebP file carries, told from its structure alone, for files whose metadata a library
// reads whole.
#pragma once

#include "framework/imageio/ImageMetadata.h"

class QFile;
class QIODevice;

namespace voska {

// Where a packet of XMP lies in the file.
struct XmpSpan {
    qint64 at = 0;
    qint64 size = 0;
    qint64 tiffEntry = -1; // where a TIFF's entry for it is
};

enum class MetadataContainer { None, Tiff, Webp };

struct MetadataExtent {
    MetadataContainer container = MetadataContainer::None;
    qint64 bytes = 0;                // counted until it passes kMaxMetadataBytes
    std::vector<MetadataPart> parts; // the parts seen, each once
    std::vector<qint64> tiffEntries; // where the TIFF entries are whose data count, other than the pixels' own
    std::vector<XmpSpan> xmp;
};

// For a TIFF, the directories' entries and the data they point at, in every directory Exiv2 reads (the chain from
// the first, the sub-images, the EXIF, GPS and interoperability ones); for a WebP, the chunks' headers and the
// profile, EXIF and XMP chunks. Nothing for any other file.
MetadataExtent MetadataExtentOf(QIODevice& file);

// For a TIFF or WebP whose metadata pass kMaxMetadataBytes, the file as its pixel decoder may be handed it: those
// decoders would load the metadata whole. A TIFF's large entries are emptied in a private mapping of `file`, which
// must stay open; a WebP is copied without them. Empty for any other file.
QByteArray WithoutLargeMetadata(QFile& file);

// The XMP packets that `extent` found, read from `file`.
std::vector<QByteArray> XmpPackets(QIODevice& file, const MetadataExtent& extent);
// The file without its XMP, as a TIFF's or WebP's metadata reader may be handed it when the packets are more than
// the XMP parser should take; as above, `file` must stay open.
QByteArray WithoutXmp(QFile& file, const MetadataExtent& extent);

} // namespace voska
