// The painted region drawn as a translucent overlay, and the brush circle.
#pragma once

#include "selection/BrushTool.h"
#include "selection/CoordinateMapping.h"

#include <QRect>

class QPainter;

namespace voska {

class CPaintedRegion;

// Tints every client pixel of `exposed` whose image pixel is painted; costs in proportion to `exposed` only.
void DrawPaintedOverlay(QPainter& painter, const CPaintedRegion& painted, const ViewPlacement& view, const QRect& exposed);

// A dark ring inside a light one, visible on any picture.
void DrawBrushCircle(QPainter& painter, const CBrushTool::Circle& circle);

} // namespace voska
