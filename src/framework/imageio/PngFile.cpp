// PNG chunks through libpng, and a PNG writer that filters the rows on both cores and compresses them with libdeflate.
#include "framework/imageio/PngFile.h"

#include "framework/imageio/Bitmap.h"
#include "framework/imageio/HelperThread.h"

#include <QFile>
#include <QIODevice>
#include <QImageReader>
#include <QStringDecoder>
#include <QtEndian>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <libdeflate.h>
#include <memory>
#include <new>
#include <png.h>
#include <vector>

namespace voska {
namespace {

[[noreturn]] void OnPngError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

// What the chunks before a PNG's pixels say, as far as the program keeps it.
struct PngHeader {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colorType = 0;
    bool hasKey = false; // tRNS; a key colour unless the picture has a palette
    PngColorimetry colorimetry;
};

struct FreeDecompressor {
    void operator()(libdeflate_decompressor* decompressor) const { libdeflate_free_decompressor(decompressor); }
};

enum class Inflated { Ok, Damaged, OverLimit };

// Inflates a zlib stream into at most `limit` bytes, trying a larger buffer each time the last was too small.
Inflated Inflate(const QByteArray& stream, qsizetype limit, QByteArray* out)
{
    const std::unique_ptr<libdeflate_decompressor, FreeDecompressor> decompressor(libdeflate_alloc_decompressor());
    if (!decompressor)
        return Inflated::OverLimit;
    qsizetype capacity = std::min(limit, std::max<qsizetype>(stream.size() * 4, 4096));
    for (;;) {
        out->resize(capacity);
        size_t size = 0;
        const libdeflate_result result = libdeflate_zlib_decompress(decompressor.get(), stream.constData(),
            size_t(stream.size()), out->data(), size_t(capacity), &size);
        if (result == LIBDEFLATE_SUCCESS) {
            out->resize(qsizetype(size));
            return Inflated::Ok;
        }
        if (result != LIBDEFLATE_INSUFFICIENT_SPACE)
            return Inflated::Damaged;
        if (capacity >= limit)
            return Inflated::OverLimit;
        capacity = std::min(limit, capacity * 2);
    }
}

// The metadata part a text chunk's keyword carries.
MetadataPart PartOfText(const QByteArray& keyword)
{
    if (keyword == "XML:com.adobe.xmp")
        return MetadataPart::Xmp;
    if (keyword == "Comment")
        return MetadataPart::Comment;
    if (keyword.startsWith("Raw profile type exif") || keyword.startsWith("Raw profile type APP1"))
        return MetadataPart::Exif;
    return MetadataPart::Text;
}

// The metadata chunks of a PNG before its pixels, each read on its own: one that cannot be read, or would take the
// metadata past the budget, is left out and noted in `losses`.
struct PngMetadataChunks {
    QByteArray exif;                                     // eXIf
    QByteArray icc;                                      // iCCP, inflated, not checked
    std::vector<std::pair<QByteArray, QByteArray>> texts; // tEXt, zTXt and iTXt: keyword, UTF-8 text
    PngColorimetry colorimetry;
    MetadataLosses losses;
};

// Takes the metadata chunks one by one as libpng meets them, within one budget for all of them together.
class ChunkReader {
public:
    PngMetadataChunks chunks;

    void Take(const char* name, const QByteArray& data)
    {
        const QByteArray type(name, 4);
        if (type == "eXIf") {
            if (chunks.exif.isEmpty() && Keep(MetadataPart::Exif, data.size()))
                chunks.exif = data;
            return;
        }
        // An empty keyword breaks the rules, but Exiv2 writes its profiles so.
        const qsizetype keywordEnd = data.indexOf('\0');
        if (keywordEnd < 0) {
            Lose(type == "iCCP" ? MetadataPart::Icc : MetadataPart::Text, LossReason::Damaged);
            return;
        }
        const QByteArray keyword = data.left(keywordEnd);
        if (type == "iCCP") {
            if (chunks.icc.isEmpty())
                TakeCompressed(MetadataPart::Icc, data.mid(keywordEnd + 2), &chunks.icc);
        } else if (type == "tEXt") {
            TakeText(keyword, QString::fromLatin1(data.mid(keywordEnd + 1)).toUtf8());
        } else if (type == "zTXt") {
            QByteArray text;
            if (TakeCompressed(PartOfText(keyword), data.mid(keywordEnd + 2), &text))
                TakeText(keyword, QString::fromLatin1(text).toUtf8());
        } else if (type == "iTXt") {
            TakeInternationalText(keyword, data.mid(keywordEnd + 1));
        }
    }

    void Lose(MetadataPart part, LossReason reason) { AddLoss(&chunks.losses, {part, reason}); }

private:
    MetadataBudget m_budget;

    bool Keep(MetadataPart part, qsizetype size)
    {
        if (m_budget.Take(size))
            return true;
        Lose(part, LossReason::OverReadLimit);
        return false;
    }

    bool TakeCompressed(MetadataPart part, const QByteArray& stream, QByteArray* out)
    {
        const Inflated result = Inflate(stream, m_budget.Left(), out);
        if (result != Inflated::Ok) {
            out->clear();
            Lose(part, result == Inflated::Damaged ? LossReason::Damaged : LossReason::OverReadLimit);
            return false;
        }
        m_budget.Take(out->size());
        return true;
    }

    void TakeText(const QByteArray& keyword, const QByteArray& text)
    {
        if (Keep(PartOfText(keyword), text.size()))
            chunks.texts.emplace_back(keyword, text);
    }

    // After the keyword: the compression flag and method, the language tag, the translated keyword, the text.
    void TakeInternationalText(const QByteArray& keyword, const QByteArray& rest)
    {
        const qsizetype languageEnd = rest.indexOf('\0', 2);
        const qsizetype translatedEnd = languageEnd < 0 ? -1 : rest.indexOf('\0', languageEnd + 1);
        if (rest.size() < 2 || translatedEnd < 0) {
            Lose(PartOfText(keyword), LossReason::Damaged);
            return;
        }
        const QByteArray stored = rest.mid(translatedEnd + 1);
        if (rest[0] == 0) {
            TakeText(keyword, stored);
            return;
        }
        QByteArray text;
        if (TakeCompressed(PartOfText(keyword), stored, &text))
            chunks.texts.emplace_back(keyword, text);
    }
};

int OnMetadataChunk(png_structp png, png_unknown_chunkp chunk)
{
    auto* reader = static_cast<ChunkReader*>(png_get_user_chunk_ptr(png));
    reader->Take(reinterpret_cast<const char*>(chunk->name),
        QByteArray(reinterpret_cast<const char*>(chunk->data), qsizetype(chunk->size)));
    return 1;
}

// libpng's warnings name the chunk they are about; a metadata chunk warned about was skipped.
void OnPngWarning(png_structp png, png_const_charp message)
{
    auto* reader = static_cast<ChunkReader*>(png_get_error_ptr(png));
    if (!reader)
        return;
    const QByteArray chunk = QByteArray(message).left(4);
    if (chunk == "iCCP")
        reader->Lose(MetadataPart::Icc, LossReason::Damaged);
    else if (chunk == "eXIf")
        reader->Lose(MetadataPart::Exif, LossReason::Damaged);
    else if (chunk == "tEXt" || chunk == "zTXt" || chunk == "iTXt")
        reader->Lose(MetadataPart::Text, LossReason::Damaged);
}

// libpng reading a file, set up before the setjmp its errors jump back to, and cleaned up with it.
struct PngFileReader {
    std::FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;

    PngFileReader(const QString& path, ChunkReader* chunkReader)
        : file(std::fopen(QFile::encodeName(path).constData(), "rb"))
    {
        png = file ? png_create_read_struct(PNG_LIBPNG_VER_STRING, chunkReader, OnPngError, OnPngWarning) : nullptr;
        info = png ? png_create_info_struct(png) : nullptr;
        if (info)
            png_init_io(png, file);
    }
    ~PngFileReader()
    {
        png_destroy_read_struct(&png, &info, nullptr);
        if (file)
            std::fclose(file);
    }
    PngFileReader(const PngFileReader&) = delete;
    PngFileReader& operator=(const PngFileReader&) = delete;
};

// Reads the chunks before the pixels; with a `chunkReader`, the metadata chunks go to it instead of to libpng's own
// handling, which would drop gAMA and cHRM with a profile it rejects.
bool ReadHeader(const QString& path, PngHeader* header, ChunkReader* chunkReader)
{
    PngFileReader reader(path, chunkReader);
    if (!reader.info)
        return false;
    png_byte signature[8] {};
    if (std::fread(signature, 1, 8, reader.file) != 8 || png_sig_cmp(signature, 0, 8) != 0)
        return false;
    png_structp png = reader.png;
    png_infop info = reader.info;
    // Nothing with a destructor may be made between setjmp and the end of the reading.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_benign_errors(png, 1);
    if (chunkReader) {
        static const png_byte kMetadataChunks[] = "iCCP\0tEXt\0zTXt\0iTXt\0eXIf";
        png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_ALWAYS, kMetadataChunks, 5);
        png_set_read_user_chunk_fn(png, chunkReader, OnMetadataChunk);
        png_set_chunk_malloc_max(png, png_alloc_size_t(kMaxMetadataBytes));
    }
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);
    header->width = png_get_image_width(png, info);
    header->height = png_get_image_height(png, info);
    header->bitDepth = png_get_bit_depth(png, info);
    header->colorType = png_get_color_type(png, info);
    header->hasKey = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    png_fixed_point gamma = 0;
    if (png_get_valid(png, info, PNG_INFO_gAMA) && png_get_gAMA_fixed(png, info, &gamma))
        header->colorimetry.gamma = gamma;
    std::array<png_fixed_point, 8> primaries {};
    if (png_get_valid(png, info, PNG_INFO_cHRM)
        && png_get_cHRM_fixed(png, info, &primaries[0], &primaries[1], &primaries[2], &primaries[3], &primaries[4],
            &primaries[5], &primaries[6], &primaries[7]))
        header->colorimetry.primaries = primaries;
    int intent = 0;
    if (png_get_sRGB(png, info, &intent))
        header->colorimetry.srgbIntent = intent;
    return true;
}

// ImageMagick's "raw profile" text: a line with the name, a line with the length, then the bytes in hexadecimal.
QByteArray RawProfileBytes(const QByteArray& text)
{
    const QList<QByteArray> lines = text.trimmed().split('\n');
    if (lines.size() < 3)
        return {};
    const qsizetype length = lines[1].trimmed().toLongLong();
    QByteArray hex;
    for (qsizetype i = 2; i < lines.size(); ++i)
        hex += lines[i].trimmed();
    const QByteArray bytes = QByteArray::fromHex(hex);
    return length > 0 && bytes.size() == length ? bytes : QByteArray();
}

} // namespace

void ReadPngMetadata(const QString& path, ImageMetadata* metadata, MetadataLosses* losses)
{
    PngHeader header;
    ChunkReader reader;
    if (!ReadHeader(path, &header, &reader))
        return;
    for (const MetadataLoss& loss : reader.chunks.losses)
        AddLoss(losses, loss);
    metadata->colorimetry = header.colorimetry;
    metadata->exif = CheckedExif(reader.chunks.exif, losses);
    metadata->icc = CheckedProfile(reader.chunks.icc, losses);
    // The texts that carry the parts of the metadata are read into them, so that each is written once, as itself.
    for (auto& [key, text] : reader.chunks.texts) {
        if (key == "XML:com.adobe.xmp") {
            if (metadata->xmp.isEmpty())
                metadata->xmp = text;
        } else if (key == "Comment") {
            metadata->comment = text;
        } else if (key.startsWith("Raw profile type ")) {
            const QByteArray kind = key.mid(17);
            const QByteArray bytes = RawProfileBytes(text);
            if (kind == "exif" || kind == "APP1") {
                const QByteArray block = bytes.startsWith(QByteArray("Exif\0\0", 6)) ? bytes.mid(6) : bytes;
                if (metadata->exif.isEmpty())
                    metadata->exif = CheckedExif(block, losses);
            } else if (kind == "xmp" && metadata->xmp.isEmpty()) {
                metadata->xmp = bytes;
            } else if ((kind == "icc" || kind == "icm") && metadata->icc.isEmpty()) {
                metadata->icc = CheckedProfile(bytes, losses);
            }
        } else {
            metadata->pngTexts.emplace_back(std::move(key), std::move(text));
        }
    }
}

QImage DecodePngWithKeyColour(const QString& path)
{
    PngHeader header;
    if (!ReadHeader(path, &header, nullptr) || !header.hasKey || header.colorType == PNG_COLOR_TYPE_PALETTE)
        return {};
    const bool sixteen = header.bitDepth == 16;
    const qint64 pixels = qint64(header.width) * header.height;
    QImage image;
    if (pixels > 0 && pixels * (sixteen ? 8 : 4) <= kMaxDecodedBytes)
        image = QImage(int(header.width), int(header.height), sixteen ? QImage::Format_RGBA64 : QImage::Format_ARGB32);
    if (image.isNull())
        return {};
    std::vector<png_bytep> rows;
    for (int y = 0; y < image.height(); ++y)
        rows.push_back(image.scanLine(y));
    PngFileReader reader(path, nullptr);
    if (!reader.info)
        return {};
    png_structp png = reader.png;
    png_infop info = reader.info;
    // `image` and `rows` are complete before setjmp and not changed after it; a failure drops both.
    if (setjmp(png_jmpbuf(png)))
        return {};
    png_read_info(png, info);
    png_set_expand(png); // sub-byte grey to bytes, the key colour to an alpha channel
    png_set_gray_to_rgb(png);
    if (sixteen)
        png_set_swap(png);
    else
        png_set_bgr(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    png_read_image(png, rows.data());
    return image;
}

namespace {

// How the rows of a QImage are laid out as PNG samples.
struct PngLayout {
    int colorType = PNG_COLOR_TYPE_RGB;
    int bitDepth = 8;
    int bytesPerPixel = 3; // rounded up to one for sub-byte depths, as the filters count
    qsizetype rowBytes = 0;
};

// A palette PNG needs every index inside its palette; Qt's indexed images need not have that.
bool IndexesOutsideTable(const QImage& image)
{
    const bool indexed = image.format() == QImage::Format_Mono || image.format() == QImage::Format_Indexed8
        || image.format() == QImage::Format_MonoLSB;
    if (!indexed)
        return false;
    const int colours = int(image.colorTable().size());
    if (colours == 0 || colours >= (image.format() == QImage::Format_Indexed8 ? 256 : 2))
        return colours == 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelIndex(x, y) >= colours)
                return true;
    return false;
}

// The image in a format whose rows PackRow can turn into PNG samples.
QImage InWritableFormat(const QImage& image)
{
    if (IndexesOutsideTable(image))
        return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    switch (image.format()) {
    case QImage::Format_Mono:
    case QImage::Format_Indexed8:
    case QImage::Format_Grayscale8:
    case QImage::Format_Grayscale16:
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_RGB888:
    case QImage::Format_BGR888:
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBX64:
    case QImage::Format_RGBA64:
        return image;
    case QImage::Format_MonoLSB:
        return image.convertToFormat(QImage::Format_Mono);
    case QImage::Format_RGBA64_Premultiplied:
        return image.convertToFormat(QImage::Format_RGBA64);
    default:
        return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    }
}

PngLayout LayoutOf(const QImage& image)
{
    PngLayout layout;
    switch (image.format()) {
    case QImage::Format_Mono:
        layout = {PNG_COLOR_TYPE_PALETTE, 1, 1};
        break;
    case QImage::Format_Indexed8:
        layout = {PNG_COLOR_TYPE_PALETTE, 8, 1};
        break;
    case QImage::Format_Grayscale8:
        layout = {PNG_COLOR_TYPE_GRAY, 8, 1};
        break;
    case QImage::Format_Grayscale16:
        layout = {PNG_COLOR_TYPE_GRAY, 16, 2};
        break;
    case QImage::Format_ARGB32:
    case QImage::Format_RGBA8888:
        layout = {PNG_COLOR_TYPE_RGB_ALPHA, 8, 4};
        break;
    case QImage::Format_RGBX64:
        layout = {PNG_COLOR_TYPE_RGB, 16, 6};
        break;
    case QImage::Format_RGBA64:
        layout = {PNG_COLOR_TYPE_RGB_ALPHA, 16, 8};
        break;
    default:
        layout = {PNG_COLOR_TYPE_RGB, 8, 3};
        break;
    }
    layout.rowBytes = layout.bitDepth < 8 ? (qsizetype(image.width()) * layout.bitDepth + 7) / 8
                                          : qsizetype(image.width()) * layout.bytesPerPixel;
    return layout;
}

// One row of `image` (in a writable format) as PNG samples.
void PackRow(const QImage& image, int y, uchar* out, qsizetype rowBytes)
{
    const uchar* in = image.constScanLine(y);
    const int width = image.width();
    switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32: {
        const bool alpha = image.format() == QImage::Format_ARGB32;
        const auto* pixels = reinterpret_cast<const QRgb*>(in);
        for (int x = 0; x < width; ++x) {
            const QRgb p = pixels[x];
            *out++ = uchar(qRed(p));
            *out++ = uchar(qGreen(p));
            *out++ = uchar(qBlue(p));
            if (alpha)
                *out++ = uchar(qAlpha(p));
        }
        return;
    }
    case QImage::Format_BGR888:
        for (int x = 0; x < width; ++x, in += 3, out += 3) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
        }
        return;
    case QImage::Format_RGBX8888:
        for (int x = 0; x < width; ++x, in += 4, out += 3)
            std::memcpy(out, in, 3);
        return;
    case QImage::Format_Grayscale16: {
        const auto* samples = reinterpret_cast<const quint16*>(in);
        for (int x = 0; x < width; ++x, out += 2)
            qToBigEndian<quint16>(samples[x], out);
        return;
    }
    case QImage::Format_RGBX64:
    case QImage::Format_RGBA64: {
        const int channels = image.format() == QImage::Format_RGBA64 ? 4 : 3;
        const auto* pixels = reinterpret_cast<const QRgba64*>(in);
        for (int x = 0; x < width; ++x) {
            const QRgba64 p = pixels[x];
            const quint16 samples[4] = {p.red(), p.green(), p.blue(), p.alpha()};
            for (int c = 0; c < channels; ++c, out += 2)
                qToBigEndian<quint16>(samples[c], out);
        }
        return;
    }
    default: // the formats whose bytes are the PNG samples already
        std::memcpy(out, in, size_t(rowBytes));
        return;
    }
}

int Paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Filters a row the way libpng chooses by default: every filter is tried and the one whose output has the
// smallest sum of absolute signed bytes wins, earlier ones on a tie. Sub-byte and palette rows stay unfiltered.
// `previous` is the row above, zeros for the first; `out` receives the filter type byte and the filtered row.
// `scratch` holds two rows: the best candidate so far stays in one while the next is made in the other.
void FilterRow(const uchar* row, const uchar* previous, qsizetype length, int bpp, bool tryAll, uchar* out,
    uchar* scratch)
{
    auto absoluteSum = [length](const uchar* bytes) {
        quint64 sum = 0;
        for (qsizetype i = 0; i < length; ++i)
            sum += bytes[i] < 128 ? bytes[i] : 256 - bytes[i];
        return sum;
    };
    const uchar* best = row;
    int bestType = PNG_FILTER_VALUE_NONE;
    quint64 bestSum = tryAll ? absoluteSum(row) : 0;
    uchar* candidate = scratch;
    uchar* spare = scratch + length;
    auto consider = [&](int type) {
        const quint64 sum = absoluteSum(candidate);
        if (sum < bestSum) {
            bestSum = sum;
            bestType = type;
            best = candidate;
            std::swap(candidate, spare);
        }
    };
    // One loop per filter and part, so that each compiles to straight vector code. Left of the row counts as 0.
    const qsizetype lead = std::min<qsizetype>(bpp, length);
    if (tryAll) {
        for (qsizetype i = 0; i < lead; ++i)
            candidate[i] = row[i];
        for (qsizetype i = lead; i < length; ++i)
            candidate[i] = uchar(row[i] - row[i - bpp]);
        consider(PNG_FILTER_VALUE_SUB);
        for (qsizetype i = 0; i < length; ++i)
            candidate[i] = uchar(row[i] - previous[i]);
        consider(PNG_FILTER_VALUE_UP);
        for (qsizetype i = 0; i < lead; ++i)
            candidate[i] = uchar(row[i] - previous[i] / 2);
        for (qsizetype i = lead; i < length; ++i)
            candidate[i] = uchar(row[i] - (row[i - bpp] + previous[i]) / 2);
        consider(PNG_FILTER_VALUE_AVG);
        for (qsizetype i = 0; i < lead; ++i)
            candidate[i] = uchar(row[i] - previous[i]);
        for (qsizetype i = lead; i < length; ++i)
            candidate[i] = uchar(row[i] - Paeth(row[i - bpp], previous[i], previous[i - bpp]));
        consider(PNG_FILTER_VALUE_PAETH);
    }
    out[0] = uchar(bestType);
    std::memcpy(out + 1, best, size_t(length));
}

// libpng filters only rows of whole-byte samples that are not palette indices.
bool IsFiltered(const PngLayout& layout)
{
    return layout.bitDepth >= 8 && layout.colorType != PNG_COLOR_TYPE_PALETTE;
}

// Filters rows [from, to) into `out`, each filtered row with its type byte first; tells `progress` the rows done as
// the first half of the work.
void FilterRows(const QImage& image, const PngLayout& layout, int from, int to, uchar* out, CodecProgress* progress)
{
    const qsizetype length = layout.rowBytes;
    const auto bytes = static_cast<size_t>(length);
    std::vector<uchar> rows(bytes * 2), scratch(bytes * 2);
    uchar* current = rows.data();
    uchar* previous = rows.data() + length;
    if (from > 0)
        PackRow(image, from - 1, previous, length); // else it stays zeros, the row above the first
    const bool tryAll = IsFiltered(layout);
    for (int y = from; y < to; ++y, out += length + 1) {
        PackRow(image, y, current, length);
        FilterRow(current, previous, length, layout.bytesPerPixel, tryAll, out, scratch.data());
        std::swap(current, previous);
        if (progress)
            (*progress)(y + 1 - from, 2 * qint64(to - from));
    }
}

struct FreeCompressor {
    void operator()(libdeflate_compressor* compressor) const { libdeflate_free_compressor(compressor); }
};

// The zlib stream of the whole image. The rows are filtered on both cores into one buffer, which libdeflate then
// compresses in one call (it cannot continue a stream, so the compression is not split). At zlib's default level
// it takes a third to a half of zlib's time; a photo comes out about 1 % smaller, a smooth drawn picture up to
// 4 % larger.
struct ZlibStream {
    std::unique_ptr<uchar[]> bytes;
    size_t size = 0; // zero when the compression failed
};

ZlibStream CompressImage(const QImage& image, const PngLayout& layout, CodecProgress* progress)
{
    const size_t filteredSize = size_t(layout.rowBytes + 1) * size_t(image.height());
    const HugeBuffer filtered = NewHugeBuffer(filteredSize);
    const std::unique_ptr<libdeflate_compressor, FreeCompressor> compressor(libdeflate_alloc_compressor(6));
    if (!filtered || !compressor)
        return {};
    // Small pictures gain nothing from a second thread.
    const int middle = filteredSize >= (4 << 20) && image.height() >= 2 ? image.height() / 2 : image.height();
    HelperThread helper;
    if (middle < image.height())
        helper.Start([&] {
            FilterRows(image, layout, middle, image.height(),
                       filtered.get() + size_t(layout.rowBytes + 1) * size_t(middle), nullptr);
        });
    FilterRows(image, layout, 0, middle, filtered.get(), progress);
    helper.Wait();

    const size_t bound = libdeflate_zlib_compress_bound(compressor.get(), filteredSize);
    ZlibStream stream {std::unique_ptr<uchar[]>(new (std::nothrow) uchar[bound])};
    if (stream.bytes)
        stream.size = libdeflate_zlib_compress(compressor.get(), filtered.get(), filteredSize, stream.bytes.get(), bound);
    return stream;
}

// A file as Qt's reader reads it, telling `progress` how far into the file it has come.
class CountingReader : public QIODevice {
public:
    CountingReader(QFile& file, CodecProgress* progress)
        : m_file(file)
        , m_progress(progress)
    {
    }
    bool isSequential() const override { return false; }
    qint64 size() const override { return m_file.size(); }
    bool seek(qint64 position) override { return QIODevice::seek(position) && m_file.seek(position); }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 read = m_file.read(data, maxSize);
        if (read > 0 && m_progress)
            (*m_progress)(m_file.pos(), m_file.size());
        return read;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QFile& m_file;
    CodecProgress* m_progress;
};

void WriteToDevice(png_structp png, png_bytep data, size_t length)
{
    auto* device = static_cast<QIODevice*>(png_get_io_ptr(png));
    if (device->write(reinterpret_cast<const char*>(data), qint64(length)) != qint64(length))
        png_error(png, "write failed");
}

void FlushNothing(png_structp) {}

// libpng refuses a text chunk whose keyword breaks these rules, and the whole file with it.
bool IsPngKeyword(const QString& key)
{
    if (key.isEmpty() || key.size() > 79 || key.startsWith(QLatin1Char(' ')) || key.endsWith(QLatin1Char(' '))
        || key.contains(QLatin1String("  ")))
        return false;
    return std::all_of(key.begin(), key.end(), [](QChar c) {
        return (c.unicode() >= 32 && c.unicode() <= 126) || (c.unicode() >= 161 && c.unicode() <= 255);
    });
}

// A text as iTXt holds it: UTF-8 without NUL bytes. Text that is not UTF-8 is read as Latin-1, as a JPEG comment
// most often is; NULs that end it (a C string's end) go, inner ones become spaces.
QByteArray PngText(const QByteArray& bytes)
{
    QByteArray text = bytes;
    while (text.endsWith('\0'))
        text.chop(1);
    text.replace('\0', ' ');
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString decoded = utf8(text);
    return utf8.hasError() ? QString::fromLatin1(text).toUtf8() : text;
}

// The texts that go into iTXt chunks: the PNG's own as they were read, and the comment.
std::vector<std::pair<QByteArray, QByteArray>> TextsOf(const ImageMetadata& metadata)
{
    std::vector<std::pair<QByteArray, QByteArray>> texts;
    for (const auto& [key, value] : metadata.pngTexts) {
        if (IsPngKeyword(QString::fromLatin1(key)))
            texts.emplace_back(key, PngText(value));
    }
    if (!metadata.comment.isEmpty())
        texts.emplace_back("Comment", PngText(metadata.comment));
    return texts;
}

// A grey picture whose profile describes colour is written in colour: a grey PNG cannot hold that profile.
QImage WithRoomForProfile(const QImage& image, const QByteArray& icc)
{
    const bool grey = image.format() == QImage::Format_Grayscale8 || image.format() == QImage::Format_Grayscale16;
    if (grey && IccColourSpace(icc) == "RGB ")
        return image.convertToFormat(image.format() == QImage::Format_Grayscale16 ? QImage::Format_RGBX64 : QImage::Format_RGB32);
    return image;
}

// libpng writing, set up before the setjmp its errors jump back to, and cleaned up with it.
struct PngWriter {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;

    PngWriter() = default;
    ~PngWriter() { png_destroy_write_struct(&png, &info); }
    PngWriter(const PngWriter&) = delete;
    PngWriter& operator=(const PngWriter&) = delete;

    void SetHeader(const QImage& image, const PngLayout& layout)
    {
        png_set_IHDR(png, info, png_uint_32(image.width()), png_uint_32(image.height()), layout.bitDepth,
            layout.colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    }
    void SetProfile(const QByteArray& icc)
    {
        png_set_iCCP(png, info, "ICC Profile", PNG_COMPRESSION_TYPE_BASE,
            reinterpret_cast<png_const_bytep>(icc.constData()), png_uint_32(icc.size()));
    }
};

// Whether libpng takes `icc` for `image` (a grey profile for a colour picture it does not). Tried apart: with a
// profile it refuses, libpng counts the picture's whole colour description invalid and drops gAMA and cHRM too.
bool PngTakesProfile(const QImage& image, const PngLayout& layout, const QByteArray& icc)
{
    PngWriter trial;
    if (!trial.info)
        return false;
    if (setjmp(png_jmpbuf(trial.png)))
        return false;
    png_set_benign_errors(trial.png, 1);
    trial.SetHeader(image, layout);
    trial.SetProfile(icc);
    return png_get_valid(trial.png, trial.info, PNG_INFO_iCCP) != 0;
}

} // namespace

QImage DecodePng(const QString& path, CodecProgress* progress)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    CountingReader device(file, progress);
    device.open(QIODevice::ReadOnly);
    QImageReader reader(&device, "png");
    reader.setAutoTransform(false);
    return reader.read();
}

bool EncodePng(const QImage& source, const ImageMetadata& metadata, QIODevice& device, MetadataLosses* losses,
               CodecProgress* progress)
{
    const QImage image = InWritableFormat(WithRoomForProfile(source, metadata.icc));
    if (image.isNull())
        return false;
    const PngLayout layout = LayoutOf(image);
    const ZlibStream stream = CompressImage(image, layout, progress);
    if (stream.size == 0)
        return false;
    const QByteArray exif = UprightExif(metadata.exif, image.width(), image.height(), ExifRoom::Unlimited, nullptr);
    const auto texts = TextsOf(metadata);
    std::vector<png_text> textChunks;
    for (const auto& [key, value] : texts) {
        png_text text {};
        text.compression = PNG_ITXT_COMPRESSION_NONE; // iTXt, which holds UTF-8
        text.key = const_cast<char*>(key.constData());
        text.text = const_cast<char*>(value.constData());
        text.itxt_length = size_t(value.size());
        textChunks.push_back(text);
    }
    if (!metadata.xmp.isEmpty()) {
        png_text xmp {};
        xmp.compression = PNG_ITXT_COMPRESSION_NONE;
        xmp.key = const_cast<char*>("XML:com.adobe.xmp");
        xmp.text = const_cast<char*>(metadata.xmp.constData());
        xmp.itxt_length = size_t(metadata.xmp.size());
        textChunks.push_back(xmp);
    }
    QVector<QRgb> table = image.colorTable();
    std::vector<png_color> palette;
    std::vector<png_byte> alphas;
    for (QRgb colour : table) {
        palette.push_back({png_byte(qRed(colour)), png_byte(qGreen(colour)), png_byte(qBlue(colour))});
        alphas.push_back(png_byte(qAlpha(colour)));
    }
    while (!alphas.empty() && alphas.back() == 255)
        alphas.pop_back();

    // Read after setjmp, so kept in memory rather than in a register that a longjmp would leave undefined.
    const volatile bool profile = !metadata.icc.isEmpty() && PngTakesProfile(image, layout, metadata.icc);

    PngWriter writer;
    if (!writer.info)
        return false;
    png_structp png = writer.png;
    png_infop info = writer.info;
    // Nothing with a destructor may be made between setjmp and the end of the writing.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_benign_errors(png, 1);
    png_set_write_fn(png, &device, WriteToDevice, FlushNothing);
    writer.SetHeader(image, layout);
    if (layout.colorType == PNG_COLOR_TYPE_PALETTE) {
        png_set_PLTE(png, info, palette.data(), int(palette.size()));
        if (!alphas.empty())
            png_set_tRNS(png, info, alphas.data(), int(alphas.size()), nullptr);
    }
    if (image.dotsPerMeterX() > 0 && image.dotsPerMeterY() > 0)
        png_set_pHYs(png, info, png_uint_32(image.dotsPerMeterX()), png_uint_32(image.dotsPerMeterY()),
            PNG_RESOLUTION_METER);
    const PngColorimetry& colour = metadata.colorimetry;
    if (colour.gamma)
        png_set_gAMA_fixed(png, info, *colour.gamma);
    if (colour.primaries) {
        const auto& p = *colour.primaries;
        png_set_cHRM_fixed(png, info, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]);
    }
    if (colour.srgbIntent)
        png_set_sRGB(png, info, *colour.srgbIntent);
    if (profile)
        writer.SetProfile(metadata.icc);
    if (!exif.isEmpty())
        png_set_eXIf_1(png, info, png_uint_32(exif.size()), reinterpret_cast<png_bytep>(const_cast<char*>(exif.constData())));
    if (!textChunks.empty())
        png_set_text(png, info, textChunks.data(), int(textChunks.size()));
    png_write_info(png, info);
    constexpr size_t kIdatSize = 1 << 20;
    for (size_t offset = 0; offset < stream.size; offset += kIdatSize) {
        const size_t length = std::min(kIdatSize, stream.size - offset);
        png_write_chunk(png, reinterpret_cast<png_const_bytep>("IDAT"), stream.bytes.get() + offset, length);
        if (progress)
            (*progress)(qint64(stream.size + offset + length), 2 * qint64(stream.size));
    }
    png_write_chunk(png, reinterpret_cast<png_const_bytep>("IEND"), nullptr, 0);
    if (losses && !metadata.icc.isEmpty() && !profile)
        AddLoss(losses, {MetadataPart::Icc, LossReason::Damaged});
    return true;
}

} // namespace voska
