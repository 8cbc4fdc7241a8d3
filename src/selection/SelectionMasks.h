// Turning the document's outline into the target mask, target bounds, source area and source mask.
#pragma once

#include "selection/CoordinateMapping.h"

namespace voska {

class CVoskaDoc;

// More than one point and the last equal to the first.
bool IsOutlineClosed(const CVoskaDoc& doc);

// Builds the masks and rectangles from the outline. With `fromTracker` the source area comes from the
// tracker's client rectangle; otherwise it is the default band around the target, and the tracker is put on it.
// Does nothing without an image, a target mask, or more than two outline points.
void BuildSelectionMasks(CVoskaDoc& doc, const ViewPlacement& view, bool fromTracker);

// The second half of a build, for a target mask and bounds already in place: the source area (and with it
// the tracker, unless `fromTracker`) and the source mask.
void BuildSourceArea(CVoskaDoc& doc, const ViewPlacement& view, bool fromTracker);

// The same with the source area given in image pixels, clamped to the image; the tracker is left as it is.
void BuildSourceArea(CVoskaDoc& doc, const ImageRect& area);

// The default source area around target bounds: a band of max(50, w / 2) left and right, 5 above and below.
ImageRect DefaultSourceArea(const ImageRect& targetBounds);

} // namespace voska
