// Tiles of a JPEG through libjpeg: cut from its coefficients, encoded with its tables, decoded, pasted back.
#include "framework/imageio/JpegTiles.h"

#include <cstring>

namespace voska {

// Sets up the error handling alone. Whoever calls libjpeg on `info` must first set `errors.jump`,
// since a failure jumps there.
JpegCoefficients::JpegCoefficients()
{
    info.err = UseJumpingErrors(errors);
}

JpegCoefficients::~JpegCoefficients()
{
    jpeg_destroy_decompress(&info);
}

// Columns and rows round up, so that a partly filled MCU at the right or bottom edge counts. With
// 2x2 sampling an MCU is 16x16 pixels, and a 100x50 picture has 7 columns and 4 rows.
McuGrid::McuGrid(const jpeg_decompress_struct& info)
    : picture(int(info.image_width), int(info.image_height))
    , mcu(info.max_h_samp_factor * DCTSIZE, info.max_v_samp_factor * DCTSIZE)
    , columns((picture.width() + mcu.width() - 1) / mcu.width())
    , rows((picture.height() + mcu.height() - 1) / mcu.height())
{
}

// Cuts the area off at the picture's edge: in a picture 100 pixels wide with 16-pixel MCUs, column
// 6 starts at 96 and is 4 pixels wide.
QRect McuGrid::Pixels(const QRect& mcus) const
{
    return QRect(mcus.x() * mcu.width(), mcus.y() * mcu.height(), mcus.width() * mcu.width(),
               mcus.height() * mcu.height())
        & QRect(QPoint(0, 0), picture);
}

namespace {

j_common_ptr Common(jpeg_compress_struct* info)
{
    return reinterpret_cast<j_common_ptr>(info);
}

j_common_ptr Common(jpeg_decompress_struct* info)
{
    return reinterpret_cast<j_common_ptr>(info);
}

// A compressor that writes into `out` with the tables, sampling and colour space of `source`, for a picture of
// `width` x `height`.
void StartLike(jpeg_compress_struct* info, JpegCoefficients& source, const QSize& size, MemoryJpeg* out)
{
    jpeg_create_compress(info);
    jpeg_mem_dest(info, &out->data, &out->size);
    // This also copies the source's picture size, so the tile's own size has to be set afterwards.
    jpeg_copy_critical_parameters(&source.info, info);
    info->image_width = JDIMENSION(size.width());
    info->image_height = JDIMENSION(size.height());
}

} // namespace

bool CutBlocks(JpegCoefficients& source, const McuGrid& grid, const QRect& mcus, MemoryJpeg* out)
{
    jpeg_compress_struct info {};
    JpegErrorJump errors {};
    info.err = UseJumpingErrors(errors);
    // Errors of the new compressor land here, and destroying it frees the arrays requested from it
    // as well.
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    StartLike(&info, source, grid.Pixels(mcus).size(), out);
    jvirt_barray_ptr arrays[MAX_COMPONENTS] {};
    for (int c = 0; c < source.info.num_components; ++c) {
        const jpeg_component_info& component = source.info.comp_info[c];
        // Sized in whole MCUs, not in the clipped pixels: 3x2 MCUs of a component sampled 2x2 take
        // 6x4 blocks. All requests must come before realize_virt_arrays, which allocates them
        // together.
        arrays[c] = info.mem->request_virt_barray(Common(&info), JPOOL_IMAGE, TRUE,
            JDIMENSION(mcus.width() * component.h_samp_factor), JDIMENSION(mcus.height() * component.v_samp_factor),
            JDIMENSION(component.v_samp_factor));
    }
    info.mem->realize_virt_arrays(Common(&info));
    for (int c = 0; c < source.info.num_components; ++c) {
        const jpeg_component_info& component = source.info.comp_info[c];
        const int h = component.h_samp_factor;
        const int v = component.v_samp_factor;
        for (int row = 0; row < mcus.height(); ++row) {
            JBLOCKARRAY to = info.mem->access_virt_barray(Common(&info), arrays[c], JDIMENSION(row * v), JDIMENSION(v), TRUE);
            JBLOCKARRAY from = source.info.mem->access_virt_barray(Common(&source.info), source.arrays[c],
                JDIMENSION((mcus.y() + row) * v), JDIMENSION(v), FALSE);
            // The quantized coefficients are copied as they are, so cutting loses no quality.
            // `from` already starts at the right block row, and the column is counted in blocks:
            // MCU 5 of a component with h = 2 starts at block 10.
            for (int y = 0; y < v; ++y)
                std::memcpy(to[y], from[y] + mcus.x() * h, size_t(mcus.width() * h) * sizeof(JBLOCK));
        }
    }
    jpeg_write_coefficients(&info, arrays);
    // The coefficients are entropy-coded here, not in jpeg_write_coefficients, so the arrays must
    // be filled and alive until now. This also stores the final size in `out`.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

// Compresses pixels with the source's quantization tables and sampling, so that the resulting
// blocks can stand among the source's own in PasteBlocks. Anything but Format_Grayscale8 is read
// as four bytes per pixel.
bool EncodeWithTablesOf(JpegCoefficients& source, const QImage& pixels, MemoryJpeg* out)
{
    const bool grey = pixels.format() == QImage::Format_Grayscale8;
    jpeg_compress_struct info {};
    JpegErrorJump errors {};
    info.err = UseJumpingErrors(errors);
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    StartLike(&info, source, pixels.size(), out);
    // Describes the input rows only; the colour space of the file stays that of the source. It
    // must follow StartLike, which sets these two fields as well.
    info.in_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGRX;
    info.input_components = grey ? 1 : 4;
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // libjpeg takes a non-const row but only reads it. The call advances `next_scanline`,
        // which ends the loop.
        JSAMPROW row = const_cast<JSAMPROW>(pixels.constScanLine(int(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

// Writes the rows from `first` on, `stride` bytes apart. The caller's buffer must hold the full
// size given in the JPEG's header, at one byte per pixel for grey and four otherwise.
bool DecodeInto(const MemoryJpeg& jpeg, bool grey, uchar* first, qsizetype stride)
{
    jpeg_decompress_struct info {};
    JpegErrorJump errors {};
    info.err = UseJumpingErrors(errors);
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, jpeg.data, jpeg.size);
    jpeg_read_header(&info, TRUE);
    // jpeg_read_header picks a default output colour space, so the choice has to come after it.
    // JCS_EXT_BGRA fills alpha with 255.
    info.out_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGRA;
    jpeg_start_decompress(&info);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = first + qsizetype(info.output_scanline) * stride;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

// Replaces the wanted MCUs of `source` with those of a tile whose top left MCU belongs at
// `origin`, counted in MCUs. Coefficients are copied without conversion, so the tile must share
// the source's sampling and quantization tables.
bool PasteBlocks(JpegCoefficients& source, const MemoryJpeg& jpeg, QPoint origin,
                 const std::function<bool(int column, int row)>& wanted)
{
    jpeg_decompress_struct info {};
    JpegErrorJump errors {};
    info.err = UseJumpingErrors(errors);
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, jpeg.data, jpeg.size);
    jpeg_read_header(&info, TRUE);
    jvirt_barray_ptr* arrays = jpeg_read_coefficients(&info);
    const McuGrid grid(info);
    for (int c = 0; c < info.num_components; ++c) {
        const int h = info.comp_info[c].h_samp_factor;
        const int v = info.comp_info[c].v_samp_factor;
        for (int row = 0; row < grid.rows; ++row) {
            JBLOCKARRAY from = info.mem->access_virt_barray(Common(&info), arrays[c], JDIMENSION(row * v), JDIMENSION(v), FALSE);
            // TRUE announces a write, without which libjpeg could drop the changes when it keeps
            // the array in a backing store.
            JBLOCKARRAY to = source.info.mem->access_virt_barray(Common(&source.info), source.arrays[c],
                JDIMENSION((origin.y() + row) * v), JDIMENSION(v), TRUE);
            for (int column = 0; column < grid.columns; ++column) {
                // Asked in the tile's own coordinates, and again for each component. The answer
                // must stay the same, or an MCU would mix old and new components.
                if (!wanted(column, row))
                    continue;
                // With `origin.x()` 10, column 3 and h = 2, blocks 6 and 7 of the tile go to
                // blocks 26 and 27 of the source.
                for (int y = 0; y < v; ++y)
                    std::memcpy(to[y] + (origin.x() + column) * h, from[y] + column * h, size_t(h) * sizeof(JBLOCK));
            }
        }
    }
    // Releases the tile's coefficient arrays, so it has to wait until the copying is done.
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

} // namespace voska
