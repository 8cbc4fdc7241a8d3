// Pictures of the ribbon's tool, view, job and help commands.
#include "Glyphs.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace voska::pictures {
namespace {

// A small square grip centred on a whole pixel corner, so its 1-pixel border stays crisp.
void DrawHandle(QPainter& p, QPointF centre)
{
    p.setPen(QPen(palette::Blue, 1));
    p.setBrush(palette::White);
    // A centre of (5, 8) gives a border from (2.5, 5.5) to (7.5, 10.5), on pixel centres. A centre
    // on half pixels would put the border between pixels and blur it.
    p.drawRect(QRectF(centre.x() - 2.5, centre.y() - 2.5, 5, 5));
}

// The glossy blue disc under the question mark and the information sign. It has to be drawn before
// the symbol, and it leaves no pen and the gloss brush behind, so the caller sets its own.
void DrawCircledBadge(QPainter& p, int size)
{
    const qreal s = size / 32.0;
    p.setPen(QPen(palette::Blue.darker(125), s));
    // The gradient spans exactly the disc with its border: radius 13.5 plus half a unit of pen
    // around 16 gives 2 to 30.
    p.setBrush(Vertical(2 * s, 30 * s, palette::BlueLight, palette::Blue));
    p.drawEllipse(QPointF(16 * s, 16 * s), 13.5 * s, 13.5 * s);
    // A soft gloss over the upper half.
    QLinearGradient gloss(0, 3 * s, 0, 16 * s);
    gloss.setColorAt(0, QColor(255, 255, 255, 110));
    // Fully transparent at y 16, just before the ellipse ends at 16.5, so the gloss has no visible
    // lower edge.
    gloss.setColorAt(1, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(gloss);
    p.drawEllipse(QRectF(6 * s, 3.5 * s, 20 * s, 13 * s));
}

// A round brush on a slanted handle over the pale stroke it leaves, in the colour of its tip.
void DrawRoundBrush(QPainter& p, int size, const QColor& tip, const QColor& light)
{
    const qreal s = size / 32.0;
    p.setPen(Qt::NoPen);
    // This brush serves as the ink of the stroke below, which takes its colour from p.brush(), so
    // it must be set before strokePath.
    p.setBrush(QColor(light.red(), light.green(), light.blue(), 150));
    QPainterPath stroke;
    stroke.moveTo(3 * s, 26 * s);
    stroke.cubicTo(8 * s, 18 * s, 12 * s, 30 * s, 18 * s, 24 * s);
    p.strokePath(stroke, QPen(p.brush(), 5 * s, Qt::SolidLine, Qt::RoundCap));
    // Never thinner than one pixel: at size 16 the scaled width would be 0.75.
    p.setPen(QPen(palette::Ink, std::max<qreal>(1, 1.5 * s), Qt::SolidLine, Qt::RoundCap));
    p.setBrush(palette::Amber);
    QPainterPath handle;
    handle.moveTo(27 * s, 3 * s);
    handle.lineTo(30 * s, 6 * s);
    handle.lineTo(18 * s, 18 * s);
    handle.lineTo(15 * s, 15 * s);
    handle.closeSubpath();
    p.drawPath(handle);
    p.setBrush(tip);
    // Painted after the handle so the tip covers where they meet: the middle of the handle's lower
    // end, (16.5, 16.5), lies 4.95 from the tip's centre, just within its radius of 5.
    p.drawEllipse(QPointF(13 * s, 20 * s), 5 * s, 5 * s);
}

} // namespace

// The large pictures carry grips at the corners, as the outline shows them while it is edited.
void DrawRectangleSelection(QPainter& p, int size)
{
    if (size <= 16) {
        p.setPen(QPen(palette::Blue, 1));
        p.setBrush(palette::BluePale);
        p.drawRect(QRectF(1.5, 3.5, 13, 9));
        return;
    }
    // Whole coordinates suit the 2-pixel pen, which then covers one full pixel on either side, and
    // they give DrawHandle the whole-pixel centres it needs. The numbers are not scaled; they fit
    // a 32-pixel square.
    const QRectF box(5, 8, 22, 16);
    p.setPen(QPen(palette::Blue, 2));
    p.setBrush(palette::BluePale);
    p.drawRect(box);
    for (const QPointF corner : {box.topLeft(), box.topRight(), box.bottomLeft(), box.bottomRight()})
        DrawHandle(p, corner);
}

void DrawPolygonSelection(QPainter& p, int size)
{
    // An irregular pentagon, so it cannot be taken for the rectangle tool.
    const bool small = size <= 16;
    // The small outline sits on half pixels for a 1-pixel pen, the large one on whole pixels for a
    // 2-pixel pen and the grips.
    const QPolygonF outline = small ? QPolygonF({{1.5, 6.5}, {7.5, 1.5}, {14.5, 4.5}, {12.5, 13.5}, {4.5, 14.5}})
                                    : QPolygonF({{5, 12}, {14, 4}, {28, 9}, {24, 27}, {9, 27}});
    p.setPen(QPen(palette::Blue, small ? 1 : 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(palette::BluePale);
    p.drawPolygon(outline);
    if (!small) {
        // The grips come after the outline so that their white fill hides its corners.
        for (const QPointF corner : outline)
            DrawHandle(p, corner);
    }
}

void DrawBrush(QPainter& p, int size)
{
    DrawRoundBrush(p, size, palette::Red, palette::RedLight);
}

// The brush in green, with the cross of first aid above its stroke.
void DrawHealingBrush(QPainter& p, int size)
{
    // Puts brush and stroke down first; the cross then goes into the free upper left area, from
    // 1.5 to 12.5 across and 2.5 to 13.5 down on the 32-unit grid.
    DrawRoundBrush(p, size, palette::Green, palette::GreenLight);
    const qreal s = size / 32.0;
    const QPointF centre(7 * s, 8 * s);
    const qreal arm = 5.5 * s;
    // Half the thickness of a bar, so the bars are 4 pixels thick at size 32 and 2 at size 16.
    const qreal half = std::max<qreal>(1, 2 * s);
    QPainterPath cross;
    cross.addRect(QRectF(centre.x() - arm, centre.y() - half, 2 * arm, 2 * half));
    cross.addRect(QRectF(centre.x() - half, centre.y() - arm, 2 * half, 2 * arm));
    p.setPen(QPen(palette::White, std::max<qreal>(1, s)));
    p.setBrush(palette::Green);
    // The two bars overlap in the middle. simplified() merges them into one outline; drawn as they
    // are, the path's odd-even fill would leave a hole at the crossing and the white pen would
    // draw lines through it.
    p.drawPath(cross.simplified());
}

// A pale region with a dashed border grown outward, and arrows pointing out.
void DrawGrow(QPainter& p, int size)
{
    const qreal s = size / 32.0;
    p.setPen(QPen(palette::Blue, std::max<qreal>(1, s), Qt::DashLine));
    // The outer ring must stay hollow, whatever brush the painter arrived with.
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(16 * s, 16 * s), 14 * s, 14 * s);
    p.setPen(QPen(palette::Blue, std::max<qreal>(1, 1.5 * s)));
    p.setBrush(palette::BluePale);
    p.drawEllipse(QPointF(16 * s, 16 * s), 7 * s, 7 * s);
    // The small picture ends with the two circles; the arrows are left to the large one.
    if (size <= 16)
        return;
    p.setPen(QPen(palette::Blue, 1.5 * s, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    for (const QPointF direction : {QPointF(1, 0), QPointF(-1, 0), QPointF(0, 1), QPointF(0, -1)}) {
        // The shafts run from 8 to 12.5 units off the centre, in the gap between the inner circle
        // at 7 and the dashed ring at 14.
        const QPointF from = QPointF(16 * s, 16 * s) + direction * 8 * s;
        const QPointF to = QPointF(16 * s, 16 * s) + direction * 12.5 * s;
        // Perpendicular to the direction, for the two strokes of the arrowhead. At size 32 the
        // arrow to the right has its tip at (28.5, 16) and strokes back to (26, 13.5) and (26,
        // 18.5).
        const QPointF side(direction.y(), -direction.x());
        p.drawLine(from, to);
        p.drawLine(to, to - direction * 2.5 * s + side * 2.5 * s);
        p.drawLine(to, to - direction * 2.5 * s - side * 2.5 * s);
    }
}

// Both turns share one drawing on a 16-unit grid; the right turn is the left one mirrored, so a
// change to the shape affects both.
void DrawCurvedArrow(QPainter& p, int size, Turn turn)
{
    const qreal s = size / 16.0;
    p.save();
    if (turn == Turn::Right) {
        // Together these map x to size - x, so at size 16 the arrow's tip moves from 0.5 to 15.5.
        // The order matters: scaling first would shift the picture the wrong way, out of the
        // square.
        p.translate(size, 0);
        p.scale(-1, 1);
    }
    // Drawn turning left: the head points left, the tail hooks round to the bottom.
    QPainterPath tail;
    tail.moveTo(5 * s, 6 * s);
    tail.lineTo(9.5 * s, 6 * s);
    // The arc begins at the top of its circle, (9.5, 6), exactly where the line before it ended,
    // so no joining line appears. The negative sweep runs clockwise down the right side to (9.5,
    // 14).
    tail.arcTo(QRectF(5.5 * s, 6 * s, 8 * s, 8 * s), 90, -180);
    tail.lineTo(7 * s, 14 * s);
    QPolygonF head;
    // The head's base at x 6 overlaps the tail, which starts at x 5, so no gap opens between them.
    head << QPointF(0.5 * s, 6 * s) << QPointF(6 * s, 1 * s) << QPointF(6 * s, 11 * s);
    if (size <= 16) {
        p.setPen(QPen(palette::Blue, 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        // An open path is filled as though it were closed, so a brush left set here would fill the
        // inside of the hook.
        p.setBrush(Qt::NoBrush);
        p.drawPath(tail);
        p.setPen(Qt::NoPen);
        p.setBrush(palette::Blue);
        p.drawPolygon(head);
    } else {
        const QLinearGradient shade = Vertical(2 * s, 14 * s, palette::BlueLight, palette::Blue);
        // The pen is inked with the same gradient that fills the head, so tail and head match in
        // shade at equal heights.
        p.setPen(QPen(QBrush(shade), 4.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(tail);
        p.setPen(QPen(palette::Blue, 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(shade);
        p.drawPolygon(head);
    }
    p.restore();
}

// A green play triangle; at the large size shaded from `shadeTop` down.
void DrawGreenTriangle(QPainter& p, int size, const QPolygonF& triangle, qreal shadeTop)
{
    // `shadeTop` has no effect up to size 16, where the fill is flat. The gradient is in unscaled
    // pixels and ends at 28, which suits a 32-pixel picture.
    p.setPen(QPen(palette::Green, size <= 16 ? 1 : 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(size <= 16 ? QBrush(palette::GreenLight)
                          : QBrush(Vertical(shadeTop, 28, palette::GreenLight.lighter(112), palette::Green)));
    p.drawPolygon(triangle);
}

void DrawRunTriangle(QPainter& p, int size)
{
    const qreal s = size / 16.0;
    QPolygonF triangle;
    // At size 32 this spans y 5 to 27, within the shading from 4 to 28.
    triangle << QPointF(4.5 * s, 2.5 * s) << QPointF(13.5 * s, 8 * s) << QPointF(4.5 * s, 13.5 * s);
    DrawGreenTriangle(p, size, triangle, 4);
}

// The run triangle, smaller and to the left, with a sparkle: the careful way to run.
void DrawFineRun(QPainter& p, int size)
{
    const qreal s = size / 16.0;
    QPolygonF triangle;
    // At size 32 the triangle runs from y 9 to 28, which is why its shading starts at 9.
    triangle << QPointF(2 * s, 4.5 * s) << QPointF(10 * s, 9.25 * s) << QPointF(2 * s, 14 * s);
    DrawGreenTriangle(p, size, triangle, 9);
    // A four-pointed star with concave sides.
    const QPointF centre(12 * s, 4.5 * s);
    const qreal arm = 3.75 * s;
    const qreal waist = 0.9 * s;
    QPolygonF star;
    // Eight corners at 45-degree steps, clockwise from the top, with the even ones on the long
    // arms and the odd ones at the waist. Straight sides between the arms would pass 2.65 units
    // from the centre; the waist of 0.9 pulls them inward.
    for (int i = 0; i < 8; ++i) {
        const qreal r = i % 2 == 0 ? arm : waist;
        const qreal angle = i * std::numbers::pi / 4;
        // The sine goes to x and the negated cosine to y because y grows downward: i = 0 points
        // straight up, i = 2 to the right.
        star << centre + QPointF(r * std::sin(angle), -r * std::cos(angle));
    }
    p.setPen(QPen(palette::Amber, size <= 16 ? 0.8 : 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(palette::AmberLight);
    p.drawPolygon(star);
}

void DrawStopSquare(QPainter& p, int size)
{
    if (size <= 16) {
        p.setPen(QPen(palette::Red, 1));
        p.setBrush(palette::RedLight);
        p.drawRoundedRect(QRectF(3.5, 3.5, 9, 9), 1.5, 1.5);
        return;
    }
    p.setPen(QPen(palette::Red, 1.5));
    p.setBrush(Vertical(7, 25, palette::RedLight.lighter(108), palette::Red));
    // With half of the 1.5-pixel pen outside, the square covers exactly 7 to 25, so its outer
    // edges fall on whole pixels and match the gradient's ends.
    p.drawRoundedRect(QRectF(7.75, 7.75, 16.5, 16.5), 3, 3);
}

// Paints handle, highlight, lens and sign in that order, from separate coordinates for the small
// and the large picture. MagnifierSign::None yields the bare glass.
void DrawMagnifier(QPainter& p, int size, MagnifierSign sign)
{
    const bool small = size <= 16;
    const QPointF centre = small ? QPointF(6.5, 6.5) : QPointF(13, 13);
    const qreal radius = small ? 4.75 : 9.5;
    // Handle first, so the rim covers its inner end.
    const QPointF handleFrom = small ? QPointF(10, 10) : QPointF(19.5, 19.5);
    const QPointF handleTo = small ? QPointF(14, 14) : QPointF(27.5, 27.5);
    p.setPen(QPen(palette::Ink, small ? 2.6 : 5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(handleFrom, handleTo);
    if (!small) {
        p.setPen(QPen(palette::InkSoft, 1.6, Qt::SolidLine, Qt::RoundCap));
        // A lighter line, shifted slightly to the upper right of the handle's axis, gives the
        // handle a lit side.
        p.drawLine(handleFrom + QPointF(1.4, 0.2), handleTo + QPointF(-0.6, -1.4));
    }
    // The white centre sits a third of the radius up and to the left, at about (9.8, 9.8) for the
    // large lens, so the glass looks lit from there and turns pale blue towards the opposite rim.
    QRadialGradient glass(centre - QPointF(radius / 3, radius / 3), radius * 1.4);
    glass.setColorAt(0, palette::White);
    glass.setColorAt(1, palette::BluePale.darker(104));
    p.setPen(QPen(palette::Ink, small ? 1.5 : 2.5));
    p.setBrush(small ? QBrush(palette::BluePale) : QBrush(glass));
    p.drawEllipse(centre, radius, radius);
    if (sign == MagnifierSign::None)
        return;
    const qreal arm = small ? 2.5 : 4.5;
    // The caps lengthen the bars. Square caps on the 1-pixel pen add half a pixel at each end, so
    // 4.5 to 8.5 covers 4 to 9, five full pixels.
    p.setPen(QPen(palette::Blue, small ? 1 : 2.5, Qt::SolidLine, small ? Qt::SquareCap : Qt::RoundCap));
    if (small) {
        // Whole-pixel bars: a 5-pixel row through the lens's centre pixel.
        p.drawLine(QPointF(4.5, 6.5), QPointF(8.5, 6.5));
        if (sign == MagnifierSign::Plus)
            p.drawLine(QPointF(6.5, 4.5), QPointF(6.5, 8.5));
        return;
    }
    p.drawLine(centre - QPointF(arm, 0), centre + QPointF(arm, 0));
    // The horizontal bar above is common to both signs; plus adds the upright one.
    if (sign == MagnifierSign::Plus)
        p.drawLine(centre - QPointF(0, arm), centre + QPointF(0, arm));
}

void DrawQuestionMark(QPainter& p, int size)
{
    const qreal s = size / 32.0;
    DrawCircledBadge(p, size);
    QPainterPath hook;
    // Moves to the arc's start without drawing; otherwise arcTo would add a line from the path's
    // origin. Rectangle and start angle must be the same in both calls.
    hook.arcMoveTo(QRectF(11 * s, 7.5 * s, 10 * s, 9 * s), 165);
    // Sweeps clockwise from the left end over the top to -75 degrees, just right of the bottom,
    // from where the curve below bends into the stem.
    hook.arcTo(QRectF(11 * s, 7.5 * s, 10 * s, 9 * s), 165, -240);
    hook.quadTo(QPointF(16 * s, 17 * s), QPointF(16 * s, 19.5 * s));
    p.setPen(QPen(palette::White, 3.4 * s, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(hook);
    p.setPen(Qt::NoPen);
    p.setBrush(palette::White);
    // The dot's top is at 22.1 and the stem's round cap ends at 21.2, so a gap of 0.9 units
    // separates them.
    p.drawEllipse(QPointF(16 * s, 24.2 * s), 2.1 * s, 2.1 * s);
}

void DrawInformationSign(QPainter& p, int size)
{
    const qreal s = size / 32.0;
    DrawCircledBadge(p, size);
    p.setPen(Qt::NoPen);
    p.setBrush(palette::White);
    p.drawEllipse(QPointF(16 * s, 9.5 * s), 2.3 * s, 2.3 * s);
    // The bar is centred on x 16, as 14.1 plus half of 3.8 makes 16, and it starts 1.7 units below
    // the dot.
    p.drawRoundedRect(QRectF(14.1 * s, 13.5 * s, 3.8 * s, 11.5 * s), 1.2 * s, 1.2 * s);
}

// A picture frame with an arrow from its middle out to each corner: the picture grows or shrinks to the frame.
void DrawFitToWindow(QPainter& p, int size)
{
    const bool small = size <= 16;
    const qreal s = size / 16.0;
    const QRectF frame = small ? QRectF(1.5, 2.5, 13, 11) : QRectF(3, 5, 26, 22);
    p.setPen(QPen(palette::Ink, small ? 1 : 1.5));
    p.setBrush(small ? QBrush(palette::White) : QBrush(Vertical(5, 27, palette::White, palette::BluePale)));
    p.drawRect(frame);

    const QPointF centre = frame.center();
    const qreal inset = small ? 2.0 : 3.5;
    const qreal head = 2.6 * s;
    for (const QPointF corner : {frame.topLeft(), frame.topRight(), frame.bottomLeft(), frame.bottomRight()}) {
        // The tip stops short of the frame so the two never merge.
        const QPointF tip(corner.x() + (corner.x() < centre.x() ? inset : -inset),
            corner.y() + (corner.y() < centre.y() ? inset : -inset));
        // Signs that point from the tip back towards the centre, so the one set of offsets below
        // serves the four corners.
        const qreal dx = tip.x() < centre.x() ? 1 : -1;
        const qreal dy = tip.y() < centre.y() ? 1 : -1;
        p.setPen(QPen(palette::Blue, small ? 1.2 : 2, Qt::SolidLine, Qt::FlatCap));
        // Begins at half the head's size, the middle of the head's long side, so the flat end is
        // hidden under the head. At size 16 the top left tip is (3.5, 4.5) and the shaft runs from
        // (4.8, 5.8) to about (7.7, 8.7).
        p.drawLine(tip + QPointF(dx, dy) * head * 0.5, tip + QPointF(dx, dy) * head * 1.6);
        QPolygonF arrowHead;
        // A right-angled triangle with its right angle at the tip and its two short sides parallel
        // to the frame.
        arrowHead << tip << tip + QPointF(dx * head, 0) << tip + QPointF(0, dy * head);
        p.setPen(Qt::NoPen);
        p.setBrush(palette::Blue);
        p.drawPolygon(arrowHead);
    }
}

} // namespace voska::pictures
