// Large pictures: 100 megapixels open and take eight fills in little more than their own memory; a picture the memory
// there is cannot hold is refused before it is decoded, with the figures.
#include "document/VoskaDoc.h"
#include "fill/FillRegion.h"
#include "selection/SelectionMasks.h"
#include "FillFixtures.h"
#include "RecordingUi.h"

#include <QImageWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iostream>
#include <sys/resource.h>

using namespace voska;

namespace {

constexpr int kSide = 10240;

using test::SelectRectangle;
using test::SilentNotifier;

// A flat grey picture with a small red square at (100, 100), written quickly: it compresses to almost nothing.
void WriteFlatPicture(const QString& path, int width, int height, QImage::Format format)
{
    QImage image(width, height, format);
    image.fill(qRgb(128, 128, 128));
    for (int y = 100; y < 104; ++y)
        for (int x = 100; x < 104; ++x)
            image.setPixel(x, y, format == QImage::Format_Grayscale8 ? 200 : qRgb(255, 0, 0));
    QImageWriter writer(path, "png");
    writer.setQuality(90); // light compression
    ASSERT_TRUE(writer.write(image)) << writer.errorString().toStdString();
}

long PeakResidentMegabytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

TEST(DecodingLimit, HundredMegapixelsOpenAndTakeEightFills)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("under.png");
    WriteFlatPicture(path, kSide, kSide - 1, QImage::Format_RGB32);
    test::RecordingUi ui;
    CVoskaDoc doc(ui);
    ASSERT_TRUE(doc.OpenDocumentFile(path));
    ASSERT_EQ(doc.CurrentImage()->Image().size(), QSize(kSide, kSide - 1));

    SilentNotifier notifier;
    for (int fill = 0; fill < 8; ++fill) {
        SCOPED_TRACE(fill);
        SelectRectangle(doc, 100, 100, 104, 104);
        ASSERT_TRUE(PrepareFillStep(doc));
        FillJobOptions options;
        options.seed = std::uint64_t(fill);
        const FillJobResult result = FillRegion(doc, notifier, options);
        EXPECT_EQ(result.outcome, FillJobOutcome::Filled);
        EXPECT_EQ(result.filledCount, 16);
        EXPECT_EQ(doc.CurrentImage()->Image().pixel(101, 101), qRgb(128, 128, 128));
    }
    EXPECT_EQ(doc.m_historyPos, 8u);
    EXPECT_TRUE(ui.errors.isEmpty());
    const long peak = PeakResidentMegabytes();
    testing::Test::RecordProperty("peak_resident_megabytes", int(peak));
    std::cout << "peak resident memory after eight fills: " << peak << " MB\n";
    // The picture's 400 MB, its masks and what decoding needed; the steps keep only the holes' surroundings.
    EXPECT_LT(peak, 1500);
}

std::int64_t HundredMegabytes()
{
    return 100 << 20;
}

TEST(DecodingLimit, APictureTheMemoryCannotHoldIsRefusedBeforeDecoding)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("large.png");
    WriteFlatPicture(path, 5000, 4000, QImage::Format_Grayscale8);
    test::RecordingUi ui;
    CVoskaDoc doc(ui);
    doc.SetMemoryProbe(&HundredMegabytes);
    EXPECT_FALSE(doc.OpenDocumentFile(path));
    EXPECT_EQ(ui.errors, QStringList {"图像太大，无法打开：5000 × 4000 像素需要约 140 MB 内存，而目前可用的只有约 100 MB。"});
    EXPECT_EQ(doc.CurrentImage(), nullptr);
    EXPECT_EQ(doc.m_targetMask, nullptr);

    // A picture that fits opens; then the large one is refused again and the open one stays.
    const QString small = dir.filePath("small.png");
    WriteFlatPicture(small, 2000, 1500, QImage::Format_Grayscale8); // makes way for 21 MB, not enough
    ui.errors.clear();
    EXPECT_TRUE(doc.OpenDocumentFile(small));
    EXPECT_TRUE(ui.errors.isEmpty());
    EXPECT_FALSE(doc.OpenDocumentFile(path));
    ASSERT_NE(doc.CurrentImage(), nullptr);
    EXPECT_EQ(doc.CurrentImage()->GetWidth(), 2000);
    EXPECT_EQ(doc.GetTitle(), QString("small.png"));
}

} // namespace
