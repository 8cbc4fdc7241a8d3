// Client and image coordinates; every conversion truncates toward zero in double precision.
#include "selection/CoordinateMapping.h"

namespace voska {

// Scales by the zoom and shifts by the scroll position, widening the float zoom to double first
// and truncating only the final result.
ClientSize ImageSizeInClient(float zoom, int width, int height)
{
    const double z = zoom;
    return {int(width * z), int(height * z)};
}

ImagePoint ClientToImage(const ViewPlacement& view, int clientX, int clientY)
{
    const double z = view.zoom;
    // Truncation makes positions just left of the image read as column 0: at zoom 2, unscrolled,
    // client x -1 gives int(-0.5) = 0.
    return {int((clientX + double(view.scrollX)) / z), int((clientY + double(view.scrollY)) / z)};
}

void ImageToClient(const ViewPlacement& view, double x, double y, int* clientX, int* clientY)
{
    const double z = view.zoom;
    *clientX = int(x * z - view.scrollX);
    *clientY = int(y * z - view.scrollY);
}

int ClientLengthToImage(const ViewPlacement& view, int length)
{
    return int(length / double(view.zoom));
}

CRect ImageRectToClient(const ViewPlacement& view, const ImageRect& rect)
{
    CRect client;
    ImageToClient(view, rect.X, rect.Y, &client.left, &client.top);
    // The far corner is mapped itself, so adjoining image rectangles share a client edge.
    ImageToClient(view, double(rect.X) + rect.Width, double(rect.Y) + rect.Height, &client.right, &client.bottom);
    return client;
}

} // namespace voska
