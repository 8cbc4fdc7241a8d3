// The fine fill: coarse-to-fine completion by nearest-patch search and voting. Slower than the standard fill,
// it keeps the large-scale structure across big holes.
#pragma once

#include "fill/core/FillBuffers.h"

namespace voska::fill {

// Fills every target of `b` at once at the end: a stop before that leaves every pixel unfilled. Each filled
// pixel's state holds the source position of the pixel copied into it, whose alpha and other channels it takes;
// its colour in the window image is that pixel's, blended against the hole's border. The targets must be listed
// row-major.
void RunFineFill(FillBuffers& b, const FillOptions& options, FillResult& result);

} // namespace voska::fill
