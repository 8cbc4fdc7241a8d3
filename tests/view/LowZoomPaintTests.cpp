// The canvas below zoom 1 draws from halved copies of the picture: what it paints, where, and how the copies
// follow changes and new pictures.
#include "RefuseThreads.h"
#include "TestImages.h"
#include "ViewFixture.h"
#include "view/PicturePyramid.h"
#include "view/PyramidLevels.h"

#include <QColorSpace>
#include <QDir>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace voska;
using test::ViewFixture;

namespace {

// Neighbouring pixels differ widely, so that only the mean of each block matches what a reduced canvas shows.
QImage Noise(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random(26);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = qRgb(random.bounded(256), random.bounded(256), random.bounded(256));
    }
    return image;
}

// The mean of the block of picture pixels that one level pixel of `scale` stands for.
QRgb BlockMean(const QImage& image, int scale, int levelX, int levelY)
{
    double sums[3] = {};
    int count = 0;
    for (int y = levelY * scale; y < std::min((levelY + 1) * scale, image.height()); ++y) {
        for (int x = levelX * scale; x < std::min((levelX + 1) * scale, image.width()); ++x) {
            const QRgb p = image.pixel(x, y);
            sums[0] += qRed(p);
            sums[1] += qGreen(p);
            sums[2] += qBlue(p);
            ++count;
        }
    }
    return qRgb(int(std::lround(sums[0] / count)), int(std::lround(sums[1] / count)),
                int(std::lround(sums[2] / count)));
}

bool Near(QRgb a, QRgb b, int tolerance)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance
        && std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// Shows `image` at `zoom` and waits until the canvas can draw from its levels.
void ShowAndWaitForLevels(ViewFixture& f, const QImage& image, float zoom)
{
    QSignalSpy ready(f.view.findChild<CPicturePyramid*>(), &CPicturePyramid::Ready);
    f.Show(image, zoom);
    ASSERT_TRUE(ready.count() > 0 || ready.wait(20000));
}

// Client pixels whose colour is not the mean of the picture block they show.
int WrongPixels(const QImage& painted, const QImage& image, int scale, int scrollX, int scrollY, QSize client)
{
    int wrong = 0;
    for (int cy = 0; cy < client.height(); cy += 3) {
        for (int cx = 0; cx < client.width(); cx += 3) {
            // Each level pixel covers exactly one client pixel here.
            if (!Near(painted.pixel(cx, cy), BlockMean(image, scale, cx + scrollX, cy + scrollY), 2))
                ++wrong;
        }
    }
    return wrong;
}

} // namespace

TEST(PyramidLevels, SizesHalveRoundingUpDownToAFewHundredPixels)
{
    EXPECT_EQ(PyramidLevelSizes(20000, 12480),
              (std::vector<QSize> {{10000, 6240}, {5000, 3120}, {2500, 1560}, {1250, 780}}));
    EXPECT_EQ(PyramidLevelSizes(1025, 300), (std::vector<QSize> {{513, 150}, {257, 75}}));
    EXPECT_EQ(PyramidLevelSizes(800, 600), (std::vector<QSize> {{400, 300}}));
    EXPECT_TRUE(PyramidLevelSizes(511, 511).empty());
}

TEST(PyramidLevels, TheLevelForAZoomIsTheSmallestLargeEnough)
{
    const struct {
        float zoom;
        int levels;
        int level;
    } cases[] = {{1.0f, 4, 0},   {0.75f, 4, 0},   {0.5f, 4, 1},    {0.25f, 4, 2},
                 {0.125f, 4, 3}, {0.0625f, 4, 4}, {0.0625f, 2, 2}, {0.125f, 0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(PyramidLevelForZoom(c.zoom, c.levels), c.level) << c.zoom << " of " << c.levels;
}

// Odd widths and heights: the last column and row are averaged with themselves.
TEST(PyramidLevels, HalvingAveragesEachTwoByTwoBlock)
{
    const QImage image = Noise(5, 3);
    QImage half(3, 2, QImage::Format_RGB32);
    HalvePixels(image.constBits(), 5, 3, image.bytesPerLine(), half.bits(), half.bytesPerLine());
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x)
            EXPECT_TRUE(Near(half.pixel(x, y), BlockMean(image, 2, x, y), 1)) << x << "," << y;
    }
}

// At zoom 1/4 and 1/8, scrolled to where neither the scroll nor the picture's edge divides by the level's scale,
// each client pixel is the mean of its picture block, and an outline's mark sits on its point.
TEST(LowZoomPaint, EachClientPixelIsTheMeanOfItsPictureBlock)
{
    const QImage image = Noise(4001, 2403);
    for (const int scale : {4, 8}) {
        ViewFixture f(400, 250);
        ShowAndWaitForLevels(f, image, 1.0f / float(scale));
        const int scrollX = scale == 4 ? 237 : 83;
        const int scrollY = scale == 4 ? 153 : 37;
        f.ScrollTo(scrollX, scrollY);
        EXPECT_EQ(WrongPixels(f.Painted(), image, scale, scrollX, scrollY, {400, 250}), 0) << "at 1/" << scale;
        f.doc.AppendOutlinePoint(1208, 816);
        const QImage painted = f.Painted();
        // The red mark's frame, 9 x 9 around the point's client position.
        const int markX = 1208 / scale - scrollX;
        const int markY = 816 / scale - scrollY;
        for (const QPoint& p : {QPoint(markX - 4, markY), QPoint(markX + 4, markY), QPoint(markX, markY - 4)})
            EXPECT_EQ(painted.pixel(p), qRgb(255, 0, 0)) << "at 1/" << scale << ": " << p.x() << "," << p.y();
    }
}

// The picture's right and bottom edges: the last level pixels stand for fewer picture pixels and end where the
// picture ends, with white beyond.
TEST(LowZoomPaint, ThePictureEndsWhereTheMappingEndsIt)
{
    ViewFixture f(600, 400);
    const QImage image = Noise(2003, 1205);
    ShowAndWaitForLevels(f, image, 0.25f);
    const QImage painted = f.Painted();
    // trunc(2003 / 4) = 500 client pixels wide, trunc(1205 / 4) = 301 high.
    EXPECT_TRUE(Near(painted.pixel(499, 300), BlockMean(image, 4, 499, 300), 2));
    EXPECT_TRUE(Near(painted.pixel(499, 0), BlockMean(image, 4, 499, 0), 2));
    EXPECT_EQ(painted.pixel(501, 10), qRgb(255, 255, 255));
    EXPECT_EQ(painted.pixel(10, 302), qRgb(255, 255, 255));
}

// A fill writes pixels, then says where: the reduced canvas shows the change after the word, not before it,
// since it draws from the levels.
TEST(LowZoomPaint, ChangedPixelsShowOnceTheDocumentSaysSo)
{
    ViewFixture f(500, 400);
    const QImage image = Noise(3000, 2000);
    ShowAndWaitForLevels(f, image, 0.125f);
    const QImage before = f.Painted();
    {
        Bitmap& picture = *f.doc.CurrentImage();
        std::lock_guard lock(picture.PixelLock());
        QImage& pixels = const_cast<QImage&>(picture.Image());
        for (int y = 800; y < 1000; ++y) {
            for (int x = 1600; x < 1800; ++x)
                pixels.setPixel(x, y, qRgb(0, 0, 255));
        }
    }
    EXPECT_EQ(f.Painted(), before);
    emit f.doc.PixelsChanged({1600, 800, 200, 200});
    const QImage after = f.Painted();
    EXPECT_EQ(after.pixel(210, 110), qRgb(0, 0, 255));
    EXPECT_EQ(after.pixel(199, 99), before.pixel(199, 99)) << "and only there";
    EXPECT_EQ(after.pixel(225, 125), before.pixel(225, 125));

    // A change of the whole picture is built again in the background; the picture itself is drawn meanwhile.
    QSignalSpy ready(f.view.findChild<CPicturePyramid*>(), &CPicturePyramid::Ready);
    const_cast<QImage&>(f.doc.CurrentImage()->Image()).fill(qRgb(0, 128, 0));
    emit f.doc.PixelsChanged(f.doc.ImageArea());
    EXPECT_TRUE(Near(f.Painted().pixel(100, 100), qRgb(0, 128, 0), 1));
    f.doc.UpdateAllViews();
    ASSERT_TRUE(ready.wait(20000));
    EXPECT_TRUE(Near(f.Painted().pixel(100, 100), qRgb(0, 128, 0), 1));
}

// A picture opened while the levels of the one before are being built: that build stops, and the new picture's
// levels follow.
TEST(LowZoomPaint, OpeningDuringABuildShowsTheNewPicture)
{
    QTemporaryDir dir;
    const QString first = dir.filePath("first.bmp");
    const QString second = dir.filePath("second.bmp");
    test::WriteImage(Noise(4000, 3000), first, "bmp");
    QImage green(2500, 1500, QImage::Format_RGB32);
    green.fill(qRgb(0, 160, 0));
    test::WriteImage(green, second, "bmp");

    ViewFixture f(400, 300);
    ASSERT_TRUE(f.doc.OnOpenDocument(first));
    QSignalSpy ready(f.view.findChild<CPicturePyramid*>(), &CPicturePyramid::Ready);
    ASSERT_TRUE(f.doc.OnOpenDocument(second));
    f.doc.m_zoom = 0.125f;
    f.doc.UpdateAllViews();
    ASSERT_TRUE(ready.wait(20000));
    EXPECT_EQ(ready.count(), 1) << "the first picture's build never reported";
    const QImage painted = f.Painted();
    EXPECT_TRUE(Near(painted.pixel(100, 100), qRgb(0, 160, 0), 1));
    EXPECT_EQ(painted.pixel(313, 10), qRgb(255, 255, 255));
}

// A picture with a colour profile is converted only for what is shown, from the levels as from the picture.
TEST(LowZoomPaint, ProfiledPictureIsShownInScreenColours)
{
    ViewFixture f;
    QImage wide(1200, 800, QImage::Format_RGB32);
    wide.fill(qRgb(60, 170, 90));
    wide.setColorSpace(QColorSpace(QColorSpace::AdobeRgb));
    ShowAndWaitForLevels(f, wide, 0.25f);
    const QRgb expected =
        QColorSpace(QColorSpace::AdobeRgb).transformationToColorSpace(QColorSpace::SRgb).map(qRgb(60, 170, 90));
    EXPECT_TRUE(Near(f.Painted().pixel(150, 100), expected, 1));
    EXPECT_EQ(f.doc.CurrentImage()->Image().pixel(150, 100), qRgb(60, 170, 90));
}

TEST(LowZoomPaint, WithoutThreadsTheLevelsAreBuiltInLine)
{
    if (test::kThreadSanitizer)
        GTEST_SKIP() << "no threads in forked children under ThreadSanitizer";
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(
        {
            ViewFixture f(300, 200);
            test::RefuseNewThreads();
            const QImage image = Noise(1600, 1000);
            QSignalSpy ready(f.view.findChild<CPicturePyramid*>(), &CPicturePyramid::Ready);
            f.Show(image, 0.25f);
            std::_Exit(ready.count() == 1 && WrongPixels(f.Painted(), image, 4, 0, 0, {300, 200}) == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
