// Keeping a JPEG's untouched blocks on save: the original read again as coefficients, the MCUs the edits may have
// reached compared with its decoding, and those that differ encoded anew with its tables.
#include "framework/imageio/JpegBlocks.h"

#include "framework/imageio/ImageCodecs.h"
#include "framework/imageio/JpegMetadata.h"
#include "framework/imageio/JpegTiles.h"

#include <QCryptographicHash>
#include <QFile>

#include <jerror.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace voska {

struct JpegBlockSave::Source {
    JpegCoefficients coefficients;
    int orientation = 1;
};

namespace {

struct FileStamp {
    qint64 size = 0;
    qint64 modifiedNs = 0;
    bool operator==(const FileStamp&) const = default;
};

std::optional<FileStamp> StampOf(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return FileStamp {qint64(info.st_size), qint64(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

constexpr auto kHash = QCryptographicHash::Sha1;

// Where the pixel (x, y) of a picture `width` x `height` lands when the picture is turned as EXIF `orientation` says.
QPoint Oriented(int x, int y, int width, int height, int orientation)
{
    switch (orientation) {
    case 2:
        return {width - 1 - x, y};
    case 3:
        return {width - 1 - x, height - 1 - y};
    case 4:
        return {x, height - 1 - y};
    case 5:
        return {y, x};
    case 6:
        return {height - 1 - y, x};
    case 7:
        return {height - 1 - y, width - 1 - x};
    case 8:
        return {y, width - 1 - x};
    default:
        return {x, y};
    }
}

// The orientation that turns back what `orientation` turned.
int Inverse(int orientation)
{
    return orientation == 6 ? 8 : orientation == 8 ? 6 : orientation;
}

QSize OrientedSize(const QSize& size, int orientation)
{
    return orientation >= 5 ? size.transposed() : size;
}

// Where the rectangle `rect` of a picture of `size` lands when the picture is turned as `orientation` says.
QRect OrientedRect(const QRect& rect, const QSize& size, int orientation)
{
    const QPoint a = Oriented(rect.left(), rect.top(), size.width(), size.height(), orientation);
    const QPoint b = Oriented(rect.right(), rect.bottom(), size.width(), size.height(), orientation);
    return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())), QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

// The pixels of `stored`, a rectangle of the stored layout, taken from the upright picture and laid out as stored.
QImage StoredPixels(const QImage& upright, int orientation, const QRect& stored, const QSize& storedSize)
{
    return Upright(upright.copy(OrientedRect(stored, storedSize, orientation)), Inverse(orientation));
}

struct ProgressMonitor {
    jpeg_progress_mgr base {};
    CodecProgress* progress = nullptr;
    int half = 0; // 0 while reading the original, 1 while writing
};

void OnJpegProgress(j_common_ptr info)
{
    const auto* monitor = reinterpret_cast<const ProgressMonitor*>(info->progress);
    const jpeg_progress_mgr& pass = monitor->base;
    if (pass.pass_limit <= 0 || pass.total_passes <= 0)
        return;
    const double share = (pass.completed_passes + double(pass.pass_counter) / double(pass.pass_limit)) / pass.total_passes;
    (*monitor->progress)(monitor->half * 1000 + qint64(share * 1000), 2000);
}

void Monitor(ProgressMonitor* monitor, CodecProgress* progress, int half, j_common_ptr info)
{
    if (!progress)
        return;
    monitor->base.progress_monitor = OnJpegProgress;
    monitor->progress = progress;
    monitor->half = half;
    info->progress = &monitor->base;
}

enum class Step { Done, Failed, Unsupported, NoMemory };

Step StepFromError(int code)
{
    switch (code) {
    case JERR_SOF_UNSUPPORTED:
    case JERR_BAD_PRECISION:
    case JERR_ARITH_NOTIMPL:
        return Step::Unsupported;
    case JERR_OUT_OF_MEMORY:
    case JERR_NO_BACKING_STORE:
        return Step::NoMemory;
    default:
        return Step::Failed;
    }
}

// Reads the header and every coefficient of the file in `bytes`, within `memoryLimit`, refusing the kinds whose
// blocks cannot be written back as they are.
Step ReadCoefficients(JpegCoefficients& source, const QByteArray& bytes, qint64 memoryLimit, ProgressMonitor* monitor,
                      CodecProgress* progress)
{
    jpeg_decompress_struct& info = source.info;
    if (setjmp(source.errors.jump))
        return StepFromError(source.errors.base.msg_code);
    jpeg_create_decompress(&info);
    Monitor(monitor, progress, 0, reinterpret_cast<j_common_ptr>(&info));
    // Arrays beyond the limit would need a backing store, which libjpeg here refuses: a clean failure.
    if (memoryLimit > 0)
        info.mem->max_memory_to_use = long(memoryLimit);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.constData()), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    const bool colour = info.num_components == 3 && (info.jpeg_color_space == JCS_YCbCr || info.jpeg_color_space == JCS_RGB);
    const bool grey = info.num_components == 1 && info.jpeg_color_space == JCS_GRAYSCALE;
    if ((!colour && !grey) || info.arith_code || info.data_precision != 8)
        return Step::Unsupported;
    source.arrays = jpeg_read_coefficients(&info);
    // A damaged original decoded otherwise than its blocks would now.
    return info.err->num_warnings == 0 ? Step::Done : Step::Failed;
}

// The MCUs of the stored layout that the upright `areas` touch.
std::vector<char> McusTouched(const McuGrid& grid, const std::vector<QRect>& areas, const QSize& upright, int orientation)
{
    std::vector<char> touched(size_t(grid.columns) * size_t(grid.rows), 0);
    for (const QRect& area : areas) {
        const QRect inside = area & QRect(QPoint(0, 0), upright);
        if (inside.isEmpty())
            continue;
        const QRect stored = OrientedRect(inside, upright, Inverse(orientation));
        for (int row = stored.top() / grid.mcu.height(); row <= stored.bottom() / grid.mcu.height(); ++row)
            std::fill_n(touched.begin() + qsizetype(row) * grid.columns + stored.left() / grid.mcu.width(),
                stored.right() / grid.mcu.width() - stored.left() / grid.mcu.width() + 1, 1);
    }
    return touched;
}

// The marked MCUs in rectangles a band of rows high, which are compared and encoded together.
std::vector<QRect> Tiles(const McuGrid& grid, const std::vector<char>& marked)
{
    constexpr int kBandRows = 8;
    std::vector<QRect> tiles;
    for (int top = 0; top < grid.rows; top += kBandRows) {
        const int bottom = std::min(grid.rows, top + kBandRows);
        int start = -1;
        for (int column = 0; column <= grid.columns; ++column) {
            bool any = false;
            for (int row = top; row < bottom && column < grid.columns && !any; ++row)
                any = marked[size_t(row) * size_t(grid.columns) + size_t(column)] != 0;
            if (any && start < 0)
                start = column;
            if (!any && start >= 0) {
                tiles.push_back(QRect(start, top, column - start, bottom - top));
                start = -1;
            }
        }
    }
    return tiles;
}

bool SamePixels(const QImage& a, const QImage& b, const QRect& area, QPoint atB)
{
    const bool grey = a.format() == QImage::Format_Grayscale8;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const uchar* rowA = a.constScanLine(y) + area.left() * (grey ? 1 : 4);
        const uchar* rowB = b.constScanLine(y - area.top() + atB.y()) + atB.x() * (grey ? 1 : 4);
        if (grey) {
            if (std::memcmp(rowA, rowB, size_t(area.width())) != 0)
                return false;
            continue;
        }
        const auto* pixelsA = reinterpret_cast<const quint32*>(rowA);
        const auto* pixelsB = reinterpret_cast<const quint32*>(rowB);
        for (int x = 0; x < area.width(); ++x) {
            if ((pixelsA[x] ^ pixelsB[x]) & 0x00ffffffu) // RGB32's top byte is padding
                return false;
        }
    }
    return true;
}

// Marks in `changed` the MCUs of `tile` marked in `touched` whose pixels in `stored` (the picture in the stored
// layout, covering `tile`) differ from the original's decoding. False when the original cannot be decoded there.
bool FindChanged(JpegCoefficients& source, const McuGrid& grid, const QRect& tile, const std::vector<char>& touched,
                 const QImage& stored, std::vector<char>* changed)
{
    // One MCU more on every side gives the chroma of the tile's own MCUs their neighbours.
    const QRect around = tile.adjusted(-1, -1, 1, 1) & QRect(0, 0, grid.columns, grid.rows);
    MemoryJpeg original;
    if (!CutBlocks(source, grid, around, &original))
        return false;
    const QRect aroundPixels = grid.Pixels(around);
    QImage decoded(aroundPixels.size(), stored.format());
    if (decoded.isNull() || !DecodeInto(original, stored.format() == QImage::Format_Grayscale8, decoded.bits(), decoded.bytesPerLine()))
        return false;
    const QPoint tileOrigin = grid.Pixels(tile).topLeft();
    for (int row = tile.top(); row <= tile.bottom(); ++row) {
        for (int column = tile.left(); column <= tile.right(); ++column) {
            const size_t at = size_t(row) * size_t(grid.columns) + size_t(column);
            if (!touched[at])
                continue;
            const QRect pixels = grid.Pixels(QRect(column, row, 1, 1));
            changed->at(at) = !SamePixels(stored, decoded, pixels.translated(-tileOrigin), pixels.topLeft() - aroundPixels.topLeft());
        }
    }
    return true;
}

// The changed MCUs, a run of a row each, in upright coordinates.
std::vector<QRect> UprightRuns(const McuGrid& grid, const std::vector<char>& changed, int orientation)
{
    std::vector<QRect> runs;
    for (int row = 0; row < grid.rows; ++row) {
        int start = -1;
        for (int column = 0; column <= grid.columns; ++column) {
            const bool on = column < grid.columns && changed[size_t(row) * size_t(grid.columns) + size_t(column)];
            if (on && start < 0)
                start = column;
            if (!on && start >= 0) {
                runs.push_back(OrientedRect(grid.Pixels(QRect(start, row, column - start, 1)), grid.picture, orientation));
                start = -1;
            }
        }
    }
    return runs;
}

// The smallest rectangle of MCUs inside `tile` that holds every changed one; empty when none is.
QRect ChangedWithin(const McuGrid& grid, const QRect& tile, const std::vector<char>& changed)
{
    QRect bounds;
    for (int row = tile.top(); row <= tile.bottom(); ++row) {
        for (int column = tile.left(); column <= tile.right(); ++column) {
            if (changed[size_t(row) * size_t(grid.columns) + size_t(column)])
                bounds |= QRect(column, row, 1, 1);
        }
    }
    return bounds;
}

// Whether `table` has a code for every symbol an 8-bit baseline scan may need, each once, so that any blocks can be
// written with it.
bool IsComplete(const JHUFF_TBL* table, bool dc)
{
    if (!table)
        return false;
    int count = 0;
    for (int length = 1; length <= 16; ++length)
        count += table->bits[length];
    if (count > 256)
        return false;
    bool present[256] = {};
    for (int i = 0; i < count; ++i) {
        if (present[table->huffval[i]])
            return false;
        present[table->huffval[i]] = true;
    }
    if (dc)
        return std::all_of(present, present + 12, [](bool p) { return p; });
    if (!present[0x00] || !present[0xf0])
        return false;
    for (int run = 0; run < 16; ++run) {
        for (int size = 1; size <= 10; ++size) {
            if (!present[run << 4 | size])
                return false;
        }
    }
    return true;
}

void CopyTable(const JHUFF_TBL* from, JHUFF_TBL** to, jpeg_compress_struct* info)
{
    if (!from)
        return;
    if (!*to)
        *to = jpeg_alloc_huff_table(reinterpret_cast<j_common_ptr>(info));
    std::memcpy((*to)->bits, from->bits, sizeof from->bits);
    std::memcpy((*to)->huffval, from->huffval, sizeof from->huffval);
    (*to)->sent_table = FALSE;
}

// Gives `out` the original's Huffman tables where they can code any block, so that the kept blocks are written with
// the very bits they had; false when they cannot.
bool KeepHuffmanTables(const jpeg_decompress_struct& in, jpeg_compress_struct* out)
{
    for (int c = 0; c < in.num_components; ++c) {
        const jpeg_component_info& component = in.comp_info[c];
        if (!IsComplete(in.dc_huff_tbl_ptrs[component.dc_tbl_no], true)
            || !IsComplete(in.ac_huff_tbl_ptrs[component.ac_tbl_no], false))
            return false;
        out->comp_info[c].dc_tbl_no = component.dc_tbl_no;
        out->comp_info[c].ac_tbl_no = component.ac_tbl_no;
    }
    for (int n = 0; n < NUM_HUFF_TBLS; ++n) {
        CopyTable(in.dc_huff_tbl_ptrs[n], &out->dc_huff_tbl_ptrs[n], out);
        CopyTable(in.ac_huff_tbl_ptrs[n], &out->ac_huff_tbl_ptrs[n], out);
    }
    return true;
}

bool WriteCoefficients(JpegCoefficients& source, const JpegMarkersToWrite& markers, QIODevice& device,
                       CodecProgress* progress)
{
    DeviceDestination destination(device);
    ProgressMonitor monitor;
    jpeg_compress_struct info {};
    JpegErrorJump errors {};
    info.err = UseJumpingErrors(errors);
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    info.dest = &destination.base;
    Monitor(&monitor, progress, 1, reinterpret_cast<j_common_ptr>(&info));
    jpeg_copy_critical_parameters(&source.info, &info);
    info.write_JFIF_header = source.info.saw_JFIF_marker;
    info.restart_interval = source.info.restart_interval;
    if (source.info.progressive_mode)
        jpeg_simple_progression(&info);
    else if (!KeepHuffmanTables(source.info, &info))
        info.optimize_coding = TRUE;
    jpeg_write_coefficients(&info, source.arrays);
    WriteJpegMarkers(&info, markers);
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

} // namespace

std::optional<JpegOrigin> ReadJpegOrigin(const QString& path, int orientation)
{
    const std::optional<FileStamp> stamp = StampOf(path);
    QFile file(path);
    if (!stamp || !file.open(QIODevice::ReadOnly) || file.peek(2) != QByteArray("\xff\xd8", 2))
        return std::nullopt;
    QCryptographicHash hash(kHash);
    if (!hash.addData(&file) || StampOf(path) != stamp)
        return std::nullopt;
    return JpegOrigin {path, stamp->size, stamp->modifiedNs, hash.result(), orientation};
}

bool IsUnchanged(const JpegOrigin& origin)
{
    return StampOf(origin.path) == FileStamp {origin.size, origin.modifiedNs};
}

JpegBlockSave::JpegBlockSave(std::unique_ptr<Source> source)
    : m_source(std::move(source))
{
}

JpegBlockSave::~JpegBlockSave() = default;

std::unique_ptr<JpegBlockSave> JpegBlockSave::Prepare(const JpegOrigin& origin, const QImage& upright,
    const std::vector<QRect>& changedAreas, qint64 memoryLimit, KeepBlocksRefusal* refusal, CodecProgress* progress)
try {
    QFile file(origin.path);
    if (!file.open(QIODevice::ReadOnly)) {
        *refusal = KeepBlocksRefusal::OriginUnreadable;
        return nullptr;
    }
    QByteArray bytes;
    if (IsUnchanged(origin))
        bytes = file.readAll();
    if (bytes.size() != origin.size || QCryptographicHash::hash(bytes, kHash) != origin.hash) {
        *refusal = KeepBlocksRefusal::OriginChanged;
        return nullptr;
    }
    file.close();

    auto source = std::make_unique<Source>();
    source->orientation = origin.orientation;
    JpegCoefficients& coefficients = source->coefficients;
    ProgressMonitor monitor;
    switch (ReadCoefficients(coefficients, bytes, memoryLimit, &monitor, progress)) {
    case Step::Done:
        break;
    case Step::Failed:
        *refusal = KeepBlocksRefusal::OriginUnreadable;
        return nullptr;
    case Step::Unsupported:
        *refusal = KeepBlocksRefusal::UnsupportedKind;
        return nullptr;
    case Step::NoMemory:
        *refusal = KeepBlocksRefusal::OutOfMemory;
        return nullptr;
    }
    coefficients.info.progress = nullptr;
    // Every coefficient is held now; the file's bytes are not read again.
    bytes = QByteArray();

    const McuGrid grid(coefficients.info);
    const bool grey = coefficients.info.num_components == 1;
    if (upright.format() != (grey ? QImage::Format_Grayscale8 : QImage::Format_RGB32)
        || OrientedSize(grid.picture, origin.orientation) != upright.size()) {
        *refusal = KeepBlocksRefusal::UnsupportedKind;
        return nullptr;
    }
    const std::vector<char> touched = McusTouched(grid, changedAreas, upright.size(), origin.orientation);
    const std::vector<QRect> tiles = Tiles(grid, touched);
    // All comparisons first: an MCU encoded anew would change its neighbours' decoding next to it.
    std::vector<char> changed(touched.size(), 0);
    for (const QRect& tile : tiles) {
        const QImage stored = StoredPixels(upright, origin.orientation, grid.Pixels(tile), grid.picture);
        if (stored.isNull() || !FindChanged(coefficients, grid, tile, touched, stored, &changed)) {
            *refusal = KeepBlocksRefusal::OriginUnreadable;
            return nullptr;
        }
    }
    for (const QRect& tile : tiles) {
        const QRect bounds = ChangedWithin(grid, tile, changed);
        if (bounds.isEmpty())
            continue;
        MemoryJpeg encoded;
        const QImage stored = StoredPixels(upright, origin.orientation, grid.Pixels(bounds), grid.picture);
        const auto wanted = [&](int column, int row) {
            return changed[size_t(bounds.y() + row) * size_t(grid.columns) + size_t(bounds.x() + column)] != 0;
        };
        if (stored.isNull() || !EncodeWithTablesOf(coefficients, stored, &encoded)
            || !PasteBlocks(coefficients, encoded, bounds.topLeft(), wanted)) {
            *refusal = KeepBlocksRefusal::OriginUnreadable;
            return nullptr;
        }
    }
    std::unique_ptr<JpegBlockSave> save(new JpegBlockSave(std::move(source)));
    save->m_reencoded = UprightRuns(grid, changed, origin.orientation);
    return save;
} catch (const std::bad_alloc&) {
    *refusal = KeepBlocksRefusal::OutOfMemory;
    return nullptr;
}

bool JpegBlockSave::Write(const ImageMetadata& metadata, QIODevice& device, MetadataLosses* losses,
                          CodecProgress* progress)
{
    const jpeg_decompress_struct& info = m_source->coefficients.info;
    const JpegMarkersToWrite markers
        = PrepareJpegMarkers(metadata, int(info.image_width), int(info.image_height), m_source->orientation, losses);
    return WriteCoefficients(m_source->coefficients, markers, device, progress);
}

} // namespace voska
