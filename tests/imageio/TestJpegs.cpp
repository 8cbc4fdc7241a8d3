// Test JPEGs through libjpeg.
#include "TestJpegs.h"

#include "framework/imageio/JpegLib.h"

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace voska::test {
namespace {

// A minimal little-endian EXIF block with nothing but the orientation.
QByteArray OrientationExif(int orientation)
{
    // Offsets count from the first 'I', after the six bytes of "Exif" and two zeros, so the
    // directory right behind the 8-byte header is at 8. The tag number 0x0112 and the value are
    // low byte first, and the value fills the first two of its four bytes.
    const char block[] = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, // header, first IFD at 8
        1, 0,                                                                      // one entry
        0x12, 0x01, 3, 0, 1, 0, 0, 0, char(orientation), 0, 0, 0,                 // Orientation, SHORT, 1
        0, 0, 0, 0};                                                               // no next IFD
    // The length is given because the block is full of zero bytes, at which a plain string would
    // end. It comes to 6 + 8 + 2 + 12 + 4 = 32 bytes.
    return QByteArray(block, sizeof block);
}

// Encodes into a buffer that libjpeg allocates and stores in *data, with its length in *size. The
// caller releases it with std::free.
bool Compress(const QImage& stored, const JpegKind& kind, const QByteArray& exif, unsigned char** data,
              unsigned long* size)
{
    jpeg_compress_struct info {};
    JpegErrorJump errors {};
    info.err = UseJumpingErrors(errors);
    // A libjpeg error jumps back to this point with a non-zero value, so it has to be in place
    // before the first call that can fail. The struct starts zeroed so that destroying it works
    // even if creating it failed.
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, data, size);
    info.image_width = JDIMENSION(stored.width());
    info.image_height = JDIMENSION(stored.height());
    info.input_components = kind.grey ? 1 : 4;
    // RGB32 lies in memory as blue, green, red and an unused byte on a little-endian machine. For
    // CMYK the same four bytes go in unconverted as the four inks. Grey wins if both flags are
    // set.
    info.in_color_space = kind.grey ? JCS_GRAYSCALE : kind.cmyk ? JCS_CMYK : JCS_EXT_BGRX;
    // Chooses the file's colour space and sampling from in_color_space, so it must come after that
    // and before the settings below, which it would overwrite.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, kind.quality, TRUE);
    // Sampling factors apply to luma and chroma, which grey and CMYK pictures do not have; those
    // keep libjpeg's defaults. A lumaH of 2 with a lumaV of 1 halves the chroma in width alone.
    if (!kind.grey && !kind.cmyk) {
        info.comp_info[0].h_samp_factor = kind.lumaH;
        info.comp_info[0].v_samp_factor = kind.lumaV;
    }
    info.restart_interval = unsigned(kind.restartInterval);
    if (kind.progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    // Extra markers can be written only between jpeg_start_compress and the first row, which also
    // puts this one ahead of the image data.
    if (!exif.isEmpty())
        jpeg_write_marker(&info, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(exif.constData()), unsigned(exif.size()));
    // jpeg_write_scanlines moves next_scanline on, so the loop has no counter of its own.
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(stored.constScanLine(int(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    // Flushes the last data and stores the final buffer and length through the caller's pointers.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

// Stops after the header, without decoding pixels: size, sampling, restart interval and
// quantization tables normally stand before the first scan.
bool ReadFacts(std::FILE* file, JpegFacts* facts)
{
    jpeg_decompress_struct info {};
    JpegErrorJump errors {};
    info.err = UseJumpingErrors(errors);
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    facts->width = int(info.image_width);
    facts->height = int(info.image_height);
    facts->progressive = info.progressive_mode;
    facts->restartInterval = int(info.restart_interval);
    for (int c = 0; c < info.num_components; ++c) {
        const jpeg_component_info& component = info.comp_info[c];
        facts->sampling.push_back({component.h_samp_factor, component.v_samp_factor});
        std::array<unsigned, 64> table {};
        for (int i = 0; i < 64; ++i)
            table[size_t(i)] = info.quant_tbl_ptrs[component.quant_tbl_no]->quantval[i];
        facts->quantTables.push_back(table);
    }
    jpeg_destroy_decompress(&info);
    return true;
}

bool Decompress(std::FILE* file, QImage* image)
{
    jpeg_decompress_struct info {};
    JpegErrorJump errors {};
    info.err = UseJumpingErrors(errors);
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    const bool grey = info.num_components == 1;
    // BGRA has libjpeg set the fourth byte to 255, as Qt expects of RGB32. libjpeg cannot convert
    // CMYK to it, so such a file ends in the error branch above.
    info.out_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGRA;
    *image = QImage(int(info.image_width), int(info.image_height), grey ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    jpeg_start_decompress(&info);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = image->scanLine(int(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

} // namespace

void WriteJpeg(const QImage& stored, const JpegKind& kind, const QString& path)
{
    // Brings the rows into the layout Compress declares to libjpeg: one byte per pixel for grey,
    // four otherwise. The pixels are not turned for the orientation, which goes in as a tag.
    const QImage rows = kind.grey ? stored.convertToFormat(QImage::Format_Grayscale8) : stored.convertToFormat(QImage::Format_RGB32);
    unsigned char* data = nullptr;
    unsigned long size = 0;
    const QByteArray exif = kind.orientation != 1 ? OrientationExif(kind.orientation) : QByteArray();
    const bool compressed = Compress(rows, kind, exif, &data, &size);
    // Copies the data, so libjpeg's buffer can be released before an assertion may leave the
    // function.
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    std::free(data);
    ASSERT_TRUE(compressed);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

JpegFacts ReadJpegFacts(const QString& path)
{
    JpegFacts facts;
    std::FILE* file = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (file) {
        // The result is not looked at: an unreadable file shows up as facts left at their
        // defaults, such as a width of 0.
        ReadFacts(file, &facts);
        std::fclose(file);
    }
    return facts;
}

QImage DecodeStored(const QString& path)
{
    QImage image;
    std::FILE* file = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!file)
        return {};
    // Drops the rows decoded before an error, so a broken file gives a null image and not half a
    // picture.
    if (!Decompress(file, &image))
        image = QImage();
    std::fclose(file);
    return image;
}

QImage PhotoLike(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    std::uint32_t noise = 12345;
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // A linear congruential generator that wraps at 32 bits and steps once per pixel in
            // row order. The fixed start makes the noise repeatable, but another width moves it to
            // other positions.
            noise = noise * 1664525u + 1013904223u;
            // The top four bits give 0 to 15, so the grain runs from -8 to 7.
            const int grain = int(noise >> 28) - 8;
            // The shading repeats about every 200 columns and 130 rows, the texture below about
            // every 7 columns.
            const double shade = 40 * std::sin(x * 0.031) + 30 * std::cos(y * 0.047);
            const double texture = 18 * std::sin(x * 0.9 + y * 0.35) * std::cos(y * 0.6);
            // Clamping is needed for bright reds: 180 + 70 + 18 + 7 would reach 275. The first
            // pixel has shade 30, no texture and grain -8, so it becomes (142, 132, 122).
            const auto channel = [&](double base) { return std::clamp(int(base + shade + texture + grain), 0, 255); };
            row[x] = qRgb(channel(120 + x * 60.0 / width), channel(110), channel(100 + y * 50.0 / height));
        }
    }
    return image;
}

} // namespace voska::test
