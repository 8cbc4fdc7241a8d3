// Test files through libheif's own encoder and decoder.
#include "HeifFiles.h"

#include <QFile>

#include <memory>

namespace voska::test {
namespace {

// libheif registers its codecs while one of these lives, as the program's own code does.
struct Library {
    Library() { heif_init(nullptr); }
    ~Library() { heif_deinit(); }
};

// Appends rather than assigns, so the file comes out whole however many pieces libheif hands over.
// The out pointer is the QByteArray given to heif_context_write.
heif_error WriteBytes(heif_context*, const void* data, size_t size, void* out)
{
    static_cast<QByteArray*>(out)->append(static_cast<const char*>(data), qsizetype(size));
    return {heif_error_Ok, heif_suberror_Unspecified, ""};
}

} // namespace

// Encodes the image with the recipe's codec, depth and metadata and returns the bytes of the file.
// The result is empty if there is no encoder for the codec, or if encoding or writing fails.
QByteArray EncodeWithLibheif(const QImage& image, const HeifRecipe& recipe)
{
    // Declared first so that it is destroyed last: the context, encoder, image and handle below
    // are all released before heif_deinit runs.
    const Library library;
    const std::unique_ptr<heif_context, void (*)(heif_context*)> context(heif_context_alloc(), heif_context_free);
    heif_encoder* encoder = nullptr;
    if (heif_context_get_encoder_for_format(context.get(), recipe.codec, &encoder).code != heif_error_Ok)
        return {};
    const std::unique_ptr<heif_encoder, void (*)(heif_encoder*)> ownedEncoder(encoder, heif_encoder_release);
    heif_encoder_set_lossy_quality(encoder, recipe.quality);
    // libheif 1.15 with aom aborts on 10-bit 4:2:0, as heif-enc does; 4:2:2 goes through.
    if (recipe.codec == heif_compression_AV1 && recipe.bits == 10)
        heif_encoder_set_parameter(encoder, "chroma", "422");

    const bool alpha = image.hasAlphaChannel();
    // Above 8 bits libheif's interleaved layouts hold a sample in two bytes, so the depth decides
    // both the chroma here and the way samples are stored in the loop below.
    const bool deep = recipe.bits > 8;
    const heif_chroma chroma = deep ? (alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
                                    : (alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
    heif_image* pixels = nullptr;
    heif_image_create(image.width(), image.height(), heif_colorspace_RGB, chroma, &pixels);
    const std::unique_ptr<heif_image, void (*)(const heif_image*)> ownedPixels(pixels, heif_image_release);
    heif_image_add_plane(pixels, heif_channel_interleaved, image.width(), image.height(), recipe.bits);
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(pixels, heif_channel_interleaved, &stride);
    // One common layout for whatever format the image has: four 16-bit values a pixel, in the
    // order red, green, blue, alpha.
    const QImage wide = image.convertToFormat(QImage::Format_RGBA64);
    const int channels = alpha ? 4 : 3;
    for (int y = 0; y < image.height(); ++y) {
        const auto* in = reinterpret_cast<const uint16_t*>(wide.constScanLine(y));
        // The row is found in bytes through libheif's own stride, which may be larger than the
        // pixels need, and is cast to 16-bit samples only afterwards.
        uint8_t* row = plane + qsizetype(y) * stride;
        for (int x = 0; x < image.width(); ++x)
            for (int c = 0; c < channels; ++c) {
                // The input steps by four values and the output by channels, so without alpha the
                // fourth value is passed over. The shift keeps the top bits: at 10 bits 65535 >> 6
                // gives 1023, at 8 bits 65535 >> 8 gives 255.
                const uint16_t value = in[4 * x + c];
                if (deep)
                    reinterpret_cast<uint16_t*>(row)[channels * x + c] = uint16_t(value >> (16 - recipe.bits));
                else
                    row[channels * x + c] = uint8_t(value >> 8);
            }
    }
    // With a profile, libheif 1.15 describes the colours with no matrix unless told one, and aom then aborts on a
    // 10-bit picture; heif-enc gives one, as this does.
    const std::unique_ptr<heif_color_profile_nclx, void (*)(heif_color_profile_nclx*)> nclx(
        heif_nclx_color_profile_alloc(), heif_nclx_color_profile_free);
    nclx->matrix_coefficients = heif_matrix_coefficients_ITU_R_BT_601_6;
    heif_image_set_nclx_color_profile(pixels, nclx.get());
    if (!recipe.icc.isEmpty())
        heif_image_set_raw_color_profile(pixels, "prof", recipe.icc.constData(), size_t(recipe.icc.size()));

    const std::unique_ptr<heif_encoding_options, void (*)(heif_encoding_options*)> options(
        heif_encoding_options_alloc(), heif_encoding_options_free);
    // The pixels are not turned here; the orientation is handed to libheif to be described in the
    // file.
    options->image_orientation = heif_orientation(recipe.orientation);
    heif_image_handle* handle = nullptr;
    if (heif_context_encode_image(context.get(), pixels, encoder, options.get(), &handle).code != heif_error_Ok)
        return {};
    const std::unique_ptr<heif_image_handle, void (*)(const heif_image_handle*)> ownedHandle(handle,
                                                                                             heif_image_handle_release);
    // Exif and XMP are attached to the encoded picture's handle, so they have to follow the
    // encoding, and they must precede heif_context_write to get into the file.
    if (!recipe.exif.isEmpty())
        heif_context_add_exif_metadata(context.get(), handle, recipe.exif.constData(), int(recipe.exif.size()));
    if (!recipe.xmp.isEmpty())
        heif_context_add_XMP_metadata(context.get(), handle, recipe.xmp.constData(), int(recipe.xmp.size()));
    QByteArray file;
    heif_writer writer {1, WriteBytes};
    if (heif_context_write(context.get(), &writer, &file).code != heif_error_Ok)
        return {};
    return file;
}

namespace {

using Context = std::unique_ptr<heif_context, void (*)(heif_context*)>;
using Handle = std::unique_ptr<heif_image_handle, void (*)(const heif_image_handle*)>;

// Returns an empty handle if the file can't be read or has no primary image, which callers test
// for. Callers declare the context before the handle, so the handle is released first.
Handle OpenPrimary(const Context& context, const QString& path)
{
    heif_image_handle* handle = nullptr;
    if (heif_context_read_from_file(context.get(), QFile::encodeName(path).constData(), nullptr).code == heif_error_Ok)
        heif_context_get_primary_image_handle(context.get(), &handle);
    return Handle(handle, heif_image_handle_release);
}

// Asks for at most one ID, so several blocks of the type yield the first and none yields an empty
// array.
QByteArray FirstBlock(const heif_image_handle* handle, const char* type)
{
    heif_item_id id = 0;
    if (heif_image_handle_get_list_of_metadata_block_IDs(handle, type, &id, 1) != 1)
        return {};
    // The buffer can stay uninitialized because its size is the block's own and the next call
    // fills it.
    QByteArray bytes(qsizetype(heif_image_handle_get_metadata_size(handle, id)), Qt::Uninitialized);
    heif_image_handle_get_metadata(handle, id, bytes.data());
    return bytes;
}

} // namespace

// Decodes the primary image to 16 bits a channel, whatever depth the file has, so that pictures of
// different depths can be compared on one scale. A failure to open or decode gives a null image.
QImage DecodeWithLibheif(const QString& path)
{
    const Library library;
    const Context context(heif_context_alloc(), heif_context_free);
    const Handle handle = OpenPrimary(context, path);
    if (!handle)
        return {};
    const bool deep = heif_image_handle_get_luma_bits_per_pixel(handle.get()) > 8;
    const bool alpha = heif_image_handle_has_alpha_channel(handle.get());
    const heif_chroma chroma = deep ? (alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
                                    : (alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
    heif_image* decoded = nullptr;
    // Null options mean libheif's defaults, under which a rotation or mirroring described in the
    // file is applied. The size is therefore taken from the decoded image below and not from the
    // handle.
    if (heif_decode_image(handle.get(), &decoded, heif_colorspace_RGB, chroma, nullptr).code != heif_error_Ok)
        return {};
    const std::unique_ptr<heif_image, void (*)(const heif_image*)> owned(decoded, heif_image_release);
    const int width = heif_image_get_width(decoded, heif_channel_interleaved);
    const int height = heif_image_get_height(decoded, heif_channel_interleaved);
    // This is the number of bits used in a sample, such as 10, and not the 16 it is stored in. The
    // scaling below needs the former.
    const int bits = heif_image_get_bits_per_pixel_range(decoded, heif_channel_interleaved);
    int stride = 0;
    const uint8_t* plane = heif_image_get_plane_readonly(decoded, heif_channel_interleaved, &stride);
    const int channels = alpha ? 4 : 3;
    QImage image(width, height, QImage::Format_RGBA64);
    for (int y = 0; y < height; ++y) {
        auto* out = reinterpret_cast<uint16_t*>(image.scanLine(y));
        const uint8_t* row = plane + qsizetype(y) * stride;
        for (int x = 0; x < width; ++x) {
            // Opaque unless the file has alpha, in which case the channel loop overwrites it at c
            // = 3.
            out[4 * x + 3] = 65535;
            for (int c = 0; c < channels; ++c) {
                const uint32_t value =
                    deep ? reinterpret_cast<const uint16_t*>(row)[channels * x + c] : row[channels * x + c];
                // Maps the largest sample to 65535: at 10 bits 1023 gives 65535 and 512 gives
                // 32799, rounded down. At 8 bits the factor is exactly 257, so 128 gives 32896.
                // Even 16-bit samples keep the product within 32 bits.
                out[4 * x + c] = uint16_t(value * 65535 / ((1u << bits) - 1));
            }
        }
    }
    return image;
}

// Collects what the file says about its primary image without decoding the pixels. If the file
// can't be opened as HEIF, the facts keep their defaults.
HeifFacts ReadHeifFacts(const QString& path)
{
    const Library library;
    const Context context(heif_context_alloc(), heif_context_free);
    const Handle handle = OpenPrimary(context, path);
    if (!handle)
        return {};
    HeifFacts facts;
    facts.lumaBits = heif_image_handle_get_luma_bits_per_pixel(handle.get());
    facts.alpha = heif_image_handle_has_alpha_channel(handle.get());
    facts.exif = FirstBlock(handle.get(), "Exif");
    // XMP is stored as an item of the general type 'mime', so this takes the first such block
    // without looking at its content type.
    facts.xmp = FirstBlock(handle.get(), "mime");
    // A picture without a raw profile reports size 0, which leaves the array empty and skips the
    // fetch.
    facts.icc.resize(qsizetype(heif_image_handle_get_raw_color_profile_size(handle.get())));
    if (!facts.icc.isEmpty())
        heif_image_handle_get_raw_color_profile(handle.get(), facts.icc.data());
    // An item of type 'grid' among the item infos, which come before the pixels.
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        // A plain search of the bytes. Cutting at the first "mdat" keeps the letters "grid" from
        // being found by chance in the coded pixels that follow it.
        const QByteArray bytes = file.readAll();
        facts.grid = bytes.left(bytes.indexOf("mdat")).contains("grid");
    }
    return facts;
}

} // namespace voska::test
