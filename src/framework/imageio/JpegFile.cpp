// JPEG through libjpeg-turbo: decoding straight into the document's pixel format, and encoding with
// full-resolution chroma (so that repeated saves do not blur colours) straight into the file, metadata included.
#include "framework/imageio/JpegFile.h"

#include "framework/imageio/Bitmap.h"
#include "framework/imageio/JpegLib.h"
#include "framework/imageio/XmpParseLimit.h"

#include <QFile>
#include <QIODevice>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <jpeglib.h>
#include <jerror.h>
#include <optional>
#include <vector>

namespace voska {
namespace {

struct ErrorManager : JpegErrorJump {
    bool multiScan = false; // known once the header is read
    // Where the first warning came: damaged data, or the end of a cut-off file, from which on the decoder makes up
    // the rest.
    std::optional<PixelDamage> damage;
};

void OnJpegMessage(j_common_ptr info, int level)
{
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    if (level >= 0 || errors->damage || info->is_decompressor == FALSE)
        return;
    const auto* decoder = reinterpret_cast<j_decompress_ptr>(info);
    PixelDamage damage;
    if (errors->multiScan) {
        // Such a file is read whole before its first row comes out, and each scan refines every row: the rows the
        // interrupted scan did not reach are grey in the first scan and coarse after it.
        damage.share = 1.0 - double(decoder->input_iMCU_row) / decoder->total_iMCU_rows;
        damage.coarse = decoder->input_scan_number > 1 || decoder->input_iMCU_row >= decoder->total_iMCU_rows;
    } else {
        damage.share =
            decoder->output_height == 0 ? 1.0 : 1.0 - double(decoder->output_scanline) / decoder->output_height;
    }
    errors->damage = damage;
}

// The codec's errors jump back to `errors.jump`; its warnings are noted, not printed.
jpeg_error_mgr* UseErrorManager(ErrorManager& errors)
{
    UseJumpingErrors(errors);
    errors.base.emit_message = OnJpegMessage;
    return &errors.base;
}

constexpr char kExifHeader[] = "Exif\0"; // and the terminating zero: six bytes
constexpr char kXmpHeader[] = "http://ns.adobe.com/xap/1.0/"; // and the terminating zero
constexpr char kExtendedXmpHeader[] = "http://ns.adobe.com/xmp/extension/"; // and the terminating zero
constexpr qsizetype kMaxMarkerData = 65533;
constexpr char kIccHeader[] = "ICC_PROFILE"; // and the terminating zero, then the marker's number and the count
constexpr qsizetype kIccLead = qsizetype(sizeof kIccHeader) + 2;
constexpr qsizetype kIccPortion = kMaxMarkerData - kIccLead;
constexpr qsizetype kMaxIccMarkers = 255;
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
// Qt's conversion to RGB888 as they always did, so that their bytes stay as before. A grey picture whose profile
// describes colour is written in colour, so that the profile fits it.
QImage RowsForJpeg(const QImage& image, const QByteArray& icc, J_COLOR_SPACE* space, int* components)
{
    const bool grey = image.format() == QImage::Format_Grayscale8 || image.format() == QImage::Format_Grayscale16;
    if (grey && IccColourSpace(icc) == "RGB ") {
        *space = JCS_EXT_BGRX;
        *components = 4;
        return image.convertToFormat(QImage::Format_RGB32);
    }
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

JpegMarkersToWrite PrepareJpegMarkers(const ImageMetadata& metadata, int width, int height, int orientation,
                                      MetadataLosses* losses)
{
    JpegMarkersToWrite markers;
    const QByteArray exif = ExifForPixels(metadata.exif, width, height, orientation, ExifRoom::JpegMarker, losses);
    markers.exif = MarkerData(kExifHeader, 6, exif);
    if (markers.exif.isEmpty() && !exif.isEmpty())
        AddLoss(losses, {MetadataPart::Exif, LossReason::FormatLimit});
    const JpegXmp splitXmp = SplitXmp(metadata.xmp, kMaxMarkerData - qsizetype(sizeof kXmpHeader));
    if (!metadata.xmp.isEmpty() && splitXmp.main.isEmpty()) {
        const LossReason reason = XmpWithinParseLimit({metadata.xmp}) ? LossReason::CannotSplit : LossReason::TooComplex;
        AddLoss(losses, {MetadataPart::Xmp, reason});
    }
    markers.xmp = MarkerData(kXmpHeader, sizeof kXmpHeader, splitXmp.main);
    markers.extendedXmp = ExtendedXmpMarkers(splitXmp);
    // The markers of a profile are numbered in one byte.
    if (metadata.icc.size() <= kMaxIccMarkers * kIccPortion)
        markers.icc = metadata.icc;
    else
        AddLoss(losses, {MetadataPart::Icc, LossReason::FormatLimit});
    markers.comment = metadata.comment;
    return markers;
}

void WriteJpegMarkers(jpeg_compress_struct* info, const JpegMarkersToWrite& markers)
{
    const auto write = [info](int code, const QByteArray& data, qsizetype at, qsizetype length) {
        jpeg_write_marker(info, code, reinterpret_cast<const JOCTET*>(data.constData() + at), unsigned(length));
    };
    if (!markers.exif.isEmpty())
        write(JPEG_APP0 + 1, markers.exif, 0, markers.exif.size());
    if (!markers.xmp.isEmpty())
        write(JPEG_APP0 + 1, markers.xmp, 0, markers.xmp.size());
    for (const QByteArray& marker : markers.extendedXmp)
        write(JPEG_APP0 + 1, marker, 0, marker.size());
    if (!markers.icc.isEmpty())
        jpeg_write_icc_profile(info, reinterpret_cast<const JOCTET*>(markers.icc.constData()), unsigned(markers.icc.size()));
    for (qsizetype at = 0; at < markers.comment.size(); at += kMaxMarkerData)
        write(JPEG_COM, markers.comment, at, std::min(kMaxMarkerData, markers.comment.size() - at));
}

bool EncodeJpeg(const QImage& image, int quality, const ImageMetadata& metadata, QIODevice& device,
                MetadataLosses* losses, CodecProgress* progress)
{
    if (image.isNull())
        return false;
    J_COLOR_SPACE space = JCS_RGB;
    int components = 3;
    const QImage rows = RowsForJpeg(image, metadata.icc, &space, &components);
    if (rows.isNull())
        return false;
    MetadataLosses lost;
    const JpegMarkersToWrite markers = PrepareJpegMarkers(metadata, rows.width(), rows.height(), 1, &lost);

    jpeg_compress_struct info {};
    ErrorManager errors {};
    DeviceDestination destination(device);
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
    WriteJpegMarkers(&info, markers);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rows.constScanLine(int(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
        if (progress)
            (*progress)(info.next_scanline, info.image_height);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    if (losses) {
        for (const MetadataLoss& loss : lost)
            AddLoss(losses, loss);
    }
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
    errors.multiScan = jpeg_has_multiple_scans(&info);
    if (info.jpeg_color_space == JCS_GRAYSCALE)
        info.out_color_space = JCS_GRAYSCALE;
    else if (info.jpeg_color_space == JCS_YCbCr || info.jpeg_color_space == JCS_RGB)
        info.out_color_space = JCS_EXT_BGRA;
    else
        return false;
    return true;
}

// Starts with the bytes of `prefix`, terminating zero included.
template <qsizetype N>
bool HasPrefix(const QByteArray& data, const char (&prefix)[N])
{
    return data.size() >= N && std::memcmp(data.constData(), prefix, N) == 0;
}

bool DecodeRows(jpeg_decompress_struct& info, ErrorManager& errors, uchar* first, qsizetype stride,
                CodecProgress* progress)
{
    if (setjmp(errors.jump))
        return false;
    jpeg_start_decompress(&info);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = first + qsizetype(info.output_scanline) * stride;
        jpeg_read_scanlines(&info, &row, 1);
        if (progress)
            (*progress)(info.output_scanline, info.output_height);
    }
    jpeg_finish_decompress(&info);
    return true;
}

} // namespace

JpegMetadataMarkers ReadJpegMarkers(const QString& path)
{
    JpegMetadataMarkers markers;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.read(2) != "\xff\xd8")
        return markers;
    qsizetype kept = 0;
    // Every part gets the room left of one budget, so that many large markers cost a bounded read.
    auto keep = [&](MetadataPart part, qsizetype length) {
        if (kept + length <= kMaxMetadataBytes) {
            kept += length;
            return true;
        }
        if (std::find(markers.overLimit.begin(), markers.overLimit.end(), part) == markers.overLimit.end())
            markers.overLimit.push_back(part);
        return false;
    };
    for (;;) {
        char byte = 0;
        if (!file.getChar(&byte))
            return markers;
        if (uchar(byte) != 0xff)
            continue; // not where a marker starts: damaged, look for the next one
        do {
            if (!file.getChar(&byte))
                return markers;
        } while (uchar(byte) == 0xff);
        const uchar code = uchar(byte);
        if (code == 0xda || code == 0xd9) // the pixels, or the end: the metadata comes before them
            return markers;
        if (code == 0x01 || (code >= 0xd0 && code <= 0xd8) || code == 0)
            continue; // markers without a length
        const QByteArray lengthBytes = file.read(2);
        if (lengthBytes.size() != 2)
            return markers;
        const qsizetype length = (qsizetype(uchar(lengthBytes[0])) << 8 | uchar(lengthBytes[1])) - 2;
        if (length < 0)
            return markers;
        const bool app1 = code == JPEG_APP0 + 1;
        const bool app2 = code == JPEG_APP0 + 2;
        if (!app1 && !app2 && code != JPEG_COM) {
            if (!file.seek(file.pos() + length))
                return markers;
            continue;
        }
        const MetadataPart part = app2 ? MetadataPart::Icc : code == JPEG_COM ? MetadataPart::Comment : MetadataPart::Exif;
        if (!keep(part, length)) {
            file.seek(file.pos() + length);
            continue;
        }
        const QByteArray data = file.read(length);
        if (data.size() != length)
            return markers;
        if (code == JPEG_COM) {
            markers.comment += data;
        } else if (app2) {
            if (HasPrefix(data, kIccHeader))
                markers.icc.push_back(data.mid(sizeof kIccHeader));
        } else if (HasPrefix(data, kExifHeader)) {
            if (markers.exif.isEmpty())
                markers.exif = data.mid(6);
        } else if (HasPrefix(data, kXmpHeader)) {
            if (markers.xmp.isEmpty())
                markers.xmp = data.mid(sizeof kXmpHeader);
        } else if (HasPrefix(data, kExtendedXmpHeader)) {
            markers.extendedXmp.push_back(data.mid(sizeof kExtendedXmpHeader));
        }
    }
}

QByteArray JoinExtendedXmp(const std::vector<QByteArray>& portions, const QByteArray& guid)
{
    constexpr qsizetype kGuidTotalOffset = 32 + 4 + 4;
    QByteArray extended;
    quint32 covered = 0;
    for (const QByteArray& portion : portions) {
        if (portion.size() <= kGuidTotalOffset || portion.left(32) != guid)
            continue;
        const auto* data = reinterpret_cast<const uchar*>(portion.constData());
        const quint32 total = BigEndian32(data + 32);
        const quint32 offset = BigEndian32(data + 36);
        const quint32 length = quint32(portion.size() - kGuidTotalOffset);
        if (total > quint32(kMaxMetadataBytes) || (!extended.isEmpty() && quint32(extended.size()) != total)
            || offset > total || length > total - offset)
            return {};
        if (extended.isEmpty())
            extended = QByteArray(qsizetype(total), '\0');
        std::memcpy(extended.data() + offset, data + kGuidTotalOffset, length);
        covered += length;
    }
    return covered == quint32(extended.size()) ? extended : QByteArray();
}

QByteArray JoinIccProfile(const std::vector<QByteArray>& chunks)
{
    // Each chunk: its number from 1, the count, then its portion. Any order; each number exactly once.
    if (chunks.empty() || chunks.size() > size_t(kMaxIccMarkers))
        return {};
    std::vector<const QByteArray*> byNumber(chunks.size(), nullptr);
    for (const QByteArray& chunk : chunks) {
        if (chunk.size() < 2 || uchar(chunk[1]) != chunks.size())
            return {};
        const size_t number = uchar(chunk[0]);
        if (number < 1 || number > chunks.size() || byNumber[number - 1])
            return {};
        byNumber[number - 1] = &chunk;
    }
    QByteArray profile;
    for (const QByteArray* chunk : byNumber)
        profile += chunk->mid(2);
    return profile;
}

QImage DecodeJpeg(const QString& path, Status* status, PixelDamage* damage, CodecProgress* progress)
{
    *status = Status::UnknownImageFormat;
    *damage = {};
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
            if (!image.isNull() && DecodeRows(info, errors, image.bits(), image.bytesPerLine(), progress))
                *status = Status::Ok;
            else
                image = QImage();
            if (!image.isNull() && errors.damage) {
                *damage = *errors.damage;
                damage->share = std::max(damage->share, 1.0 / image.height());
            }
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
