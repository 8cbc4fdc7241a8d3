// The canvas's scrollable area follows the image and the zoom; the wheel scrolls and never zooms.
#include "ViewFixture.h"

#include <QApplication>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace voska;
using test::ViewFixture;

namespace {

// Checks the scroll range and steps the canvas derives from image size and zoom, and how the
// wheel, track clicks and zoom commands move within them. The client area is 300 x 200, so each
// bar's range is the zoomed size minus that, and never below zero. Positions count screen pixels,
// not image pixels.
QImage Blank(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::gray);
    return image;
}

void Wheel(QWidget* target, int delta, Qt::KeyboardModifiers modifiers)
{
    QWheelEvent event(QPointF(10, 10), target->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, delta),
        Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
}

} // namespace

TEST(CanvasScroll, SizeIsTruncatedImageSizeTimesZoomAndTheThumbShowsTheVisibleShare)
{
    struct Case {
        int width, height;
        float zoom;
        QSize total;
        int verticalLine; // a tenth of a tenth of the area, at most a tenth of the 200 visible pixels
    };
    // 333 * 0.75 is 249.75 and is cut to 249, not rounded. The line steps follow from the heights:
    // 900 gives 9 and 249 gives 2, while 75 would give 0 and is raised to 1, and 9600 would give
    // 96 and is capped at 20.
    for (const Case& c : {Case {800, 600, 1.5f, {1200, 900}, 9}, Case {800, 600, 0.125f, {100, 75}, 1},
             Case {333, 333, 0.75f, {249, 249}, 2}, Case {800, 600, 16.0f, {12800, 9600}, 20}}) {
        ViewFixture f(300, 200);
        f.Show(Blank(c.width, c.height), c.zoom);
        EXPECT_EQ(f.view.TotalSize(), c.total) << c.width << " at " << c.zoom;
        EXPECT_EQ(f.view.horizontalScrollBar()->maximum(), std::max(0, c.total.width() - 300));
        EXPECT_EQ(f.view.verticalScrollBar()->maximum(), std::max(0, c.total.height() - 200));
        EXPECT_EQ(f.view.horizontalScrollBar()->pageStep(), 300);
        EXPECT_EQ(f.view.verticalScrollBar()->pageStep(), 200);
        EXPECT_EQ(f.view.verticalScrollBar()->singleStep(), c.verticalLine);
    }
}

TEST(CanvasScroll, AClickOnTheTrackStillMovesATenthOfTheArea)
{
    ViewFixture f(300, 200);
    f.Show(Blank(800, 600), 2.0f);
    QScrollBar* across = f.view.horizontalScrollBar();
    across->triggerAction(QAbstractSlider::SliderPageStepAdd);
    // A tenth of the 1600 pixels of width, although the bar's page step is the visible 300, which
    // sizes the thumb.
    EXPECT_EQ(across->value(), 160);
    across->triggerAction(QAbstractSlider::SliderPageStepAdd);
    across->triggerAction(QAbstractSlider::SliderPageStepSub);
    EXPECT_EQ(across->value(), 160);
    f.view.verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(f.view.verticalScrollBar()->value(), 120);
}

TEST(CanvasScroll, ZoomCommandsResizeTheAreaAndKeepThePositionInScreenPixels)
{
    ViewFixture f(300, 200);
    f.Show(Blank(800, 600), 1.0f);
    f.ScrollTo(200, 0);
    f.doc.OnZoomIn();
    EXPECT_EQ(f.view.TotalSize(), QSize(1200, 900));
    // Called on the document, the command has no anchor point, unlike the view's zoom keys: the
    // number 200 stays while the picture grows beneath it.
    EXPECT_EQ(f.view.horizontalScrollBar()->value(), 200);
    // Zooming out clamps the position to the smaller range.
    for (int i = 0; i < 4; ++i)
        f.doc.OnZoomOut();
    // Four steps down from 1.5 pass 1, 0.75 and 0.5 to reach 0.25, where 800 x 600 becomes 200 x
    // 150 and nothing is left to scroll.
    EXPECT_EQ(f.view.TotalSize(), QSize(200, 150));
    EXPECT_EQ(f.view.horizontalScrollBar()->value(), 0);
}

TEST(CanvasScroll, WithoutImageTheAreaStaysAsItWas)
{
    ViewFixture f(300, 200);
    f.Show(Blank(800, 600), 1.0f);
    emit f.doc.ImagesReplaced();
    f.doc.m_image.reset();
    f.doc.UpdateAllViews();
    EXPECT_EQ(f.view.TotalSize(), QSize(800, 600));
}

TEST(CanvasScroll, WheelScrollsVerticallyThenHorizontally)
{
    ViewFixture f(300, 200);
    f.Show(Blank(800, 600), 1.0f);
    const int line = f.view.verticalScrollBar()->singleStep();
    // With a step of 0 the expected distance would be 0 too, and a wheel that does nothing would
    // pass.
    ASSERT_GT(line, 0);
    Wheel(f.view.viewport(), -120, Qt::NoModifier);
    // The step is 600 / 100 = 6, so a setting of 3 lines gives 18; larger settings meet the cap of
    // 20.
    EXPECT_EQ(f.view.verticalScrollBar()->value(), std::min(QApplication::wheelScrollLines() * line, 20));
    EXPECT_EQ(f.view.horizontalScrollBar()->value(), 0);

    // An image as high as the client area: the wheel moves the horizontal bar.
    ViewFixture wide(300, 200);
    wide.Show(Blank(800, 200), 1.0f);
    Wheel(wide.view.viewport(), -120, Qt::NoModifier);
    // Here the step is 8 and the cap a tenth of the 300 visible columns.
    EXPECT_EQ(wide.view.horizontalScrollBar()->value(),
        std::min(QApplication::wheelScrollLines() * wide.view.horizontalScrollBar()->singleStep(), 30));
}
