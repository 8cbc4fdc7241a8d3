// JPEG through libjpeg, with full-resolution chroma so that repeated saves do not blur colours.
#include "framework/ImageCodecs.h"

#include <QIODevice>

#include <csetjmp>
#include <cstdlib>
#include <jpeglib.h>

namespace voska {
namespace {

// Encodes a QImage as JPEG in memory with libjpeg, then hands the finished bytes to the device in
// a single write. The pixels are first converted to 8-bit grey or RGB, and the rows go to the
// compressor one at a time. A libjpeg error enters OnJpegError, which jumps back to the setjmp in
// EncodeJpeg. For that, base must stay the first member, because info->err points at base and is
// cast back to the whole struct.
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

// libjpeg requires that error_exit does not return; its default handler would end the process.
[[noreturn]] void OnJpegError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

void IgnoreJpegMessage(j_common_ptr) {}

} // namespace

bool EncodeJpeg(const QImage& image, int quality, QIODevice& device)
{
    if (image.isNull())
        return false;
    const bool grey = image.format() == QImage::Format_Grayscale8 || image.format() == QImage::Format_Grayscale16;
    const QImage rows = image.convertToFormat(grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    if (rows.isNull())
        return false;

    jpeg_compress_struct info {};
    ErrorManager errors {};
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = OnJpegError;
    errors.base.output_message = IgnoreJpegMessage;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Nothing with a destructor may live between setjmp and the end of the compression.
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(rows.width());
    info.image_height = JDIMENSION(rows.height());
    info.input_components = grey ? 1 : 3;
    info.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    for (int c = 0; c < info.num_components; ++c) {
        // This must follow jpeg_set_defaults, which halves the chroma of colour images, and
        // precede jpeg_start_compress, which fixes the layout.
        info.comp_info[c].h_samp_factor = 1;
        info.comp_info[c].v_samp_factor = 1;
    }
    info.optimize_coding = TRUE;
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rows.constScanLine(int(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);

    // A short write counts as failure, although some bytes may already have reached the device.
    const bool written = device.write(reinterpret_cast<const char*>(buffer), qint64(size)) == qint64(size);
    std::free(buffer);
    return written;
}

} // namespace voska
