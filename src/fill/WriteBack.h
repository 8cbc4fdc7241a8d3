// Writes filled pixels into the history image in its own pixel format.
#pragma once

#include "framework/Geometry.h"

#include <cstdint>

namespace voska {

class Bitmap;
namespace fill {
class FillWorkspace;
}

// Only filled pixels are written, each as the whole original pixel of the position it was copied from, so
// alpha, 16-bit precision and palettes outside the region stay exactly as they were. With `blendedColours` (the
// fine method) the fill's own colour then replaces the copied colour, converted into the image's format; palette
// and one-bit images keep the copied pixel.
class FillWriteBack {
public:
    FillWriteBack(Bitmap& image, const fill::FillWorkspace& workspace, const ImageRect& window, const ImageRect& source,
        bool blendedColours);

    // Writes the pixels filled in fill order up to (not including) `filledCount` that were not written yet.
    void WriteUpTo(std::int64_t filledCount);

private:
    Bitmap& m_image;
    const fill::FillWorkspace& m_workspace;
    ImageRect m_window;
    ImageRect m_source;
    bool m_blendedColours;
    std::int64_t m_written = 0;
};

} // namespace voska
