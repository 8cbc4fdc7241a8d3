// Painted-region overlay and brush circle.
#include "view/PaintedOverlay.h"

#include "document/PaintedRegion.h"

#include <QImage>
#include <QPainter>

#include <vector>

namespace voska {
namespace {

// Premultiplied because it is written straight into the overlay's premultiplied pixels.
const QRgb kTint = qPremultiply(qRgba(255, 40, 40, 110));

} // namespace

void DrawPaintedOverlay(QPainter& painter, const CPaintedRegion& painted, const ViewPlacement& view, const QRect& exposed)
{
    if (painted.Width() == 0 || exposed.isEmpty())
        return;
    // The image column and row of every exposed client column and row, -1 beyond the image.
    std::vector<int> columns(size_t(exposed.width()));
    // A column's image x is the same in every row, so it is mapped once here and looked up in the
    // pixel loop.
    for (int i = 0; i < exposed.width(); ++i) {
        const int x = ClientToImage(view, exposed.left() + i, 0).x;
        columns[size_t(i)] = x < painted.Width() ? x : -1;
    }
    QImage overlay(exposed.size(), QImage::Format_ARGB32_Premultiplied);
    overlay.fill(Qt::transparent);
    for (int j = 0; j < exposed.height(); ++j) {
        const int y = ClientToImage(view, 0, exposed.top() + j).y;
        // Image rows only grow further down, so the rest of the overlay stays transparent.
        if (y >= painted.Height())
            break;
        // The region holds one byte per image pixel, nonzero where painted, its rows packed
        // without padding.
        const std::uint8_t* row = painted.Bits() + size_t(y) * size_t(painted.Width());
        QRgb* out = reinterpret_cast<QRgb*>(overlay.scanLine(j));
        for (int i = 0; i < exposed.width(); ++i)
            if (columns[size_t(i)] >= 0 && row[columns[size_t(i)]])
                out[i] = kTint;
    }
    painter.drawImage(exposed.topLeft(), overlay);
}

void DrawBrushCircle(QPainter& painter, const CBrushTool::Circle& circle)
{
    const QPointF centre(circle.centreX, circle.centreY);
    const double radius = circle.diameter / 2;
    // The caller gets its own pen, brush and render hints back.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::white, 1.0));
    // One pixel further out, so the one-wide rings touch without overlapping: at radius 10 white
    // spans 10.5 to 11.5 and black 9.5 to 10.5.
    painter.drawEllipse(centre, radius + 1, radius + 1);
    painter.setPen(QPen(Qt::black, 1.0));
    painter.drawEllipse(centre, radius, radius);
    painter.restore();
}

} // namespace voska
