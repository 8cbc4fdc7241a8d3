// The one mapping between view client coordinates and image pixels: scroll position and zoom, truncated.
#pragma once

#include "framework/Geometry.h"

namespace voska {

struct ViewPlacement {
    float zoom = 1.0f; // screen pixels per image pixel
    int scrollX = 0;   // how far the view is scrolled right and down, screen pixels
    int scrollY = 0;
};

// The client extent of a whole image of width x height pixels: trunc(width x zoom), trunc(height x zoom).
struct ClientSize {
    int width = 0;
    int height = 0;
};
ClientSize ImageSizeInClient(float zoom, int width, int height);

ImagePoint ClientToImage(const ViewPlacement& view, int clientX, int clientY);
// Client x and y of an image point (x, y are image pixels).
void ImageToClient(const ViewPlacement& view, double x, double y, int* clientX, int* clientY);
int ClientLengthToImage(const ViewPlacement& view, int length);

// The client rectangle that shows an image rectangle.
CRect ImageRectToClient(const ViewPlacement& view, const ImageRect& rect);

} // namespace voska
