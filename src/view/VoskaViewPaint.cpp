// Painting the canvas: the visible part of the image, the outline with its marks, the tracker.
#include "view/VoskaView.h"

#include "document/VoskaDoc.h"
#include "selection/SelectionMasks.h"
#include "view/PaintedOverlay.h"

#include <QColorSpace>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <mutex>

namespace voska {

namespace {

QPoint ClientPoint(const ViewPlacement& view, const ImagePoint& point)
{
    int x = 0;
    int y = 0;
    ImageToClient(view, point.x, point.y, &x, &y);
    return {x, y};
}

void DrawOutline(QPainter& painter, const CVoskaDoc& doc, const ViewPlacement& view)
{
    QPen dashed(Qt::black, 1.0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    dashed.setDashPattern({15.0, 2.0});
    painter.setPen(dashed);
    // No segment joins the last point to the first: a closed outline carries its own copy of point 0.
    for (int i = 1; i < doc.m_outlineCount; ++i)
        painter.drawLine(ClientPoint(view, doc.m_outline[i - 1]), ClientPoint(view, doc.m_outline[i]));

    const QPen red(QColor(255, 0, 0), 3.0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    const QPen black(Qt::black, 3.0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    painter.setBrush(Qt::NoBrush);
    // In this order, so a closed outline's last mark covers the red one of point 0.
    for (int i = 0; i < doc.m_outlineCount; ++i) {
        painter.setPen(i == 0 ? red : black);
        const QPoint p = ClientPoint(view, doc.m_outline[i]);
        painter.drawRect(QRect(p.x() - 4, p.y() - 4, 9, 9));
    }
}

// The visible part of a picture with a colour profile, scaled and drawn over white as the canvas draws it, then
// converted into the screen's sRGB. Only the visible pixels are converted, never the stored ones.
QImage InSrgb(const QImage& image, const QRectF& visible, int width, int height, bool smooth)
{
    QImage part(width, height, QImage::Format_RGB32);
    part.fill(Qt::white);
    QPainter painter(&part);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    painter.drawImage(QRectF(0, 0, width, height), image, visible);
    painter.end();
    part.setColorSpace(image.colorSpace());
    part.convertToColorSpace(QColorSpace(QColorSpace::SRgb));
    return part;
}

// Draws `from`, in the pixels of `pixels`, into `to` on the canvas, in the screen's sRGB.
void DrawPicturePart(QPainter& painter, const QImage& pixels, const QRectF& from, const QRectF& to, bool smooth)
{
    const QColorSpace& space = pixels.colorSpace();
    if (space.isValid() && space != QColorSpace(QColorSpace::SRgb))
        painter.drawImage(to.topLeft(), InSrgb(pixels, from, int(to.width()), int(to.height()), smooth));
    else
        painter.drawImage(to, pixels, from);
}

// Draws over the visible part of the current picture the pixels a history step kept of it.
void DrawStepPixels(QPainter& painter, const HistoryStep& step, const VisibleImagePart& part, bool smooth)
{
    const ImageRect& shown = part.pixels;
    const int left = std::max(step.area.X, shown.X);
    const int top = std::max(step.area.Y, shown.Y);
    const int right = std::min(step.area.X + step.area.Width, shown.X + shown.Width);
    const int bottom = std::min(step.area.Y + step.area.Height, shown.Y + shown.Height);
    if (left >= right || top >= bottom)
        return;
    const double scaleX = part.width / shown.Width;
    const double scaleY = part.height / shown.Height;
    const QRectF from(left - step.area.X, top - step.area.Y, right - left, bottom - top);
    const QRectF to(part.left + (left - shown.X) * scaleX, part.top + (top - shown.Y) * scaleY, (right - left) * scaleX,
        (bottom - top) * scaleY);
    DrawPicturePart(painter, step.pixels->Image(), from, to, smooth);
}

} // namespace

void CVoskaView::paintEvent(QPaintEvent* event)
{
    Bitmap* image = m_doc ? m_doc->CurrentImage() : nullptr;
    if (!image)
        return; // the window's background colour shows
    const HistoryStep* before = m_showImageBefore ? m_doc->StepBeforeCurrent() : nullptr;
    CVoskaDoc& doc = *m_doc;
    const int cw = viewport()->width();
    const int ch = viewport()->height();
    const ViewPlacement view = Placement();
    // Only the visible part of the image is scaled, whatever the image's size, and every pixel lands where the
    // coordinate mapping puts it, so that the outline's marks sit on the corners of their pixels.
    const VisibleImagePart part = VisibleImage(view, image->GetWidth(), image->GetHeight(), cw, ch);
    const ImageRect& src = part.pixels;

    QPainter painter(viewport());
    painter.fillRect(0, 0, cw, ch, Qt::white);
    // Reduced photos look noisy with nearest-pixel sampling; enlarged ones should show crisp pixels.
    const bool smooth = view.zoom < 1.0f;
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    {
        // A running fill writes into this image.
        std::lock_guard lock(image->PixelLock());
        DrawPicturePart(painter, image->Image(), QRectF(src.X, src.Y, src.Width, src.Height),
            QRectF(part.left, part.top, part.width, part.height), smooth);
    }
    if (before && before->pixels)
        DrawStepPixels(painter, *before, part, smooth);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);

    // A stroke counts as painted only at its end; the first one on an empty region shows while it is painted.
    if (HasPaintedRegion(doc) || (m_tools && m_tools->Brush().IsPainting()))
        DrawPaintedOverlay(painter, doc.m_painted, view,
            event->rect() & QRectF(part.left, part.top, part.width, part.height).toAlignedRect());
    DrawOutline(painter, doc, view);

    if (m_tools && m_tools->CurrentGesture() == CSelectionTools::Gesture::TrackerDrag) {
        // The rectangle being dragged, not yet the source area it will become.
        doc.m_sourceTracker.Draw(painter);
    } else if ((IsOutlineClosed(doc) || HasPaintedRegion(doc)) && doc.IsIdle() && doc.m_tool != ToolHeal) {
        // Not for the healing brush: it always takes the band around its stroke.
        doc.m_sourceTracker.m_rect = ImageRectToClient(view, doc.m_sourceRect);
        doc.m_sourceTracker.Draw(painter);
    }
    if (const auto band = m_tools ? m_tools->RubberBand() : std::nullopt) {
        painter.setPen(QPen(Qt::black, 1.0, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRect(band->left, band->top, band->Width(), band->Height()));
    }
    if (const auto circle = m_tools ? m_tools->Brush().BrushCircle() : std::nullopt)
        DrawBrushCircle(painter, *circle);
}

} // namespace voska
