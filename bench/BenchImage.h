// A deterministic photo-like test image and the fill jobs the benchmarks cut from it.
#pragma once

#include "fill/core/FillCore.h"

#include <cstdint>
#include <vector>

namespace voska::bench {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels; // packed RGB
};

// Smooth gradients, soft waves, a brick wall and noise: texture with structure and few exact repeats.
const Image& PhotoLikeImage();      // 6000 x 4000, built once
const Image& SmallPhotoLikeImage(); // 1400 x 930, about 1.3 megapixels, built once

enum class SourceArea { DefaultBand, WholeImage };
enum class Photo { Large, Small };

struct FillCase {
    int holeWidth = 0;
    int holeHeight = 0;
    SourceArea source = SourceArea::DefaultBand;
    Photo photo = Photo::Large;
};

const Image& PhotoOf(const FillCase& fillCase);

// Copies the window and source area of an elliptical hole centred in the image into the workspace,
// the way the selection and fill adapter derive them. Returns the source area's origin in window coordinates.
fill::Point LoadFillCase(fill::FillWorkspace& workspace, const Image& image, const FillCase& fillCase);

} // namespace voska::bench
