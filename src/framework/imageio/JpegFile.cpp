// JPEG through libjpeg-turbo: decoding straight into the document's pixel format, and encoding with
// full-resolution chroma (so that repeated saves do not blur colours) straight into the file, metadata included.
#include "framework/imageio/JpegFile.h"

#include "framework/imageio/Bitmap.h"
#include "framework/imageio/JpegMetadata.h"
#include "framework/imageio/XmpParseLimit.h"

#include <QFile>
#include <QIODevice>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>
#include <optional>
#include <vector>

namespace voska {
namespace {

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    bool multiScan = false; // known once the header is read
    // Where the first warning came: damaged data, or the end of a cut-off file, from which on the decoder makes up
    // the rest.
    std::optional<PixelDamage> damage;
};

[[noreturn]] void OnJpegError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

void IgnoreJpegMessage(j_common_ptr) {}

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
    jpeg_std_error(&errors.base);
    errors.base.error_exit = OnJpegError;
    errors.base.output_message = IgnoreJpegMessage;
    errors.base.emit_message = OnJpegMessage;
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
    const QByteArray uprightExif = UprightExif(metadata.exif, rows.width(), rows.height(), ExifRoom::JpegMarker, &lost);
    const QByteArray exif = MarkerData(kExifHeader, 6, uprightExif);
    if (exif.isEmpty() && !uprightExif.isEmpty())
        AddLoss(&lost, {MetadataPart::Exif, LossReason::FormatLimit});
    const JpegXmp splitXmp = SplitXmp(metadata.xmp, kMaxMarkerData - qsizetype(sizeof kXmpHeader));
    if (!metadata.xmp.isEmpty() && splitXmp.main.isEmpty()) {
        const LossReason reason = XmpWithinParseLimit({metadata.xmp}) ? LossReason::CannotSplit : LossReason::TooComplex;
        AddLoss(&lost, {MetadataPart::Xmp, reason});
    }
    const QByteArray xmp = MarkerData(kXmpHeader, sizeof kXmpHeader, splitXmp.main);
    const std::vector<QByteArray> extendedXmp = ExtendedXmpMarkers(splitXmp);
    // The markers of a profile are numbered in one byte.
    const bool iccFits = metadata.icc.size() <= kMaxIccMarkers * kIccPortion;
    if (!iccFits)
        AddLoss(&lost, {MetadataPart::Icc, LossReason::FormatLimit});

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
    if (!metadata.icc.isEmpty() && iccFits)
        jpeg_write_icc_profile(&info, reinterpret_cast<const JOCTET*>(metadata.icc.constData()), unsigned(metadata.icc.size()));
    for (qsizetype at = 0; at < metadata.comment.size(); at += kMaxMarkerData)
        jpeg_write_marker(&info, JPEG_COM, reinterpret_cast<const JOCTET*>(metadata.comment.constData() + at),
            unsigned(std::min(kMaxMarkerData, metadata.comment.size() - at)));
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
