// The selection tools driven by presses, moves, releases and keys, as the canvas forwards them.
#include "document/VoskaDoc.h"
#include "selection/SelectionMasks.h"
#include "selection/SelectionTools.h"
#include "RecordingUi.h"

#include <gtest/gtest.h>

#include <vector>

using namespace voska;

namespace {

struct FakeHost : ToolHost {
    ViewPlacement placement;
    int width = 800;
    int height = 600;
    int confines = 0;
    int releases = 0;
    int repaints = 0;
    int beeps = 0;
    bool confined = false;

    ViewPlacement Placement() const override { return placement; }
    int ClientWidth() const override { return width; }
    int ClientHeight() const override { return height; }
    void ConfinePointer(const CRect&) override
    {
        ++confines;
        confined = true;
    }
    void ReleasePointer() override
    {
        ++releases;
        confined = false;
    }
    void Repaint() override { ++repaints; }
    void Beep() override { ++beeps; }
};

struct ToolFixture {
    test::RecordingUi ui;
    CVoskaDoc doc {ui};
    FakeHost host;
    CSelectionTools tools {doc, host};

    ToolFixture()
    {
        doc.m_image = Bitmap::Create(400, 300, QImage::Format_RGB32);
        doc.m_targetMask = Bitmap::Create(400, 300, PixelFormat8bppIndexed);
        doc.m_sourceMask = Bitmap::Create(400, 300, PixelFormat8bppIndexed);
    }
    void Click(int x, int y, bool shift = false)
    {
        tools.OnLButtonDown(shift, x, y);
        tools.OnLButtonUp();
    }
    void Drag(int x0, int y0, int x1, int y1, bool shift = false)
    {
        tools.OnLButtonDown(shift, x0, y0);
        tools.OnMouseMove(x1, y1);
        tools.OnLButtonUp();
    }
    std::vector<ImagePoint> Outline() const
    {
        return {doc.m_outline.begin(), doc.m_outline.begin() + doc.m_outlineCount};
    }
    void DrawTriangle()
    {
        doc.m_tool = ToolPolygon;
        Click(100, 50);
        Click(200, 50);
        Click(150, 150);
        Click(103, 52); // near the first point: closes
    }
};

using P = std::vector<ImagePoint>;

} // namespace

TEST(SelectionTools, PolygonFromFirstClickToClosing)
{
    ToolFixture f;
    f.tools.OnLButtonDown(false, 100, 50);
    EXPECT_EQ(f.Outline(), (P {{100, 50}, {101, 50}}));
    EXPECT_TRUE(f.host.confined);
    f.tools.OnLButtonUp();
    EXPECT_TRUE(f.host.confined);

    f.tools.OnMouseMove(180, 60);
    EXPECT_EQ(f.Outline().back(), (ImagePoint {180, 60}));
    f.Click(200, 50);
    f.Click(200, 50); // the same place twice: a corner equal to the previous one
    EXPECT_EQ(f.Outline(), (P {{100, 50}, {200, 50}, {200, 50}, {200, 50}}));
    f.Click(150, 150);

    f.tools.OnMouseMove(105, 45); // within 8 pixels of the first point: snaps beside it
    EXPECT_EQ(f.Outline().back(), (ImagePoint {101, 50}));
    EXPECT_FALSE(IsOutlineClosed(f.doc));
    f.tools.OnLButtonDown(false, 105, 45);
    EXPECT_TRUE(IsOutlineClosed(f.doc));
    EXPECT_FALSE(f.host.confined);
    EXPECT_EQ(f.doc.m_sourceRect, ImageRect {}); // masks are built on the release
    f.tools.OnLButtonUp();
    EXPECT_EQ(f.doc.m_targetBounds, (ImageRect {100, 50, 100, 100}));
    EXPECT_EQ(f.doc.m_sourceRect, (ImageRect {50, 45, 200, 110}));
}

TEST(SelectionTools, RectangleToolDragAndPlainClick)
{
    ToolFixture f;
    f.doc.m_tool = ToolRectangle;
    f.Click(50, 60);
    EXPECT_EQ(f.Outline(), (P {{50, 60}}));
    EXPECT_EQ(f.doc.m_sourceRect, ImageRect {}); // a single point builds nothing
    EXPECT_FALSE(f.host.confined);

    f.Drag(110, 70, 10, 20); // up and to the left of the press
    EXPECT_EQ(f.Outline(), (P {{110, 70}, {10, 70}, {10, 20}, {110, 20}, {110, 70}}));
    EXPECT_EQ(f.doc.m_targetBounds, (ImageRect {10, 20, 100, 50}));
    EXPECT_EQ(f.doc.m_sourceRect, (ImageRect {0, 15, 200, 60}));
    EXPECT_FALSE(f.host.confined);
}

TEST(SelectionTools, VertexDragInEveryTool)
{
    for (int tool : {ToolPolygon, ToolRectangle, ToolSelect, ToolMove}) {
        ToolFixture f;
        f.DrawTriangle();
        f.doc.m_tool = tool;
        f.tools.OnLButtonDown(false, 198, 53); // near vertex 1 at (200, 50)
        EXPECT_EQ(f.tools.DragIndex(), 1);
        EXPECT_TRUE(f.host.confined);
        f.tools.OnMouseMove(250, 40);
        f.tools.OnLButtonUp();
        EXPECT_EQ(f.Outline(), (P {{100, 50}, {250, 40}, {150, 150}, {100, 50}})) << tool;
        EXPECT_EQ(f.doc.m_targetBounds, (ImageRect {100, 40, 150, 110})) << tool;
        EXPECT_FALSE(f.host.confined);
    }
}

TEST(SelectionTools, DraggingTheClosingPointMovesPointZero)
{
    ToolFixture f;
    f.DrawTriangle();
    f.tools.OnLButtonDown(false, 96, 47);
    EXPECT_EQ(f.tools.DragIndex(), 3);
    f.tools.OnMouseMove(90, 90);
    f.tools.OnLButtonUp();
    EXPECT_EQ(f.Outline(), (P {{90, 90}, {200, 50}, {150, 150}, {90, 90}}));
    EXPECT_TRUE(IsOutlineClosed(f.doc));
}

TEST(SelectionTools, PlainClickWithSelectToolRestoresDefaultSourceArea)
{
    ToolFixture f;
    f.DrawTriangle();
    f.doc.m_sourceTracker.m_rect = {300, 200, 380, 280};
    BuildSelectionMasks(f.doc, f.host.placement, true);
    ASSERT_EQ(f.doc.m_sourceRect, (ImageRect {300, 200, 80, 80}));
    f.doc.m_tool = ToolSelect;
    f.Click(350, 250);
    EXPECT_EQ(f.doc.m_sourceRect, (ImageRect {50, 45, 200, 110}));
    EXPECT_EQ(f.doc.m_sourceTracker.m_rect, (CRect {50, 45, 250, 155}));
}

TEST(SelectionTools, ShiftDragMovesAndResizesTheTracker)
{
    ToolFixture f;
    f.DrawTriangle(); // tracker on (50, 45)-(250, 155)
    f.Drag(150, 100, 170, 130, true);
    EXPECT_EQ(f.doc.m_sourceRect, (ImageRect {70, 75, 200, 110}));
    EXPECT_FALSE(f.host.confined);
    EXPECT_EQ(f.Outline().size(), 4u);

    // Bottom-right handle dragged far up and left: the tracker keeps 50 x 50.
    f.doc.m_sourceTracker.m_rect = {70, 75, 270, 185};
    f.Drag(268, 183, 0, 0, true);
    EXPECT_EQ(f.doc.m_sourceRect, (ImageRect {70, 75, 50, 50}));
}

TEST(SelectionTools, ShiftDragBeforeAnySourceAreaIsARubberBand)
{
    ToolFixture f;
    ASSERT_TRUE(f.doc.m_sourceTracker.m_rect.IsRectEmpty());
    f.tools.OnLButtonDown(true, 3, 3); // where the empty tracker's top-left handle would be
    EXPECT_EQ(f.tools.CurrentGesture(), CSelectionTools::Gesture::RubberBand);
    EXPECT_EQ(f.tools.CursorAt(3, 3, true), Qt::CrossCursor); // the polygon tool's, no handle's
    f.tools.OnMouseMove(60, 60);
    f.tools.OnLButtonUp();
    EXPECT_EQ(f.doc.m_sourceTracker.m_rect, CRect {});
    EXPECT_EQ(f.doc.m_sourceRect, ImageRect {});
}

TEST(SelectionTools, TrackerDragThatEndsWhereItStartedOrIsCancelledChangesNothing)
{
    ToolFixture f;
    f.DrawTriangle();
    const ImageRect before = f.doc.m_sourceRect;
    f.doc.m_sourceRect = {1, 2, 3, 4}; // a rebuild would replace this
    f.Drag(150, 100, 150, 100, true);
    EXPECT_EQ(f.doc.m_sourceRect, (ImageRect {1, 2, 3, 4}));
    EXPECT_FALSE(f.host.confined);

    f.doc.m_sourceRect = before;
    for (bool escape : {true, false}) {
        f.tools.OnLButtonDown(true, 150, 100);
        f.tools.OnMouseMove(190, 120);
        EXPECT_EQ(f.doc.m_sourceTracker.m_rect, (CRect {90, 65, 290, 175}));
        if (escape)
            f.tools.OnKeyDown(Qt::Key_Escape);
        else
            f.tools.OnRButtonDown(0, 0);
        // The cancel is consumed: the outline stays, the tracker is back.
        EXPECT_EQ(f.doc.m_sourceTracker.m_rect, (CRect {50, 45, 250, 155}));
        EXPECT_EQ(f.doc.m_outlineCount, 4);
        EXPECT_FALSE(f.host.confined);
        f.tools.OnLButtonUp();
        EXPECT_EQ(f.doc.m_sourceRect, before);
    }
}

TEST(SelectionTools, RubberBandTogglesTheHandlesWhenItOverlapsTheTracker)
{
    ToolFixture f;
    f.DrawTriangle();
    const unsigned inside = CRectTracker::dottedLine | CRectTracker::resizeInside;
    const unsigned outside = CRectTracker::dottedLine | CRectTracker::resizeOutside;
    ASSERT_EQ(f.doc.m_sourceTracker.m_nStyle, inside);
    f.Drag(300, 250, 200, 120, true); // starts outside the tracker, ends over it
    EXPECT_EQ(f.doc.m_sourceTracker.m_nStyle, outside);
    EXPECT_EQ(f.host.beeps, 1);
    f.Drag(300, 250, 200, 120, true);
    EXPECT_EQ(f.doc.m_sourceTracker.m_nStyle, inside);
    f.Drag(300, 250, 350, 280, true); // away from the tracker: a beep, no toggle
    EXPECT_EQ(f.doc.m_sourceTracker.m_nStyle, inside);
    EXPECT_EQ(f.host.beeps, 3);
    EXPECT_EQ(f.doc.m_outlineCount, 4);
    EXPECT_FALSE(f.host.confined);
}

TEST(SelectionTools, EscapeAndRightButtonDuringAJob)
{
    ToolFixture f;
    f.DrawTriangle();
    f.doc.m_jobActive = true;
    f.tools.OnRButtonDown(0, 0);
    EXPECT_EQ(f.doc.m_outlineCount, 4);
    f.Click(10, 10); // presses are ignored while a job runs
    EXPECT_EQ(f.doc.m_outlineCount, 4);
    f.tools.OnKeyDown(Qt::Key_Escape);
    EXPECT_EQ(f.doc.m_outlineCount, 0);
    EXPECT_EQ(f.doc.m_sourceRect, ImageRect {});
}

TEST(SelectionTools, EscapeAndRightButtonClearAnOpenPolygonAndRelease)
{
    for (bool escape : {true, false}) {
        ToolFixture f;
        f.Click(100, 50);
        f.Click(200, 50);
        ASSERT_TRUE(f.host.confined);
        if (escape)
            f.tools.OnKeyDown(Qt::Key_Escape);
        else
            f.tools.OnRButtonDown(0, 0);
        EXPECT_EQ(f.doc.m_outlineCount, 0);
        EXPECT_FALSE(f.host.confined);
    }
}

TEST(SelectionTools, PressesOutsideTheImageAndZoomedCoordinates)
{
    ToolFixture f;
    f.host.placement = {2.0f, 100, 40};
    f.Click(701, 10); // x + scroll beyond 400 x 2
    EXPECT_EQ(f.doc.m_outlineCount, 0);
    f.Click(700, 560); // exactly on the right and bottom edges: inside
    EXPECT_EQ(f.Outline(), (P {{400, 300}, {401, 300}}));
}

TEST(SelectionTools, ConfinedPointsAreClampedIntoTheVisibleImage)
{
    ToolFixture f;
    f.host.width = 300;
    f.Click(100, 50);
    f.tools.OnMouseMove(900, -40);
    EXPECT_EQ(f.Outline().back(), (ImagePoint {299, 0}));
}

// Back from another program (or a dialog), a press beside the image must not become a corner at its edge.
TEST(SelectionTools, LostConfinementIsForgottenAndTheNextCornerConfinesAgain)
{
    ToolFixture f; // a 400 x 300 image in an 800 x 600 client area
    f.Click(100, 50);
    f.Click(200, 50);
    ASSERT_TRUE(f.tools.IsConfined());
    f.host.confined = false; // what the view's confinement did by itself
    f.tools.OnConfinementLost();
    EXPECT_FALSE(f.tools.IsConfined());
    f.Click(600, 100);
    EXPECT_EQ(f.Outline(), (P {{100, 50}, {200, 50}, {200, 50}}));
    f.Click(150, 150);
    EXPECT_EQ(f.Outline(), (P {{100, 50}, {200, 50}, {150, 150}, {150, 150}}));
    EXPECT_TRUE(f.tools.IsConfined());
    EXPECT_TRUE(f.host.confined);
}

TEST(SelectionTools, ConfinementEndsWithTheOpenPolygonItServes)
{
    ToolFixture f;
    f.Click(100, 50);
    f.tools.OnDocumentChanged();
    EXPECT_TRUE(f.host.confined); // still drawing
    f.doc.ClearOutline(); // a tool command, or another picture opened
    f.tools.OnDocumentChanged();
    EXPECT_FALSE(f.host.confined);
    EXPECT_FALSE(f.tools.IsConfined());

    f.doc.m_tool = ToolRectangle;
    f.tools.OnLButtonDown(false, 100, 50);
    f.tools.OnDocumentChanged();
    EXPECT_TRUE(f.host.confined); // the rectangle is being dragged out
    f.tools.OnLButtonUp();
    EXPECT_FALSE(f.host.confined);
}

TEST(SelectionTools, FullOutlineTakesNoMorePoints)
{
    ToolFixture f;
    f.Click(10, 10);
    while (f.doc.m_outlineCount < kMaxOutlinePoints)
        f.doc.AppendOutlinePoint(20, 20);
    f.Click(300, 200);
    EXPECT_EQ(f.doc.m_outlineCount, kMaxOutlinePoints);
    EXPECT_EQ(f.host.beeps, 1);
    f.Click(12, 12); // closing still works
    EXPECT_TRUE(IsOutlineClosed(f.doc));
}

TEST(SelectionTools, Cursors)
{
    ToolFixture f;
    f.DrawTriangle();
    EXPECT_EQ(f.tools.CursorAt(300, 250, false), Qt::CrossCursor); // polygon tool, over the picture
    EXPECT_EQ(f.tools.CursorAt(500, 100, false), Qt::ArrowCursor); // beside the picture
    EXPECT_EQ(f.tools.CursorAt(100, 100, true), Qt::SizeAllCursor); // inside the tracker, Shift held
    EXPECT_EQ(f.tools.CursorAt(200, 50, false), Qt::SizeAllCursor); // on a vertex
    f.doc.m_tool = ToolRectangle;
    EXPECT_EQ(f.tools.CursorAt(100, 100, true), Qt::CrossCursor); // the cross replaces the tracker's
    EXPECT_EQ(f.tools.CursorAt(500, 100, true), Qt::ArrowCursor); // outside the image
}
