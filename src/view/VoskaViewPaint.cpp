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

// Guide lines in a colour of their own, each point marked; a point stands for the centre of its pixel.
void DrawGuideLines(QPainter& painter, const CVoskaDoc& doc, const ViewPlacement& view)
{
    const QColor colour(0, 190, 255);
    auto client = [&view](const ImagePoint& p) {
        int x = 0;
        int y = 0;
        ImageToClient(view, p.x + 0.5, p.y + 0.5, &x, &y);
        return QPoint(x, y);
    };
    for (const GuidePolyline& line : doc.m_guideLines.Lines()) {
        painter.setPen(QPen(colour, 2.0));
        painter.setBrush(Qt::NoBrush);
        for (size_t i = 1; i < line.size(); ++i)
            painter.drawLine(client(line[i - 1]), client(line[i]));
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        for (const ImagePoint& p : line)
            painter.drawRect(QRect(client(p) - QPoint(3, 3), QSize(7, 7)));
    }
    painter.setBrush(Qt::NoBrush);
}

// The visible part of a picture with a colour profile, scaled and drawn over white as the canvas draws it, then
// converted into the screen's sRGB. Only the visible pixels are converted, never the stored ones.
QImage InSrgb(const QImage& image, const QColorSpace& space, const QRectF& visible, int width, int height, bool smooth)
{
    QImage part(width, height, QImage::Format_RGB32);
    part.fill(Qt::white);
    QPainter painter(&part);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    painter.drawImage(QRectF(0, 0, width, height), image, visible);
    painter.end();
    part.setColorSpace(space);
    part.convertToColorSpace(QColorSpace(QColorSpace::SRgb));
    return part;
}

// Draws `from` of `pixels` (the picture or one of its levels, of the picture's colour space) onto `to`.
void DrawPixels(QPainter& painter, const QImage& pixels, const QColorSpace& space, const QRectF& from, const QRectF& to)
{
    const bool smooth = painter.testRenderHint(QPainter::SmoothPixmapTransform);
    if (space.isValid() && space != QColorSpace(QColorSpace::SRgb))
        painter.drawImage(to.topLeft(), InSrgb(pixels, space, from, int(to.width()), int(to.height()), smooth));
    else
        painter.drawImage(to, pixels, from);
}

// The level pixels (of a level `scale` times smaller) that hold the visible picture pixels, and where they land:
// each on the client rectangle of the picture pixels it stands for.
struct VisibleLevelPart {
    QRectF pixels;
    QRectF target;
};

VisibleLevelPart VisibleLevel(const ViewPlacement& view, const VisibleImagePart& part, int scale)
{
    const ImageRect& shown = part.pixels;
    const int left = shown.X / scale;
    const int top = shown.Y / scale;
    const int right = (shown.X + shown.Width + scale - 1) / scale;
    const int bottom = (shown.Y + shown.Height + scale - 1) / scale;
    const double size = scale * double(view.zoom);
    return {
        QRectF(left, top, right - left, bottom - top),
        QRectF(left * size - view.scrollX, top * size - view.scrollY, (right - left) * size, (bottom - top) * size)};
}

// Draws over the visible part of the current picture the pixels a history step kept of it.
void DrawStepPixels(QPainter& painter, const HistoryStep& step, const QColorSpace& space, const VisibleImagePart& part)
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
    DrawPixels(painter, step.pixels->Image(), space, from, to);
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
    painter.setRenderHint(QPainter::SmoothPixmapTransform, view.zoom < 1.0f);
    const QColorSpace& space = image->Image().colorSpace();
    int levelNumber = 0;
    const QImage* level = m_pyramid.Level(view.zoom, image->Image().size(), &levelNumber);
    if (level) {
        const VisibleLevelPart shown = VisibleLevel(view, part, 1 << levelNumber);
        // A level's last column or row may stand for fewer picture pixels than it covers: it ends where the
        // picture does.
        painter.setClipRect(QRectF(-view.scrollX, -view.scrollY, image->GetWidth() * double(view.zoom),
                                   image->GetHeight() * double(view.zoom)));
        DrawPixels(painter, *level, space, shown.pixels, shown.target);
        painter.setClipping(false);
    } else {
        // A running fill writes into this image.
        std::lock_guard lock(image->PixelLock());
        DrawPixels(painter, image->Image(), space, QRectF(src.X, src.Y, src.Width, src.Height),
                   QRectF(part.left, part.top, part.width, part.height));
    }
    // The picture before the last fill: the step's pixels over the current ones.
    if (before && before->pixels)
        DrawStepPixels(painter, *before, space, part);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);

    // A stroke counts as painted only at its end; the first one on an empty region shows while it is painted.
    if (HasPaintedRegion(doc) || (m_tools && m_tools->Brush().IsPainting()))
        DrawPaintedOverlay(painter, doc.m_painted, view,
            event->rect() & QRectF(part.left, part.top, part.width, part.height).toAlignedRect());
    DrawOutline(painter, doc, view);
    DrawGuideLines(painter, doc, view);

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
