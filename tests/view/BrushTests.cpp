// The brush on the canvas: strokes at several zooms and scroll positions, erasing, the overlay and the circle,
// grow, and the painted region's own undo.
#include "MouseStrokes.h"
#include "TestImages.h"
#include "ViewFixture.h"
#include "framework/CommandIds.h"
#include "selection/SelectionMasks.h"

#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace voska;
using test::ViewFixture;

namespace {

// A canvas smaller than the picture, so that it scrolls at every zoom from 1 up.
struct BrushFixture : ViewFixture {
    explicit BrushFixture(int width = 400, int height = 300)
        : ViewFixture(320, 240)
    {
        Show(test::CoordinateImage(width, height), 1.0f);
        // Both masks have the picture's size at one byte per pixel, so a test can compare them
        // with Expected position by position.
        doc.m_targetMask = Bitmap::Create(width, height, PixelFormat8bppIndexed);
        doc.m_sourceMask = Bitmap::Create(width, height, PixelFormat8bppIndexed);
        doc.m_tool = ToolBrush;
    }
    QWidget* Canvas() { return view.viewport(); }
    // Copies the rows without the padding QImage may put after them, so that pixel (x, y) is at y
    // * width + x.
    std::vector<std::uint8_t> TargetMask() const
    {
        const QImage& mask = doc.m_targetMask->Image();
        std::vector<std::uint8_t> bytes;
        for (int y = 0; y < mask.height(); ++y)
            bytes.insert(bytes.end(), mask.constScanLine(y), mask.constScanLine(y) + mask.width());
        return bytes;
    }
    // Runs a command as a menu would: it must be known and enabled before it is carried out. False
    // means that nobody knows it, that it is disabled or that its handler declined.
    bool Run(unsigned id)
    {
        CCmdUI state;
        // The view is asked first and the document only if the view declines. That is how Undo
        // reaches the strokes before the picture's history.
        if (!view.OnUpdateCmdUI(id, state) && !doc.OnUpdateCmdUI(id, state))
            return false;
        if (!state.enabled)
            return false;
        return view.OnCmdMsg(id) || doc.OnCmdMsg(id);
    }
};

// Every pixel whose centre lies within d / 2 of a segment between the image positions of the client points,
// each point standing for the centre of its client pixel; written out longhand, independently of the brush.
std::vector<std::uint8_t> Expected(int width, int height, const ViewPlacement& view, int diameter,
    const std::vector<QPoint>& client)
{
    std::vector<std::pair<double, double>> points;
    // At zoom 16 and scroll (37, 21), client point (0, 0) maps to about (2.34, 1.34), inside image
    // pixel (2, 1).
    for (const QPoint& p : client)
        points.push_back({(p.x() + 0.5 + view.scrollX) / view.zoom, (p.y() + 0.5 + view.scrollY) / view.zoom});
    // A click becomes a segment of no length, so the loop below still runs once and marks a disc.
    if (points.size() == 1)
        points.push_back(points.front());
    std::vector<std::uint8_t> mask(size_t(width) * size_t(height), 0);
    const double r = diameter / 2.0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (size_t i = 1; i < points.size(); ++i) {
                const auto [ax, ay] = points[i - 1];
                const auto [bx, by] = points[i];
                const double px = x + 0.5, py = y + 0.5;
                const double len2 = (bx - ax) * (bx - ax) + (by - ay) * (by - ay);
                // t is the place along the segment nearest to the pixel's centre. Clamping it to 0
                // ... 1 rounds the ends of the stroke, and the test for len2 avoids dividing by
                // zero on a click.
                double t = len2 == 0 ? 0 : ((px - ax) * (bx - ax) + (py - ay) * (by - ay)) / len2;
                t = t < 0 ? 0 : t > 1 ? 1 : t;
                const double dx = px - (ax + t * (bx - ax)), dy = py - (ay + t * (by - ay));
                // The small allowance keeps pixels exactly on the rim in, despite rounding: at
                // zoom 1 and diameter 2, the four direct neighbours of a clicked pixel lie at
                // exactly radius 1.
                if (dx * dx + dy * dy <= r * r + 1e-9)
                    mask[size_t(y) * size_t(width) + size_t(x)] = 255;
            }
    return mask;
}

int Marked(const std::vector<std::uint8_t>& mask)
{
    int count = 0;
    for (std::uint8_t b : mask)
        count += b != 0;
    return count;
}

} // namespace

TEST(Brush, StrokesPaintTheTargetMaskPixelForPixelAtEveryZoomAndScroll)
{
    const struct {
        float zoom;
        int scrollX;
        int scrollY;
        int diameter;
        std::vector<QPoint> stroke;
        std::vector<QPoint> expected; // written out by hand where short; otherwise the longhand rule decides
    } cases[] = {
        {1.0f, 0, 0, 1, {{10, 10}}, {{10, 10}}},
        {2.0f, 0, 0, 1, {{4, 4}, {20, 4}}, {{2, 2}, {3, 2}, {4, 2}, {5, 2}, {6, 2}, {7, 2}, {8, 2}, {9, 2}, {10, 2}}},
        {16.0f, 37, 21, 1, {{0, 0}}, {{2, 1}}},
        {16.0f, 37, 21, 2, {{100, 100}, {300, 180}, {301, 230}}, {}},
        {1.0f, 30, 17, 9, {{5, 5}, {60, 40}, {61, 41}, {100, 20}}, {}},
        {0.5f, 0, 0, 7, {{10, 60}, {90, 20}}, {}},
        {1.5f, 11, 7, 20, {{40, 40}, {45, 90}, {200, 95}}, {}},
        {4.0f, 101, 63, 200, {{50, 50}, {120, 70}}, {}},
        {0.25f, 0, 0, 3, {{1, 1}, {49, 37}}, {}},
    };
    for (const auto& c : cases) {
        BrushFixture f;
        f.doc.m_zoom = c.zoom;
        f.doc.UpdateAllViews();
        f.ScrollTo(c.scrollX, c.scrollY);
        f.doc.SetBrushDiameter(c.diameter);
        const std::string name = "zoom " + std::to_string(c.zoom) + " scroll " + std::to_string(c.scrollX) + ","
            + std::to_string(c.scrollY) + " d " + std::to_string(c.diameter);
        // Expected works from the placement in force, so without this check a case could pass at
        // another scroll position than its row names.
        ASSERT_EQ(f.view.Placement().scrollX, c.scrollX) << name;
        test::Stroke(f.Canvas(), c.stroke);

        std::vector<std::uint8_t> expected = Expected(400, 300, f.view.Placement(), c.diameter, c.stroke);
        // The longhand rule is itself checked against the masks made by hand before it judges the
        // brush.
        if (!c.expected.empty()) {
            std::vector<std::uint8_t> byHand(expected.size(), 0);
            for (const QPoint& p : c.expected)
                byHand[size_t(p.y()) * 400 + size_t(p.x())] = 255;
            ASSERT_EQ(byHand, expected) << name << ": the longhand rule disagrees with the hand-made mask";
        }
        // Two empty masks would also be equal, so each case has to mark something.
        ASSERT_GT(Marked(expected), 0) << name;
        EXPECT_EQ(f.TargetMask(), expected) << name;
        EXPECT_TRUE(HasPaintedRegion(f.doc)) << name;
    }
}

TEST(Brush, AStrokeWithCtrlHeldErasesAndIsItsOwnStep)
{
    BrushFixture f;
    f.doc.SetBrushDiameter(11);
    test::Stroke(f.Canvas(), {{20, 50}, {180, 50}});
    // The eraser is narrower than the stroke and crosses it at a right angle, so paint must remain
    // on both sides of the cut.
    f.doc.SetBrushDiameter(5);
    test::Stroke(f.Canvas(), {{100, 20}, {100, 80}}, Qt::ControlModifier);

    const std::vector<std::uint8_t> painted = Expected(400, 300, f.view.Placement(), 11, {{20, 50}, {180, 50}});
    const std::vector<std::uint8_t> erased = Expected(400, 300, f.view.Placement(), 5, {{100, 20}, {100, 80}});
    std::vector<std::uint8_t> expected(painted.size());
    // Erasing covers the same shape as painting would, so the result is the first stroke less the
    // second. The parts of the second that lie off the first leave no trace.
    for (size_t i = 0; i < expected.size(); ++i)
        expected[i] = painted[i] && !erased[i] ? 255 : 0;
    EXPECT_EQ(f.TargetMask(), expected);

    // One undo has to bring back the whole first stroke, which shows that the erasing gesture was
    // a single step.
    ASSERT_TRUE(f.Run(ID_EDIT_UNDO));
    EXPECT_EQ(f.TargetMask(), painted);
}

TEST(Brush, TheOverlayTintsExactlyThePaintedPixelsAndTheCircleFollowsThePointer)
{
    BrushFixture f;
    f.doc.m_zoom = 4.0f;
    f.doc.UpdateAllViews();
    f.ScrollTo(40, 16);
    f.doc.SetBrushDiameter(3);
    test::Stroke(f.Canvas(), {{140, 200}, {200, 200}});
    const QImage painted = f.Painted();
    const QImage clean = test::CoordinateImage(400, 300);
    const CRect tracker = f.doc.m_sourceTracker.m_rect;
    ASSERT_FALSE(tracker.IsRectEmpty()) << "a painted region shows the tracker";
    // True within 9 client pixels of an edge of the tracker's frame, inside or outside it, which
    // leaves room for its handles as well as its lines.
    const auto onTracker = [&](int cx, int cy) {
        const bool nearX = std::abs(cx - tracker.left) <= 9 || std::abs(cx - tracker.right) <= 9;
        const bool nearY = std::abs(cy - tracker.top) <= 9 || std::abs(cy - tracker.bottom) <= 9;
        return (nearX && cy >= tracker.top - 9 && cy <= tracker.bottom + 9)
            || (nearY && cx >= tracker.left - 9 && cx <= tracker.right + 9);
    };
    // Image pixel (x, y) covers client columns 4x - 40 ... 4x - 37 and rows 4y - 16 ... 4y - 13.
    int tinted = 0;
    for (int cy = 0; cy < 240; ++cy)
        for (int cx = 0; cx < 320; ++cx) {
            // The inverse of the mapping above: client columns 0 to 3 show image column 10, and
            // column 4 begins image column 11.
            const int x = (cx + 40) / 4, y = (cy + 16) / 4;
            const bool inside = f.doc.m_painted.Bits()[y * 400 + x] != 0;
            const QRgb shown = painted.pixel(cx, cy);
            const QRgb image = clean.pixel(x, y);
            // The circle (radius 6 client pixels around (200.5, 200.5)) and its ring, and the tracker, are
            // drawn over both.
            if (std::hypot(cx + 0.5 - 200.5, cy + 0.5 - 200.5) < 9 || (!inside && onTracker(cx, cy)))
                continue;
            if (inside) {
                ++tinted;
                ASSERT_NE(shown, image) << cx << "," << cy;
                // The colour has to differ while its red is no lower than before, so the tint may
                // add red but not take it away.
                ASSERT_GT(qRed(shown), qRed(image) - 1) << cx << "," << cy;
            } else {
                ASSERT_EQ(shown, image) << cx << "," << cy;
            }
        }
    // Keeps the loop from passing with hardly any tinted pixel compared. The stroke covers three
    // image rows, 12 client rows at zoom 4, so this asks for more than 40 full columns of it.
    EXPECT_GT(tinted, 40 * 12);

    // The circle: a dark ring of radius 6 at the pointer.
    test::SendMouse(f.Canvas(), QEvent::MouseMove, {260, 60}, Qt::NoButton, Qt::NoButton);
    const QImage hovered = f.Painted();
    // Left and right of the pointer the dark ring at 6 client pixels and the light one just outside it.
    for (const int side : {-1, 1}) {
        // The picture cannot pass for either ring: around image pixel (75, 19) its red is about
        // 75, too bright for dark and too low for light.
        bool dark = false, light = false;
        for (int d = 5; d <= 8; ++d) {
            const QRgb ring = hovered.pixel(260 + side * d, 60);
            dark = dark || std::max({qRed(ring), qGreen(ring), qBlue(ring)}) < 40;
            light = light || std::min({qRed(ring), qGreen(ring), qBlue(ring)}) > 190;
        }
        EXPECT_TRUE(dark && light) << side;
    }
    // The middle of the circle shows the picture unchanged, so the circle is an outline and not a
    // disc.
    EXPECT_EQ(hovered.pixel(260, 60), clean.pixel((260 + 40) / 4, (60 + 16) / 4));
}

// The first stroke on an empty region shows as it is painted, not only once the button is released.
TEST(Brush, TheFirstStrokeIsTintedWhileItIsPainted)
{
    BrushFixture f;
    f.doc.SetBrushDiameter(9);
    test::SendMouse(f.Canvas(), QEvent::MouseButtonPress, {50, 50}, Qt::LeftButton, Qt::LeftButton);
    test::SendMouse(f.Canvas(), QEvent::MouseMove, {150, 50}, Qt::NoButton, Qt::LeftButton);
    // Taken with the button still down. At zoom 1 and unscrolled, client and image coordinates are
    // the same, so both pictures are read at equal positions.
    const QImage painting = f.Painted();
    const QImage clean = test::CoordinateImage(400, 300);
    EXPECT_NE(painting.pixel(100, 50), clean.pixel(100, 50));
    EXPECT_GE(qRed(painting.pixel(100, 50)), qRed(clean.pixel(100, 50)));
    // A point 100 pixels below the stroke must stay as it was; a tint over the whole canvas would
    // fail here.
    EXPECT_EQ(painting.pixel(100, 150), clean.pixel(100, 150));
    test::SendMouse(f.Canvas(), QEvent::MouseButtonRelease, {150, 50}, Qt::LeftButton, Qt::NoButton);
}

TEST(Brush, BracketKeysAndTheirLimitsChangeTheDiameter)
{
    BrushFixture f;
    // Steps of 1 below 10, 5 from there to 50 and 10 above. At a boundary the direction decides:
    // 50 goes up to 60 but down to 45, and 10 goes down to 9. The ends stop at 1 and 200.
    const struct {
        int from;
        unsigned command;
        int to;
    } cases[] = {{20, ID_BRUSH_LARGER, 25}, {20, ID_BRUSH_SMALLER, 15}, {9, ID_BRUSH_LARGER, 10},
        {10, ID_BRUSH_SMALLER, 9}, {50, ID_BRUSH_LARGER, 60}, {50, ID_BRUSH_SMALLER, 45}, {1, ID_BRUSH_SMALLER, 1},
        {200, ID_BRUSH_LARGER, 200}, {195, ID_BRUSH_LARGER, 200}};
    for (const auto& c : cases) {
        f.doc.SetBrushDiameter(c.from);
        // What Run returns is not looked at; at the limits only the unchanged diameter matters.
        f.Run(c.command);
        EXPECT_EQ(f.doc.m_brushDiameter, c.to) << c.from << " " << c.command;
    }
}

TEST(Grow, GrowsAnOutlineIntoAPaintedRegionAndUndoGivesTheOutlineBack)
{
    BrushFixture f(200, 150);
    // The fifth point repeats the first, which closes the outline.
    for (const QPoint& p : {QPoint(50, 40), QPoint(90, 40), QPoint(90, 70), QPoint(50, 70), QPoint(50, 40)})
        f.doc.AppendOutlinePoint(p.x(), p.y());
    BuildSelectionMasks(f.doc, f.view.Placement(), false);
    const std::vector<std::uint8_t> outlined = f.TargetMask();
    const ImageRect before = f.doc.m_targetBounds;
    f.doc.SetGrowPixels(3);

    ASSERT_TRUE(f.Run(ID_SELECT_GROW));
    EXPECT_EQ(f.doc.m_outlineCount, 0);
    const std::vector<std::uint8_t> grown = f.TargetMask();
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 200; ++x) {
            // Within 3 pixels (centre to centre) of an outlined pixel, and nowhere else.
            bool near = false;
            // Searches the 7 by 7 square around the pixel and keeps offsets inside the disc: (2,
            // 2) counts with 8, (3, 1) does not with 10. The limits are tested before the mask is
            // read, as the outer offsets can fall off the picture.
            for (int dy = -3; dy <= 3 && !near; ++dy)
                for (int dx = -3; dx <= 3 && !near; ++dx)
                    near = dx * dx + dy * dy <= 9 && x + dx >= 0 && y + dy >= 0 && x + dx < 200 && y + dy < 150
                        && outlined[size_t(y + dy) * 200 + size_t(x + dx)];
            ASSERT_EQ(grown[size_t(y) * 200 + size_t(x)] != 0, near) << x << "," << y;
        }
    // Three pixels on each side, so the position moves by 3 while width and height gain 6.
    EXPECT_EQ(f.doc.m_targetBounds, (ImageRect {before.X - 3, before.Y - 3, before.Width + 6, before.Height + 6}));
    EXPECT_EQ(f.doc.m_sourceRect, ClampToImage(DefaultSourceArea(f.doc.m_targetBounds), 200, 150));

    ASSERT_TRUE(f.Run(ID_EDIT_UNDO));
    // Undo must restore the points themselves as well as the mask, so that the region is an
    // outline again.
    EXPECT_EQ(f.doc.m_outlineCount, 5);
    EXPECT_TRUE(IsOutlineClosed(f.doc));
    EXPECT_EQ(f.TargetMask(), outlined);
    EXPECT_EQ(f.doc.m_targetBounds, before);
    ASSERT_TRUE(f.Run(ID_EDIT_REDO));
    EXPECT_EQ(f.doc.m_outlineCount, 0);
    EXPECT_EQ(f.TargetMask(), grown);
}

TEST(Grow, GrowsAStrokeAndIsUnavailableWithNothingToGrow)
{
    BrushFixture f(200, 150);
    CCmdUI state;
    // Nothing has been outlined or painted yet, so Grow must be offered as disabled.
    f.view.OnUpdateCmdUI(ID_SELECT_GROW, state);
    EXPECT_FALSE(state.enabled);

    f.doc.SetBrushDiameter(1);
    test::Stroke(f.Canvas(), {{20, 30}, {60, 30}});
    f.doc.SetGrowPixels(2);
    ASSERT_TRUE(f.Run(ID_SELECT_GROW));
    // A one-pixel line grown by 2: five rows, the ends rounded.
    const std::vector<std::uint8_t> mask = f.TargetMask();
    // The line is 41 pixels long, columns 20 to 60, and its five rows make 205. Beyond each end
    // come a column of three and a column of one, 4 pixels, for 213 in all.
    EXPECT_EQ(Marked(mask), 41 * 5 + 2 * (1 + 2 + 1) + 2 * 0);
    EXPECT_EQ(f.doc.m_targetBounds, (ImageRect {18, 28, 45, 5}));
}

TEST(PaintUndo, StrokesUndoAndRedoUntilTheNextStrokeWithoutTouchingThePicture)
{
    BrushFixture f;
    f.doc.SetBrushDiameter(5);
    CCmdUI undo;
    EXPECT_FALSE(f.view.OnUpdateCmdUI(ID_EDIT_UNDO, undo)) << "no stroke yet: the picture history decides";

    test::Stroke(f.Canvas(), {{20, 20}, {80, 20}});
    const std::vector<std::uint8_t> first = f.TargetMask();
    test::Stroke(f.Canvas(), {{20, 60}, {80, 60}});
    const std::vector<std::uint8_t> both = f.TargetMask();
    // The picture's place in its own history, compared again after the strokes have been undone.
    const std::uint32_t position = f.doc.m_historyPos;

    ASSERT_TRUE(f.Run(ID_EDIT_UNDO));
    EXPECT_EQ(f.TargetMask(), first);
    ASSERT_TRUE(f.Run(ID_EDIT_REDO));
    EXPECT_EQ(f.TargetMask(), both);
    // Two undos in a row go back past the first stroke, to a region with nothing painted.
    ASSERT_TRUE(f.Run(ID_EDIT_UNDO));
    ASSERT_TRUE(f.Run(ID_EDIT_UNDO));
    EXPECT_FALSE(HasPaintedRegion(f.doc));
    EXPECT_EQ(f.doc.m_historyPos, position);
    ASSERT_TRUE(f.Run(ID_EDIT_REDO));
    EXPECT_EQ(f.TargetMask(), first);

    // A new stroke ends what Redo could bring back.
    test::Stroke(f.Canvas(), {{20, 100}, {80, 100}});
    CCmdUI redo;
    // The view does not claim Redo at all here, rather than claiming it as disabled, so the
    // question passes on to the document.
    EXPECT_FALSE(f.view.OnUpdateCmdUI(ID_EDIT_REDO, redo));

    // Escape clears the painted region as a step too: nothing painted is lost to a stray key.
    const std::vector<std::uint8_t> kept = f.TargetMask();
    QTest::keyClick(&f.view, Qt::Key_Escape);
    EXPECT_FALSE(HasPaintedRegion(f.doc));
    ASSERT_TRUE(f.Run(ID_EDIT_UNDO));
    EXPECT_EQ(f.TargetMask(), kept);
}
