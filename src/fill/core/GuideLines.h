// Lines the user draws across the hole: a strip along each is filled before the chosen method, by copying the
// pixels along the line's own course outside the hole, so that the structure it follows carries across.
#pragma once

#include "fill/core/FillCore.h"

#include <vector>

namespace voska::fill {

struct FillBuffers;

// Whether the polyline `line` (pixel centres) passes over a non-zero byte of `mask`, width x height bytes with rows
// `stride` bytes apart.
bool LineMeetsMask(const GuideLine& line, const std::uint8_t* mask, int width, int height, std::ptrdiff_t stride);

// Fills the strips along `lines` (window coordinates) from known window pixels that the source mask does not forbid
// where it covers them; `sourceOrigin` is the source area's top-left in window coordinates. Each strip pixel gets
// its colour in the window image, leaves the window mask, and is known and filled in the states with its source
// position relative to that origin (which may lie outside the source area). Returns the strip's pixels, those where
// lines cross first. Call after the states are listed and the source mask is inverted.
std::vector<Point> FillGuideStrips(FillBuffers& b, const std::vector<GuideLine>& lines, Point sourceOrigin);

} // namespace voska::fill
