// Halved copies of a picture: each level pixel is the mean of the 2 x 2 pixels of the level above it.
#pragma once

#include "framework/Geometry.h"

#include <QImage>
#include <QSize>

#include <vector>

namespace voska {

// The smallest zoom of the ladder is 1/16: a level beyond the fourth would never be drawn.
constexpr int kDeepestPyramidLevel = 4;

// The sizes of levels 1, 2, ... of a picture: each half of the one above, rounded up, until the longer side is
// a few hundred pixels. None for a picture that small already.
std::vector<QSize> PyramidLevelSizes(int width, int height);

// The deepest level that is still at least as large as `zoom` needs; 0 (the picture itself) from zoom 1/2 up.
int PyramidLevelForZoom(float zoom, int levelCount);

// Writes the ceil(width / 2) x ceil(height / 2) halved pixels of a block of 4-byte pixels; an odd last column or
// row is averaged with itself.
void HalvePixels(const uchar* source, int width, int height, qsizetype sourceStride, uchar* half, qsizetype halfStride);

// The block of a level above that a change of `area` in it asks to halve again: `area` widened to even edges.
ImageRect EvenBlock(const ImageRect& area, int width, int height);

} // namespace voska
