// The application emblem: a photograph being retouched with a magic wand.
#include "Glyphs.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace voska::pictures {
namespace {

const QColor SkyTop{0x4f, 0xa3, 0xea};
const QColor SkyBottom{0xc9, 0xe6, 0xfb};
const QColor Sun{0xff, 0xd0, 0x3a};
const QColor HillFar{0x86, 0xcf, 0x78};
const QColor HillNear{0x37, 0x95, 0x4a};
const QColor Wand{0x2b, 0x30, 0x3b};

// Builds a four-pointed star from eight corners 45 degrees apart, alternating between the two
// radii. The first points straight up, since y grows downwards. With radii 5.8 and 1.6 the first
// corner lies at (0, -5.8) from the centre and the second at about (1.13, -1.13).
QPainterPath Sparkle(QPointF centre, qreal outer, qreal inner)
{
    QPainterPath star;
    for (int i = 0; i < 8; ++i) {
        const qreal angle = i * std::numbers::pi / 4 - std::numbers::pi / 2;
        const qreal r = i % 2 == 0 ? outer : inner;
        const QPointF point = centre + QPointF(std::cos(angle) * r, std::sin(angle) * r);
        if (i == 0)
            star.moveTo(point);
        else
            star.lineTo(point);
    }
    star.closeSubpath();
    return star;
}

void DrawPhoto(QPainter& p, int size, const QRect& card)
{
    // The emblem is laid out on a grid of 32 units a side; `u` is one unit in pixels, 0.5 at size
    // 16 and 8 at size 256.
    const qreal u = size / 32.0;
    if (size >= 48) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 40));
        p.drawRoundedRect(QRectF(card).translated(0, u), 1.5 * u, 1.5 * u);
    }
    p.setPen(QPen(palette::InkSoft, size >= 64 ? u * 0.5 : 1));
    p.setBrush(palette::White);
    // Half a pixel inwards puts a one-pixel outline on pixel centres, where it stays sharp.
    p.drawRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), size >= 32 ? 1.5 * u : 0.5, size >= 32 ? 1.5 * u : 0.5);

    // The white border: 1 pixel at size 16, 2 at sizes 26 and 32, and never less than 1.
    const int inset = std::max(1, int(std::lround(2 * u)));
    const QRect picture = card.adjusted(inset, inset, -inset, -inset);
    p.save();
    // Cuts the scenery and the marked patch at the picture's edge. The restore at the end lifts
    // the clip, so the wand can reach beyond the photo.
    p.setClipRect(picture);
    p.fillRect(picture, Vertical(picture.top(), picture.bottom(), SkyTop, SkyBottom));
    const qreal w = picture.width();
    const qreal h = picture.height();
    const QPointF origin = picture.topLeft();
    // Maps fractions of the picture, 0 to 1 each way, to pixels, so the scenery follows its size.
    auto at = [&](qreal x, qreal y) { return origin + QPointF(x * w, y * h); };
    p.setPen(Qt::NoPen);
    p.setBrush(Sun);
    // Both radii come from the width, which keeps the sun round although the picture is wider than
    // high.
    p.drawEllipse(at(0.27, 0.30), 0.13 * w, 0.13 * w);
    QPainterPath far;
    far.moveTo(at(0, 0.62));
    far.cubicTo(at(0.25, 0.40), at(0.45, 0.45), at(0.70, 0.58));
    far.cubicTo(at(0.85, 0.65), at(0.95, 0.55), at(1, 0.52));
    far.lineTo(at(1, 1));
    far.lineTo(at(0, 1));
    far.closeSubpath();
    p.setBrush(HillFar);
    p.drawPath(far);
    QPainterPath near;
    near.moveTo(at(0, 0.85));
    near.cubicTo(at(0.3, 0.62), at(0.6, 0.66), at(1, 0.80));
    near.lineTo(at(1, 1));
    near.lineTo(at(0, 1));
    near.closeSubpath();
    p.setBrush(HillNear);
    p.drawPath(near);
    if (size >= 32) {
        // The marked area the wand is about to fill: marching ants round a patch of the hill.
        const QRectF patch(at(0.64, 0.56), at(0.94, 0.90));
        p.setBrush(QColor(255, 255, 255, 70));
        p.setPen(QPen(palette::Ink, std::max(1.0, u * 0.6)));
        p.drawEllipse(patch);
        // White dashes over the solid dark ellipse give the alternating pattern. Dash lengths
        // count in pen widths, so they grow with the icon.
        QPen dash(palette::White, std::max(1.0, u * 0.6), Qt::CustomDashLine);
        dash.setDashPattern({2, 2});
        p.setPen(dash);
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(patch);
    }
    p.restore();
}

} // namespace

void DrawEmblem(QPainter& p, int size)
{
    const qreal u = size / 32.0;
    // Rounded to whole pixels for crisp edges. At size 16 this gives a 15 x 13 card at (1, 2),
    // which ends exactly at the right border.
    const QRect card(int(std::lround(1 * u)), int(std::lround(4 * u)), int(std::lround(29 * u)),
                     int(std::lround(25 * u)));
    DrawPhoto(p, size, card);

    // The wand runs from the photograph up to the sparkle at the top right.
    const QPointF handle(12 * u, 27 * u);
    const QPointF tip(23.5 * u, 11 * u);
    const qreal thickness = std::max(1.8, 2.6 * u);
    // A wider white line underneath leaves a light rim that separates the wand from the picture,
    // 0.7 pixels a side at size 32.
    p.setPen(QPen(palette::White, thickness + std::max(1.0, 1.4 * u), Qt::SolidLine, Qt::RoundCap));
    p.drawLine(handle, tip);
    p.setPen(QPen(Wand, thickness, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(handle, tip);
    // The last 22 percent of the wand becomes its white end. It is narrower than the wand, so a
    // dark edge remains.
    const QPointF band = handle + (tip - handle) * 0.78;
    p.setPen(QPen(palette::White, thickness * 0.8, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(band, tip);

    const QPointF centre(25.5 * u, 6.5 * u);
    p.setPen(QPen(palette::Amber, std::max(0.8, 0.6 * u), Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin));
    p.setBrush(palette::AmberLight);
    p.drawPath(Sparkle(centre, 5.8 * u, 1.6 * u));
    // Below this size the two small stars would be only a pixel or two in radius.
    if (size >= 32) {
        p.drawPath(Sparkle(QPointF(18.5 * u, 3.5 * u), 2.6 * u, 0.8 * u));
        p.drawPath(Sparkle(QPointF(29 * u, 13.5 * u), 2.2 * u, 0.7 * u));
    }
}

} // namespace voska::pictures
