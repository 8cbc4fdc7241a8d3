// Writes the fuzzers' seed corpus: small valid and broken image files of many kinds, and inputs laid out as
// each target reads them. Run once by hand; its output is kept with the sources.
#include <QBuffer>
#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>

#include <cstdio>
#include <gif_lib.h>
#include <jpeglib.h>
#include <libheif/heif.h>
#include <png.h>
#include <zlib.h>

namespace {

// Appends values in the byte order the targets' reader uses.
struct Bytes {
    QByteArray data;
    Bytes& Byte(int v)
    {
        data.append(char(v & 0xFF));
        return *this;
    }
    // The low byte goes first, as FuzzInput::Word reads it, and Byte masks off the rest: 300
    // becomes 2C 01. Bits above the sixteenth are lost.
    Bytes& Word(int v) { return Byte(v).Byte(v >> 8); }
    Bytes& Dword(quint32 v) { return Word(int(v & 0xFFFF)).Word(int(v >> 16)); }
    Bytes& Raw(const QByteArray& more)
    {
        data.append(more);
        return *this;
    }
};

// The target's name becomes the subfolder, the same name that CorpusTests looks for under its
// corpus folder. A failure is only reported on stderr: the run goes on with the next seed, and the
// exit code does not show it.
void Save(const QString& root, const char* target, const QString& name, const QByteArray& bytes)
{
    QDir().mkpath(root + "/" + target);
    QFile file(root + "/" + target + "/" + name);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
}

// Pixel bytes that vary over the picture.
std::vector<unsigned char> Pattern(size_t rowBytes, int height, int salt)
{
    std::vector<unsigned char> bytes(rowBytes * size_t(height));
    // The result depends on nothing but the arguments, so repeated runs give the same pixels. The
    // division runs before the multiplication by 11, which makes that term a step per row: with
    // 4-byte rows and salt 8, byte 5 is 185 + 11 + 8 = 204.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>((i * 37 + i / rowBytes * 11 + size_t(salt)) & 0xFF);
    return bytes;
}

// Encodes a patterned picture with libpng straight into a byte array. The depth and colour type
// have to be a pair that PNG allows, for instance 16 bits with grey but not with a palette,
// because libpng's own error handling is in force and does not return to this function.
QByteArray Png(int width, int height, int depth, int colourType, bool interlaced, bool transparency = false)
{
    QByteArray out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &out, [](png_structp p, png_bytep data, png_size_t length) {
            static_cast<QByteArray*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(data), qsizetype(length));
        },
        nullptr);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), depth, colourType,
        interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        // There is one entry for each index the depth can hold, 16 at 4 bits, so the patterned
        // pixel bytes cannot point past the palette. The colour products wrap at a byte: entry 6
        // has a red of 300, stored as 44.
        std::vector<png_color> palette(size_t(1) << depth);
        for (size_t i = 0; i < palette.size(); ++i)
            palette[i] = {png_byte(i * 50), png_byte(255 - i * 30), png_byte(i * 90)};
        png_set_PLTE(png, info, palette.data(), int(palette.size()));
        if (transparency) {
            // Three alpha values cover a larger palette: index 0 is clear, 1 is half transparent,
            // 2 is opaque, and PNG takes the entries after them as opaque.
            const png_byte alpha[] = {0, 128, 255};
            png_set_tRNS(png, info, alpha, 3, nullptr);
        }
    } else if (transparency) {
        // Without a palette, tRNS names one colour instead of a list of alphas; the zeroed key
        // makes sample value 0 the transparent one. PNG forbids this chunk for colour types that
        // have an alpha channel, so `transparency` must stay off for those.
        png_color_16 key {};
        png_set_tRNS(png, info, nullptr, 0, &key);
    }
    png_write_info(png, info);
    // libpng works out the row size from the header, rounding up to whole bytes: 9 pixels at 1 bit
    // take 2 bytes. The pattern therefore also fills the unused bits at a row's end.
    const size_t rowBytes = png_get_rowbytes(png, info);
    std::vector<unsigned char> pixels = Pattern(rowBytes, height, depth + colourType);
    std::vector<png_bytep> rows;
    for (int y = 0; y < height; ++y)
        rows.push_back(pixels.data() + rowBytes * size_t(y));
    // All the row pointers are handed over at once because png_write_image goes over the rows
    // several times when the picture is interlaced. `pixels` has to outlive this call, as `rows`
    // only points into it.
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Some callers fill this by position, such as {16, 12, JCS_RGB, JCS_UNKNOWN, true} for a
// progressive picture, so the order of the fields matters and a new one belongs at the end.
struct JpegOptions {
    int width = 16;
    int height = 12;
    J_COLOR_SPACE input = JCS_RGB;
    J_COLOR_SPACE stored = JCS_UNKNOWN; // the input's own when unknown
    bool progressive = false;
    bool arithmetic = false;
    bool fullChroma = false;
    int restartInterval = 0;
    int quality = 90;
};

QByteArray Jpeg(const JpegOptions& o)
{
    jpeg_compress_struct info {};
    jpeg_error_mgr errors {};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(o.width);
    info.image_height = JDIMENSION(o.height);
    info.in_color_space = o.input;
    info.input_components = o.input == JCS_GRAYSCALE ? 1 : o.input == JCS_CMYK ? 4 : 3;
    // The order of the calls from here on matters. The defaults follow from the input colour
    // space, so that is set first, and they would overwrite later settings such as arithmetic
    // coding and the restart interval. jpeg_set_colorspace rewrites the component table, so it has
    // to come before the sampling change and before the progressive script, which is made for the
    // stored components.
    jpeg_set_defaults(&info);
    if (o.stored != JCS_UNKNOWN)
        jpeg_set_colorspace(&info, o.stored);
    jpeg_set_quality(&info, o.quality, TRUE);
    // For a colour picture libjpeg samples luma 2 x 2 against chroma 1 x 1 by default, which is
    // 4:2:0. Lowering luma to 1 x 1 puts all the components at the same resolution, 4:4:4.
    if (o.fullChroma)
        info.comp_info[0].h_samp_factor = info.comp_info[0].v_samp_factor = 1;
    if (o.progressive)
        jpeg_simple_progression(&info);
    info.arith_code = o.arithmetic;
    info.restart_interval = unsigned(o.restartInterval);
    jpeg_start_compress(&info, TRUE);
    const size_t rowBytes = size_t(o.width) * size_t(info.input_components);
    std::vector<unsigned char> pixels = Pattern(rowBytes, o.height, o.width);
    // The library advances next_scanline as it takes rows, so it serves as the row counter here;
    // nothing in the loop body has to change it.
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = pixels.data() + rowBytes * info.next_scanline;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // jpeg_mem_dest started from a null pointer, so the library allocated the buffer and left it
    // to the caller. The pointer and the size are final only after jpeg_finish_compress, and
    // jpeg_destroy_compress does not release the memory, hence the copy followed by free.
    QByteArray out(reinterpret_cast<const char*>(buffer), qsizetype(size));
    free(buffer);
    return out;
}

// A JPEG with an EXIF orientation tag (1..8) right after its start marker.
QByteArray WithOrientation(QByteArray jpeg, int orientation)
{
    QByteArray exif = QByteArray::fromHex("ffe100224578696600004d4d002a00000008000101120003000000010006000000000000");
    exif[27] = char(orientation);
    jpeg.insert(2, exif);
    return jpeg;
}

// Writes `frames` pictures of the same size with one shared 16-colour palette. A negative
// `transparentIndex` leaves out the graphics control extension altogether; 0 is a real index and
// makes the first palette colour transparent.
QByteArray Gif(int width, int height, bool interlaced, int transparentIndex, int frames)
{
    QByteArray out;
    int error = 0;
    GifFileType* gif = EGifOpen(
        &out,
        [](GifFileType* g, const GifByteType* data, int length) {
            static_cast<QByteArray*>(g->UserData)->append(reinterpret_cast<const char*>(data), length);
            return length;
        },
        &error);
    ColorMapObject* palette = GifMakeMapObject(16, nullptr);
    for (int i = 0; i < 16; ++i)
        palette->Colors[i] = {GifByteType(i * 16), GifByteType(255 - i * 16), GifByteType(i * 7)};
    // This asks for GIF89a, the version that defines graphics control extensions. It has to come
    // before the screen descriptor, because the version is written together with it at the start
    // of the file.
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, width, height, 4, 0, palette);
    for (int frame = 0; frame < frames; ++frame) {
        if (transparentIndex >= 0) {
            // A graphics control block applies only to the image that follows it, so it is written
            // again for each frame, ahead of the image descriptor. The delay counts hundredths of
            // a second: 10 is a tenth of a second.
            GraphicsControlBlock control {};
            control.TransparentColor = transparentIndex;
            control.DelayTime = 10;
            GifByteType extension[4];
            const size_t length = EGifGCBToExtension(&control, extension);
            EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(length), extension);
        }
        EGifPutImageDesc(gif, 0, 0, width, height, interlaced, nullptr);
        std::vector<unsigned char> pixels = Pattern(size_t(width), height, frame);
        // The palette has 16 entries and the screen is declared with 4 bits, so the pattern's
        // bytes are cut down to 0..15.
        for (unsigned char& p : pixels)
            p &= 15;
        for (int y = 0; y < height; ++y)
            EGifPutLine(gif, pixels.data() + size_t(width) * size_t(y), width);
    }
    // Closing writes the trailer and frees `gif`. giflib made its own copy of the palette for the
    // screen descriptor, so the one allocated here still has to be freed separately.
    EGifCloseFile(gif, &error);
    GifFreeMapObject(palette);
    return out;
}

QImage Picture(int width, int height, QImage::Format format)
{
    QImage image(width, height, QImage::Format_ARGB32);
    // The channels grow at different rates, so the rows and columns differ. Pixel (2, 3) has red
    // 80, green 180, blue 100 and alpha 180 + 60 = 240. Alpha is 60 along the top row and the left
    // column, so an ARGB32 picture is really translucent, not merely able to be.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgba(x * 40 % 256, y * 60 % 256, (x + y) * 20 % 256, (x * y * 30 + 60) % 256));
    return image.convertToFormat(format);
}

// Quality -1 leaves the choice to the format's own default. What can be written depends on the
// image plugins that Qt finds; when a writer fails, the message is printed and whatever reached
// the buffer, possibly nothing, is returned and still saved as a seed.
QByteArray QtWrite(const QImage& image, const char* format, int quality = -1, const QByteArray& compression = {})
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    if (!compression.isEmpty())
        writer.setSubType(compression);
    if (!writer.write(image))
        std::fprintf(stderr, "Qt cannot write %s: %s\n", format, qPrintable(writer.errorString()));
    return buffer.data();
}

// A 1 x 1 PNG whose header, checksum mended, claims `width` x `height`.
QByteArray PngClaimingSize(quint32 width, quint32 height)
{
    QByteArray png = Png(1, 1, 8, PNG_COLOR_TYPE_RGB, false);
    // After the 8-byte signature and the chunk's length and type, the width sits at byte 16 and
    // the height at 20, both with the high byte first: 10240 becomes 00 00 28 00.
    for (int i = 0; i < 4; ++i) {
        png[16 + i] = char(width >> (24 - 8 * i));
        png[20 + i] = char(height >> (24 - 8 * i));
    }
    // The checksum covers the chunk's type and its 13 data bytes, 17 in all from byte 12, but not
    // its length. Without a new one a decoder could reject the header for its checksum before it
    // looked at the claimed size.
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(png.constData() + 12), 17);
    for (int i = 0; i < 4; ++i)
        png[29 + i] = char(crc >> (24 - 8 * i));
    return png;
}

// A HEIF (HEVC) or AVIF (AV1) file of `width` x `height` through libheif's own encoder: with alpha, at `bits` a
// channel, turned a quarter by the container. Odd sizes make libheif wrap the picture in a grid.
QByteArray Heif(heif_compression_format codec, int width, int height, bool alpha, int bits, bool rotated)
{
    heif_init(nullptr);
    QByteArray out;
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    heif_image* image = nullptr;
    heif_image_handle* handle = nullptr;
    heif_context_get_encoder_for_format(context, codec, &encoder);
    heif_encoder_set_lossy_quality(encoder, 50);
    if (codec == heif_compression_AV1 && bits == 10) // libheif 1.15 with aom takes 10 bits only as 4:2:2
        heif_encoder_set_parameter(encoder, "chroma", "422");
    const heif_chroma chroma = bits > 8 ? (alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
                                        : (alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
    heif_image_create(width, height, heif_colorspace_RGB, chroma, &image);
    heif_image_add_plane(image, heif_channel_interleaved, width, height, bits);
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    // The stride may be wider than the pixels need, so the pattern is made for whole rows with
    // their padding and can be copied in one piece.
    const std::vector<unsigned char> pattern = Pattern(size_t(stride), height, bits);
    std::copy(pattern.begin(), pattern.end(), plane);
    // Above 8 bits a sample takes two bytes, so there are half as many samples as bytes. At 10
    // bits the mask is 0x03FF, which turns 0x4A25 into 0x0225.
    if (bits > 8) // samples within their range
        for (size_t i = 0; i < pattern.size() / 2; ++i)
            reinterpret_cast<uint16_t*>(plane)[i] &= uint16_t((1 << bits) - 1);
    heif_encoding_options* options = heif_encoding_options_alloc();
    options->image_orientation = rotated ? heif_orientation_rotate_90_cw : heif_orientation_normal;
    heif_context_encode_image(context, image, encoder, options, &handle);
    // The block has zero bytes inside, so its length comes from sizeof, less one for the
    // terminator that the compiler adds. strlen would stop after three characters.
    const char exif[] = "II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0\x06\0\0\0\0\0\0\0";
    if (handle)
        heif_context_add_exif_metadata(context, handle, exif, int(sizeof exif - 1));
    // The 1 is the version of libheif's writer structure. libheif passes the last argument of
    // heif_context_write on as `file`, which is how the callback reaches `out`.
    heif_writer writer {1, [](heif_context*, const void* data, size_t size, void* file) {
        static_cast<QByteArray*>(file)->append(static_cast<const char*>(data), qsizetype(size));
        return heif_error {heif_error_Ok, heif_suberror_Unspecified, ""};
    }};
    // The handle stays null when nothing was encoded. The metadata and the file are then skipped,
    // and `out` remains empty, which is what the message at the end tests for.
    if (handle)
        heif_context_write(context, &writer, &out);
    heif_encoding_options_free(options);
    heif_image_handle_release(handle);
    heif_image_release(image);
    heif_encoder_release(encoder);
    heif_context_free(context);
    heif_deinit();
    if (out.isEmpty())
        std::fprintf(stderr, "libheif cannot write a %dx%d picture\n", width, height);
    return out;
}

// Most seeds pair a file with the index of its own kind. A few pair it with another on purpose,
// such as png-named-jpg, avif-12bit-as-png and jpeg-named-txt, so that the name and the contents
// disagree.
void OpenPathSeeds(const QString& root)
{
    // The target reads: open-name index, save-name index, stop word, then the file.
    enum { Png_ = 0, Jpg = 1, Bmp = 2, Gif_ = 3, Tif = 4, Webp = 5, Ico = 6, Tga = 7, Ppm = 8, Pgm = 9, Pbm = 10,
        Xpm = 11, Xbm = 12, Wbmp = 13, None = 16, Txt = 17, Heic = 18, Avif = 19 };
    int save = 0;
    // The save index runs through 0..4 in the order of the calls: the first seed gets 0, the
    // second 1, the sixth 0 again. Adding a seed in the middle therefore changes the bytes of
    // those after it, so appending leaves more of the stored corpus as it was.
    auto seed = [&](const char* name, int opener, const QByteArray& file) {
        Save(root, "open_path", QString::fromLatin1(name), Bytes().Byte(opener).Byte(save++ % 5).Word(0).Raw(file).data);
    };

    seed("png-1bit-grey", Png_, Png(9, 5, 1, PNG_COLOR_TYPE_GRAY, false));
    const QByteArray heic = Heif(heif_compression_HEVC, 12, 8, false, 8, true);
    seed("heic-rotated-exif", Heic, heic);
    seed("heic-cut-off", Heic, heic.left(heic.size() * 2 / 3));
    seed("heic-10bit-grid-alpha", Heic, Heif(heif_compression_HEVC, 9, 7, true, 10, false));
    seed("avif-alpha", Avif, Heif(heif_compression_AV1, 10, 6, true, 8, false));
    seed("avif-10bit", Avif, Heif(heif_compression_AV1, 8, 8, false, 10, true));
    seed("avif-12bit-as-png", Png_, Heif(heif_compression_AV1, 7, 5, false, 12, false));
    seed("png-2bit-grey", Png_, Png(7, 3, 2, PNG_COLOR_TYPE_GRAY, false));
    seed("png-4bit-palette", Png_, Png(6, 6, 4, PNG_COLOR_TYPE_PALETTE, false));
    seed("png-8bit-palette-trns", Png_, Png(8, 8, 8, PNG_COLOR_TYPE_PALETTE, false, true));
    seed("png-8bit-grey-trns", Png_, Png(8, 4, 8, PNG_COLOR_TYPE_GRAY, false, true));
    seed("png-16bit-grey", Png_, Png(8, 8, 16, PNG_COLOR_TYPE_GRAY, false));
    seed("png-8bit-grey-alpha", Png_, Png(8, 8, 8, PNG_COLOR_TYPE_GRAY_ALPHA, false));
    seed("png-16bit-grey-alpha", Png_, Png(5, 7, 16, PNG_COLOR_TYPE_GRAY_ALPHA, false));
    seed("png-8bit-rgb", Png_, Png(10, 8, 8, PNG_COLOR_TYPE_RGB, false));
    seed("png-16bit-rgb", Png_, Png(10, 8, 16, PNG_COLOR_TYPE_RGB, false));
    seed("png-8bit-rgba", Png_, Png(10, 8, 8, PNG_COLOR_TYPE_RGBA, false));
    seed("png-16bit-rgba", Png_, Png(6, 5, 16, PNG_COLOR_TYPE_RGBA, false));
    seed("png-interlaced-rgb", Png_, Png(13, 11, 8, PNG_COLOR_TYPE_RGB, true));
    seed("png-interlaced-palette", Png_, Png(9, 9, 2, PNG_COLOR_TYPE_PALETTE, true));
    seed("png-1x1", Png_, Png(1, 1, 8, PNG_COLOR_TYPE_RGB, false));
    seed("png-1x9", Png_, Png(1, 9, 8, PNG_COLOR_TYPE_GRAY, false));
    seed("png-9x1", Png_, Png(9, 1, 8, PNG_COLOR_TYPE_RGBA, false));
    const QByteArray png = Png(12, 12, 8, PNG_COLOR_TYPE_RGB, false);
    seed("png-truncated", Png_, png.left(png.size() / 2));
    QByteArray badCrc = png;
    // Byte 29 is the first of the header chunk's checksum. XOR with a value other than zero is
    // certain to change it, whatever the checksum was.
    badCrc[29] = char(badCrc[29] ^ 0x55);
    seed("png-bad-crc", Png_, badCrc);
    seed("png-over-limit-header", Png_, PngClaimingSize(10240, 10241));
    seed("png-zero-width-header", Png_, PngClaimingSize(0, 5));
    seed("png-named-jpg", Jpg, png);

    seed("jpeg-baseline", Jpg, Jpeg({}));
    JpegOptions o;
    o.fullChroma = true;
    seed("jpeg-444", Jpg, Jpeg(o));
    // Resetting the options keeps one case from leaking into the next. Where the reset is missing,
    // the earlier setting is wanted: the arithmetic seed stays progressive, the YCCK seed keeps
    // its CMYK input, and jpeg-40x1 keeps the height of 1.
    o = {};
    o.progressive = true;
    seed("jpeg-progressive", Jpg, Jpeg(o));
    o.arithmetic = true;
    seed("jpeg-progressive-arithmetic", Jpg, Jpeg(o));
    o = {};
    o.input = JCS_GRAYSCALE;
    seed("jpeg-grey", Jpg, Jpeg(o));
    o = {};
    o.input = JCS_CMYK;
    seed("jpeg-cmyk", Jpg, Jpeg(o));
    o.stored = JCS_YCCK;
    seed("jpeg-ycck", Jpg, Jpeg(o));
    o = {};
    // The interval counts coding units, which are 16 x 16 pixels at the default sampling. A 33 x
    // 17 picture needs 3 x 2 of them, so an interval of 1 puts a restart marker in each of the
    // five gaps.
    o.restartInterval = 1;
    o.width = 33;
    o.height = 17;
    seed("jpeg-restarts", Jpg, Jpeg(o));
    o = {};
    o.width = 1;
    o.height = 1;
    seed("jpeg-1x1", Jpg, Jpeg(o));
    o.width = 40;
    seed("jpeg-40x1", Jpg, Jpeg(o));
    for (int orientation : {2, 5, 6, 8})
        seed(qPrintable(QStringLiteral("jpeg-orientation-%1").arg(orientation)), Jpg, WithOrientation(Jpeg({}), orientation));
    const QByteArray progressive = Jpeg({16, 12, JCS_RGB, JCS_UNKNOWN, true});
    seed("jpeg-progressive-truncated", Jpg, progressive.left(progressive.size() * 2 / 3));
    // The cut falls at the frame header: the start marker takes 2 bytes, the JFIF segment 18 and
    // the two quantisation tables 69 each, 158 together, which leaves room for just the next
    // marker's two bytes.
    seed("jpeg-header-only", Jpg, Jpeg({}).left(160));

    seed("gif-plain", Gif_, Gif(11, 7, false, -1, 1));
    seed("gif-interlaced", Gif_, Gif(9, 9, true, -1, 1));
    seed("gif-transparent", Gif_, Gif(8, 6, false, 3, 1));
    seed("gif-two-frames", Gif_, Gif(6, 6, false, 0, 2));
    seed("gif-1x1", Gif_, Gif(1, 1, false, -1, 1));
    const QByteArray gif = Gif(12, 12, false, -1, 1);
    seed("gif-truncated", Gif_, gif.left(gif.size() / 2));
    // A GIF's signature takes 6 bytes and its screen descriptor 7, so the file ends just before
    // the palette that the descriptor announces.
    seed("gif-header-only", Gif_, gif.left(13));

    seed("bmp-24bit", Bmp, QtWrite(Picture(7, 5, QImage::Format_RGB32), "bmp"));
    seed("bmp-32bit-alpha", Bmp, QtWrite(Picture(7, 5, QImage::Format_ARGB32), "bmp"));
    seed("bmp-8bit", Bmp, QtWrite(Picture(7, 5, QImage::Format_Indexed8), "bmp"));
    seed("bmp-1bit", Bmp, QtWrite(Picture(13, 3, QImage::Format_Mono), "bmp"));
    const QByteArray bmp = QtWrite(Picture(16, 16, QImage::Format_RGB32), "bmp");
    seed("bmp-truncated", Bmp, bmp.left(bmp.size() / 2));
    // Run-length encoded, 8 bits, 4 x 2: runs, an absolute run, end of line, end of picture.
    const QByteArray rle = QByteArray::fromHex(
        "424d5e000000000000003e000000280000000400000002000000010008000100000020000000130b0000130b0000"
        "0200000002000000ff000000" "00ff0000" "0201020000000401010100000001");
    seed("bmp-rle8", Bmp, rle);

    seed("tiff-rgb", Tif, QtWrite(Picture(9, 7, QImage::Format_RGB32), "tiff"));
    seed("tiff-rgba-lzw", Tif, QtWrite(Picture(9, 7, QImage::Format_ARGB32), "tiff", -1, "lzw"));
    seed("tiff-grey16", Tif, QtWrite(Picture(5, 5, QImage::Format_Grayscale16), "tiff"));
    seed("tiff-rgba64", Tif, QtWrite(Picture(5, 5, QImage::Format_RGBA64), "tiff"));
    seed("tiff-mono", Tif, QtWrite(Picture(17, 3, QImage::Format_Mono), "tiff"));
    seed("tiff-indexed", Tif, QtWrite(Picture(6, 6, QImage::Format_Indexed8), "tiff"));
    seed("webp-lossy", Webp, QtWrite(Picture(12, 10, QImage::Format_RGB32), "webp", 60));
    // Qt's WebP writer switches to lossless coding at quality 100; the 60 of the seed before it
    // gives the lossy kind.
    seed("webp-lossless-alpha", Webp, QtWrite(Picture(12, 10, QImage::Format_ARGB32), "webp", 100));
    seed("ico", Ico, QtWrite(Picture(16, 16, QImage::Format_ARGB32), "ico"));
    seed("ppm", Ppm, QtWrite(Picture(5, 4, QImage::Format_RGB32), "ppm"));
    seed("pgm", Pgm, QtWrite(Picture(5, 4, QImage::Format_Grayscale8), "pgm"));
    seed("pbm", Pbm, QtWrite(Picture(11, 4, QImage::Format_Mono), "pbm"));
    seed("ppm-ascii", Ppm, "P3\n2 2\n255\n255 0 0 0 255 0\n0 0 255 255 255 255\n");
    seed("xpm", Xpm, QtWrite(Picture(4, 4, QImage::Format_RGB32), "xpm"));
    seed("xbm", Xbm, QtWrite(Picture(8, 3, QImage::Format_Mono), "xbm"));
    seed("tga", Tga, QByteArray::fromHex("000002000000000000000000020002001800" "0000ff00ff00ff0000ffffff"));

    seed("empty", Png_, {});
    seed("text-named-jpg", Jpg, "this is not a picture\n");
    seed("png-without-extension", None, png);
    seed("jpeg-named-txt", Txt, Jpeg({}));
}

// The mask and fill target's layout: outline, view, tracker, what to scribble over, stop, then the image.
struct MaskSeed {
    // MaskFillSeeds fills these fields by position, so their order is part of its tables and a new
    // field belongs at the end.
    std::vector<std::pair<int, int>> points;
    bool close = true;
    int zoom = 0;
    bool fromTracker = false;
    int mutate = 0;
    int stopBefore = -1;
    int format = 0;
    int width = 16;
    int height = 12;
};

void SaveMaskSeed(const QString& root, const char* name, const MaskSeed& s)
{
    Bytes b;
    b.Word(int(s.points.size())).Byte(1).Byte(s.close ? 1 : 0);
    // Points may lie left of or above the image, and a word cannot carry a minus sign, so they are
    // stored shifted by two widths and two heights. In a 16 x 12 image the point (-20, -20)
    // becomes (12, 4).
    for (auto [x, y] : s.points)
        b.Word(x + 2 * s.width).Word(y + 2 * s.height);
    b.Byte(s.zoom).Word(0).Word(0).Byte(s.fromTracker ? 0 : 1);
    for (int v : {10, 10, 70, 60})
        b.Word(v + 300);
    // The shift by one lets the default of -1 fit an unsigned word: it is written as 0, and a stop
    // before pixel 4 as 5.
    b.Byte(s.mutate).Word(s.stopBefore + 1);
    // From here on the layout is the one FuzzImage reads. Its Range adds the lower bound of 1 to
    // the word it finds, so the sides are stored less one: 16 goes out as 15.
    b.Byte(s.format).Word(s.width - 1).Word(s.height - 1);
    // Only for Indexed8, index 3 of FuzzImage's format table, is a count read before the colours.
    // Leaving it out, or writing it for another format, would shift all the bytes after it.
    if (s.format == 3)
        b.Word(4).Dword(0xFF112233).Dword(0xFF445566).Dword(0x80778899).Dword(0xFFAABBCC);
    // The two mono formats have a fixed table of two colours, so no count goes before them.
    if (s.format == 5 || s.format == 6)
        b.Dword(0xFF000000).Dword(0xFFFFFFFF);
    b.Raw("\x10\x80\x33\xf0\x07\x99\x42\x00\xff\x5a\xa5\x12\x34\x56\x78\x9a\xbc\xde");
    Save(root, "mask_fill", QString::fromLatin1(name), b.data);
}

void MaskFillSeeds(const QString& root)
{
    // After the points come close, zoom, fromTracker, mutate, stopBefore, format, width and
    // height, as far as they are given. In grey16-stopped, for instance, the tail true, 1, false,
    // 0, 4, 7 means zoom 1, a stop before pixel 4 and format 7, Grayscale16.
    SaveMaskSeed(root, "rectangle", {{{3, 3}, {9, 3}, {9, 8}, {3, 8}}});
    SaveMaskSeed(root, "triangle-argb", {{{2, 2}, {13, 4}, {6, 10}}, true, 2, false, 0, -1, 1});
    SaveMaskSeed(root, "star-self-crossing", {{{8, 0}, {11, 11}, {1, 4}, {15, 4}, {5, 11}}, true, 0, false, 0, -1, 4});
    SaveMaskSeed(root, "on-a-line", {{{1, 1}, {5, 5}, {9, 9}}});
    SaveMaskSeed(root, "two-points", {{{1, 1}, {5, 5}}, false});
    SaveMaskSeed(root, "open-outline", {{{1, 1}, {9, 1}, {9, 9}}, false});
    SaveMaskSeed(root, "outside-image", {{{-20, -20}, {40, -20}, {40, 30}, {-20, 30}}});
    SaveMaskSeed(root, "indexed-scribbled", {{{3, 3}, {9, 3}, {9, 8}, {3, 8}}, true, 0, false, 15, -1, 3});
    SaveMaskSeed(root, "mono-tracker", {{{3, 3}, {9, 3}, {9, 8}}, true, 3, true, 0, -1, 5});
    SaveMaskSeed(root, "grey16-stopped", {{{3, 3}, {9, 3}, {9, 8}}, true, 1, false, 0, 4, 7});
    SaveMaskSeed(root, "rgba64-1x1", {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true, 0, false, 0, -1, 9, 1, 1});
    SaveMaskSeed(root, "rgb888-1x20", {{{0, 5}, {1, 5}, {1, 9}, {0, 9}}, true, 0, false, 0, -1, 11, 1, 20});
    SaveMaskSeed(root, "bgr888-20x1", {{{5, 0}, {9, 0}, {9, 1}, {5, 1}}, true, 0, false, 0, -1, 12, 20, 1});
}

void SaveWriterSeed(const QString& root, const char* name, int quality, int budget, int format, int width, int height, const QByteArray& pixels)
{
    Bytes b;
    // These are the values FuzzImageWriters reads first. Its quality is -20 plus the word modulo
    // 141, so 100 is stored as 120 and comes back as 100. The budget is taken modulo 4001, which
    // makes 4000 the largest that survives.
    b.Word(quality + 20).Word(budget).Byte(format).Word(width - 1).Word(height - 1);
    if (format == 3)
        b.Word(3).Dword(0xFF0000FF).Dword(0x8000FF00).Dword(0xFFFF0000);
    if (format == 5 || format == 6)
        b.Dword(0xFF000000).Dword(0xFFFFFFFF);
    Save(root, "image_writers", QString::fromLatin1(name), b.Raw(pixels).data);
}

void ImageWriterSeeds(const QString& root)
{
    const QByteArray noise = QByteArray::fromHex("0f1e2d3c4b5a69788796a5b4c3d2e1f0ff00aa55123456789abcdef0");
    SaveWriterSeed(root, "rgb32-q100", 100, 4000, 0, 16, 16, noise);
    SaveWriterSeed(root, "argb32-q75", 75, 4000, 1, 9, 7, noise);
    // The pixel bytes repeat 0, 1, 2, which all lie inside the three-colour table, so the picture
    // has few enough colours for the target's check that a GIF comes back exactly.
    SaveWriterSeed(root, "indexed-few-colours", 90, 4000, 3, 12, 5, QByteArray::fromHex("000102"));
    SaveWriterSeed(root, "grey8-q1", 1, 4000, 4, 30, 2, noise);
    SaveWriterSeed(root, "mono", 100, 4000, 5, 17, 3, noise);
    SaveWriterSeed(root, "grey16", 50, 4000, 7, 8, 8, noise);
    SaveWriterSeed(root, "rgba64", 100, 4000, 9, 5, 9, noise);
    SaveWriterSeed(root, "1x1", 100, 4000, 0, 1, 1, noise);
    SaveWriterSeed(root, "48x1", 100, 4000, 0, 48, 1, noise);
    SaveWriterSeed(root, "1x48", 100, 4000, 0, 1, 48, noise);
    // The target compares a writer's answer with whether the whole file fits the budget, so these
    // seeds need not know the encoded sizes. Ten bytes are too few for any of the three formats,
    // whose fixed headers alone are longer.
    SaveWriterSeed(root, "disk-full-early", 100, 10, 0, 16, 16, noise);
    SaveWriterSeed(root, "disk-full-late", 100, 300, 1, 16, 16, noise);
    SaveWriterSeed(root, "quality-out-of-range", 120, 4000, 0, 8, 8, noise);
}

void RegionSeed(const QString& root, const char* name, int width, int height, const char* text)
{
    // The text goes in without a terminator or a length, so it runs to the end of the input and
    // cannot itself contain a zero byte.
    Save(root, "region_arguments", QString::fromLatin1(name), Bytes().Word(width - 1).Word(height - 1).Raw(text).data);
}

void RegionArgumentSeeds(const QString& root)
{
    RegionSeed(root, "rectangle", 16, 16, "4,4,8,6");
    RegionSeed(root, "rectangle-spaces", 16, 12, " 4 , 4 ,8, 6");
    RegionSeed(root, "rectangle-with-source", 16, 16, "6,6,4,4\n0,0,16,16");
    RegionSeed(root, "rectangle-whole-image", 16, 16, "0,0,16,16");
    RegionSeed(root, "rectangle-outside", 16, 16, "14,12,10,10");
    RegionSeed(root, "rectangle-zero-width", 16, 16, "3,3,0,5");
    RegionSeed(root, "rectangle-negative", 16, 16, "-3,3,5,5");
    RegionSeed(root, "polygon-triangle", 16, 16, "2,2,14,4,8,14");
    RegionSeed(root, "polygon-closed", 16, 16, "2,2,14,4,8,14,2,2");
    RegionSeed(root, "polygon-star", 16, 16, "8,0,13,15,1,5,15,5,3,15");
    RegionSeed(root, "polygon-repeated-points", 16, 16, "1,1,1,1,1,1,5,5");
    RegionSeed(root, "polygon-odd-count", 16, 16, "1,2,3,4,5");
    RegionSeed(root, "polygon-on-a-line", 16, 16, "0,0,5,5,10,10");
    // This seed and the next stand on either side of one million: 1000001 here, then exactly
    // 1000000 with both signs.
    RegionSeed(root, "numbers-too-large", 16, 16, "1000001,0,5,5");
    RegionSeed(root, "numbers-at-limit", 16, 16, "-1000000,-1000000,1000000,1000000,0,1000000");
    RegionSeed(root, "not-numbers", 16, 16, "a,b,c,d");
    RegionSeed(root, "empty", 16, 16, "");
    RegionSeed(root, "source-outside", 16, 16, "4,4,8,6\n100,100,5,5");
    RegionSeed(root, "one-pixel-image", 1, 1, "0,0,1,1");
    RegionSeed(root, "column-image", 1, 16, "0,5,1,5");
    RegionSeed(root, "row-image", 16, 1, "5,0,5,1");
    QByteArray many;
    // The points jump between x = 1 and x = 15 while y runs through 0..15: 1,0 then 15,1 then 1,2.
    // The outline therefore crosses the image at each step and goes over itself many times. The
    // comma after the last number is chopped off below.
    for (int i = 0; i < 7999; ++i)
        many += QByteArray::number(i % 2 ? 15 : 1) + "," + QByteArray::number(i % 16) + ",";
    many.chop(1);
    RegionSeed(root, "polygon-7999-points", 16, 16, many.constData());
}

// The metadata round trip's seeds: one file of each hostile kind that the metadata reader and writers met.
QByteArray Marker(int code, const QByteArray& payload)
{
    // A JPEG segment's length has its high byte first and counts its own two bytes but not the
    // marker: 14 bytes of payload give 00 10. A payload can be at most 65533 bytes.
    return Bytes().Byte(0xff).Byte(code).Byte((payload.size() + 2) >> 8).Byte(payload.size() + 2).Raw(payload).data;
}

QByteArray IccMarker(int number, int count, const QByteArray& portion)
{
    // The 12 takes in the terminator after the name, which is part of the identifier. The number
    // starts at 1, and number and count are one byte each, so a profile can have no more than 255
    // portions.
    return Marker(0xe2, QByteArray("ICC_PROFILE", 12) + char(number) + char(count) + portion);
}

QByteArray WithMarkers(const QByteArray& jpeg, const QByteArray& markers)
{
    return jpeg.left(2) + markers + jpeg.mid(2);
}

QByteArray BigEndian32(quint32 value)
{
    return Bytes().Byte(int(value >> 24)).Byte(int(value >> 16)).Byte(int(value >> 8)).Byte(int(value)).data;
}

QByteArray PngChunk(const QByteArray& type, const QByteArray& data)
{
    // The checksum covers the type and the data but not the length, so those two are joined first.
    const QByteArray body = type + data;
    return BigEndian32(quint32(data.size())) + body
        + BigEndian32(quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))));
}

QByteArray Zlib(const QByteArray& data)
{
    return qCompress(data, 9).mid(4); // qCompress puts the length first
}

QByteArray WithChunks(const QByteArray& png, const QByteArray& chunks)
{
    // The signature takes 8 bytes and the header chunk 25: 4 of length, 4 of type, 13 of data and
    // 4 of checksum. New chunks land right behind it, ahead of the picture data, where PNG
    // requires colour chunks such as iCCP, gAMA and cHRM to be.
    constexpr qsizetype kAfterHeader = 8 + 25;
    return png.left(kAfterHeader) + chunks + png.mid(kAfterHeader);
}

// A little-endian EXIF block: the make, each orientation given, and a description of `descriptionSize` bytes.
QByteArray Exif(std::initializer_list<int> orientations, int descriptionSize = 0)
{
    const int entries = 1 + int(orientations.size()) + (descriptionSize > 0 ? 1 : 0);
    // The description lies behind the directory: 8 bytes of header, 2 for the entry count, 12 for
    // each entry and 4 for the link to a next directory. With one orientation and a description
    // there are 3 entries, so it starts at 50.
    const quint32 dataOffset = quint32(8 + 2 + 12 * entries + 4);
    Bytes exif;
    exif.Raw("II").Word(42).Dword(8).Word(entries);
    exif.Word(0x010f).Word(2).Dword(4).Raw(QByteArray("Cam", 4)); // Make
    for (int orientation : orientations)
        exif.Word(0x0112).Word(3).Dword(1).Word(orientation).Word(0);
    // The size includes the final zero byte. It has to be above 4, because TIFF keeps a value of
    // up to four bytes in the entry itself, where this code writes an offset.
    if (descriptionSize > 0)
        exif.Word(0x010e).Word(2).Dword(quint32(descriptionSize)).Dword(dataOffset);
    exif.Dword(0);
    if (descriptionSize > 0)
        exif.Raw(QByteArray(descriptionSize - 1, 'd') + '\0');
    return exif.data;
}

QByteArray RawExifProfile(const QByteArray& block)
{
    // The decimal length counts bytes, not hex digits. Exif({6}) is 38 bytes long, so with the
    // 6-byte prefix the text says 44 and 88 digits follow.
    const QByteArray bytes = QByteArray("Exif\0\0", 6) + block;
    return "\nexif\n" + QByteArray::number(bytes.size()) + "\n" + bytes.toHex() + "\n";
}

QByteArray XmpPacket(const QByteArray& properties)
{
    // The properties land inside the start tag of rdf:Description, so they have to be attributes,
    // with the vt prefix that is declared there and values already quoted and escaped.
    return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
           "<rdf:Description rdf:about=\"\" xmlns:vt=\"http://ns.dovlek.org/test/\" "
        + properties + "/></rdf:RDF></x:xmpmeta>";
}

QByteArray CompressedXmpChunk(const QByteArray& packet)
{
    // The 22 bytes are the 17 of the keyword and its terminator, the compression flag 1, the
    // method 0, and the terminators of an empty language tag and an empty translated keyword. The
    // length is given because a plain C string would end at the keyword.
    return PngChunk("iTXt", QByteArray("XML:com.adobe.xmp\0\1\0\0\0", 22) + Zlib(packet));
}

QByteArray IccpChunk(const QByteArray& profile)
{
    return PngChunk("iCCP", QByteArray("icc\0\0", 5) + Zlib(profile));
}

void MetadataRoundTripSeeds(const QString& root)
{
    const char* target = "metadata_round_trip";
    const QByteArray jpeg = Jpeg({});
    const QByteArray png = Png(16, 12, 8, PNG_COLOR_TYPE_RGB, false);
    const QByteArray profile = QColorSpace(QColorSpace::AdobeRgb).iccProfile();
    // The second portion is taken with mid(half), so an odd size loses no byte.
    const qsizetype half = profile.size() / 2;
    const QByteArray exif = Marker(0xe1, QByteArray("Exif\0\0", 6) + Exif({6}));
    // Portion 2 stands before portion 1, so joining them in file order instead of by number would
    // swap the halves of the profile.
    Save(root, target, "icc-reversed.jpg",
        WithMarkers(jpeg, exif + IccMarker(2, 2, profile.mid(half)) + IccMarker(1, 2, profile.left(half))));
    // The 64 zero bytes go beyond the size that the profile states in its own header.
    Save(root, target, "icc-padded.jpg",
        WithMarkers(jpeg, exif + IccMarker(1, 2, profile.left(half)) + IccMarker(2, 2, profile.mid(half) + QByteArray(64, 0))));
    // The marker announces two portions and only the first is there.
    Save(root, target, "icc-chunk-missing.jpg", WithMarkers(jpeg, exif + IccMarker(1, 2, profile.left(half))));
    Save(root, target, "icc-junk.jpg", WithMarkers(jpeg, exif + IccMarker(1, 1, QByteArray(300, 'j'))));
    QByteArray many = exif;
    // The profile is padded to 40000 bytes, which presumes that it starts out smaller. Its first
    // four bytes state its size, so they are rewritten to match; then it is cut into 40 portions
    // of 1000.
    QByteArray grown = profile + QByteArray(40 * 1000 - profile.size(), '\0');
    grown.replace(0, 4, BigEndian32(quint32(grown.size())));
    for (int i = 0; i < 40; ++i)
        many += IccMarker(i + 1, 40, grown.mid(i * 1000, 1000));
    Save(root, target, "icc-many-chunks.jpg", WithMarkers(jpeg, many));
    Save(root, target, "two-orientations.jpg",
        WithMarkers(jpeg, Marker(0xe1, QByteArray("Exif\0\0", 6) + Exif({6, 3})) + Marker(0xfe, "comment")));
    // The length is given because a zero byte stands in the middle of the text. The byte e9 is a
    // letter in Latin-1, but followed by a zero it is not valid UTF-8.
    Save(root, target, "comment-nul-latin1.jpg", WithMarkers(jpeg, Marker(0xfe, QByteArray("caf\xe9\0au lait\0", 14))));
    Save(root, target, "grey-rgb-profile.jpg",
        WithMarkers(Jpeg({8, 8, JCS_GRAYSCALE}), IccMarker(1, 1, profile)));
    Save(root, target, "cut-off.jpg", jpeg.left(jpeg.size() * 2 / 3));

    Save(root, target, "raw-profile.png",
        WithChunks(png, PngChunk("tEXt", QByteArray("Raw profile type exif", 22) + RawExifProfile(Exif({6})))
                            + PngChunk("tEXt", QByteArray("Author\0Jane", 11)) + PngChunk("tEXt", QByteArray("Comment\0home", 12))));
    // The EXIF block is 100050 bytes, and 100056 with its prefix, more than the 65533 that one
    // JPEG segment can carry, while a compressed PNG chunk holds it easily.
    Save(root, target, "large-exif.png",
        WithChunks(png, PngChunk("zTXt", QByteArray("Raw profile type exif\0\0", 23) + Zlib(RawExifProfile(Exif({1}, 100000))))));
    // A megabyte of one repeated letter deflates to a small fraction of that, so a small chunk
    // unpacks into a large packet.
    Save(root, target, "compressed-xmp.png",
        WithChunks(png, CompressedXmpChunk(XmpPacket("vt:note=\"" + QByteArray(1 << 20, 'x') + "\""))));
    QByteArray properties;
    // The number in the name keeps the attributes apart; XML does not allow the same attribute
    // twice in a tag, and the packet would no longer be well formed.
    for (int i = 0; i < 4000; ++i)
        properties += "vt:p" + QByteArray::number(i) + "=\"value " + QByteArray::number(i) + "\" ";
    Save(root, target, "many-xmp-properties.png", WithChunks(png, CompressedXmpChunk(XmpPacket(properties))));
    Save(root, target, "malformed-xmp.png",
        WithChunks(png, CompressedXmpChunk("<x:xmpmeta><rdf:RDF>" + QByteArray(70000, 'm'))));
    // One JPEG segment has room for 65519 bytes of profile, 65533 less the 14 of identifier,
    // number and count. With 255 portions at most, 16707345 bytes are the limit, and this profile
    // is 1000 bytes longer. Its stated size is rewritten to match.
    QByteArray huge = profile + QByteArray(255 * 65519 + 1000 - profile.size(), '\0');
    huge.replace(0, 4, BigEndian32(quint32(huge.size())));
    Save(root, target, "icc-over-255-markers.png", WithChunks(png, IccpChunk(huge)));
    QByteArray chrm;
    // PNG stores these as whole numbers scaled by 100000, x before y, for the white point and then
    // red, green and blue: 31270 stands for 0.3127.
    for (quint32 value : {31270u, 32900u, 64000u, 33000u, 30000u, 60000u, 15000u, 6000u})
        chrm += BigEndian32(value);
    Save(root, target, "junk-iccp-with-gama-chrm.png",
        WithChunks(png, PngChunk("gAMA", BigEndian32(45455)) + PngChunk("cHRM", chrm) + IccpChunk(QByteArray(400, '\0'))));
    Save(root, target, "photo.tif", QtWrite(QImage(8, 8, QImage::Format_RGB32), "tiff"));
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // QGuiApplication takes the options it knows out of argc and argv, so the count is checked
    // only afterwards. The platform is set before it because it is read during construction; with
    // offscreen no display is needed.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS-FOLDER\n", argv[0]);
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    // The groups write to different subfolders and do not depend on one another's order. A file of
    // the same name is overwritten, while seeds that are no longer made here stay in the folder
    // until they are deleted.
    OpenPathSeeds(root);
    MaskFillSeeds(root);
    ImageWriterSeeds(root);
    RegionArgumentSeeds(root);
    MetadataRoundTripSeeds(root);
    return 0;
}
