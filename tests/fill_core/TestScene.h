// Small synthetic fill jobs: a textured image, holes, a source area and forbidden patches.
#pragma once

#include "fill/core/FillCore.h"

#include <cstdint>
#include <string>
#include <vector>

namespace voska::fill::test {

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool Contains(int px, int py) const { return px >= x && py >= y && px < x + width && py < y + height; }
};

enum class Texture {
    Noisy,    // stripes, a gradient and noise: few exact ties
    Periodic, // a short repeating pattern: many candidates tie
    Flat,     // one colour
};

// Image coordinates throughout; the window and the source area are rectangles of one image.
struct Scene {
    std::string name;
    Rect window;
    Rect source;
    std::vector<Rect> holes;     // the target region; forbidden as a source too
    std::vector<Rect> forbidden; // further source-mask 255 patches
    Texture texture = Texture::Noisy;
    std::uint64_t seed = 1;
};

std::uint8_t ScenePixel(const Scene& scene, int x, int y, int channel);
bool InHole(const Scene& scene, int x, int y);
bool SourceForbidden(const Scene& scene, int x, int y);

// A scene's window, mask, source area and source mask, drawn once for runs that repeat.
struct SceneInputs {
    Rect window;
    Rect source;
    std::vector<std::uint8_t> windowImage;
    std::vector<std::uint8_t> windowMask;
    std::vector<std::uint8_t> sourceImage;
    std::vector<std::uint8_t> sourceAllowed;
};

SceneInputs DrawScene(const Scene& scene);

// Copies the inputs into the workspace.
void LoadScene(FillWorkspace& workspace, const SceneInputs& inputs);
void LoadScene(FillWorkspace& workspace, const Scene& scene);

// The scenes that exercise edges, tiny and thin source areas and many forbidden pixels.
std::vector<Scene> EdgeScenes();

// A hole that fills most of its window: its first pixels have neighbours far beyond the padding of the source words.
Scene LargeHoleScene();

} // namespace voska::fill::test
