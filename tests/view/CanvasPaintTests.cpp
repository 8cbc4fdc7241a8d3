// What the canvas paints: the visible part of the image, the outline, its marks and the tracker.
#include "TestImages.h"
#include "ViewFixture.h"

#include <QColorSpace>

#include <gtest/gtest.h>

using namespace voska;
using test::ViewFixture;

namespace {

// The colour CoordinateImage gives the pixel (x, y).
QRgb CoordinateColour(int x, int y)
{
    return qRgb(x % 256, y % 256, ((x + y) / 2) % 256);
}

const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kGrey = qRgb(200, 200, 200);
const QRgb kRed = qRgb(255, 0, 0);
const QRgb kBlack = qRgb(0, 0, 0);

QImage Grey(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(kGrey);
    return image;
}

void AddOutline(CVoskaDoc& doc, std::initializer_list<QPoint> points)
{
    for (const QPoint& p : points)
        doc.AppendOutlinePoint(p.x(), p.y());
}

} // namespace

TEST(CanvasPaint, NoImageShowsTheWindowBackground)
{
    ViewFixture f;
    const QImage painted = f.Painted();
    const QRgb background = f.view.viewport()->palette().color(QPalette::Base).rgb();
    EXPECT_EQ(painted.pixel(0, 0), background);
    EXPECT_EQ(painted.pixel(999, 699), background);
}

// 800 x 600 at zoom 0.5 in 1000 x 700: the whole image in the top-left 400 x 300, white elsewhere.
TEST(CanvasPaint, SmallerThanClientSitsTopLeftOnWhite)
{
    ViewFixture f;
    f.Show(test::CoordinateImage(800, 600), 0.5f);
    const QImage painted = f.Painted();
    for (int cy = 0; cy < 300; cy += 7) {
        for (int cx = 0; cx < 400; cx += 7) {
            // Reduced images are smoothed: each client pixel blends image pixels 2cx..2cx+1, 2cy..2cy+1.
            const int x = 2 * cx;
            const int y = 2 * cy;
            if (x % 256 == 255 || y % 256 == 255)
                continue; // the coordinate colours wrap there
            const QRgb got = painted.pixel(cx, cy);
            ASSERT_NEAR(qRed(got), x % 256, 1) << cx << "," << cy;
            ASSERT_NEAR(qGreen(got), y % 256, 1) << cx << "," << cy;
        }
    }
    EXPECT_NE(painted.pixel(399, 299), kWhite);
    for (const QPoint& p : {QPoint(400, 0), QPoint(999, 0), QPoint(0, 300), QPoint(400, 300), QPoint(999, 699)})
        EXPECT_EQ(painted.pixel(p), kWhite) << p.x() << "," << p.y();
}

// At zoom 2 scrolled to (300, 100): image pixels from (150, 50), 500 x 350 of them, fill the client area.
TEST(CanvasPaint, ScrolledAtZoomTwoShowsExactlyTheVisiblePart)
{
    ViewFixture f;
    f.Show(test::CoordinateImage(800, 600), 2.0f);
    f.ScrollTo(300, 100);
    const QImage painted = f.Painted();
    int wrong = 0;
    for (int cy = 0; cy < 700; ++cy) {
        for (int cx = 0; cx < 1000; ++cx)
            wrong += painted.pixel(cx, cy) != CoordinateColour(150 + cx / 2, 50 + cy / 2);
    }
    EXPECT_EQ(wrong, 0);
}

// Whatever the scroll position, every image pixel is painted where the coordinate mapping puts it, so that marks
// and clicks meet the pixels they belong to.
TEST(CanvasPaint, EnlargedPixelsSitWhereTheMappingPutsThemAtEveryScrollPosition)
{
    ViewFixture f(200, 150);
    for (const float zoom : {1.0f, 2.0f, 4.0f, 8.0f, 16.0f}) {
        f.Show(test::CoordinateImage(300, 200), zoom);
        for (const QPoint scroll : {QPoint(0, 0), QPoint(10, 7), QPoint(37, 45), QPoint(61, 3)}) {
            f.ScrollTo(scroll.x(), scroll.y());
            const ViewPlacement view = f.view.Placement();
            ASSERT_EQ(QPoint(view.scrollX, view.scrollY), scroll);
            const QImage painted = f.Painted();
            int wrong = 0;
            for (int cy = 0; cy < 150; ++cy) {
                for (int cx = 0; cx < 200; ++cx) {
                    const ImagePoint p = ClientToImage(view, cx, cy);
                    wrong += painted.pixel(cx, cy) != CoordinateColour(p.x, p.y);
                }
            }
            EXPECT_EQ(wrong, 0) << "zoom " << zoom << " scrolled to " << scroll.x() << "," << scroll.y();
        }
    }
}

TEST(CanvasPaint, OpenOutlineHasDashedSegmentsRedFirstMarkAndNoTracker)
{
    ViewFixture f;
    f.Show(Grey(400, 300), 1.0f);
    AddOutline(f.doc, {{20, 50}, {200, 50}, {200, 150}});
    f.doc.m_sourceRect = {100, 100, 80, 80};
    f.doc.UpdateAllViews();
    const QImage painted = f.Painted();

    // The 9 x 9 marks are drawn with a 3-pixel pen around the point.
    EXPECT_EQ(painted.pixel(20, 46), kRed);
    EXPECT_EQ(painted.pixel(24, 50), kRed);
    EXPECT_EQ(painted.pixel(20, 52), kGrey); // inside the mark, off the segment
    EXPECT_EQ(painted.pixel(200, 46), kBlack);
    EXPECT_EQ(painted.pixel(196, 150), kBlack);

    // Dashes of 15 with gaps of 2 along the first segment; no segment from the last point back to the first.
    int dark = 0;
    int gaps = 0;
    for (int x = 30; x < 190; ++x)
        (painted.pixel(x, 50) == kBlack ? dark : gaps) += 1;
    EXPECT_GT(dark, 120);
    EXPECT_GE(gaps, 8);
    EXPECT_EQ(painted.pixel(110, 100), kGrey);

    // No tracker on an open outline: the corner handle of the source area is not drawn.
    EXPECT_EQ(painted.pixel(102, 102), kGrey);
}

TEST(CanvasPaint, OnePointIsOneRedMark)
{
    ViewFixture f;
    f.Show(Grey(200, 200), 1.0f);
    AddOutline(f.doc, {{50, 60}});
    f.doc.UpdateAllViews();
    const QImage painted = f.Painted();
    EXPECT_EQ(painted.pixel(50, 56), kRed);
    EXPECT_EQ(painted.pixel(60, 60), kGrey);
}

TEST(CanvasPaint, ClosedOutlineShowsTrackerUnlessAJobRuns)
{
    ViewFixture f;
    f.Show(Grey(400, 300), 1.0f);
    AddOutline(f.doc, {{20, 20}, {60, 20}, {60, 60}, {20, 20}});
    f.doc.m_sourceRect = {100, 100, 80, 26};
    f.doc.UpdateAllViews();
    QImage painted = f.Painted();

    // The closing point's black mark covers the red one.
    EXPECT_EQ(painted.pixel(20, 16), kBlack);
    // Handles of 8 inside the rectangle at the corners and the midpoints of long sides; border just outside.
    EXPECT_EQ(painted.pixel(100, 100), kBlack);
    EXPECT_EQ(painted.pixel(107, 107), kBlack);
    EXPECT_EQ(painted.pixel(108, 108), kGrey);
    EXPECT_EQ(painted.pixel(179, 125), kBlack);
    EXPECT_EQ(painted.pixel(140, 100), kBlack); // top midpoint: the top side is long enough
    EXPECT_EQ(painted.pixel(100, 112), kGrey);  // no left midpoint: 26 is too short
    int dotted = 0;
    for (int x = 110; x < 170; ++x)
        dotted += painted.pixel(x, 99) == kBlack;
    EXPECT_EQ(dotted, 30);
    EXPECT_EQ(painted.pixel(120, 98), kGrey);
    EXPECT_EQ(f.doc.m_sourceTracker.m_rect, (CRect {100, 100, 180, 126}));

    f.doc.m_busy = true;
    f.doc.UpdateAllViews();
    painted = f.Painted();
    EXPECT_EQ(painted.pixel(100, 100), kGrey);
    EXPECT_EQ(painted.pixel(20, 16), kBlack); // the outline stays
}

// Scrolled to (sx, sy): an image point is drawn at (trunc(x * z - sx), trunc(y * z - sy)), and the tracker follows.
TEST(CanvasPaint, OutlineAndTrackerFollowScrollAndZoom)
{
    ViewFixture f(400, 300);
    f.Show(Grey(1000, 1000), 1.5f);
    AddOutline(f.doc, {{101, 101}, {201, 101}, {201, 201}, {101, 101}});
    f.doc.m_sourceRect = {150, 150, 100, 100};
    f.ScrollTo(40, 30);
    f.doc.UpdateAllViews();
    const QImage painted = f.Painted();
    // (101, 101) -> (151.5 - 40, 151.5 - 30) -> (111, 121): its mark's top edge runs through (111, 117).
    EXPECT_EQ(painted.pixel(111, 117), kBlack);
    EXPECT_EQ(f.doc.m_sourceTracker.m_rect, (CRect {185, 195, 335, 345}));
}

// A wide-gamut picture shows the colours its profile means, converted for the screen; its pixels stay as stored.
TEST(CanvasPaint, ProfiledPictureIsShownInScreenColours)
{
    ViewFixture f;
    QImage wide(300, 200, QImage::Format_RGB32);
    wide.fill(qRgb(60, 170, 90));
    wide.setColorSpace(QColorSpace(QColorSpace::AdobeRgb));
    f.Show(wide, 1.0f);
    const QRgb expected = QColorSpace(QColorSpace::AdobeRgb).transformationToColorSpace(QColorSpace::SRgb).map(qRgb(60, 170, 90));
    ASSERT_NE(expected, qRgb(60, 170, 90));
    const QImage painted = f.Painted();
    for (const QPoint& p : {QPoint(0, 0), QPoint(150, 100), QPoint(299, 199)}) {
        EXPECT_NEAR(qRed(painted.pixel(p)), qRed(expected), 1);
        EXPECT_NEAR(qGreen(painted.pixel(p)), qGreen(expected), 1);
        EXPECT_NEAR(qBlue(painted.pixel(p)), qBlue(expected), 1);
    }
    EXPECT_EQ(painted.pixel(300, 0), kWhite);
    EXPECT_EQ(f.doc.CurrentImage()->Image().pixel(150, 100), qRgb(60, 170, 90));
}
