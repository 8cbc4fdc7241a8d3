// Mask building. The outline is rasterised only over its bounding box, which gives the same masks as a canvas
// of the whole image at a fraction of the cost on large photos.
#include "selection/SelectionMasks.h"

#include "document/VoskaDoc.h"

#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <cstring>

namespace voska {

// Turns the document's outline into two 8-bit masks locked at the image's size: 255 over the
// outlined region in the target mask, and 0 in the source mask where the source area lies outside
// that region. BuildSelectionMasks writes the target mask and its bounds, then hands over to
// BuildSourceArea, which takes the area from the tracker or the default band, clamps it and
// derives the source mask from the target mask. Results stay in the document, so calling
// BuildSourceArea alone relies on the bounds and target mask of an earlier build.
bool IsOutlineClosed(const CVoskaDoc& doc)
{
    return doc.m_outlineCount > 1 && doc.m_outline[size_t(doc.m_outlineCount - 1)] == doc.m_outline[0];
}

ImageRect DefaultSourceArea(const ImageRect& targetBounds)
{
    // A target 300 wide at X 200 gets a margin of 150, so the area starts at 50 and is 600 wide;
    // one 40 wide gets the minimum of 50 and an area 140 wide. The result may reach past the
    // image, and BuildSourceArea clamps it.
    const std::int32_t margin = std::max(targetBounds.Width / 2, 50);
    return {targetBounds.X - margin, targetBounds.Y - 5, targetBounds.Width + 2 * margin, targetBounds.Height + 10};
}

namespace {

ImageRect OutlineBounds(const CVoskaDoc& doc)
{
    // Needs at least one point, which the caller's check of the count ensures. Width is the
    // difference of the extremes: x from 10 to 14 gives 4, covering pixels 10 to 13.
    std::int32_t minX = doc.m_outline[0].x, maxX = minX, minY = doc.m_outline[0].y, maxY = minY;
    for (int i = 1; i < doc.m_outlineCount; ++i) {
        const ImagePoint p = doc.m_outline[size_t(i)];
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

// Writes 255 over the target region and 0 everywhere else in `mask`.
void RasteriseTarget(const CVoskaDoc& doc, const ImageRect& bounds, const BitmapData& mask)
{
    // The whole mask is cleared before the early return below, so an outline lying off the image
    // leaves an empty target instead of the previous one.
    for (int y = 0; y < mask.Height; ++y)
        std::memset(mask.Scan0 + y * mask.Stride, 0, size_t(mask.Width));
    // Every painted pixel has its centre inside the outline's points, so inside the bounds.
    const int left = std::max(bounds.X, 0);
    const int top = std::max(bounds.Y, 0);
    // Added in 64 bits so that far-off bounds cannot overflow; the minimum then fits an int again.
    // Bounds at X -5 and 20 wide give left 0 and right 15.
    const int right = int(std::min<std::int64_t>(std::int64_t(bounds.X) + bounds.Width, mask.Width));
    const int bottom = int(std::min<std::int64_t>(std::int64_t(bounds.Y) + bounds.Height, mask.Height));
    if (right <= left || bottom <= top)
        return;

    // The canvas wraps the locked mask memory without copying it, so drawing writes the mask
    // directly. Canvas and painter end with this function, before the caller unlocks the bits.
    QImage canvas(mask.Scan0 + top * mask.Stride + left, right - left, bottom - top, mask.Stride,
        QImage::Format_Grayscale8);
    QPolygon polygon(doc.m_outlineCount);
    for (int i = 0; i < doc.m_outlineCount; ++i)
        polygon.setPoint(i, doc.m_outline[size_t(i)].x - left, doc.m_outline[size_t(i)].y - top);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    // Odd-even filling leaves a part that the outline encloses twice at 0. The polygon is closed
    // by the drawing itself, so an outline still open is filled too.
    painter.drawPolygon(polygon, Qt::OddEvenFill);
}

// 0 inside the source area where the target mask is 0; 255 everywhere else.
void WriteSourceMask(const BitmapData& target, const ImageRect& area, const BitmapData& source)
{
    for (int y = 0; y < source.Height; ++y)
        std::memset(source.Scan0 + y * source.Stride, 255, size_t(source.Width));
    const int left = std::max(area.X, 0);
    const int top = std::max(area.Y, 0);
    const int right = int(std::min<std::int64_t>(std::int64_t(area.X) + area.Width, source.Width));
    const int bottom = int(std::min<std::int64_t>(std::int64_t(area.Y) + area.Height, source.Height));
    for (int y = top; y < bottom; ++y) {
        const uchar* from = target.Scan0 + y * target.Stride;
        uchar* to = source.Scan0 + y * source.Stride;
        for (int x = left; x < right; ++x)
            to[x] = from[x] ? 255 : 0;
    }
}

} // namespace

void BuildSelectionMasks(CVoskaDoc& doc, const ViewPlacement& view, bool fromTracker)
{
    Bitmap* image = doc.CurrentImage();
    if (!image || doc.m_outlineCount <= 2 || !doc.m_targetMask || !doc.m_sourceMask)
        return;
    BitmapData target;
    if (doc.m_targetMask->LockBits(0, 0, image->GetWidth(), image->GetHeight(), ImageLockModeWrite,
            PixelFormat8bppIndexed, &target) != Status::Ok)
        return;
    // Set only once the lock has succeeded; a failed lock leaves the old bounds and masks
    // together.
    doc.m_targetBounds = OutlineBounds(doc);
    RasteriseTarget(doc, doc.m_targetBounds, target);
    // Unlocked here because BuildSourceArea locks the same mask again for reading.
    doc.m_targetMask->UnlockBits(&target);
    BuildSourceArea(doc, view, fromTracker);
}

void BuildSourceArea(CVoskaDoc& doc, const ViewPlacement& view, bool fromTracker)
{
    if (!doc.CurrentImage() || !doc.m_targetMask || !doc.m_sourceMask)
        return;
    if (fromTracker) {
        const CRect& r = doc.m_sourceTracker.m_rect;
        const ImagePoint corner = ClientToImage(view, r.left, r.top);
        BuildSourceArea(doc, {corner.x, corner.y, ClientLengthToImage(view, r.right - r.left), ClientLengthToImage(view, r.bottom - r.top)});
        return;
    }
    BuildSourceArea(doc, DefaultSourceArea(doc.m_targetBounds));
    // Has to follow the build, which sets m_sourceRect: the tracker then shows the clamped area
    // and not the raw band.
    doc.m_sourceTracker.m_rect = ImageRectToClient(view, doc.m_sourceRect);
}

void BuildSourceArea(CVoskaDoc& doc, const ImageRect& area)
{
    Bitmap* image = doc.CurrentImage();
    if (!image || !doc.m_targetMask || !doc.m_sourceMask)
        return;
    const int width = image->GetWidth();
    const int height = image->GetHeight();
    doc.m_sourceRect = ClampToImage(area, width, height);

    BitmapData target;
    BitmapData source;
    if (doc.m_targetMask->LockBits(0, 0, width, height, ImageLockModeRead, PixelFormat8bppIndexed, &target) != Status::Ok)
        return;
    // The target stays locked for reading while the source is written, and is unlocked below even
    // if this second lock fails.
    if (doc.m_sourceMask->LockBits(0, 0, width, height, ImageLockModeWrite, PixelFormat8bppIndexed, &source) == Status::Ok) {
        WriteSourceMask(target, doc.m_sourceRect, source);
        doc.m_sourceMask->UnlockBits(&source);
    }
    doc.m_targetMask->UnlockBits(&target);
}

} // namespace voska
