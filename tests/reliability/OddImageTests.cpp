// Pictures of odd shapes and sizes and outlines at their limit: open, select, fill and save without a crash.
#include "document/VoskaDoc.h"
#include "fill/FillRegion.h"
#include "selection/SelectionMasks.h"
#include "selection/SelectionTools.h"
#include "FillFixtures.h"
#include "RecordingUi.h"
#include "TestImages.h"

#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace voska;

namespace {

using test::SelectRectangle;
using test::SilentNotifier;

// Run's part of a fill: a copy of the current image as the newest position, then the job on this thread.
FillJobResult Fill(CVoskaDoc& doc)
{
    if (!PrepareFillStep(doc))
        return {};
    SilentNotifier notifier;
    FillJobOptions options;
    options.seed = 11;
    return FillRegion(doc, notifier, options);
}

int MarkedPixels(const CVoskaDoc& doc)
{
    const QImage& mask = doc.m_targetMask->Image();
    int marked = 0;
    for (int y = 0; y < mask.height(); ++y)
        for (int x = 0; x < mask.width(); ++x)
            marked += mask.constScanLine(y)[x] != 0;
    return marked;
}

class OddImages : public testing::Test {
protected:
    QTemporaryDir dir;
    test::RecordingUi ui;
    CVoskaDoc doc {ui};

    QString Path(const QString& name) const { return dir.filePath(name); }
    void WriteBytes(const QString& name, const QByteArray& bytes) const
    {
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
};

TEST_F(OddImages, ThinPicturesOpenSelectFillAndSave)
{
    struct Case {
        int width, height;
        QRect selection; // left, top, right and bottom as outline points
        FillJobOutcome outcome;
    };
    const Case cases[] = {
        {1, 1, QRect(QPoint(0, 0), QPoint(1, 1)), FillJobOutcome::NoUsableSource}, // its only pixel is the target
        {1, 40, QRect(QPoint(0, 10), QPoint(1, 14)), FillJobOutcome::Filled},
        {40, 1, QRect(QPoint(10, 0), QPoint(14, 1)), FillJobOutcome::Filled},
        {2, 3, QRect(QPoint(0, 0), QPoint(2, 1)), FillJobOutcome::Filled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        test::WriteImage(test::CoordinateImage(c.width, c.height), Path("thin.png"), "png");
        ASSERT_TRUE(doc.OpenDocumentFile(Path("thin.png")));
        SelectRectangle(doc, c.selection.left(), c.selection.top(), c.selection.right(), c.selection.bottom());
        EXPECT_EQ(MarkedPixels(doc), c.selection.right() - c.selection.left() == 1 && c.selection.bottom() - c.selection.top() == 1
                ? 1 : (c.selection.right() - c.selection.left()) * (c.selection.bottom() - c.selection.top()));
        EXPECT_EQ(Fill(doc).outcome, c.outcome);
        for (const char* extension : {"png", "bmp", "jpg", "gif", "tif"}) {
            const QString path = Path(QStringLiteral("thin-saved.%1").arg(extension));
            ASSERT_TRUE(doc.OnSaveDocument(path)) << extension;
            EXPECT_EQ(QImageReader(path).read().size(), QSize(c.width, c.height)) << extension;
        }
        EXPECT_TRUE(ui.errors.isEmpty());
    }
}

TEST_F(OddImages, PicturesWiderThanAFormatAllowsAreRefusedWithTheMessage)
{
    // JPEG holds at most 65500 pixels a side, GIF 65535; PNG, BMP and TIFF hold this.
    for (QSize size : {QSize(70000, 1), QSize(1, 70000)}) {
        SCOPED_TRACE(testing::Message() << size.width() << " x " << size.height());
        QImage strip(size, QImage::Format_RGB32);
        strip.fill(qRgb(30, 60, 90));
        test::WriteImage(strip, Path("strip.png"), "png");
        ASSERT_TRUE(doc.OpenDocumentFile(Path("strip.png")));
        for (const char* extension : {"jpg", "gif"}) {
            ui.errors.clear();
            const QString path = Path(QStringLiteral("strip.%1").arg(extension));
            EXPECT_FALSE(doc.OnSaveDocument(path)) << extension;
            EXPECT_EQ(ui.errors, QStringList {"保存图像失败！"}) << extension;
            EXPECT_FALSE(QFile::exists(path)) << extension;
        }
        for (const char* extension : {"png", "bmp", "tif"}) {
            const QString path = Path(QStringLiteral("strip.%1").arg(extension));
            ASSERT_TRUE(doc.OnSaveDocument(path)) << extension;
            EXPECT_EQ(QImageReader(path).size(), size) << extension;
        }
    }
}

TEST_F(OddImages, HeadersClaimingTooManyPixelsAreRefused)
{
    // A JPEG whose frame header claims 65000 x 65000 pixels, then nothing.
    const QByteArray jpeg = QByteArray::fromHex("ffd8ffc0000b08fde8fde801011100ffda000801010000003f00ffd9");
    // A BMP header claiming 30000 x 30000 pixels of 24 bits: Qt refuses more than 16384 x 16384 and tells no size.
    QByteArray bmp = QByteArray::fromHex("424d") + QByteArray(12, '\0');
    bmp[10] = 54;
    QByteArray info = QByteArray::fromHex("28000000") + QByteArray::fromHex("30750000") + QByteArray::fromHex("30750000")
        + QByteArray::fromHex("01001800") + QByteArray(24, '\0');
    bmp += info;
    // A GIF with a 65535 x 65535 screen around a 1 x 1 picture; Qt tells its size only when decoding, and
    // its own allocation limit, raised to ours, refuses it then.
    const QByteArray gif = QByteArray::fromHex("474946383961ffffffff800000000000ffffff2c00000000010001000002024401003b");
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* error;
        bool refusedBeforeDecoding; // the picture open before stays
    };
    const Case files[] = {
        {"huge.jpg", jpeg, "图像太大，无法打开：65000 × 65000 像素超过了本程序能处理的 536 百万像素。", true},
        {"huge.bmp", bmp, "不能打开图像！", false},
        {"huge.gif", gif, "不能打开图像！", false},
    };
    for (const auto& [name, bytes, error, refusedBeforeDecoding] : files) {
        SCOPED_TRACE(name);
        test::WriteImage(test::CoordinateImage(8, 8), Path("small.png"), "png");
        ASSERT_TRUE(doc.OpenDocumentFile(Path("small.png")));
        WriteBytes(name, bytes);
        ui.errors.clear();
        EXPECT_FALSE(doc.OpenDocumentFile(Path(name)));
        EXPECT_EQ(ui.errors, QStringList {QString::fromUtf8(error)});
        EXPECT_EQ(doc.CurrentImage() != nullptr, refusedBeforeDecoding);
    }
}

TEST_F(OddImages, OutlineOf8000PointsBuildsMasksAndFills)
{
    test::WriteImage(test::CoordinateImage(300, 200), Path("photo.png"), "png");
    ASSERT_TRUE(doc.OpenDocumentFile(Path("photo.png")));
    // A star of 7999 spikes between radius 6 and 14, closed by its 8000th point.
    for (int i = 0; i < kMaxOutlinePoints - 1; ++i) {
        const double angle = 2 * M_PI * i / (kMaxOutlinePoints - 1);
        const double radius = i % 2 ? 6 : 14;
        ASSERT_TRUE(doc.AppendOutlinePoint(int(std::lround(150 + radius * std::cos(angle))),
            int(std::lround(100 + radius * std::sin(angle)))));
    }
    ASSERT_TRUE(doc.AppendOutlinePoint(doc.m_outline[0].x, doc.m_outline[0].y));
    EXPECT_FALSE(doc.AppendOutlinePoint(0, 0));
    BuildSelectionMasks(doc, {}, false);
    EXPECT_EQ(doc.m_targetBounds, (ImageRect {136, 86, 28, 28}));
    EXPECT_GT(MarkedPixels(doc), 100);
    const FillJobResult result = Fill(doc);
    EXPECT_EQ(result.outcome, FillJobOutcome::Filled);
    EXPECT_EQ(result.filledCount, MarkedPixels(doc));
}

struct ClickHost : ToolHost {
    int beeps = 0;
    ViewPlacement Placement() const override { return {}; }
    int ClientWidth() const override { return 800; }
    int ClientHeight() const override { return 600; }
    void ConfinePointer(const CRect&) override {}
    void ReleasePointer() override {}
    void Repaint() override {}
    void Beep() override { ++beeps; }
};

TEST_F(OddImages, PolygonClicksUntilTheOutlineIsFullThenCloseAndFill)
{
    test::WriteImage(test::CoordinateImage(300, 200), Path("photo.png"), "png");
    ASSERT_TRUE(doc.OpenDocumentFile(Path("photo.png")));
    ClickHost host;
    CSelectionTools tools(doc, host);
    auto click = [&](int x, int y) {
        tools.OnLButtonDown(false, x, y);
        tools.OnLButtonUp();
    };
    // The first click makes two points; every later one adds one, scattered over a small box away from the first.
    click(90, 100);
    for (int i = 1; doc.m_outlineCount < kMaxOutlinePoints; ++i)
        click(100 + i * 37 % 30, 95 + i * 53 % 30);
    EXPECT_EQ(host.beeps, 0);
    click(120, 110);
    EXPECT_EQ(host.beeps, 1);
    EXPECT_EQ(doc.m_outlineCount, kMaxOutlinePoints);
    click(92, 101); // near the first point: closes, and the release builds the masks
    ASSERT_TRUE(IsOutlineClosed(doc));
    EXPECT_EQ(doc.m_outlineCount, kMaxOutlinePoints);
    EXPECT_EQ(doc.m_targetBounds.X, 90);
    EXPECT_GT(MarkedPixels(doc), 0);
    EXPECT_GT(doc.m_sourceRect.Width, 0);
    EXPECT_EQ(Fill(doc).outcome, FillJobOutcome::Filled);
}

} // namespace
