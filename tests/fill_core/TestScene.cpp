// Deterministic scenes for the fill tests.
#include "TestScene.h"

#include "fill/core/Random.h"

#include <algorithm>
#include <cstddef>

namespace voska::fill::test {

std::uint8_t ScenePixel(const Scene& scene, int x, int y, int channel)
{
    if (scene.texture == Texture::Flat) {
        return static_cast<std::uint8_t>(90 + 40 * channel);
    }
    if (InHole(scene, x, y)) {
        return static_cast<std::uint8_t>(250 - channel); // the object to remove
    }
    if (scene.texture == Texture::Periodic) {
        return static_cast<std::uint8_t>(((x + 2 * y) % 3) * 50 + ((x / 2 + y) % 2) * 20 + channel);
    }
    // Stripes plus a gradient plus a little noise, so that matches are neither trivial nor random.
    const auto noise = static_cast<int>(Mix64((static_cast<std::uint64_t>(y) << 32) ^ (x * 3 + channel)) % 9);
    const int stripes = ((x + 2 * y) / 5) % 2 == 0 ? 60 : 0;
    return static_cast<std::uint8_t>(std::clamp(30 + stripes + x / 2 + channel * 20 + noise, 0, 255));
}

bool InHole(const Scene& scene, int x, int y)
{
    return std::any_of(scene.holes.begin(), scene.holes.end(), [&](const Rect& r) { return r.Contains(x, y); });
}

bool SourceForbidden(const Scene& scene, int x, int y)
{
    return InHole(scene, x, y)
        || std::any_of(scene.forbidden.begin(), scene.forbidden.end(), [&](const Rect& r) { return r.Contains(x, y); });
}

SceneInputs DrawScene(const Scene& scene)
{
    const Rect& w = scene.window;
    const Rect& s = scene.source;
    SceneInputs inputs{w, s, {}, {}, {}, {}};
    for (int y = 0; y < w.height; ++y) {
        for (int x = 0; x < w.width; ++x) {
            for (int ch = 0; ch < 3; ++ch) {
                inputs.windowImage.push_back(ScenePixel(scene, w.x + x, w.y + y, ch));
            }
            inputs.windowMask.push_back(InHole(scene, w.x + x, w.y + y) ? 255 : 0);
        }
    }
    for (int y = 0; y < s.height; ++y) {
        for (int x = 0; x < s.width; ++x) {
            for (int ch = 0; ch < 3; ++ch) {
                inputs.sourceImage.push_back(ScenePixel(scene, s.x + x, s.y + y, ch));
            }
            inputs.sourceAllowed.push_back(SourceForbidden(scene, s.x + x, s.y + y) ? 255 : 0);
        }
    }
    return inputs;
}

void LoadScene(FillWorkspace& workspace, const SceneInputs& inputs)
{
    workspace.PrepareInputs(inputs.window.width, inputs.window.height, inputs.source.width, inputs.source.height);
    std::copy(inputs.windowImage.begin(), inputs.windowImage.end(), workspace.WindowImage());
    std::copy(inputs.windowMask.begin(), inputs.windowMask.end(), workspace.WindowMask());
    std::copy(inputs.sourceImage.begin(), inputs.sourceImage.end(), workspace.SourceImage());
    std::copy(inputs.sourceAllowed.begin(), inputs.sourceAllowed.end(), workspace.SourceAllowed());
}

void LoadScene(FillWorkspace& workspace, const Scene& scene)
{
    LoadScene(workspace, DrawScene(scene));
}

Scene LargeHoleScene()
{
    return {"largeHole", {0, 0, 84, 72}, {0, 0, 84, 72}, {{10, 9, 60, 52}}, {}, Texture::Noisy, 31};
}

std::vector<Scene> EdgeScenes()
{
    std::vector<Scene> scenes;
    // A hole in the middle, a band around it as the source.
    scenes.push_back({"middle", {0, 0, 60, 50}, {5, 10, 50, 30}, {{20, 18, 14, 11}}, {}, Texture::Noisy, 7});
    // Holes touching the window's left/top and right/bottom edges.
    scenes.push_back({"topLeftEdge", {0, 0, 40, 36}, {0, 0, 40, 36}, {{0, 0, 9, 12}}, {}, Texture::Noisy, 11});
    scenes.push_back({"bottomRightEdge", {0, 0, 40, 36}, {2, 3, 38, 33}, {{30, 27, 10, 9}}, {}, Texture::Noisy, 12});
    // A source area of 2 x 2 pixels, and one a single pixel wide.
    scenes.push_back({"tinySource", {0, 0, 30, 30}, {3, 4, 2, 2}, {{10, 10, 8, 8}}, {}, Texture::Noisy, 13});
    scenes.push_back({"onePixelWideSource", {0, 0, 30, 30}, {25, 0, 1, 30}, {{8, 9, 7, 9}}, {}, Texture::Noisy, 14});
    scenes.push_back({"onePixelHighSource", {0, 0, 30, 30}, {0, 27, 30, 1}, {{8, 9, 7, 9}}, {}, Texture::Noisy, 15});
    // Most of the source area forbidden: counterparts often unusable.
    scenes.push_back({"manyForbidden",
                      {0, 0, 48, 40},
                      {0, 0, 48, 40},
                      {{14, 12, 10, 9}},
                      {{0, 0, 48, 8}, {0, 25, 30, 15}, {32, 0, 3, 40}, {40, 20, 8, 2}},
                      Texture::Noisy,
                      16});
    // Two holes and a source area larger than the window.
    scenes.push_back({"twoHolesWideSource", {10, 5, 40, 30}, {0, 0, 70, 45}, {{14, 9, 6, 7}, {35, 20, 9, 8}}, {}, Texture::Noisy, 17});
    // A hole covering the whole window: no known context at all.
    scenes.push_back({"noContext", {0, 0, 12, 10}, {20, 0, 15, 15}, {{0, 0, 12, 10}}, {}, Texture::Noisy, 18});
    // Repeating patterns: equal distances are common, so the first of equals must win.
    scenes.push_back({"periodicSmallSource", {0, 0, 30, 28}, {3, 4, 7, 6}, {{12, 12, 8, 8}}, {}, Texture::Periodic, 19});
    scenes.push_back({"periodicForbidden",
                      {0, 0, 36, 30},
                      {0, 0, 36, 30},
                      {{10, 9, 9, 8}},
                      {{0, 0, 36, 5}, {22, 0, 2, 30}, {0, 20, 15, 3}},
                      Texture::Periodic,
                      20});
    return scenes;
}

} // namespace voska::fill::test
