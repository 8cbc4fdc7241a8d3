// A picture opened from a JPEG and saved as JPEG keeps the original's blocks: outside the MCUs the fills changed it
// decodes as the original did, with the original's tables, sampling, mode and restart interval; where the blocks
// cannot be kept, the whole picture is encoded anew and the user is told why.
#include "document/VoskaDoc.h"
#include "fill/FillRegion.h"
#include "framework/imageio/ImageCodecs.h"
#include "framework/imageio/ImageMetadata.h"
#include "framework/StringTable.h"
#include "FillFixtures.h"
#include "FillProcess.h"
#include "RecordingUi.h"
#include "TestJpegs.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace voska;
using namespace voska::test;

namespace {

// One encoding to write and run through the kept-blocks test. Width and height are those of the
// coded picture before its orientation is applied, so with orientation 6 a 240x176 case opens as
// 176x240.
struct KindCase {
    const char* name;
    JpegKind kind;
    int width; // stored
    int height;
};

// The JpegKind values are positional, so a field added or moved there changes what these rows
// mean. An empty kind is 4:2:0. 240x176 divides into whole 16x16 MCUs, 15 by 11, while 203x117
// leaves 11 columns and 5 rows over and so tests partly filled MCUs at the right and bottom edges.
const KindCase kKindCases[] = {
    {"4:2:0", {}, 240, 176},
    {"4:2:2", {2, 1}, 240, 176},
    {"4:4:4", {1, 1}, 240, 176},
    {"grey", {1, 1, true}, 240, 176},
    {"progressive", {2, 2, false, false, true}, 240, 176},
    {"restart markers", {2, 2, false, false, false, 3}, 240, 176},
    {"orientation 6", {2, 2, false, false, false, 0, 6}, 240, 176},
    {"size not a multiple of 16", {}, 203, 117},
};

// Where an upright pixel lies in the stored layout, for the orientations the cases use.
QPoint StoredPoint(QPoint upright, const QSize& stored, int orientation)
{
    // Orientation 6 is shown turned a quarter clockwise, so upright x runs up the stored rows.
    // With a stored height of 176, upright (0, 0) lies at stored (0, 175) and upright (175, 0) at
    // stored (0, 0). Any other orientation falls through unchanged, which is right only for 1.
    return orientation == 6 ? QPoint(upright.y(), stored.height() - 1 - upright.x()) : upright;
}

// One editing session on an opened file. The ui must stay declared before doc, because members are
// initialised in declaration order and doc is built from it.
struct Retouch {
    RecordingUi ui;
    CVoskaDoc doc {ui};
    SilentNotifier notifier;
    std::vector<QRect> filled; // upright

    ::testing::AssertionResult Open(const QString& path)
    {
        return doc.OpenDocumentFile(path) ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "open";
    }
    void Fill(const QRect& rect, unsigned seed)
    {
        // QRect::right() and bottom() name the last pixel inside, while the selection takes the
        // edge after it, hence the added 1.
        SelectRectangle(doc, rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1);
        // A failed ASSERT leaves only this function, not the calling test, so a fill that did not
        // happen is never recorded in `filled`.
        ASSERT_TRUE(PrepareFillStep(doc));
        FillJobOptions options;
        options.seed = seed;
        ASSERT_EQ(FillRegion(doc, notifier, options).outcome, FillJobOutcome::Filled);
        filled.push_back(rect);
    }
    // Two small fills, placed by the share of the picture's size.
    void FillTwoSpots()
    {
        // The size is the upright one, so the spots follow the picture as shown. For 240x176 they
        // start at (48, 44) and (144, 105). The fixed seeds let a second session repeat the same
        // fills.
        const QSize size = doc.CurrentImage()->Image().size();
        Fill(QRect(size.width() / 5, size.height() / 4, 22, 18), 1);
        Fill(QRect(size.width() * 3 / 5, size.height() * 3 / 5, 17, 21), 2);
    }
    void UndoAll()
    {
        // Steps back until no earlier step is left, however many steps the fills made.
        while (doc.StepBeforeCurrent())
            doc.OnEditUndo();
    }
};

// The stored pixels a re-encoded MCU and one chroma sample around it may reach, for every fill.
QImage MayChange(const std::vector<QRect>& filled, const JpegFacts& facts, int orientation)
{
    const QSize stored(facts.width, facts.height);
    // The first component's factors give the MCU size, as the other components are taken to have
    // factors of 1. One chroma sample then covers sampleW by sampleH pixels, which is also the
    // margin added below.
    const int sampleW = facts.sampling[0][0];
    const int sampleH = facts.sampling[0][1];
    const int mcuW = 8 * sampleW;
    const int mcuH = 8 * sampleH;
    QImage mask(stored, QImage::Format_Grayscale8);
    mask.fill(0);
    for (const QRect& rect : filled) {
        // The turn for orientation 6 makes the upright top-left corner the lower one in the stored
        // layout, so the corners arrive in reversed vertical order and need normalizing before
        // left and top are used.
        const QRect bounds = QRect(StoredPoint(rect.topLeft(), stored, orientation),
                                   StoredPoint(rect.bottomRight(), stored, orientation))
                                 .normalized();
        // Integer division rounds down to the MCU's start, and right and bottom below are
        // exclusive ends. In 4:2:0, a fill over columns 48 to 69 gives left 48 - 2 = 46 and right
        // (4 + 1) * 16 + 2 = 82.
        const int left = bounds.left() / mcuW * mcuW - sampleW;
        const int top = bounds.top() / mcuH * mcuH - sampleH;
        const int right = (bounds.right() / mcuW + 1) * mcuW + sampleW;
        const int bottom = (bounds.bottom() / mcuH + 1) * mcuH + sampleH;
        // The margin can pass the picture's edge, and so can the last MCU when the size is not a
        // multiple of it, so both ranges are clamped before writing to the mask.
        for (int y = std::max(0, top); y < std::min(stored.height(), bottom); ++y)
            std::fill_n(mask.scanLine(y) + std::max(0, left), std::min(stored.width(), right) - std::max(0, left), 255);
    }
    return mask;
}

// How many pixels outside `mayChange` differ, and the PSNR of `decoded` against `expected` inside it.
struct Comparison {
    qint64 changedOutside = 0;
    double psnrInside = 0;
};

// All four images must have the same size and the stored layout, since one pair of coordinates
// indexes them all. The mask is read as raw bytes, so it must have 8 bits per pixel.
Comparison Compare(const QImage& original, const QImage& decoded, const QImage& expected, const QImage& mayChange)
{
    Comparison result;
    double squares = 0;
    qint64 samples = 0;
    const QImage a = original.convertToFormat(QImage::Format_RGB32);
    const QImage b = decoded.convertToFormat(QImage::Format_RGB32);
    const QImage c = expected.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb out = b.pixel(x, y);
            if (!mayChange.constScanLine(y)[x]) {
                // Outside the mask there is no tolerance: a difference of one level in one channel
                // counts the pixel. The 0xffffff mask drops the unused top byte of RGB32.
                result.changedOutside += (a.pixel(x, y) ^ out) & 0xffffff ? 1 : 0;
                continue;
            }
            const QRgb want = c.pixel(x, y);
            for (const int shift : {0, 8, 16}) {
                const double d = int((out >> shift) & 0xff) - int((want >> shift) & 0xff);
                squares += d * d;
                ++samples;
            }
        }
    }
    // No error, or no pixel inside the mask, would divide by zero, so 99 stands for a perfect
    // match. The limit of 30 dB used below equals a mean squared error of about 65, or some 8
    // levels per channel.
    result.psnrInside = squares == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * double(samples) / squares);
    return result;
}

QByteArray Bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool Copy(const QString& from, const QString& to)
{
    // QFile::copy refuses to overwrite an existing file, so the target goes first. The result is
    // ignored because the target may not exist.
    QFile::remove(to);
    return QFile::copy(from, to);
}

} // namespace

TEST(JpegBlocks, EveryKindKeepsItsBlocksOutsideTheFills)
{
    for (const KindCase& kindCase : kKindCases) {
        SCOPED_TRACE(kindCase.name);
        const QTemporaryDir dir;
        const QString original = dir.filePath("original.jpg");
        WriteJpeg(PhotoLike(kindCase.width, kindCase.height), kindCase.kind, original);
        const QImage originalPixels = DecodeStored(original);
        const JpegFacts originalFacts = ReadJpegFacts(original);
        ASSERT_FALSE(originalPixels.isNull());

        Retouch retouch;
        ASSERT_TRUE(retouch.Open(original));
        retouch.FillTwoSpots();
        const QString saved = dir.filePath("saved.jpg");
        ASSERT_TRUE(retouch.doc.OnSaveDocument(saved));
        // A fallback to whole encoding would leave a warning here, so an empty list shows that the
        // blocks were kept by the intended path.
        EXPECT_TRUE(retouch.ui.warnings.isEmpty()) << qPrintable(retouch.ui.warnings.join('\n'));

        const JpegFacts facts = ReadJpegFacts(saved);
        EXPECT_EQ(facts.width, originalFacts.width);
        EXPECT_EQ(facts.height, originalFacts.height);
        EXPECT_EQ(facts.sampling, originalFacts.sampling);
        EXPECT_EQ(facts.quantTables, originalFacts.quantTables);
        EXPECT_EQ(facts.progressive, originalFacts.progressive);
        EXPECT_EQ(facts.restartInterval, originalFacts.restartInterval);
        MetadataLosses losses;
        EXPECT_EQ(ReadImageMetadata(saved, &losses).orientation, kindCase.kind.orientation);

        const int orientation = kindCase.kind.orientation;
        // The document holds the picture upright, while the comparison works in the stored layout.
        // Orientation 8 is the opposite quarter turn to 6 and so undoes it; 1 leaves the picture
        // alone.
        const QImage filledStored = Upright(retouch.doc.CurrentImage()->Image(), orientation == 6 ? 8 : 1);
        const Comparison comparison = Compare(originalPixels, DecodeStored(saved), filledStored,
                                              MayChange(retouch.filled, facts, orientation));
        EXPECT_EQ(comparison.changedOutside, 0);
        EXPECT_GT(comparison.psnrInside, 30.0);

        // The same picture saved over the file it went to: the same bytes.
        const QString again = dir.filePath("again.jpg");
        ASSERT_TRUE(Copy(saved, again));
        // A fresh session repeats the seeded fills and saves twice to one path, first over a copy
        // of the earlier result, then over its own output. Equal bytes require both the fills and
        // the encoding to be repeatable, and no loss to build up from save to save.
        Retouch resave;
        ASSERT_TRUE(resave.Open(original));
        resave.FillTwoSpots();
        ASSERT_TRUE(resave.doc.OnSaveDocument(again));
        ASSERT_TRUE(resave.doc.OnSaveDocument(again));
        EXPECT_EQ(Bytes(again), Bytes(saved));

        // Every fill undone: the original's pixels everywhere.
        retouch.UndoAll();
        const QString undone = dir.filePath("undone.jpg");
        ASSERT_TRUE(retouch.doc.OnSaveDocument(undone));
        // An all-zero mask makes every pixel subject to the exact comparison. The third image is
        // then never consulted.
        QImage nowhere(originalPixels.size(), QImage::Format_Grayscale8);
        nowhere.fill(0);
        EXPECT_EQ(Compare(originalPixels, DecodeStored(undone), originalPixels, nowhere).changedOutside, 0);
    }
}

TEST(JpegBlocks, KeepsTheSizeOfTheOriginal)
{
    const QTemporaryDir dir;
    const QString original = dir.filePath("original.jpg");
    WriteJpeg(PhotoLike(640, 480), {}, original);
    Retouch retouch;
    ASSERT_TRUE(retouch.Open(original));
    retouch.FillTwoSpots();
    const QString saved = dir.filePath("saved.jpg");
    ASSERT_TRUE(retouch.doc.OnSaveDocument(saved));
    const double ratio = double(QFileInfo(saved).size()) / double(QFileInfo(original).size());
    // At 640x480 the two spots touch 4 MCUs each, 8 out of 40 * 30 = 1200, so the file size should
    // hardly move.
    EXPECT_NEAR(ratio, 1.0, 0.02);
}

TEST(JpegBlocks, FallsBackToAWholeEncodingAndSaysWhy)
{
    const auto line = [](unsigned reason) { return LoadString(IDS_JPEG_BLOCKS_NOT_KEPT).arg(LoadString(reason)); };
    struct FallbackCase {
        const char* name;
        JpegKind kind;
        // Runs after both the opening and the fill, just before the save, so it alters the
        // conditions the save meets and not those of the opening.
        std::function<void(Retouch&, const QString& original)> afterOpen;
        QString warning; // empty: none
    };
    // The first case rewrites the file with the same dimensions, so comparing width and height
    // alone would not reveal the change. CMYK needs no later step, as the kind itself rules the
    // blocks out. Turning the feature off is the user's own choice and therefore gives no warning.
    const FallbackCase cases[] = {
        {"changed on disk since open", {},
            [](Retouch&, const QString& original) { WriteJpeg(PhotoLike(160, 128), {2, 2, false, false, false, 0, 1, 80}, original); },
            line(IDS_JPEG_ORIGIN_CHANGED)},
        {"gone from disk", {}, [](Retouch&, const QString& original) { QFile::remove(original); },
            line(IDS_JPEG_ORIGIN_UNREADABLE)},
        {"CMYK", {1, 1, false, true}, [](Retouch&, const QString&) {}, line(IDS_JPEG_ORIGIN_KIND)},
        {"too little memory", {},
            [](Retouch& retouch, const QString&) { retouch.doc.SetMemoryProbe([] { return std::int64_t(4096); }); },
            line(IDS_JPEG_ORIGIN_MEMORY)},
        {"turned off", {}, [](Retouch& retouch, const QString&) { retouch.doc.SetKeepJpegBlocks(false); }, QString()},
    };
    for (const FallbackCase& fallback : cases) {
        SCOPED_TRACE(fallback.name);
        const QTemporaryDir dir;
        const QString original = dir.filePath("original.jpg");
        WriteJpeg(PhotoLike(160, 128), fallback.kind, original);
        Retouch retouch;
        ASSERT_TRUE(retouch.Open(original));
        retouch.Fill(QRect(40, 30, 20, 20), 1);
        fallback.afterOpen(retouch, original);
        const QString saved = dir.filePath("saved.jpg");
        ASSERT_TRUE(retouch.doc.OnSaveDocument(saved));
        // Comparing whole lists also rejects a second or unrelated warning beside the expected
        // one.
        EXPECT_EQ(retouch.ui.warnings, fallback.warning.isEmpty() ? QStringList() : QStringList {fallback.warning});
        // Quality 100 with full-resolution chroma, as every other save.
        const JpegFacts facts = ReadJpegFacts(saved);
        for (const auto& sampling : facts.sampling)
            EXPECT_EQ(sampling, (std::array<int, 2> {1, 1}));
        ASSERT_FALSE(facts.quantTables.empty());
        // Quality 100 scales the quantization entries down to 1, so the first entry tells this
        // encoding from one that reused a coarser table.
        EXPECT_EQ(facts.quantTables[0][0], 1u);
    }
}

TEST(JpegBlocks, CommandLineKeepsTheBlocksUnlessTheOptionOrTheSettingSaysOtherwise)
{
    struct CommandCase {
        const char* name;
        QStringList options;
        const char* setting; // [Save] KeepJpegBlocks, or none
        bool keeps;
    };
    const CommandCase cases[] = {
        {"by default", {}, nullptr, true},
        {"--jpeg-reencode", {"--jpeg-reencode"}, nullptr, false},
        {"KeepJpegBlocks=0", {}, "0", false},
        {"KeepJpegBlocks=1", {}, "1", true},
    };
    const QTemporaryDir dir;
    const QString original = dir.filePath("original.jpg");
    WriteJpeg(PhotoLike(160, 128), {}, original);
    for (const CommandCase& command : cases) {
        SCOPED_TRACE(command.name);
        // Each run gets its own empty configuration folder, so neither the developer's settings
        // nor those of the previous case can decide the result.
        const QTemporaryDir config;
        if (command.setting) {
            ASSERT_TRUE(QDir(config.path()).mkpath("Dovlek"));
            // The file is closed, and its contents flushed, when this object goes out of scope at
            // the end of the block, before the program starts and reads it.
            QFile settings(config.filePath("Dovlek/Voska.conf"));
            ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
            settings.write(QByteArray("[Save]\nKeepJpegBlocks=") + command.setting + "\n");
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_CONFIG_HOME", config.path());
        const QString saved = dir.filePath("saved.jpg");
        // The cases share one output name, so the previous result is removed lest it be mistaken
        // for this run's.
        QFile::remove(saved);
        const Outcome outcome = RunVoskaFill(
            QStringList {original, saved, "--rect", "40,30,20,20", "--seed", "1", "--quiet"} + command.options, environment);
        ASSERT_EQ(outcome.exitCode, 0) << qPrintable(outcome.errors);
        const std::array<int, 2> luma = ReadJpegFacts(saved).sampling.at(0);
        // The original is 2x2 and a whole encoding writes 1x1, so the luma factors tell the two
        // paths apart. The outer parentheses keep the macro from splitting its argument at the
        // commas inside the braces.
        EXPECT_EQ(luma, (command.keeps ? std::array<int, 2> {2, 2} : std::array<int, 2> {1, 1}));
    }
}
