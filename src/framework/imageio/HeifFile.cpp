// HEIF and AVIF through libheif, which applies the container's rotation, mirroring and cropping, joins grids and
// keeps its own limits on what a file may ask for.
#include "framework/imageio/HeifFile.h"

#include "framework/imageio/Bitmap.h"

#include <QColorSpace>
#include <QFile>
#include <QIODevice>
#include <QtEndian>

#include <libheif/heif.h>

#include <memory>
#include <vector>

namespace voska {
namespace {

// libheif's objects, released when they go out of scope.
struct ContextFree {
    void operator()(heif_context* context) const { heif_context_free(context); }
};
struct HandleRelease {
    void operator()(const heif_image_handle* handle) const { heif_image_handle_release(handle); }
};
struct ImageRelease {
    void operator()(const heif_image* image) const { heif_image_release(image); }
};
struct EncoderRelease {
    void operator()(heif_encoder* encoder) const { heif_encoder_release(encoder); }
};
struct NclxFree {
    void operator()(heif_color_profile_nclx* nclx) const { heif_nclx_color_profile_free(nclx); }
};
using Context = std::unique_ptr<heif_context, ContextFree>;
using Handle = std::unique_ptr<heif_image_handle, HandleRelease>;
using HeifImage = std::unique_ptr<heif_image, ImageRelease>;
using Encoder = std::unique_ptr<heif_encoder, EncoderRelease>;
using Nclx = std::unique_ptr<heif_color_profile_nclx, NclxFree>;

// The library's plug-ins are registered for as long as one of these lives; heif_init counts its callers.
class HeifLibrary {
public:
    HeifLibrary() { heif_init(nullptr); }
    ~HeifLibrary() { heif_deinit(); }
    // A copy would call heif_deinit without a heif_init of its own and upset the library's count.
    HeifLibrary(const HeifLibrary&) = delete;
    HeifLibrary& operator=(const HeifLibrary&) = delete;
};

// Opens the file and takes its main picture. A failure of either step gives an empty handle with
// the reason in `error`; a failed read skips the second step.
Handle PrimaryHandle(heif_context* context, const QString& path, heif_error* error)
{
    *error = heif_context_read_from_file(context, QFile::encodeName(path).constData(), nullptr);
    heif_image_handle* handle = nullptr;
    if (error->code == heif_error_Ok)
        *error = heif_context_get_primary_image_handle(context, &handle);
    return Handle(handle);
}

// Marks the XMP packet among a file's "mime" items, which can hold other kinds of content too.
constexpr char kXmpContentType[] = "application/rdf+xml";

std::vector<heif_item_id> MetadataIds(const heif_image_handle* handle, const char* type)
{
    // A negative count is taken as none, since cast to size_t it would ask for a huge vector.
    std::vector<heif_item_id> ids(size_t(std::max(0, heif_image_handle_get_number_of_metadata_blocks(handle, type))));
    // Cut to the number of IDs the library really wrote.
    ids.resize(size_t(heif_image_handle_get_list_of_metadata_block_IDs(handle, type, ids.data(), int(ids.size()))));
    return ids;
}

// The first block of `type` (and of `contentType`, when given); its size in `size`, 0 when there is none.
heif_item_id FirstBlock(const heif_image_handle* handle, const char* type, const char* contentType, size_t* size)
{
    for (heif_item_id id : MetadataIds(handle, type)) {
        if (contentType && qstrcmp(heif_image_handle_get_metadata_content_type(handle, id), contentType) != 0)
            continue;
        *size = heif_image_handle_get_metadata_size(handle, id);
        return id;
    }
    *size = 0;
    // Callers go by the size, not by this ID.
    return 0;
}

QByteArray BlockBytes(const heif_image_handle* handle, heif_item_id id, size_t size)
{
    // The buffer starts uninitialised, so a failed read returns an empty array instead of its
    // random content.
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    if (heif_image_handle_get_metadata(handle, id, bytes.data()).code != heif_error_Ok)
        return {};
    return bytes;
}

// A HEIF's EXIF item starts with the distance from its end to the TIFF header; some writers leave "Exif\0\0" there.
QByteArray TiffOfExifItem(const QByteArray& item)
{
    if (item.size() < 4)
        return {};
    const quint32 offset = qFromBigEndian<quint32>(item.constData());
    // Compared after taking the 4 length bytes off the size, so a huge offset cannot wrap round in
    // an addition. An item of 20 bytes allows offsets up to 16.
    if (offset > quint32(item.size() - 4))
        return {};
    // The offset counts from the end of the 4-byte field: with offset 6 the TIFF header is at byte
    // 10. With offset 0 and "Exif\0\0" still in front, the next line cuts those 6 bytes. The
    // length is given there because the zero bytes would otherwise end the string.
    const QByteArray tiff = item.mid(4 + qsizetype(offset));
    return tiff.startsWith(QByteArray("Exif\0\0", 6)) ? tiff.mid(6) : tiff;
}

// Each part within what is left of kMaxMetadataBytes, and checked, as the other formats' are.
void ReadMetadata(const heif_image_handle* handle, ImageMetadata* metadata, MetadataLosses* losses)
{
    // One budget serves EXIF, XMP and ICC in that order, so an earlier part can leave too little
    // for a later one.
    MetadataBudget budget;
    const auto withinBudget = [&](size_t size, MetadataPart part) {
        // A part the file does not have is no loss.
        if (size == 0)
            return false;
        // The size is tested as size_t first, so that a value too large for qsizetype is never
        // cast and taken from the budget.
        if (size <= size_t(kMaxMetadataBytes) && budget.Take(qsizetype(size)))
            return true;
        AddLoss(losses, {part, LossReason::OverReadLimit});
        return false;
    };
    size_t exifSize = 0;
    const heif_item_id exifId = FirstBlock(handle, "Exif", nullptr, &exifSize);
    if (withinBudget(exifSize, MetadataPart::Exif)) {
        // An item that is there but yields no TIFF data, whether unreadable or with a bad offset,
        // is reported as damaged below.
        const QByteArray tiff = TiffOfExifItem(BlockBytes(handle, exifId, exifSize));
        metadata->exif = CheckedExif(tiff, losses);
        if (tiff.isEmpty())
            AddLoss(losses, {MetadataPart::Exif, LossReason::Damaged});
    }
    size_t xmpSize = 0;
    const heif_item_id xmpId = FirstBlock(handle, "mime", kXmpContentType, &xmpSize);
    if (withinBudget(xmpSize, MetadataPart::Xmp))
        metadata->xmp = BlockBytes(handle, xmpId, xmpSize);
    const heif_color_profile_type profileType = heif_image_handle_get_color_profile_type(handle);
    // The two ICC kinds, unrestricted and restricted; a description by code points is read further
    // down.
    const bool hasIcc = profileType == heif_color_profile_type_prof || profileType == heif_color_profile_type_rICC;
    const size_t iccSize = hasIcc ? heif_image_handle_get_raw_color_profile_size(handle) : 0;
    if (withinBudget(iccSize, MetadataPart::Icc)) {
        QByteArray icc(qsizetype(iccSize), Qt::Uninitialized);
        const bool read = heif_image_handle_get_raw_color_profile(handle, icc.data()).code == heif_error_Ok;
        // A failed read passes on an empty profile rather than the uninitialised buffer.
        metadata->icc = CheckedProfile(read ? icc : QByteArray(), losses);
        if (!read)
            AddLoss(losses, {MetadataPart::Icc, LossReason::Damaged});
    }
    // Read even when there is an ICC profile, because a later save can write both. The library
    // allocates the struct, so it goes into an owner as soon as it is known to be there.
    heif_color_profile_nclx* described = nullptr;
    if (heif_image_handle_get_nclx_color_profile(handle, &described).code == heif_error_Ok && described) {
        const Nclx nclx(described);
        metadata->nclx = NclxColour {uint16_t(nclx->color_primaries), uint16_t(nclx->transfer_characteristics),
                                     uint16_t(nclx->matrix_coefficients), nclx->full_range_flag != 0};
    }
}

// The colour space Qt shows the pixels in: the profile's, or the common code points that Qt knows by name.
QColorSpace ColourSpaceOf(const ImageMetadata& metadata)
{
    // The ICC profile wins over the code points when a file has both.
    if (!metadata.icc.isEmpty())
        return QColorSpace::fromIccProfile(metadata.icc);
    if (!metadata.nclx)
        return {};
    QColorSpace::Primaries primaries;
    // Matrix and range play no part here, since libheif has already turned the pixels into RGB.
    // Primaries 12 with transfer 13 give Display P3, for example. Other combinations leave the
    // image without a colour space, but the code points stay in the metadata for saving.
    switch (metadata.nclx->primaries) {
    case heif_color_primaries_ITU_R_BT_709_5:
        primaries = QColorSpace::Primaries::SRgb;
        break;
    case heif_color_primaries_SMPTE_EG_432_1:
        primaries = QColorSpace::Primaries::DciP3D65;
        break;
    default:
        return {};
    }
    switch (metadata.nclx->transfer) {
    case heif_transfer_characteristic_IEC_61966_2_1:
        return QColorSpace(primaries, QColorSpace::TransferFunction::SRgb);
    case heif_transfer_characteristic_linear:
        return QColorSpace(primaries, QColorSpace::TransferFunction::Linear);
    default:
        return {};
    }
}

// Carried through libheif's callbacks as user data. The total is kept because the library tells it
// once at the start, and later calls bring just the work done.
struct DecodeProgress {
    CodecProgress* progress;
    int total = 0;
};

void SetProgress(heif_decoding_options* options, DecodeProgress* state)
{
    // The options keep this pointer, so `state` must live until the decoding has ended. The
    // lambdas capture nothing, as they have to convert to plain C function pointers.
    options->progress_user_data = state;
    options->start_progress = [](heif_progress_step, int total, void* data) {
        static_cast<DecodeProgress*>(data)->total = total;
    };
    options->on_progress = [](heif_progress_step, int done, void* data) {
        auto* state = static_cast<DecodeProgress*>(data);
        if (state->total > 0)
            (*state->progress)(done, state->total);
    };
    // The end of libheif's work is not the end of the opening: DecodeHeif tells 100 itself once
    // the QImage is ready.
    options->end_progress = [](heif_progress_step, void*) {};
}

// An image of the program's own formats from libheif's interleaved pixels: 8-bit as RGB32 or ARGB32, more as 64-bit.
QImage ToQImage(const heif_image* decoded, bool alpha, bool premultiplied)
{
    // Row length in bytes, set by the library; it can be more than the width times the channels,
    // so rows are found through it.
    int stride = 0;
    const uint8_t* pixels = heif_image_get_plane_readonly(decoded, heif_channel_interleaved, &stride);
    const int width = heif_image_get_width(decoded, heif_channel_interleaved);
    const int height = heif_image_get_height(decoded, heif_channel_interleaved);
    // The bits really used in a channel, such as 10 for values stored in 16-bit words.
    const int bits = heif_image_get_bits_per_pixel_range(decoded, heif_channel_interleaved);
    if (!pixels || width <= 0 || height <= 0)
        return {};
    const int channels = alpha ? 4 : 3;
    if (bits <= 8) {
        const QImage::Format format = !alpha ? QImage::Format_RGB32
            : premultiplied                  ? QImage::Format_ARGB32_Premultiplied
                                             : QImage::Format_ARGB32;
        QImage image = NewImage(width, height, format);
        // An image that could not be allocated skips the loop and is returned null, which
        // DecodeHeif reports as OutOfMemory.
        for (int y = 0; !image.isNull() && y < height; ++y) {
            const uint8_t* in = pixels + qsizetype(y) * stride;
            auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < width; ++x, in += channels)
                out[x] = qRgba(in[0], in[1], in[2], alpha ? in[3] : 255);
        }
        return image;
    }
    const QImage::Format format = !alpha ? QImage::Format_RGBX64
        : premultiplied                  ? QImage::Format_RGBA64_Premultiplied
                                         : QImage::Format_RGBA64;
    QImage image = NewImage(width, height, format);
    // Stretched to the full 16 bits, the top bits repeated below, so that white stays white.
    const int up = 16 - bits;
    // For 10 bits `up` is 6 and `down` is 4: 1023 becomes 65472 | 63 = 65535, and 512 becomes
    // 32768 | 32 = 32800. For 12 bits they are 4 and 8.
    const int down = bits - up;
    for (int y = 0; !image.isNull() && y < height; ++y) {
        const auto* in = reinterpret_cast<const uint16_t*>(pixels + qsizetype(y) * stride);
        auto* out = reinterpret_cast<uint16_t*>(image.scanLine(y));
        // The output has four channels a pixel even without alpha, while the input then has three,
        // so the two pointers advance by different steps.
        for (int x = 0; x < width; ++x, in += channels, out += 4) {
            for (int c = 0; c < channels; ++c)
                out[c] = uint16_t(in[c] << up | in[c] >> down);
            // RGBX64 expects its unused fourth channel to be fully opaque.
            if (!alpha)
                out[3] = 0xffff;
        }
    }
    return image;
}

} // namespace

bool IsHeifFile(const QString& path)
{
    QFile file(path);
    // Twelve bytes reach through the major brand of the leading "ftyp" box, which the check goes
    // by. A missing or shorter file is not HEIF, and FromFile then goes on to its other readers.
    const QByteArray start = file.open(QIODevice::ReadOnly) ? file.read(12) : QByteArray();
    if (start.size() < 12)
        return false;
    const heif_filetype_result kind = heif_check_filetype(reinterpret_cast<const uint8_t*>(start.constData()), 12);
    // Kinds that libheif knows but cannot decode count too, so they fail in DecodeHeif instead of
    // being tried by Qt.
    return kind == heif_filetype_yes_supported || kind == heif_filetype_yes_unsupported;
}

// Gives the size after the container's rotation and cropping, as DecodeHeif will deliver it,
// without decoding pixels. An unreadable file gives an invalid QSize.
QSize ReadHeifSize(const QString& path)
{
    const HeifLibrary library;
    const Context context(heif_context_alloc());
    heif_error error;
    const Handle handle = PrimaryHandle(context.get(), path, &error);
    if (!handle)
        return {};
    return {heif_image_handle_get_width(handle.get()), heif_image_handle_get_height(handle.get())};
}

QImage DecodeHeif(const QString& path, Status* status, ImageMetadata* metadata, MetadataLosses* losses,
                  const ProgressReport& progress)
{
    // Declared first so that it is destroyed last: the context, handle and image below are
    // released while the library is still initialised.
    const HeifLibrary library;
    const Context context(heif_context_alloc());
    heif_error error;
    const Handle handle = PrimaryHandle(context.get(), path, &error);
    *status = Status::Damaged;
    // Damaged is set beforehand, so the early returns carry it unless they name a more exact
    // reason; Ok is set just before the end.
    if (!handle)
        return {};
    const int width = heif_image_handle_get_width(handle.get());
    const int height = heif_image_handle_get_height(handle.get());
    // Checked on the size in the header, before the decoder allocates its planes.
    if (qint64(width) * height * 4 > kMaxDecodedBytes) {
        *status = Status::OutOfMemory;
        return {};
    }
    *metadata = {};
    ReadMetadata(handle.get(), metadata, losses);
    const bool alpha = heif_image_handle_has_alpha_channel(handle.get());
    // Above 8 bits the pixels are asked for as 16-bit little-endian words, which ToQImage reads as
    // uint16_t; otherwise as single bytes.
    const bool deep = heif_image_handle_get_luma_bits_per_pixel(handle.get()) > 8;
    const heif_chroma chroma = deep ? (alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
                                    : (alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
    const std::unique_ptr<heif_decoding_options, void (*)(heif_decoding_options*)> options(
        heif_decoding_options_alloc(), heif_decoding_options_free);
    CodecProgress decodedTiles(progress, qint64(width) * height);
    // Lives to the end of the function, since the options hold its address during the decoding.
    DecodeProgress state {&decodedTiles};
    SetProgress(options.get(), &state);
    heif_image* pixels = nullptr;
    error = heif_decode_image(handle.get(), &pixels, heif_colorspace_RGB, chroma, options.get());
    // Owned before the error is looked at, so it is released on both paths.
    const HeifImage decoded(pixels);
    if (error.code != heif_error_Ok) {
        if (error.code == heif_error_Memory_allocation_error)
            *status = Status::OutOfMemory;
        return {};
    }
    QImage image = ToQImage(decoded.get(), alpha, heif_image_handle_is_premultiplied_alpha(handle.get()));
    if (image.isNull()) {
        *status = Status::OutOfMemory;
        return {};
    }
    // Kept for BitsToSave, because the 64-bit QImage no longer tells 10 bits from 12.
    if (deep)
        metadata->bitDepth = heif_image_get_bits_per_pixel_range(decoded.get(), heif_channel_interleaved);
    // The container's transformations have turned the pixels; the EXIF orientation is a note of the camera's.
    metadata->orientation = 1;
    // Tags the image without changing pixel values; it depends on the metadata read above.
    image.setColorSpace(ColourSpaceOf(*metadata));
    decodedTiles(1, 1);
    *status = Status::Ok;
    return image;
}

namespace {

heif_compression_format CompressionOf(HeifCodec codec)
{
    return codec == HeifCodec::Hevc ? heif_compression_HEVC : heif_compression_AV1;
}

// The picture in libheif's interleaved RGB, at `bits` a channel when more than 8.
HeifImage FromQImage(const QImage& image, int bits)
{
    const bool alpha = image.hasAlphaChannel();
    const int channels = alpha ? 4 : 3;
    const bool deep = bits > 8;
    const heif_chroma chroma = deep ? (alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
                                    : (alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
    heif_image* created = nullptr;
    if (heif_image_create(image.width(), image.height(), heif_colorspace_RGB, chroma, &created).code != heif_error_Ok)
        return {};
    // Owned at once, so the failing returns below release it.
    HeifImage result(created);
    if (heif_image_add_plane(created, heif_channel_interleaved, image.width(), image.height(), deep ? bits : 8).code
        != heif_error_Ok)
        return {};
    int stride = 0;
    uint8_t* pixels = heif_image_get_plane(created, heif_channel_interleaved, &stride);
    if (deep) {
        // Both conversions, here and in the 8-bit branch, go to straight alpha, so premultiplied
        // pictures are divided out before their channels are copied.
        const QImage wide = image.convertToFormat(alpha ? QImage::Format_RGBA64 : QImage::Format_RGBX64);
        if (wide.isNull())
            return {};
        for (int y = 0; y < image.height(); ++y) {
            const auto* in = reinterpret_cast<const uint16_t*>(wide.constScanLine(y));
            auto* out = reinterpret_cast<uint16_t*>(pixels + qsizetype(y) * stride);
            // The source has four channels a pixel and the target three or four. The shift undoes
            // the stretching in ToQImage: at 10 bits 32800 >> 6 is 512 again and 65535 >> 6 is
            // 1023.
            for (int x = 0; x < image.width(); ++x, in += 4, out += channels)
                for (int c = 0; c < channels; ++c)
                    out[c] = uint16_t(in[c] >> (16 - bits));
        }
        return result;
    }
    const QImage narrow = image.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (narrow.isNull())
        return {};
    for (int y = 0; y < image.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(narrow.constScanLine(y));
        uint8_t* out = pixels + qsizetype(y) * stride;
        for (int x = 0; x < image.width(); ++x, out += channels) {
            out[0] = uint8_t(qRed(in[x]));
            out[1] = uint8_t(qGreen(in[x]));
            out[2] = uint8_t(qBlue(in[x]));
            if (alpha)
                out[3] = uint8_t(qAlpha(in[x]));
        }
    }
    return result;
}

// 10 or 12 bits as the file had them; 10, as most players take, for other pictures of more than 8 bits.
int BitsToSave(const QImage& image, const ImageMetadata& metadata)
{
    // Grayscale16 needs naming because its depth is just 16, although its one channel has more
    // than 8 bits.
    if (image.depth() <= 32 && image.format() != QImage::Format_Grayscale16)
        return 8;
    // A bit depth other than 12, including one that was never set, ends up as 10.
    return metadata.bitDepth == 12 ? 12 : 10;
}

// The colours as the file described them: libheif's default for a picture that came without a description.
// A lossless save keeps RGB as it is (identity matrix, no chroma subsampling); a lossy one needs a YCbCr matrix.
Nclx OutputNclx(const ImageMetadata& metadata, bool lossless)
{
    // Comes filled with the library's defaults, which stay where the metadata says nothing.
    Nclx nclx(heif_nclx_color_profile_alloc());
    if (!nclx)
        return {};
    if (metadata.nclx) {
        heif_nclx_color_profile_set_color_primaries(nclx.get(), metadata.nclx->primaries);
        heif_nclx_color_profile_set_transfer_characteristics(nclx.get(), metadata.nclx->transfer);
        heif_nclx_color_profile_set_matrix_coefficients(nclx.get(), metadata.nclx->matrix);
        nclx->full_range_flag = metadata.nclx->fullRange;
    }
    // Lossless replaces the file's matrix and range whatever they were. In a lossy save the file's
    // matrix stays, except the identity matrix: a file with matrix 0 saved at quality 90 gets
    // matrix 6, and at 100 keeps 0.
    if (lossless) {
        nclx->matrix_coefficients = heif_matrix_coefficients_RGB_GBR;
        nclx->full_range_flag = 1;
    } else if (nclx->matrix_coefficients == heif_matrix_coefficients_RGB_GBR) {
        nclx->matrix_coefficients = heif_matrix_coefficients_ITU_R_BT_601_6;
    }
    return nclx;
}

// A short write counts as a failure; heif_context_write passes the error on, and EncodeHeif
// returns false.
heif_error WriteToDevice(heif_context*, const void* data, size_t size, void* device)
{
    const bool written =
        static_cast<QIODevice*>(device)->write(static_cast<const char*>(data), qint64(size)) == qint64(size);
    return {written ? heif_error_Ok : heif_error_Encoding_error, heif_suberror_Unspecified, ""};
}

} // namespace

#if defined(__SANITIZE_ADDRESS__)
// x265 3.5 keeps about a kilobyte from each encoder it opens: its leak, not ours. Weak, so that a test that needs
// suppressions of its own can still say them.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions()
{
    // LeakSanitizer skips leaks whose call stack goes through a module matching this name.
    return "leak:libx265.so\n";
}
#endif

bool HaveHeifEncoder(HeifCodec codec)
{
    // The encoder plug-ins are registered only while the library is initialised, so the question
    // has to be asked within this object's life.
    const HeifLibrary library;
    return heif_have_encoder_for_format(CompressionOf(codec));
}

bool EncodeHeif(const QImage& image, HeifCodec codec, int quality, const ImageMetadata& metadata, QIODevice& device,
                MetadataLosses* losses)
{
    const HeifLibrary library;
    const Context context(heif_context_alloc());
    heif_encoder* found = nullptr;
    if (heif_context_get_encoder_for_format(context.get(), CompressionOf(codec), &found).code != heif_error_Ok)
        return false;
    const Encoder encoder(found);
    // Quality 100 stands for a lossless save, which also changes the chroma, the matrix and, for
    // some AV1 pictures, the bit depth below.
    const bool lossless = quality >= 100;
    int bits = BitsToSave(image, metadata);
    // Lossless needs full chroma, as halving it would throw colour away. An 8-bit picture at
    // quality 90 goes as 4:2:0, a 10-bit AV1 one at 90 as 4:2:2, and the same at 100 as 4:4:4 with
    // 12 bits.
    const char* chroma = lossless ? "444" : "420";
    // libheif 1.15 asks aom for its professional profile for any picture over 8 bits, which aom takes only at 12 bits
    // or with 4:2:2 chroma and aborts the process on otherwise: 10 bits go as 4:2:2, or losslessly as 12.
    if (codec == HeifCodec::Av1 && bits == 10) {
        if (lossless)
            bits = 12;
        else
            chroma = "422";
    }
    heif_encoder_set_parameter(encoder.get(), "chroma", chroma);
    if (lossless)
        heif_encoder_set_lossless(encoder.get(), 1);
    else
        heif_encoder_set_lossy_quality(encoder.get(), quality);
    // Comes after the choice above, because `bits` decides how the pixels are packed.
    const HeifImage pixels = FromQImage(image, bits);
    const Nclx nclx = OutputNclx(metadata, lossless);
    if (!pixels || !nclx)
        return false;
    if (!metadata.icc.isEmpty())
        heif_image_set_raw_color_profile(pixels.get(), "prof", metadata.icc.constData(), size_t(metadata.icc.size()));
    heif_image_set_nclx_color_profile(pixels.get(), nclx.get());

    const std::unique_ptr<heif_encoding_options, void (*)(heif_encoding_options*)> options(
        heif_encoding_options_alloc(), heif_encoding_options_free);
    // Both colour descriptions are written only if the picture came with code points of its own;
    // the defaults from OutputNclx are not set beside an ICC profile as though the file had stated
    // them.
    options->save_two_colr_boxes_when_ICC_and_nclx_available = metadata.nclx.has_value();
    // A borrowed pointer: `nclx` has to outlive the encoding call.
    options->output_nclx_profile = nclx.get();
    heif_image_handle* encoded = nullptr;
    if (heif_context_encode_image(context.get(), pixels.get(), encoder.get(), options.get(), &encoded).code
        != heif_error_Ok)
        return false;
    // EXIF and XMP are attached to the encoded picture through this handle, so they can be added
    // only after the encoding.
    const Handle handle(encoded);
    const QByteArray exif = UprightExif(metadata.exif, image.width(), image.height(), ExifRoom::Unlimited, losses);
    // Metadata that cannot be added does not fail the save; it is listed as a loss, and the
    // picture is still written.
    if (!exif.isEmpty()
        && heif_context_add_exif_metadata(context.get(), handle.get(), exif.constData(), int(exif.size())).code
            != heif_error_Ok)
        AddLoss(losses, {MetadataPart::Exif, LossReason::FormatLimit});
    if (!metadata.xmp.isEmpty()
        && heif_context_add_XMP_metadata(context.get(), handle.get(), metadata.xmp.constData(),
                                         int(metadata.xmp.size()))
                .code
            != heif_error_Ok)
        AddLoss(losses, {MetadataPart::Xmp, LossReason::FormatLimit});
    // A comment is not written to this format, so one that exists is always reported.
    if (!metadata.comment.isEmpty())
        AddLoss(losses, {MetadataPart::Comment, LossReason::NoPlace});
    // The 1 is the version of libheif's writer interface.
    heif_writer writer {1, WriteToDevice};
    // The file is built in the context and reaches the device only here, so the returns above
    // leave the device untouched.
    return heif_context_write(context.get(), &writer, &device).code == heif_error_Ok;
}

} // namespace voska
