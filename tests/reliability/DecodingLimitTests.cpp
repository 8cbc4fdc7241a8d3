// Pictures right at the decoding limit: one just under it opens and takes eight fills, one just over it is refused.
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

// 10240 x 10240 pixels at four bytes are exactly the limit.
constexpr int kSide = 10240;
static_assert(qint64(kSide) * kSide * 4 == kMaxDecodedBytes);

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

TEST(DecodingLimit, JustUnderTheLimitOpensAndTakesEightFills)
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
        ASSERT_TRUE(PrepareFillSlot(doc));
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
    // Eight history images of 400 MB and the masks; far more would mean images are kept that should be gone.
    EXPECT_LT(peak, 6000);
}

TEST(DecodingLimit, JustOverTheLimitIsRefused)
{
    // One byte a pixel keeps the file cheap to make; the limit counts four bytes a pixel whatever the format.
    QTemporaryDir dir;
    const QString path = dir.filePath("over.png");
    WriteFlatPicture(path, kSide, kSide + 1, QImage::Format_Grayscale8);
    test::RecordingUi ui;
    CVoskaDoc doc(ui);
    EXPECT_FALSE(doc.OpenDocumentFile(path));
    EXPECT_EQ(ui.errors, QStringList {"不能打开图像！"});
    EXPECT_EQ(doc.CurrentImage(), nullptr);
    EXPECT_EQ(doc.m_targetMask, nullptr);

    // The same picture one row shorter is within the limit and opens.
    WriteFlatPicture(path, kSide, kSide, QImage::Format_Grayscale8);
    ui.errors.clear();
    EXPECT_TRUE(doc.OpenDocumentFile(path));
    EXPECT_TRUE(ui.errors.isEmpty());
}

} // namespace
