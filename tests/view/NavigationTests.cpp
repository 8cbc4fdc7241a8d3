// Moving about the canvas with the wheel and the keys, fitting the picture, and a look at the picture before a fill.
#include "TestImages.h"
#include "HistorySteps.h"
#include "ViewFixture.h"
#include "framework/CommandIds.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace voska;
using test::ViewFixture;

namespace {

// Drives the canvas with synthetic wheel and key events, then reads back the scroll bars, the
// document's zoom and the painted pixels. Events are delivered synchronously, so their effect can
// be checked on the next line. The zoom tests note the image point under the pointer or the centre
// beforehand and expect it still there afterwards. Many tests are chains in which a step starts
// from the scroll position or zoom the last one left, so their order matters.
void Wheel(QWidget* target, QPoint delta, Qt::KeyboardModifiers modifiers, QPointF at = {10, 10})
{
    // The empty pixel delta leaves only the angle delta, which Qt counts in eighths of a degree:
    // 120 is one notch of a common wheel.
    QWheelEvent event(at, target->mapToGlobal(at), QPoint(), delta, Qt::NoButton, modifiers, Qt::NoScrollPhase,
        false);
    QApplication::sendEvent(target, &event);
}

QPoint Scroll(const ViewFixture& f)
{
    return {f.view.horizontalScrollBar()->value(), f.view.verticalScrollBar()->value()};
}

// The image point under a client point, in fractions of a pixel.
QPointF ImageAt(const ViewFixture& f, QPointF client)
{
    const ViewPlacement view = f.view.Placement();
    // The scroll position is in client pixels, so it is added before the division by the zoom. At
    // zoom 1 scrolled to (100, 50), the client point (150, 80) shows image point (250, 130).
    return {(client.x() + view.scrollX) / view.zoom, (client.y() + view.scrollY) / view.zoom};
}

} // namespace

TEST(CanvasNavigation, AWheelNotchNeverScrollsMoreThanATenthOfTheVisibleArea)
{
    for (const float zoom : {0.5f, 1.0f, 4.0f, 16.0f}) {
        ViewFixture f(300, 200);
        f.Show(test::FilledImage(800, 600, Qt::gray), zoom);
        Wheel(f.view.viewport(), {0, -120}, {});
        EXPECT_GT(Scroll(f).y(), 0) << zoom;
        // A tenth of the 200 visible rows. Even at zoom 0.5 the picture is 300 high and can scroll
        // by 100, so the end of the range does not keep the value this low.
        EXPECT_LE(Scroll(f).y(), 20) << zoom;
    }
}

TEST(CanvasNavigation, ShiftWheelAndHorizontalWheelsScrollSideways)
{
    ViewFixture f(300, 200);
    f.Show(test::FilledImage(800, 600, Qt::gray), 1.0f);
    // The number of lines per notch is a system setting, so the distance is computed. The cap of
    // 30 is a tenth of the 300 visible columns.
    const int notch = std::min(QApplication::wheelScrollLines() * f.view.horizontalScrollBar()->singleStep(), 30);
    Wheel(f.view.viewport(), {0, -120}, Qt::ShiftModifier);
    EXPECT_EQ(Scroll(f), QPoint(notch, 0));
    Wheel(f.view.viewport(), {-120, 0}, {});
    EXPECT_EQ(Scroll(f), QPoint(2 * notch, 0));
    // A touchpad's small steps add up to the same distance as a notch.
    for (int i = 0; i < 8; ++i)
        Wheel(f.view.viewport(), {15, 0}, {});
    // Eight steps of 15 make 120, one notch back from the two scrolled before.
    EXPECT_EQ(Scroll(f), QPoint(notch, 0));
}

TEST(CanvasNavigation, CtrlWheelZoomsOneStepANotchAroundThePointer)
{
    ViewFixture f(300, 200);
    f.Show(test::FilledImage(800, 600, Qt::gray), 1.0f);
    f.ScrollTo(100, 50);
    const QPointF pointer(150, 80);
    const QPointF under = ImageAt(f, pointer);

    Wheel(f.view.viewport(), {0, 120}, Qt::ControlModifier, pointer);
    EXPECT_EQ(f.doc.m_zoom, 1.5f);
    // Image point (250, 130) was under the pointer, so zoom 1.5 needs a scroll of about (225,
    // 115): 250 * 1.5 - 150 and 130 * 1.5 - 80. Scroll positions are whole pixels, hence the
    // tolerance.
    EXPECT_NEAR(ImageAt(f, pointer).x(), under.x(), 1.0);
    EXPECT_NEAR(ImageAt(f, pointer).y(), under.y(), 1.0);

    Wheel(f.view.viewport(), {0, 240}, Qt::ControlModifier, pointer); // two notches at once
    // From 1.5 the two steps pass 2 and land on 4.
    EXPECT_EQ(f.doc.m_zoom, 4.0f);
    Wheel(f.view.viewport(), {0, -60}, Qt::ControlModifier, pointer); // half a notch waits for the rest
    EXPECT_EQ(f.doc.m_zoom, 4.0f);
    Wheel(f.view.viewport(), {0, -60}, Qt::ControlModifier, pointer);
    EXPECT_EQ(f.doc.m_zoom, 2.0f);
    EXPECT_NEAR(ImageAt(f, pointer).x(), under.x(), 1.0);
    EXPECT_NEAR(ImageAt(f, pointer).y(), under.y(), 1.0);
}

TEST(CanvasNavigation, ZoomKeysKeepTheCentreAndFollowTheCommandRules)
{
    ViewFixture f(300, 200);
    f.Show(test::FilledImage(800, 600, Qt::gray), 1.0f);
    f.ScrollTo(200, 100);
    const QPointF centre(150, 100);
    const QPointF under = ImageAt(f, centre);
    // Each key starts from the zoom the last one left, and Ctrl+0 goes straight to 1. The centre
    // is compared with the point noted before the loop, so rounding may not add up to more than
    // one image pixel over the four steps.
    const struct {
        Qt::Key key;
        float zoom;
    } steps[] = {{Qt::Key_Equal, 1.5f}, {Qt::Key_Plus, 2.0f}, {Qt::Key_Minus, 1.5f}, {Qt::Key_0, 1.0f}};
    for (const auto& step : steps) {
        QTest::keyClick(&f.view, step.key, Qt::ControlModifier);
        EXPECT_EQ(f.doc.m_zoom, step.zoom) << step.key;
        EXPECT_NEAR(ImageAt(f, centre).x(), under.x(), 1.0) << step.key;
        EXPECT_NEAR(ImageAt(f, centre).y(), under.y(), 1.0) << step.key;
    }
    // While a job runs the zoom commands are unavailable, and so are their keys.
    f.doc.m_jobActive = true;
    QTest::keyClick(&f.view, Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_EQ(f.doc.m_zoom, 1.0f);
}

TEST(CanvasNavigation, ArrowPageHomeAndEndKeysScroll)
{
    ViewFixture f(300, 200);
    f.Show(test::FilledImage(800, 600, Qt::gray), 1.0f);
    const int across = f.view.horizontalScrollBar()->singleStep();
    const int down = f.view.verticalScrollBar()->singleStep();
    // Each entry is the position after the key, starting from the one before. The page keys move
    // by the full 200 visible rows, unlike a click on the scroll bar's track. 400 is the end of
    // the range, 600 - 200.
    const struct {
        Qt::Key key;
        QPoint scroll;
    } steps[] = {{Qt::Key_Right, {across, 0}}, {Qt::Key_Down, {across, down}}, {Qt::Key_Left, {0, down}},
        {Qt::Key_Up, {0, 0}}, {Qt::Key_PageDown, {0, 200}}, {Qt::Key_PageDown, {0, 400}},
        {Qt::Key_PageUp, {0, 200}}, {Qt::Key_End, {0, 400}}, {Qt::Key_Home, {0, 0}}};
    for (const auto& step : steps) {
        QTest::keyClick(&f.view, step.key);
        EXPECT_EQ(Scroll(f), step.scroll) << step.key;
    }
}

TEST(CanvasNavigation, LargestFittingZoomOfTheLadder)
{
    // 301 is one column too wide for zoom 1, so 0.75 is taken. 50 x 40 stops at 4, since 8 would
    // make it 400 x 320. 10000 x 10000 is still 1250 wide at 0.125 and gets that zoom although it
    // does not fit.
    const struct {
        int width, height;
        float zoom;
    } cases[] = {{800, 600, 0.25f}, {600, 200, 0.5f}, {300, 200, 1.0f}, {301, 200, 0.75f}, {50, 40, 4.0f},
        {16, 10, 16.0f}, {10000, 10000, 0.125f}};
    for (const auto& c : cases)
        EXPECT_EQ(LargestFittingZoom(c.width, c.height, 300, 200), c.zoom) << c.width << " x " << c.height;
}

TEST(CanvasNavigation, FitShowsTheWholePictureAndNeedsAnImageAndNoJob)
{
    ViewFixture f(300, 200);
    CCmdUI state;
    // The view answers for the command even without a picture; only the enabled flag says that it
    // cannot run.
    ASSERT_TRUE(f.view.OnUpdateCmdUI(ID_ZOOM_FIT, state));
    EXPECT_FALSE(state.enabled);

    f.Show(test::FilledImage(800, 600, Qt::gray), 4.0f);
    f.ScrollTo(500, 500);
    ASSERT_TRUE(f.view.OnUpdateCmdUI(ID_ZOOM_FIT, state));
    EXPECT_TRUE(state.enabled);
    ASSERT_TRUE(f.view.OnCmdMsg(ID_ZOOM_FIT));
    EXPECT_EQ(f.doc.m_zoom, 0.25f);
    EXPECT_EQ(f.view.TotalSize(), QSize(200, 150));
    // At 200 x 150 the picture is smaller than the client area both ways, so no scroll range is
    // left for the old (500, 500).
    EXPECT_EQ(Scroll(f), QPoint(0, 0));

    f.doc.m_jobActive = true;
    // The flag is still true from the query above, so the view has to write false itself.
    ASSERT_TRUE(f.view.OnUpdateCmdUI(ID_ZOOM_FIT, state));
    EXPECT_FALSE(state.enabled);
}

TEST(CanvasNavigation, AnotherPictureOpensAtItsTopLeftCorner)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("next.png");
    test::WriteImage(test::FilledImage(900, 700, Qt::gray), path, "png");
    ViewFixture f(300, 200);
    f.Show(test::FilledImage(800, 600, Qt::gray), 2.0f);
    f.ScrollTo(700, 500);
    f.view.SetOpenFitted(false);
    ASSERT_TRUE(f.doc.OnOpenDocument(path));
    EXPECT_EQ(f.doc.m_zoom, 1.0f);
    // The new picture has a range of (600, 500) at zoom 1, so clamping the old (700, 500) would
    // give (600, 500). Only a reset of the position gives (0, 0).
    EXPECT_EQ(Scroll(f), QPoint(0, 0));
}

TEST(CanvasNavigation, HoldingBackslashShowsThePictureBeforeTheLastFillAndChangesNothing)
{
    ViewFixture f(300, 200);
    f.Show(test::FilledImage(100, 80, Qt::red), 1.0f);
    // Without an earlier picture the key shows the current one.
    QTest::keyPress(&f.view, Qt::Key_Backslash);
    EXPECT_EQ(f.Painted().pixel(50, 40), qRgb(255, 0, 0));
    QTest::keyRelease(&f.view, Qt::Key_Backslash);

    // Blue becomes the current picture and red the one before it.
    test::PushWholePictureStep(f.doc, test::FilledImage(100, 80, Qt::blue));
    f.doc.UpdateAllViews();
    EXPECT_EQ(f.Painted().pixel(50, 40), qRgb(0, 0, 255));
    QTest::keyPress(&f.view, Qt::Key_Backslash);
    EXPECT_TRUE(f.view.ShowsImageBefore());
    EXPECT_EQ(f.Painted().pixel(50, 40), qRgb(255, 0, 0));
    // Repeats while the key is held keep the earlier picture.
    QKeyEvent repeatedRelease(QEvent::KeyRelease, Qt::Key_Backslash, Qt::NoModifier, QStringLiteral("\\"), true);
    // The last constructor argument marks this release as an auto-repeat, sent while the key is
    // still down, so the view must not switch back on it.
    QApplication::sendEvent(&f.view, &repeatedRelease);
    EXPECT_EQ(f.Painted().pixel(50, 40), qRgb(255, 0, 0));
    // The look back must not act as an undo: the history stays at the pushed step and the document
    // stays unmodified.
    EXPECT_EQ(f.doc.m_historyPos, 1u);
    EXPECT_FALSE(f.doc.IsModified());

    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Backslash, Qt::NoModifier, QStringLiteral("\\"));
    QApplication::sendEvent(&f.view, &release);
    EXPECT_FALSE(f.view.ShowsImageBefore());
    EXPECT_EQ(f.Painted().pixel(50, 40), qRgb(0, 0, 255));
}
