// Client and image coordinates; every conversion truncates toward zero in double precision.
#include "selection/CoordinateMapping.h"

#include <algorithm>
#include <cmath>

namespace voska {

ClientSize ImageSizeInClient(float zoom, int width, int height)
{
    const double z = zoom;
    return {int(width * z), int(height * z)};
}

ImagePoint ClientToImage(const ViewPlacement& view, int clientX, int clientY)
{
    const double z = view.zoom;
    return {int((clientX + double(view.scrollX)) / z), int((clientY + double(view.scrollY)) / z)};
}

void ImageToClient(const ViewPlacement& view, double x, double y, int* clientX, int* clientY)
{
    const double z = view.zoom;
    *clientX = int(x * z - view.scrollX);
    *clientY = int(y * z - view.scrollY);
}

void ClientToImagePosition(const ViewPlacement& view, double clientX, double clientY, double* x, double* y)
{
    const double z = view.zoom;
    *x = (clientX + view.scrollX) / z;
    *y = (clientY + view.scrollY) / z;
}

int ClientLengthToImage(const ViewPlacement& view, int length)
{
    return int(length / double(view.zoom));
}

CRect ImageRectToClient(const ViewPlacement& view, const ImageRect& rect)
{
    CRect client;
    ImageToClient(view, rect.X, rect.Y, &client.left, &client.top);
    ImageToClient(view, double(rect.X) + rect.Width, double(rect.Y) + rect.Height, &client.right, &client.bottom);
    return client;
}

VisibleImagePart VisibleImage(const ViewPlacement& view, int imageWidth, int imageHeight, int clientWidth,
    int clientHeight)
{
    const double z = view.zoom;
    const int x0 = std::clamp(int(std::floor(view.scrollX / z)), 0, imageWidth);
    const int y0 = std::clamp(int(std::floor(view.scrollY / z)), 0, imageHeight);
    const int x1 = std::clamp(int(std::ceil((double(view.scrollX) + clientWidth) / z)), x0, imageWidth);
    const int y1 = std::clamp(int(std::ceil((double(view.scrollY) + clientHeight) / z)), y0, imageHeight);
    return {{x0, y0, x1 - x0, y1 - y0}, x0 * z - view.scrollX, y0 * z - view.scrollY, (x1 - x0) * z, (y1 - y0) * z};
}

} // namespace voska
