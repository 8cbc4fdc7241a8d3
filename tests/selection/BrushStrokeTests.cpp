// Brush segments, growing, and the painted region's steps, on small masks.
#include "document/PaintedRegion.h"
#include "selection/BrushStroke.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

using namespace voska;

namespace {

using Pixels = std::set<std::pair<int, int>>;

// Checks painting, erasing and growing on masks small enough to list their marked pixels, then the
// undo history of a painted region. The mask tests write through View(), which points into bits,
// and read the result back with Marked() as a set of coordinates. Row and Joined build the
// expected sets. A pixel takes one byte, 0 or 255, and rows follow one another without padding, so
// pixel (x, y) is at y * width + x. The region test paints straight into the region's own buffer
// and commits a step after each stroke.
struct Mask {
    int width;
    int height;
    std::vector<std::uint8_t> bits;
    Mask(int w, int h)
        : width(w)
        , height(h)
        , bits(size_t(w) * size_t(h), 0)
    {
    }
    MaskView View() { return {bits.data(), width, height, width}; }
    void Mark(const Pixels& pixels)
    {
        for (const auto& [x, y] : pixels)
            bits[size_t(y * width + x)] = 255;
    }
    Pixels Marked() const
    {
        Pixels marked;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // A value in between, such as a softened edge would give, counts as marked below,
                // so it has to be reported here.
                EXPECT_TRUE(bits[size_t(y * width + x)] == 0 || bits[size_t(y * width + x)] == 255);
                if (bits[size_t(y * width + x)])
                    marked.insert({x, y});
            }
        return marked;
    }
};

// Both ends are included: Row(4, 2, 10) holds nine pixels.
Pixels Row(int y, int fromX, int toX)
{
    Pixels row;
    for (int x = fromX; x <= toX; ++x)
        row.insert({x, y});
    return row;
}

Pixels Joined(std::initializer_list<Pixels> parts)
{
    Pixels all;
    for (const Pixels& part : parts)
        all.insert(part.begin(), part.end());
    return all;
}

} // namespace

TEST(BrushStroke, SegmentsMarkThePixelsWhoseCentresLieWithinHalfTheDiameter)
{
    // Pixel (5, 5) has its centre at (5.5, 5.5). With diameter 2 the radius is 1, so a neighbour
    // at distance 1 is marked and a corner at 1.41 is not. With diameter 1 at y = 2.25, row 2 is
    // 0.25 away and row 1 is 0.75 away, beyond the radius of 0.5.
    const struct {
        const char* name;
        BrushPoint a;
        BrushPoint b;
        int diameter;
        Pixels expected;
    } cases[] = {
        {"a click of diameter 1 marks its pixel", {5.5, 5.5}, {5.5, 5.5}, 1, {{5, 5}}},
        {"diameter 2 reaches the four neighbours, not the corners", {5.5, 5.5}, {5.5, 5.5}, 2,
            {{5, 5}, {4, 5}, {6, 5}, {5, 4}, {5, 6}}},
        {"diameter 3 is a 3 x 3 square: the corners lie at 1.41 < 1.5", {5.5, 5.5}, {5.5, 5.5}, 3,
            Joined({Row(4, 4, 6), Row(5, 4, 6), Row(6, 4, 6)})},
        {"a horizontal stroke of diameter 3 is a band three rows high with round ends", {3.5, 5.5}, {9.5, 5.5}, 3,
            Joined({Row(4, 2, 10), Row(5, 2, 10), Row(6, 2, 10)})},
        {"between pixel centres the nearest centres count", {2.25, 2.25}, {10.25, 2.25}, 1, Row(2, 2, 10)},
        {"a stroke off the edge is cut there", {-3.0, 1.5}, {2.5, 1.5}, 1, Row(1, 0, 2)},
    };
    for (const auto& c : cases) {
        Mask mask(16, 12);
        const ImageRect changed = PaintSegment(mask.View(), c.a, c.b, c.diameter, false);
        EXPECT_EQ(mask.Marked(), c.expected) << c.name;
        // The rectangle only has to cover the marked pixels; a larger one passes as well.
        for (const auto& [x, y] : c.expected)
            EXPECT_TRUE(x >= changed.X && x < changed.X + changed.Width && y >= changed.Y && y < changed.Y + changed.Height)
                << c.name << ": the reported rectangle misses " << x << "," << y;
    }
}

TEST(BrushStroke, ErasingUnmarksOnlyUnderTheBrush)
{
    Mask mask(12, 8);
    mask.Mark(Joined({Row(3, 0, 11), Row(4, 0, 11)}));
    // Diameter 1 from 5.5 to 6.5 covers pixels 5 and 6 of row 3; row 4 lies a full pixel away,
    // beyond the radius of 0.5.
    PaintSegment(mask.View(), {5.5, 3.5}, {6.5, 3.5}, 1, true);
    EXPECT_EQ(mask.Marked(), Joined({Row(3, 0, 4), Row(3, 7, 11), Row(4, 0, 11)}));
}

TEST(GrowMask, GrowsByADiscOfTheGivenRadius)
{
    const struct {
        int pixels;
        size_t count; // pixels with dx² + dy² <= r² around one pixel
    } cases[] = {{1, 5}, {2, 13}, {3, 29}, {5, 81}, {20, 1257}};
    for (const auto& c : cases) {
        Mask from(64, 64);
        Mask to(64, 64);
        // At the largest radius, 20, the disc spans 12 to 52, so no edge of the mask cuts into the
        // count.
        from.Mark({{32, 32}});
        const ImageRect bounds = GrowMask(from.View(), to.View(), c.pixels);
        const Pixels grown = to.Marked();
        EXPECT_EQ(grown.size(), c.count) << c.pixels;
        EXPECT_EQ(bounds, (ImageRect {32 - c.pixels, 32 - c.pixels, 2 * c.pixels + 1, 2 * c.pixels + 1})) << c.pixels;
        // Together with the count this fixes the shape: as many pixels as the disc has, and none
        // outside it.
        for (const auto& [x, y] : grown)
            EXPECT_LE((x - 32) * (x - 32) + (y - 32) * (y - 32), c.pixels * c.pixels);
    }
}

TEST(GrowMask, KeepsTheRegionStopsAtTheEdgesAndClearsTheRest)
{
    Mask from(10, 6);
    Mask to(10, 6);
    to.Mark({{9, 5}}); // stale: the grow writes the whole of `to`
    from.Mark(Joined({Row(0, 0, 2), Row(3, 6, 6)}));
    // Pixel (6, 3) becomes a plus reaching x = 7 and y = 4, and the run in row 0 starts at the
    // corner, so one rectangle of 8 by 5 spans both parts.
    const ImageRect bounds = GrowMask(from.View(), to.View(), 1);
    EXPECT_EQ(to.Marked(), Joined({Row(0, 0, 3), Row(1, 0, 2), Row(2, 6, 6), Row(3, 5, 7), Row(4, 6, 6)}));
    EXPECT_EQ(bounds, (ImageRect {0, 0, 8, 5}));

    Mask empty(10, 6);
    // The target mask still holds the previous result, so growing an empty mask has to clear it.
    EXPECT_EQ(GrowMask(empty.View(), to.View(), 3), ImageRect {});
    EXPECT_TRUE(to.Marked().empty());
}

TEST(PaintedRegion, StepsUndoAndRedoWholeStrokesAndKeepTheCount)
{
    CPaintedRegion region;
    region.Fit(20, 10);
    EXPECT_TRUE(region.IsEmpty());
    // The pointer taken here serves every later stroke, across commits, undo and redo, so the
    // buffer must stay in place until the next Fit.
    const MaskView view {region.Bits(), 20, 10, 20};
    // One stroke in two moves is one step.
    PaintSegment(view, {2.5, 2.5}, {5.5, 2.5}, 1, false);
    PaintSegment(view, {5.5, 2.5}, {5.5, 6.5}, 1, false);
    // Covers x 2 to 5 and y 2 to 6, the union of both moves.
    region.CommitStep({2, 2, 4, 5});
    PaintSegment(view, {10.5, 8.5}, {10.5, 8.5}, 1, false);
    region.CommitStep({10, 8, 1, 1}, {{1, 1}, {4, 1}, {4, 4}, {1, 1}});
    const std::vector<std::uint8_t> both(region.Bits(), region.Bits() + 200);

    // The four points are the outline handed over with the second commit; undoing that step gives
    // them back.
    EXPECT_EQ(region.Undo().outlineBefore.size(), 4u);
    EXPECT_EQ(region.Bits()[8 * 20 + 10], 0);
    EXPECT_FALSE(region.IsEmpty());
    region.Undo();
    EXPECT_TRUE(region.IsEmpty());
    EXPECT_FALSE(region.CanUndo());
    region.Redo();
    region.Redo();
    EXPECT_EQ(std::vector<std::uint8_t>(region.Bits(), region.Bits() + 200), both);
    EXPECT_FALSE(region.CanRedo());

    // A new step after an undo drops what was undone.
    region.Undo();
    PaintSegment(view, {0.5, 0.5}, {0.5, 0.5}, 1, false);
    region.CommitStep({0, 0, 1, 1});
    EXPECT_FALSE(region.CanRedo());
    region.Undo();
    region.Undo();
    EXPECT_TRUE(region.IsEmpty());

    // A change of image size starts afresh.
    region.Fit(30, 10);
    EXPECT_TRUE(region.IsEmpty());
    // Both steps had been undone and not yet dropped, so this shows that Fit discards the history
    // too.
    EXPECT_FALSE(region.CanRedo());
}
