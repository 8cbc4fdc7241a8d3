// Pictures of the application menu's file commands.
#include "Glyphs.h"

#include <QPainter>
#include <QPainterPath>

namespace voska::pictures {
namespace {

// Paints an open folder, a diskette with an optional pencil, and a cross, each built up from back
// to front so that later shapes cover earlier ones. Folder and diskette pick one of two fixed sets
// of coordinates, one for sizes up to 16 and one that fills a 32-pixel square, while the cross
// scales from a 16-unit grid. The functions leave their last pen and brush set on the painter, so
// callers should not count on either afterwards.
const QColor FolderEdge{0x9c, 0x64, 0x08};
const QColor DisketteEdge{0x17, 0x47, 0x8f};
const QColor Shutter{0xdc, 0xe3, 0xeb};
const QColor PencilBody{0xf2, 0x8c, 0x28};
const QColor PencilWood{0xf6, 0xd9, 0xa8};
const QColor Eraser{0xe8, 0x7d, 0x9a};

// A pencil whose point sits at `tip` and whose body runs up and to the right at 45 degrees.
void DrawPencil(QPainter& p, QPointF tip, qreal length, qreal width)
{
    // The shift and turn below would otherwise stay on the painter and displace whatever is drawn
    // next.
    p.save();
    p.translate(tip);
    // From here x runs along the pencil and y across it, so the shapes below are laid out flat
    // with the point at (0, 0) and the blunt end at x = length.
    p.rotate(-45);
    const qreal half = width / 2;
    // Taper and eraser together take 1.95 times the width, so the length must exceed that or the
    // body's rectangle turns negative. For length 23 and width 6.5 the taper is 7.475, the eraser
    // 5.2 and the body 10.325.
    const qreal point = width * 1.15;
    const qreal eraser = width * 0.8;
    QPainterPath whole;
    whole.moveTo(0, 0);
    whole.lineTo(point, -half);
    whole.lineTo(length, -half);
    whole.lineTo(length, half);
    whole.lineTo(point, half);
    whole.closeSubpath();
    // A white halo keeps the pencil apart from whatever lies under it.
    p.setPen(QPen(palette::White, width * 0.55, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(palette::White);
    p.drawPath(whole);
    // Without a pen the coloured fills stay inside the outline and leave the halo visible around
    // it.
    p.setPen(Qt::NoPen);
    // The wood colour fills the whole outline, but body and eraser then cover it from `point`
    // onwards, so it shows on the taper alone.
    p.setBrush(PencilWood);
    p.drawPath(whole);
    QLinearGradient body(0, -half, 0, half);
    body.setColorAt(0, PencilBody.lighter(125));
    body.setColorAt(1, PencilBody.darker(110));
    p.setBrush(body);
    p.drawRect(QRectF(point, -half, length - point - eraser, width));
    p.setBrush(Eraser);
    p.drawRect(QRectF(length - eraser, -half, eraser, width));
    p.setBrush(palette::Ink);
    QPolygonF lead;
    // At 0.4 of the taper the outline is 0.4 of its full width, so the lead's sides lie exactly on
    // the pencil's edges.
    lead << QPointF(0, 0) << QPointF(point * 0.4, -half * 0.4) << QPointF(point * 0.4, half * 0.4);
    p.drawPolygon(lead);
    p.restore();
}

} // namespace

void DrawOpenFolder(QPainter& p, int size)
{
    const bool small = size <= 16;
    // Corners on pixel centres keep the 1-pixel edges crisp.
    QPolygonF back;
    QPolygonF front;
    if (small) {
        back << QPointF(1.5, 2.5) << QPointF(5.5, 2.5) << QPointF(7.5, 4.5) << QPointF(13.5, 4.5)
             << QPointF(13.5, 13.5) << QPointF(1.5, 13.5);
        front << QPointF(4.5, 7.5) << QPointF(15.5, 7.5) << QPointF(13.5, 13.5) << QPointF(1.5, 13.5);
    } else {
        back << QPointF(2.5, 5.5) << QPointF(11.5, 5.5) << QPointF(14.5, 8.5) << QPointF(27.5, 8.5)
             << QPointF(27.5, 27.5) << QPointF(2.5, 27.5);
        front << QPointF(7.5, 14.5) << QPointF(30.5, 14.5) << QPointF(26.5, 27.5) << QPointF(2.5, 27.5);
    }
    p.setPen(QPen(FolderEdge, 1, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    // Both branches are wrapped in QBrush because a plain colour and a gradient share no common
    // type for the conditional.
    p.setBrush(small ? QBrush(palette::Amber.lighter(118)) : QBrush(Vertical(5, 28, palette::AmberLight, palette::Amber)));
    p.drawPolygon(back);
    if (!small) {
        // A sheet of paper peeking out of the open folder.
        p.setPen(QPen(palette::InkSoft.lighter(150), 1));
        p.setBrush(palette::White);
        // The sheet reaches down to y 21.5, but the front flap starts at 14.5 and is painted
        // later, leaving little more than a 3-pixel strip in view.
        p.drawRect(QRectF(6.5, 11.5, 18, 10));
    }
    // Set again because the sheet of paper has replaced the pen at the large size.
    p.setPen(QPen(FolderEdge, 1, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(small ? QBrush(palette::AmberLight) : QBrush(Vertical(15, 28, palette::AmberPale, palette::AmberLight)));
    p.drawPolygon(front);
}

void DrawDiskette(QPainter& p, int size, bool pencil)
{
    const bool small = size <= 16;
    const qreal right = small ? 14.5 : 29.5;
    const qreal left = small ? 1.5 : 2.5;
    // Length of the bevel that cuts off the top right corner.
    const qreal cut = small ? 2 : 4;
    QPolygonF body;
    body << QPointF(left, left) << QPointF(right - cut, left) << QPointF(right, left + cut) << QPointF(right, right)
         << QPointF(left, right);
    p.setPen(QPen(DisketteEdge, 1, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(small ? QBrush(palette::Blue) : QBrush(Vertical(left, right, palette::BlueLight, palette::Blue)));
    p.drawPolygon(body);
    p.setPen(Qt::NoPen);
    if (small) {
        // Integer rectangles fill whole pixels: this one covers columns 4 to 10 and rows 2 to 6,
        // starting right below the outline in row 1.
        p.fillRect(QRect(4, 2, 7, 5), Shutter);
        p.fillRect(QRect(8, 3, 2, 3), DisketteEdge);
        p.fillRect(QRect(3, 9, 10, 5), palette::White);
        p.fillRect(QRect(4, 10, 8, 1), palette::BluePale.darker(110));
        p.fillRect(QRect(4, 12, 8, 1), palette::BluePale.darker(110));
    } else {
        p.setBrush(Vertical(3, 13, palette::White, Shutter.darker(108)));
        p.drawRect(QRectF(8, 3, 15, 10));
        p.fillRect(QRectF(17, 5, 3.5, 6), DisketteEdge);
        p.setBrush(palette::White);
        p.drawRoundedRect(QRectF(6, 17, 20, 12.5), 1.5, 1.5);
        for (const qreal y : {20.0, 23.0, 26.0})
            p.fillRect(QRectF(8, y, 16, 1), palette::BluePale.darker(112));
    }
    // Drawn last so that its halo cuts into the diskette. The large pencil runs from (12.5, 30.5)
    // up to about (28.8, 14.2), since 23 units at 45 degrees are 16.3 each way.
    if (pencil) {
        if (small)
            DrawPencil(p, QPointF(6.5, 15.2), 12, 3.6);
        else
            DrawPencil(p, QPointF(12.5, 30.5), 23, 6.5);
    }
}

void DrawExitCross(QPainter& p, int size)
{
    const qreal s = size / 16.0;
    // The round caps reach 1.3 units past the line ends, so the cross spans 2.7 to 13.3 on the
    // 16-unit grid.
    p.setPen(QPen(palette::Red, 2.6 * s, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(4 * s, 4 * s), QPointF(12 * s, 12 * s));
    p.drawLine(QPointF(12 * s, 4 * s), QPointF(4 * s, 12 * s));
}

} // namespace voska::pictures
