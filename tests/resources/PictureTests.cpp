// Checks that the compiled-in picture strips and icons load and are cut into the cells the ribbon expects.
#include "VoskaResources.h"

#include <QImage>
#include <QImageReader>

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <vector>

namespace {

// Expected geometry of one strip, in pixels at normal scale. Cells count from 0 at the left; those
// listed in `usedCells` must show something and the rest must be blank, so adding or removing an
// icon means changing this list too.
struct StripLayout {
    const char* name;
    int cellSize;
    int cellCount;
    std::vector<int> usedCells;
};

const StripLayout Strips[] = {
    {"110", 16, 23, {9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22}},
    {"111", 32, 22, {2, 3, 4, 5, 6, 7, 8, 10, 12, 13, 14, 15, 16, 19, 20, 21}},
    {"114", 32, 14, {1, 2, 3}},
    {"115", 16, 16, {1, 2, 3, 15}},
    {"112", 26, 1, {0}},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// `StripLayout`.
void PrintTo(const StripLayout& strip, std::ostream* out)
{
    *out << "bitmap " << strip.name;
}

// Counts the pixels of `area` whose alpha is at least `minimumAlpha`.
int CountPixels(const QImage& image, const QRect& area, int minimumAlpha)
{
    // One known format makes each pixel a QRgb, which the cast below relies on whatever format the
    // file was decoded to.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    int count = 0;
    for (int y = area.top(); y < area.top() + area.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = area.left(); x < area.left() + area.width(); ++x)
            count += qAlpha(row[x]) >= minimumAlpha ? 1 : 0;
    }
    return count;
}

// A failed read is recorded without stopping the test and gives a null image, so callers assert on
// the result before measuring it.
QImage Load(const QString& path)
{
    QImageReader reader(path);
    QImage image = reader.read();
    EXPECT_FALSE(image.isNull()) << path.toStdString() << ": " << reader.errorString().toStdString();
    return image;
}

class PictureStrip : public ::testing::TestWithParam<StripLayout> {
protected:
    static void SetUpTestSuite() { InitVoskaResources(); }
};

TEST_P(PictureStrip, HasItsCellLayoutAndDrawsExactlyTheUsedCellsAtBothScales)
{
    const StripLayout& strip = GetParam();
    for (const int scale : {1, 2}) {
        const QString path = QStringLiteral(":/pictures/%1%2.png").arg(strip.name, scale == 1 ? "" : "@2x");
        SCOPED_TRACE(path.toStdString());
        const QImage image = Load(path);
        ASSERT_FALSE(image.isNull());
        // QImage sizes are in device pixels, so they double too: strip 111 is 32 * 22 = 704 wide,
        // then 64 * 22 = 1408.
        const int side = strip.cellSize * scale;
        EXPECT_EQ(image.width(), side * strip.cellCount);
        EXPECT_EQ(image.height(), side);
        EXPECT_TRUE(image.hasAlphaChannel());
        // Qt reads the "@2x" name as a device pixel ratio, which is what keeps the icons crisp.
        EXPECT_EQ(image.devicePixelRatio(), scale);
        for (int cell = 0; cell < strip.cellCount; ++cell) {
            const QRect area(cell * side, 0, side, side);
            const bool used = std::ranges::find(strip.usedCells, cell) != strip.usedCells.end();
            // The two thresholds differ on purpose: a used cell needs at least one fully opaque
            // pixel, while a single faint pixel of alpha 1 fails an unused one.
            if (used)
                EXPECT_GT(CountPixels(image, area, 255), 0) << "cell " << cell << " is empty";
            else
                EXPECT_EQ(CountPixels(image, area, 1), 0) << "unused cell " << cell << " is not transparent";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Ribbon, PictureStrip, ::testing::ValuesIn(Strips),
                         [](const auto& info) { return std::string("Bitmap") + info.param.name; });

TEST(ApplicationIcon, EveryThemeSizeLoadsSquareAndDrawn)
{
    // This test has no fixture, so it registers the resources itself and also passes when run
    // alone.
    InitVoskaResources();
    for (const int size : {16, 32, 48, 64, 128, 256}) {
        const QString path = QStringLiteral(":/icons/hicolor/%1x%1/apps/org.dovlek.voska.png").arg(size);
        SCOPED_TRACE(path.toStdString());
        const QImage image = Load(path);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), QSize(size, size));
        EXPECT_TRUE(image.hasAlphaChannel());
        // More than a third must be fully opaque: for size 16, 256 / 3 rounds down to 85, so at
        // least 86 pixels.
        EXPECT_GT(CountPixels(image, image.rect(), 255), size * size / 3);
    }
}

} // namespace
