// Outline to masks: target region, bounds, source area, tracker placement and source mask.
#include "document/VoskaDoc.h"
#include "selection/SelectionMasks.h"
#include "RecordingUi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace voska;

namespace {

// Runs BuildSelectionMasks on a document with a blank image and two masks of the same size, and
// compares the bounds, areas and mask bytes it leaves in the document. A test sets the outline
// first, and the tracker too where it matters, then builds, then reads. With the last argument
// false the source area is derived from the outline's bounds and the tracker is placed on it; with
// true the area is read from the tracker. ImageRect holds a corner and a size, while CRect holds
// left, top, right and bottom.
struct MaskDoc {
    // Has to stay above doc, which is constructed from it: members are initialised in the order
    // they are declared.
    test::RecordingUi ui;
    CVoskaDoc doc {ui};
    MaskDoc(int width, int height)
    {
        doc.m_image = Bitmap::Create(width, height, QImage::Format_RGB32);
        doc.m_targetMask = Bitmap::Create(width, height, PixelFormat8bppIndexed);
        doc.m_sourceMask = Bitmap::Create(width, height, PixelFormat8bppIndexed);
    }
    // Replaces the previous outline and adds no closing point, so a closed outline must repeat its
    // first point at the end.
    void Outline(const std::vector<ImagePoint>& points)
    {
        doc.ClearOutline();
        for (const ImagePoint& p : points)
            doc.AppendOutlinePoint(p.x, p.y);
    }
    // The five-point outline the rectangle tool makes from a press at (x0, y0) dragged to (x1, y1).
    void Rectangle(int x0, int y0, int x1, int y1) { Outline({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}}); }
    // Reads the mask byte without a range check, so x and y must lie inside the image.
    uchar Target(int x, int y) const { return doc.m_targetMask->Image().constScanLine(y)[x]; }
    uchar Source(int x, int y) const { return doc.m_sourceMask->Image().constScanLine(y)[x]; }
    int TargetCount() const
    {
        int count = 0;
        const QImage& mask = doc.m_targetMask->Image();
        for (int y = 0; y < mask.height(); ++y)
            for (int x = 0; x < mask.width(); ++x) {
                EXPECT_TRUE(Target(x, y) == 0 || Target(x, y) == 255);
                count += Target(x, y) != 0;
            }
        return count;
    }
};

} // namespace

TEST(SelectionMasks, DefaultSourceAreaWorkedExamples)
{
    // The expected source areas add 5 pixels above and below, and at each side half the width but
    // at least 50. For the second case that is 300 - 50 = 250 on the left and 330 + 50 = 380 on
    // the right, cut to 320, which leaves a width of 70. In the first case the left side, 10 - 50
    // = -40, moves to 0 and the width stays 100 + 2 * 50 = 200.
    struct Case {
        int width, height;
        int x0, y0, x1, y1;
        ImageRect bounds, source;
    };
    const Case cases[] = {
        {400, 300, 10, 20, 110, 70, {10, 20, 100, 50}, {0, 15, 200, 60}},   // clamped left, full width kept
        {320, 240, 300, 100, 330, 140, {300, 100, 30, 40}, {250, 95, 70, 50}}, // cut at the right edge
        {1000, 500, 100, 50, 400, 70, {100, 50, 300, 20}, {0, 45, 600, 30}},  // wide: margin w / 2
        {400, 300, 110, 70, 10, 20, {10, 20, 100, 50}, {0, 15, 200, 60}},   // dragged up and to the left
    };
    for (const Case& c : cases) {
        MaskDoc d(c.width, c.height);
        d.Rectangle(c.x0, c.y0, c.x1, c.y1);
        BuildSelectionMasks(d.doc, {}, false);
        EXPECT_EQ(d.doc.m_targetBounds, c.bounds);
        EXPECT_EQ(d.doc.m_sourceRect, c.source);
        // The bounds keep the part beyond the image but the mask cannot: in the second case they
        // end at 330, the marks at 320, which gives 20 * 40 = 800 pixels.
        const int right = std::min(c.bounds.X + c.bounds.Width, c.width);
        EXPECT_EQ(d.TargetCount(), (right - c.bounds.X) * c.bounds.Height);
        EXPECT_EQ(d.Target(c.bounds.X, c.bounds.Y), 255);
        EXPECT_EQ(d.Target(right - 1, c.bounds.Y + c.bounds.Height - 1), 255);
        // Where the region reaches the image's edge there is no next column to read.
        if (right < c.width) {
            EXPECT_EQ(d.Target(right, c.bounds.Y), 0);
        }
    }
}

TEST(SelectionMasks, TrackerPlacedOnDefaultAreaAtZoom)
{
    MaskDoc d(400, 300);
    d.Rectangle(10, 20, 110, 70);
    BuildSelectionMasks(d.doc, {1.5f, 0, 0}, false);
    // The source area is (0, 15) with size 200 x 60. At zoom 1.5 its top is 22.5 and its bottom
    // 112.5, and both lose the half.
    EXPECT_EQ(d.doc.m_sourceTracker.m_rect, (CRect {0, 22, 300, 112}));
}

TEST(SelectionMasks, SourceAreaFromTracker)
{
    // The scroll offset is added before dividing by the zoom: in the first case (10 + 30) / 2 = 20
    // and (110 + 30) / 2 = 70, a width of 50. In the last case the left edge moves from -30 to 0
    // with the width of 100 kept, while the bottom is cut at 300.
    struct Case {
        ViewPlacement view;
        CRect tracker;
        ImageRect source;
    };
    const Case cases[] = {
        {{2.0f, 30, 0}, {10, 20, 110, 80}, {20, 10, 50, 30}},
        {{0.5f, 0, 0}, {0, 0, 101, 60}, {0, 0, 202, 120}},
        {{3.0f, 0, 0}, {0, 0, 100, 60}, {0, 0, 33, 20}},
        {{1.0f, 0, 0}, {-30, 250, 70, 350}, {0, 250, 100, 50}}, // partly outside: clamped
    };
    for (const Case& c : cases) {
        MaskDoc d(400, 300);
        d.Rectangle(150, 100, 200, 150);
        d.doc.m_sourceTracker.m_rect = c.tracker;
        BuildSelectionMasks(d.doc, c.view, true);
        EXPECT_EQ(d.doc.m_sourceRect, c.source);
        EXPECT_EQ(d.doc.m_sourceTracker.m_rect, c.tracker); // only the default area moves the tracker
    }
}

TEST(SelectionMasks, SourceMaskForbidsTargetAndOutside)
{
    MaskDoc d(400, 300);
    d.Rectangle(100, 100, 120, 110);
    BuildSelectionMasks(d.doc, {}, false);
    const ImageRect s = d.doc.m_sourceRect;
    // The reads below take their coordinates from this rectangle, so the test stops here if it
    // differs.
    ASSERT_EQ(s, (ImageRect {50, 95, 120, 20}));
    // In the source mask 0 means allowed and 255 forbidden.
    EXPECT_EQ(d.Source(s.X, s.Y), 0);
    EXPECT_EQ(d.Source(s.X + s.Width - 1, s.Y + s.Height - 1), 0);
    EXPECT_EQ(d.Source(105, 105), 255);       // the target inside the area
    EXPECT_EQ(d.Source(s.X - 1, s.Y), 255);   // outside the area
    EXPECT_EQ(d.Source(s.X + s.Width, 100), 255);
    EXPECT_EQ(d.Source(10, 10), 255);
}

TEST(SelectionMasks, SelfCrossingStarLeavesItsCentreOut)
{
    MaskDoc d(200, 200);
    // A five-pointed star drawn in one stroke: the pentagon in the middle is enclosed twice.
    d.Outline({{100, 10}, {153, 173}, {15, 72}, {185, 72}, {47, 173}, {100, 10}});
    BuildSelectionMasks(d.doc, {}, false);
    EXPECT_EQ(d.Target(100, 100), 0);
    EXPECT_EQ(d.Target(100, 30), 255); // top point
    EXPECT_EQ(d.Target(30, 75), 255);  // left point
    // Taken from the extreme corners: x 15 to 185 and y 10 to 173.
    EXPECT_EQ(d.doc.m_targetBounds, (ImageRect {15, 10, 170, 163}));
}

TEST(SelectionMasks, NothingBuiltForShortOutlines)
{
    MaskDoc d(100, 100);
    // Two equal points count as closed, yet they are too few to build from.
    d.Outline({{10, 10}, {10, 10}});
    // Arbitrary values that a build would overwrite.
    d.doc.m_sourceRect = {1, 2, 3, 4};
    BuildSelectionMasks(d.doc, {}, false);
    EXPECT_EQ(d.doc.m_sourceRect, (ImageRect {1, 2, 3, 4}));
    EXPECT_EQ(d.doc.m_targetBounds, ImageRect {});
}

TEST(SelectionMasks, CollinearOutlineGivesEmptyRegion)
{
    MaskDoc d(100, 100);
    d.Rectangle(10, 10, 60, 60);
    // Fills the mask first, so that the count of 0 below also shows the old marks being cleared.
    BuildSelectionMasks(d.doc, {}, false);
    d.Outline({{10, 10}, {30, 30}, {50, 50}, {10, 10}});
    BuildSelectionMasks(d.doc, {}, false);
    EXPECT_EQ(d.TargetCount(), 0);
}

TEST(SelectionMasks, OutlinePointsOutsideTheImageAreClipped)
{
    MaskDoc d(50, 40);
    d.Rectangle(-20, -20, 30, 100);
    BuildSelectionMasks(d.doc, {}, false);
    // Only columns 0 to 29 and rows 0 to 39 are inside the image; the bounds below still span the
    // whole outline, from -20 to 30 and from -20 to 100.
    EXPECT_EQ(d.TargetCount(), 30 * 40);
    EXPECT_EQ(d.doc.m_targetBounds, (ImageRect {-20, -20, 50, 120}));
}

// Closed means at least two points with the last equal to the first; being one pixel away is not
// enough.
TEST(SelectionMasks, OutlineClosedRule)
{
    MaskDoc d(10, 10);
    EXPECT_FALSE(IsOutlineClosed(d.doc));
    d.Outline({{1, 1}});
    EXPECT_FALSE(IsOutlineClosed(d.doc));
    d.Outline({{1, 1}, {1, 1}});
    EXPECT_TRUE(IsOutlineClosed(d.doc));
    d.Outline({{1, 1}, {2, 1}});
    EXPECT_FALSE(IsOutlineClosed(d.doc));
}
