// JPEG through libjpeg-turbo: decoding straight into the document's pixel format, and encoding with
// full-resolution chroma (so that repeated saves do not blur colours) straight into the file, metadata included.
#include "framework/imageio/JpegFile.h"

#include "framework/imageio/Bitmap.h"

#include <QFile>
#include <QIODevice>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <jpeglib.h>
#include <jerror.h>
#include <vector>

namespace voska {
namespace {

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

[[noreturn]] void OnJpegError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

void IgnoreJpegMessage(j_common_ptr) {}

// The codec's errors jump back to `errors.jump`; its warnings are dropped.
jpeg_error_mgr* UseErrorManager(ErrorManager& errors)
{
    jpeg_std_error(&errors.base);
    errors.base.error_exit = OnJpegError;
    errors.base.output_message = IgnoreJpegMessage;
    return &errors.base;
}

// Hands the compressed bytes to the device in blocks, so the file never waits in memory as a whole.
struct DeviceDestination {
    jpeg_destination_mgr base;
    QIODevice* device;
    std::vector<JOCTET> block;
};

void StartBlock(j_compress_ptr info)
{
    auto* destination = reinterpret_cast<DeviceDestination*>(info->dest);
    destination->base.next_output_byte = destination->block.data();
    destination->base.free_in_buffer = destination->block.size();
}

void WriteBlock(j_compress_ptr info, size_t length)
{
    auto* destination = reinterpret_cast<DeviceDestination*>(info->dest);
    if (destination->device->write(reinterpret_cast<const char*>(destination->block.data()), qint64(length))
        != qint64(length))
        ERREXIT(info, JERR_FILE_WRITE);
}

boolean OnBlockFull(j_compress_ptr info)
{
    auto* destination = reinterpret_cast<DeviceDestination*>(info->dest);
    WriteBlock(info, destination->block.size());
    StartBlock(info);
    return TRUE;
}

void OnFinish(j_compress_ptr info)
{
    auto* destination = reinterpret_cast<DeviceDestination*>(info->dest);
    WriteBlock(info, destination->block.size() - destination->base.free_in_buffer);
}

constexpr char kExifHeader[] = "Exif\0"; // and the terminating zero: six bytes
constexpr char kXmpHeader[] = "http://ns.adobe.com/xap/1.0/"; // and the terminating zero
constexpr char kExtendedXmpHeader[] = "http://ns.adobe.com/xmp/extension/"; // and the terminating zero
constexpr qsizetype kMaxMarkerData = 65533;
// An extended XMP marker: its header, the GUID, the length of the whole extended packet and this portion's offset.
constexpr qsizetype kExtendedXmpLead = qsizetype(sizeof kExtendedXmpHeader) + 32 + 4 + 4;

void AppendBigEndian32(QByteArray* bytes, quint32 value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes->append(char(value >> shift));
}

quint32 BigEndian32(const uchar* bytes)
{
    return quint32(bytes[0]) << 24 | quint32(bytes[1]) << 16 | quint32(bytes[2]) << 8 | quint32(bytes[3]);
}

// The markers of an extended XMP packet, in order of their offsets.
std::vector<QByteArray> ExtendedXmpMarkers(const JpegXmp& xmp)
{
    std::vector<QByteArray> markers;
    const qsizetype portion = kMaxMarkerData - kExtendedXmpLead;
    for (qsizetype offset = 0; offset < xmp.extended.size(); offset += portion) {
        QByteArray marker(kExtendedXmpHeader, sizeof kExtendedXmpHeader);
        marker += xmp.guid;
        AppendBigEndian32(&marker, quint32(xmp.extended.size()));
        AppendBigEndian32(&marker, quint32(offset));
        marker += xmp.extended.mid(offset, portion);
        markers.push_back(marker);
    }
    return markers;
}

// A marker's header and data as one block; empty when it does not fit into one marker.
QByteArray MarkerData(const char* header, qsizetype headerSize, const QByteArray& data)
{
    if (data.isEmpty() || headerSize + data.size() > kMaxMarkerData)
        return {};
    return QByteArray(header, headerSize) + data;
}

// The image's rows and the colour space libjpeg reads them in; formats other than the common ones go through
// Qt's conversion to RGB888 as they always did, so that their bytes stay as before.
QImage RowsForJpeg(const QImage& image, J_COLOR_SPACE* space, int* components)
{
    switch (image.format()) {
    case QImage::Format_RGB32:
        *space = JCS_EXT_BGRX;
        *components = 4;
        return image;
    case QImage::Format_BGR888:
        *space = JCS_EXT_BGR;
        *components = 3;
        return image;
    case QImage::Format_RGB888:
        *space = JCS_RGB;
        *components = 3;
        return image;
    case QImage::Format_Grayscale8:
    case QImage::Format_Grayscale16:
        *space = JCS_GRAYSCALE;
        *components = 1;
        return image.convertToFormat(QImage::Format_Grayscale8);
    default:
        *space = JCS_RGB;
        *components = 3;
        return image.convertToFormat(QImage::Format_RGB888);
    }
}

} // namespace

bool EncodeJpeg(const QImage& image, int quality, const ImageMetadata& metadata, QIODevice& device)
{
    if (image.isNull())
        return false;
    J_COLOR_SPACE space = JCS_RGB;
    int components = 3;
    const QImage rows = RowsForJpeg(image, &space, &components);
    if (rows.isNull())
        return false;
    const QByteArray exif = MarkerData(kExifHeader, 6, UprightExif(metadata.exif, rows.width(), rows.height()));
    const JpegXmp splitXmp = SplitXmp(metadata.xmp, kMaxMarkerData - qsizetype(sizeof kXmpHeader));
    const QByteArray xmp = MarkerData(kXmpHeader, sizeof kXmpHeader, splitXmp.main);
    const std::vector<QByteArray> extendedXmp = ExtendedXmpMarkers(splitXmp);

    jpeg_compress_struct info {};
    ErrorManager errors {};
    DeviceDestination destination {{}, &device, std::vector<JOCTET>(size_t(1) << 16)};
    destination.base.init_destination = StartBlock;
    destination.base.empty_output_buffer = OnBlockFull;
    destination.base.term_destination = OnFinish;
    info.err = UseErrorManager(errors);
    // Nothing with a destructor may be created between setjmp and the end of the compression.
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    info.dest = &destination.base;
    info.image_width = JDIMENSION(rows.width());
    info.image_height = JDIMENSION(rows.height());
    info.input_components = components;
    info.in_color_space = space;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    for (int c = 0; c < info.num_components; ++c) {
        info.comp_info[c].h_samp_factor = 1;
        info.comp_info[c].v_samp_factor = 1;
    }
    info.optimize_coding = TRUE;
    jpeg_start_compress(&info, TRUE);
    if (!exif.isEmpty())
        jpeg_write_marker(&info, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(exif.constData()), unsigned(exif.size()));
    if (!xmp.isEmpty())
        jpeg_write_marker(&info, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(xmp.constData()), unsigned(xmp.size()));
    for (const QByteArray& marker : extendedXmp)
        jpeg_write_marker(&info, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(marker.constData()), unsigned(marker.size()));
    if (!metadata.icc.isEmpty())
        jpeg_write_icc_profile(&info, reinterpret_cast<const JOCTET*>(metadata.icc.constData()), unsigned(metadata.icc.size()));
    for (qsizetype at = 0; at < metadata.comment.size(); at += kMaxMarkerData)
        jpeg_write_marker(&info, JPEG_COM, reinterpret_cast<const JOCTET*>(metadata.comment.constData() + at),
            unsigned(std::min(kMaxMarkerData, metadata.comment.size() - at)));
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rows.constScanLine(int(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

namespace {

// Reads the header and sets the output colour space; false for a file this decoder leaves to Qt's.
bool StartDecoding(jpeg_decompress_struct& info, ErrorManager& errors, std::FILE* file)
{
    if (setjmp(errors.jump))
        return false;
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    if (info.jpeg_color_space == JCS_GRAYSCALE)
        info.out_color_space = JCS_GRAYSCALE;
    else if (info.jpeg_color_space == JCS_YCbCr || info.jpeg_color_space == JCS_RGB)
        info.out_color_space = JCS_EXT_BGRA;
    else
        return false;
    return true;
}

bool ReadApp1Markers(jpeg_decompress_struct& info, ErrorManager& errors, std::FILE* file)
{
    if (setjmp(errors.jump))
        return false;
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_save_markers(&info, JPEG_APP0 + 1, 0xffff);
    jpeg_read_header(&info, TRUE);
    return true;
}

// The portions of the extended XMP packet with this GUID put together; empty unless they cover it all.
QByteArray JoinExtendedXmp(jpeg_saved_marker_ptr marker, const QByteArray& guid)
{
    constexpr quint32 kMaxExtendedXmp = 64u << 20; // far beyond any real packet; a damaged length stops here
    QByteArray extended;
    quint32 covered = 0;
    for (; marker; marker = marker->next) {
        const auto* data = reinterpret_cast<const char*>(marker->data);
        if (marker->data_length <= unsigned(kExtendedXmpLead)
            || QByteArray::fromRawData(data, sizeof kExtendedXmpHeader) != QByteArray(kExtendedXmpHeader, sizeof kExtendedXmpHeader)
            || QByteArray::fromRawData(data + sizeof kExtendedXmpHeader, 32) != guid)
            continue;
        const quint32 total = BigEndian32(marker->data + sizeof kExtendedXmpHeader + 32);
        const quint32 offset = BigEndian32(marker->data + sizeof kExtendedXmpHeader + 36);
        const quint32 length = marker->data_length - unsigned(kExtendedXmpLead);
        if (total > kMaxExtendedXmp || (!extended.isEmpty() && quint32(extended.size()) != total) || offset > total
            || length > total - offset)
            return {};
        if (extended.isEmpty())
            extended = QByteArray(qsizetype(total), '\0');
        std::memcpy(extended.data() + offset, marker->data + kExtendedXmpLead, length);
        covered += length;
    }
    return covered == quint32(extended.size()) ? extended : QByteArray();
}

bool DecodeRows(jpeg_decompress_struct& info, ErrorManager& errors, uchar* first, qsizetype stride)
{
    if (setjmp(errors.jump))
        return false;
    jpeg_start_decompress(&info);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = first + qsizetype(info.output_scanline) * stride;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    return true;
}

} // namespace

QByteArray ReadExtendedXmp(const QString& path, const QByteArray& guid)
{
    std::FILE* file = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!file)
        return {};
    jpeg_decompress_struct info {};
    ErrorManager errors {};
    info.err = UseErrorManager(errors);
    QByteArray extended;
    if (ReadApp1Markers(info, errors, file))
        extended = JoinExtendedXmp(info.marker_list, guid);
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    return extended;
}

QImage DecodeJpeg(const QString& path, Status* status)
{
    *status = Status::UnknownImageFormat;
    std::FILE* file = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!file)
        return {};
    jpeg_decompress_struct info {};
    ErrorManager errors {};
    info.err = UseErrorManager(errors);
    QImage image;
    if (StartDecoding(info, errors, file)) {
        if (qint64(info.image_width) * info.image_height * 4 > kMaxDecodedBytes) {
            *status = Status::OutOfMemory;
        } else {
            const bool grey = info.out_color_space == JCS_GRAYSCALE;
            image = NewImage(int(info.image_width), int(info.image_height),
                grey ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
            if (!image.isNull() && DecodeRows(info, errors, image.bits(), image.bytesPerLine()))
                *status = Status::Ok;
            else
                image = QImage();
            // The resolution as Qt's reader records it, which PNG's pHYs carries on.
            const double perMeter = info.density_unit == 1 ? 100.0 / 2.54 : info.density_unit == 2 ? 100.0 : 0.0;
            if (!image.isNull() && perMeter > 0) {
                image.setDotsPerMeterX(int(perMeter * info.X_density));
                image.setDotsPerMeterY(int(perMeter * info.Y_density));
            }
        }
    }
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    return image;
}

} // namespace voska
