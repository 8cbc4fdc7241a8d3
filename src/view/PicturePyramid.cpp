// Building and updating the halved copies; the worker sees only the picture (under its pixel lock) and the
// levels' pixels, which nothing else touches until the build has ended.
#include "view/PicturePyramid.h"

#include "framework/CommandEvent.h"
#include "framework/imageio/Bitmap.h"
#include "view/PyramidLevels.h"

#include <algorithm>
#include <mutex>
#include <system_error>

namespace voska {

namespace {

// Picture rows halved under one hold of the pixel lock: short enough for a fill's write-back or a paint to wait.
constexpr int kBandRows = 64;
// Changes up to this many pixels are halved again at once, on the thread that reports them.
constexpr qint64 kInlinePixels = qint64(4) << 20;

struct LevelPixels {
    uchar* bits = nullptr;
    int width = 0;
    int height = 0;
    qsizetype stride = 0;
};

ImageRect HalfOf(const ImageRect& block)
{
    return {block.X / 2, block.Y / 2, (block.Width + 1) / 2, (block.Height + 1) / 2};
}

// Halves an even-edged block of 4-byte pixels into the level below.
void HalveBlock(const uchar* bits, qsizetype stride, const ImageRect& block, const LevelPixels& level)
{
    HalvePixels(bits + block.Y * stride + qsizetype(block.X) * 4, block.Width, block.Height, stride,
                level.bits + (block.Y / 2) * level.stride + qsizetype(block.X / 2) * 4, level.stride);
}

// Halves an even-edged block of the picture into level 1, in the levels' 4-byte format; the caller holds the
// picture's pixel lock.
void HalvePictureBlock(const QImage& picture, const ImageRect& block, QImage::Format format, const LevelPixels& level)
{
    if (picture.format() == format) {
        HalveBlock(picture.constBits(), picture.bytesPerLine(), block, level);
        return;
    }
    const QImage converted = picture.copy(block.X, block.Y, block.Width, block.Height).convertToFormat(format);
    HalveBlock(converted.constBits(), converted.bytesPerLine(), {0, 0, block.Width, block.Height},
               {level.bits + (block.Y / 2) * level.stride + qsizetype(block.X / 2) * 4, 0, 0, level.stride});
}

// Halves a change of the picture's `block`, already in level 1, into levels 2 and on down.
void HalveDown(const std::vector<LevelPixels>& levels, ImageRect block)
{
    for (size_t i = 1; i < levels.size(); ++i) {
        const LevelPixels& above = levels[i - 1];
        block = EvenBlock(HalfOf(block), above.width, above.height);
        HalveBlock(above.bits, above.stride, block, levels[i]);
    }
}

std::vector<LevelPixels> PixelsOf(std::vector<QImage>& levels)
{
    std::vector<LevelPixels> pixels;
    for (QImage& level : levels)
        pixels.push_back({level.bits(), level.width(), level.height(), level.bytesPerLine()});
    return pixels;
}

// Every level from the whole picture; false when stopped first.
bool BuildLevels(Bitmap& picture, QImage::Format format, const std::vector<LevelPixels>& levels,
                 const std::atomic<bool>& stop)
{
    const int width = picture.GetWidth();
    const int height = picture.GetHeight();
    for (int top = 0; top < height; top += kBandRows) {
        if (stop)
            return false;
        const std::lock_guard lock(picture.PixelLock());
        HalvePictureBlock(picture.Image(), {0, top, width, std::min(kBandRows, height - top)}, format, levels[0]);
    }
    for (size_t i = 1; i < levels.size(); ++i) {
        if (stop)
            return false;
        const LevelPixels& above = levels[i - 1];
        HalveBlock(above.bits, above.stride, {0, 0, above.width, above.height}, levels[i]);
    }
    return true;
}

QImage::Format LevelFormat(const QImage& picture)
{
    // Premultiplied, so that the mean of a transparent and an opaque pixel keeps the opaque one's colour.
    return picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
}

} // namespace

CPicturePyramid::CPicturePyramid(QObject* parent)
    : QObject(parent)
{
}

CPicturePyramid::~CPicturePyramid()
{
    StopBuild();
}

void CPicturePyramid::Reset()
{
    StopBuild();
    m_ready = false;
    m_levels.clear();
    m_pictureSize = {};
}

void CPicturePyramid::StopBuild()
{
    if (!m_worker.joinable())
        return;
    m_stop = true;
    m_worker.join();
}

bool CPicturePyramid::AllocateLevels(const QImage& picture)
{
    const std::vector<QSize> sizes = PyramidLevelSizes(picture.width(), picture.height());
    const QImage::Format format = LevelFormat(picture);
    const bool reusable = m_levels.size() == sizes.size()
        && std::equal(sizes.begin(), sizes.end(), m_levels.begin(), m_levels.end(),
                      [format](const QSize& size, const QImage& level) {
                          return level.size() == size && level.format() == format;
                      });
    if (reusable)
        return !m_levels.empty();
    // The old levels go first, so that a picture's levels never share memory with another's.
    m_levels.clear();
    for (const QSize& size : sizes) {
        m_levels.push_back(NewImage(size.width(), size.height(), format));
        if (m_levels.back().isNull()) {
            m_levels.clear(); // the picture itself is drawn then, as without levels
            return false;
        }
    }
    return !m_levels.empty();
}

void CPicturePyramid::Build(Bitmap& picture)
{
    const QImage& image = picture.Image();
    if (m_worker.joinable() || (m_ready && m_pictureSize == image.size()))
        return;
    m_ready = false;
    m_pictureSize = image.size();
    if (!AllocateLevels(image))
        return;
    const unsigned build = ++m_build;
    m_stop = false;
    const QImage::Format format = m_levels[0].format();
    std::vector<LevelPixels> levels = PixelsOf(m_levels);
    try {
        m_worker = std::thread([this, &picture, format, levels, build] {
            // The build's number travels as the posted event's, the one hand-off the sanitizers see.
            if (BuildLevels(picture, format, levels, m_stop))
                PostCommand(this, build);
        });
    } catch (const std::system_error&) {
        // No thread to spare: the canvas waits for the build once.
        BuildLevels(picture, format, levels, m_stop);
        FinishBuild(build);
    }
}

bool CPicturePyramid::event(QEvent* event)
{
    if (const CCommandEvent* done = AsPostedCommand(event)) {
        FinishBuild(done->Id());
        return true;
    }
    return QObject::event(event);
}

void CPicturePyramid::FinishBuild(unsigned build)
{
    if (build != m_build)
        return; // a stopped build's last word
    if (m_worker.joinable())
        m_worker.join();
    m_ready = true;
    emit Ready();
}

void CPicturePyramid::Update(Bitmap& picture, const ImageRect& area)
{
    if (m_worker.joinable()) {
        // The build may have read the changed pixels already, or read a picture no longer current.
        StopBuild();
        m_ready = false;
        return;
    }
    const QImage& image = picture.Image();
    if (!m_ready || image.size() != m_pictureSize)
        return;
    const ImageRect block = EvenBlock(area, image.width(), image.height());
    if (qint64(block.Width) * block.Height > kInlinePixels) {
        m_ready = false;
        return;
    }
    if (block.Width == 0 || block.Height == 0)
        return;
    const std::vector<LevelPixels> levels = PixelsOf(m_levels);
    {
        const std::lock_guard lock(picture.PixelLock());
        HalvePictureBlock(image, block, m_levels[0].format(), levels[0]);
    }
    HalveDown(levels, block);
}

const QImage* CPicturePyramid::Level(float zoom, QSize pictureSize, int* number) const
{
    if (!m_ready || pictureSize != m_pictureSize)
        return nullptr;
    *number = PyramidLevelForZoom(zoom, int(m_levels.size()));
    return *number > 0 ? &m_levels[size_t(*number - 1)] : nullptr;
}

} // namespace voska
