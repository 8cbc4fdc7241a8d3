// Write-back of filled pixels under the image's pixel lock, which the view's paint takes too.
#include "fill/WriteBack.h"

#include "framework/imageio/Bitmap.h"
#include "fill/core/FillCore.h"

#include <QColor>

#include <cstring>

namespace voska {
namespace {

// Copies one pixel within an image of any depth, sub-byte formats included.
void CopyPixel(const BitmapData& data, int depth, bool leastSignificantFirst, int fromX, int fromY, int toX, int toY)
{
    const uchar* fromRow = data.Scan0 + fromY * data.Stride;
    uchar* toRow = data.Scan0 + toY * data.Stride;
    if (depth >= 8) {
        const int bytes = depth / 8;
        std::memcpy(toRow + toX * bytes, fromRow + fromX * bytes, size_t(bytes));
        return;
    }
    const int fromBit = leastSignificantFirst ? fromX % 8 : 7 - fromX % 8;
    const int toBit = leastSignificantFirst ? toX % 8 : 7 - toX % 8;
    const bool on = (fromRow[fromX / 8] >> fromBit) & 1;
    uchar& target = toRow[toX / 8];
    target = uchar(on ? target | (1 << toBit) : target & ~(1 << toBit));
}

// Replaces the colour of a pixel of `bytes` bytes, keeping its alpha; `bgr` as in the fill's buffers. A colour
// the pixel already shows at 8 bits keeps the pixel's own precision.
void SetColour(const BitmapData& data, int bytes, int x, int y, const std::uint8_t* bgr, QImage& scratch)
{
    uchar* pixel = data.Scan0 + y * data.Stride + x * bytes;
    std::memcpy(scratch.bits(), pixel, size_t(bytes));
    QColor colour = scratch.pixelColor(0, 0);
    if (colour.red() == bgr[2] && colour.green() == bgr[1] && colour.blue() == bgr[0])
        return;
    colour.setRgb(bgr[2], bgr[1], bgr[0], colour.alpha());
    scratch.setPixelColor(0, 0, colour);
    std::memcpy(pixel, scratch.constBits(), size_t(bytes));
}

} // namespace

FillWriteBack::FillWriteBack(Bitmap& image, const fill::FillWorkspace& workspace, const ImageRect& window, const ImageRect& source,
    bool blendedColours)
    : m_image(image)
    , m_workspace(workspace)
    , m_window(window)
    , m_source(source)
    , m_blendedColours(blendedColours)
{
}

void FillWriteBack::WriteUpTo(std::int64_t filledCount)
{
    if (filledCount <= m_written)
        return;
    std::lock_guard lock(m_image.PixelLock());
    BitmapData data;
    const QImage::Format format = m_image.GetPixelFormat();
    if (m_image.LockBits(0, 0, m_image.GetWidth(), m_image.GetHeight(), ImageLockModeWrite, format, &data) != Status::Ok)
        return; // the next write-back tries again from the same pixel
    const int depth = m_image.Image().depth();
    const bool lsb = format == QImage::Format_MonoLSB;
    const auto& targets = m_workspace.Targets();
    const bool colours = m_blendedColours && depth >= 8 && format != QImage::Format_Indexed8;
    QImage scratch(1, 1, format); // one pixel, for the format's conversions
    for (; m_written < filledCount; ++m_written) {
        const fill::Point t = targets[size_t(m_written)];
        const fill::PixelState& state = m_workspace.State(t.x, t.y);
        CopyPixel(data, depth, lsb, m_source.X + state.sourceX, m_source.Y + state.sourceY, m_window.X + t.x,
            m_window.Y + t.y);
        if (colours)
            SetColour(data, depth / 8, m_window.X + t.x, m_window.Y + t.y, m_workspace.FilledColour(t.x, t.y), scratch);
    }
    m_image.UnlockBits(&data);
}

} // namespace voska
