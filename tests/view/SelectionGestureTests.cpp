// The selection gestures on the canvas, driven by the mouse as the window system sends it.
#include "MouseStrokes.h"
#include "TestImages.h"
#include "ViewFixture.h"

#include <gtest/gtest.h>

#include <vector>

using namespace voska;
using test::ViewFixture;

namespace {

// What a selection gesture may change.
struct Selection {
    std::vector<ImagePoint> outline;
    QImage targetMask;
    QImage sourceMask;
    ImageRect sourceRect;
    CRect tracker;
    QImage painted;
};

Selection Snapshot(ViewFixture& f)
{
    const QImage painted = f.Painted(); // the paint places the tracker on the source area
    return {{f.doc.m_outline.begin(), f.doc.m_outline.begin() + f.doc.m_outlineCount},
        f.doc.m_targetMask->Image().copy(), f.doc.m_sourceMask->Image().copy(), f.doc.m_sourceRect,
        f.doc.m_sourceTracker.m_rect, painted};
}

} // namespace

// A press beside the picture is ignored, and so is everything until its release: the drag into the picture that
// follows reshapes nothing and the release rebuilds no mask (which would also undo the moved source area).
TEST(SelectionGestures, APressBesideThePictureStartsNothing)
{
    for (const Tool tool : {ToolRectangle, ToolPolygon, ToolSelect}) {
        ViewFixture f(400, 300);
        f.Show(test::CoordinateImage(200, 150), 1.0f);
        f.doc.m_targetMask = Bitmap::Create(200, 150, PixelFormat8bppIndexed);
        f.doc.m_sourceMask = Bitmap::Create(200, 150, PixelFormat8bppIndexed);
        QWidget* canvas = f.view.viewport();
        f.doc.m_tool = ToolRectangle;
        test::Stroke(canvas, {{20, 20}, {80, 60}, {120, 90}});
        const ImageRect defaultSource = f.doc.m_sourceRect;
        test::Stroke(canvas, {{70, 55}, {80, 60}}, Qt::ShiftModifier);
        f.doc.m_tool = tool;
        const Selection before = Snapshot(f);
        ASSERT_EQ(before.outline.size(), 5u);
        ASSERT_NE(before.sourceRect, defaultSource);

        test::Stroke(canvas, {{300, 100}, {150, 100}, {60, 40}});
        const Selection after = Snapshot(f);
        EXPECT_EQ(after.outline, before.outline) << tool;
        EXPECT_EQ(after.sourceRect, before.sourceRect) << tool;
        EXPECT_EQ(after.tracker, before.tracker) << tool;
        EXPECT_TRUE(after.targetMask == before.targetMask && after.sourceMask == before.sourceMask) << tool;
        EXPECT_TRUE(after.painted == before.painted) << tool;
    }
}
