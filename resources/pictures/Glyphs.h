// The palette and the drawing functions of the ribbon pictures and the application emblem.
#pragma once

#include <QColor>
#include <QLinearGradient>

class QPainter;

namespace voska::pictures {

// Every function draws one picture into the square (0, 0, size, size) in logical pixels; the painter may
// carry a device pixel ratio, so the same drawing serves 1x and 2x.

namespace palette {
inline const QColor Ink{0x33, 0x3d, 0x4d};
inline const QColor InkSoft{0x6b, 0x77, 0x88};
inline const QColor Blue{0x1f, 0x63, 0xc6};
inline const QColor BlueLight{0x5e, 0x9c, 0xea};
inline const QColor BluePale{0xdd, 0xeb, 0xfb};
inline const QColor Green{0x22, 0x8b, 0x3e};
inline const QColor GreenLight{0x5c, 0xc8, 0x6e};
inline const QColor Red{0xc4, 0x2b, 0x2b};
inline const QColor RedLight{0xf0, 0x6b, 0x5f};
inline const QColor Amber{0xc7, 0x85, 0x10};
inline const QColor AmberLight{0xff, 0xcf, 0x5a};
inline const QColor AmberPale{0xff, 0xe7, 0xa6};
inline const QColor White{0xff, 0xff, 0xff};
} // namespace palette

inline QLinearGradient Vertical(qreal top, qreal bottom, const QColor& upper, const QColor& lower)
{
    QLinearGradient gradient(0, top, 0, bottom);
    gradient.setColorAt(0, upper);
    gradient.setColorAt(1, lower);
    return gradient;
}

enum class MagnifierSign { None, Minus, Plus };
enum class Turn { Left, Right };

// Tool pictures.
void DrawRectangleSelection(QPainter& p, int size);
void DrawPolygonSelection(QPainter& p, int size);
void DrawBrush(QPainter& p, int size);
void DrawHealingBrush(QPainter& p, int size);
void DrawGrow(QPainter& p, int size);
void DrawCurvedArrow(QPainter& p, int size, Turn turn);
void DrawRunTriangle(QPainter& p, int size);
void DrawFineRun(QPainter& p, int size);
void DrawStopSquare(QPainter& p, int size);
void DrawMagnifier(QPainter& p, int size, MagnifierSign sign);
void DrawFitToWindow(QPainter& p, int size);
void DrawQuestionMark(QPainter& p, int size);
void DrawInformationSign(QPainter& p, int size);

// File pictures.
void DrawOpenFolder(QPainter& p, int size);
void DrawDiskette(QPainter& p, int size, bool pencil);
void DrawExitCross(QPainter& p, int size);

// The application emblem, for any size from 16 pixels up.
void DrawEmblem(QPainter& p, int size);

} // namespace voska::pictures
