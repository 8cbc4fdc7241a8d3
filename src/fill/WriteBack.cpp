// Write-back of filled pixels under the image's pixel lock, which the view's paint takes too.
#include "fill/WriteBack.h"

#include "framework/Bitmap.h"
#include "fill/core/FillCore.h"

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

} // namespace

FillWriteBack::FillWriteBack(Bitmap& image, const fill::FillWorkspace& workspace, const ImageRect& window, const ImageRect& source)
    : m_image(image)
    , m_workspace(workspace)
    , m_window(window)
    , m_source(source)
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
    for (; m_written < filledCount; ++m_written) {
        const fill::Point t = targets[size_t(m_written)];
        const fill::PixelState& state = m_workspace.State(t.x, t.y);
        CopyPixel(data, depth, lsb, m_source.X + state.sourceX, m_source.Y + state.sourceY, m_window.X + t.x,
            m_window.Y + t.y);
    }
    m_image.UnlockBits(&data);
}

} // namespace voska
