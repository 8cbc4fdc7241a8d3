// The fill job body: inputs from the document, progress and done, stop, and what is written back.
#include "document/VoskaDoc.h"
#include "fill/FillRegion.h"
#include "fill/core/FillCore.h"
#include "selection/SelectionMasks.h"
#include "FillFixtures.h"
#include "RecordingUi.h"
#include "RefuseThreads.h"
#include "TestImages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

using namespace voska;

namespace {

// Counts a job's notifications and keeps its last result. PostDone reads the document, so doc must
// be set before a fill runs.
struct RecordingNotifier : FillNotifier {
    int progress = 0;
    int done = 0;
    bool busyAtDone = true;
    const CVoskaDoc* doc = nullptr;
    FillJobResult result;
    void PostProgress() override { ++progress; }
    void PostDone(const FillJobResult& r) override
    {
        ++done;
        result = r;
        // Sampled inside the call, which shows whether the busy flag was already cleared when done
        // was posted, not merely some time later.
        busyAtDone = doc->m_busy;
    }
};

// A document holding `image`, as a fill finds it.
struct FillDoc {
    test::RecordingUi ui;
    CVoskaDoc doc {ui};
    RecordingNotifier notifier;
    QImage original;

    explicit FillDoc(const QImage& image)
        : original(image)
    {
        // Points into this same object, so a FillDoc has to stay where it is: a copy's notifier
        // would still look at the first document.
        notifier.doc = &doc;
        doc.m_image = std::make_unique<Bitmap>(image);
        // Both masks have the image's size and one byte per pixel. Nonzero marks a pixel to fill
        // in the target mask and a forbidden pixel in the source mask.
        doc.m_targetMask = Bitmap::Create(image.width(), image.height(), PixelFormat8bppIndexed);
        doc.m_sourceMask = Bitmap::Create(image.width(), image.height(), PixelFormat8bppIndexed);
    }
    void SelectRectangle(int x0, int y0, int x1, int y1) { test::SelectRectangle(doc, x0, y0, x1, y1); }
    FillJobResult Fill(std::int64_t stopBefore = -1, fill::FillMethod method = fill::FillMethod::Standard)
    {
        // The seed is fixed so that two fills of equal documents can be compared. A stopBefore of
        // -1 lets the job run to its end.
        FillJobOptions options;
        options.seed = 1234;
        options.stopBeforePixel = stopBefore;
        options.method = method;
        return FillRegion(doc, notifier, options);
    }
    const QImage& Result() const { return doc.CurrentImage()->Image(); }
    bool InTarget(int x, int y) const { return doc.m_targetMask->Image().constScanLine(y)[x] != 0; }
    // Pixels outside the target region are the original's, byte for byte; returns how many inside changed.
    int CheckOutsideUnchanged() const
    {
        const QImage& result = Result();
        // Whole bytes per pixel: 24 bits give 3 and 64 give 8. One bit would give 0, raised to 1,
        // but such images are compared by index below.
        const int bytes = std::max(1, result.depth() / 8);
        int changedInside = 0;
        for (int y = 0; y < result.height(); ++y)
            for (int x = 0; x < result.width(); ++x) {
                // Under 8 bits several pixels share a byte, so a byte comparison would mix in
                // neighbours; the palette index is compared instead.
                const bool same = result.depth() < 8 ? result.pixelIndex(x, y) == original.pixelIndex(x, y)
                    : std::memcmp(result.constScanLine(y) + x * bytes, original.constScanLine(y) + x * bytes, size_t(bytes)) == 0;
                // A filled pixel may happen to get its old value back, so the count is a lower
                // bound on the pixels written. Callers therefore compare it with a limit, not for
                // equality.
                if (InTarget(x, y))
                    changedInside += !same;
                else
                    EXPECT_TRUE(same) << "outside pixel changed at " << x << "," << y;
            }
        return changedInside;
    }
};

// Noise over stripes, so that filled pixels differ from the object they replace.
QImage Textured(int width, int height, QImage::Format format)
{
    // Drawn in one format and converted at the end, so that the formats under test start from the
    // same picture. Alpha runs from 100 to 255, which lets a test tell whose alpha a pixel
    // received.
    QImage image(width, height, QImage::Format_ARGB32);
    // The fixed seed gives equal pictures for equal arguments; tests that build two documents rely
    // on it.
    std::mt19937 random(7);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgba((x * 7) % 256, int(random() % 256), (y * 5) % 256, 100 + int(random() % 156)));
    return image.convertToFormat(format);
}

// A flat image with a red block at (40, 30)-(60, 50).
QImage FlatWithObject(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(qRgb(30, 120, 200));
    for (int y = 30; y < 50; ++y)
        for (int x = 40; x < 60; ++x)
            image.setPixel(x, y, qRgb(255, 0, 0));
    return image;
}

// Marks exactly `count` target pixels, row by row from (10, 10) in rows of `rowLength`, without an outline.
void MarkTargets(CVoskaDoc& doc, int count, int rowLength)
{
    QImage& mask = const_cast<QImage&>(doc.m_targetMask->Image());
    // With rows of 201, pixel 200 is at (210, 10) and pixel 201 starts the next row at (10, 11).
    for (int i = 0; i < count; ++i)
        mask.scanLine(10 + i / rowLength)[10 + i % rowLength] = 255;
    // The height is rounded up to cover a partly filled last row: 250 targets in rows of 201 give
    // (250 + 200) / 201 = 2.
    doc.m_targetBounds = {10, 10, rowLength, (count + rowLength - 1) / rowLength};
    doc.m_sourceRect = {0, 0, 20, 5}; // a flat strip above the targets: every search ends at distance 0
}

} // namespace

TEST(FillJob, ProgressNotificationsFollowTheOnePercentRule)
{
    struct Case {
        int count;
        // For 250 the step is 2 and the remainder 50 adds 25 calls to the 100; for 10050 the step
        // is 100 and the remainder 50 adds one.
        int expected;
    };
    // N >= 100: 100 + ceil((N mod 100) / floor(N / 100)); below 100 a notification before every pixel.
    const Case cases[] = {{100, 100}, {250, 125}, {199, 199}, {10050, 101}, {7, 7}};
    for (const Case& c : cases) {
        QImage flat(240, 70, QImage::Format_RGB32);
        flat.fill(qRgb(9, 9, 9));
        FillDoc d(flat);
        MarkTargets(d.doc, c.count, 201);
        const FillJobResult result = d.Fill();
        EXPECT_EQ(result.outcome, FillJobOutcome::Filled) << c.count;
        EXPECT_EQ(result.filledCount, c.count);
        EXPECT_EQ(d.notifier.progress, c.expected) << c.count;
        EXPECT_EQ(d.notifier.done, 1);
        EXPECT_FALSE(d.notifier.busyAtDone);
    }
}

TEST(FillJob, JobsThatEndAtOnceChangeNothing)
{
    struct Case {
        const char* name;
        ImageRect source; // after the selection's own
        bool forbidAll;
        bool clearTarget;
        FillJobOutcome outcome;
    };
    // The partly outside area would end at column 230 and row 140 of a 200 by 120 image; the empty
    // one lies inside it but is 0 wide.
    const Case cases[] = {
        {"empty target", {}, false, true, FillJobOutcome::EmptyTarget},
        {"all sources forbidden", {}, true, false, FillJobOutcome::NoUsableSource},
        {"source partly outside", {150, 100, 80, 40}, false, false, FillJobOutcome::UnreadableArea},
        {"empty source area", {10, 10, 0, 10}, false, false, FillJobOutcome::UnreadableArea},
    };
    for (const Case& c : cases) {
        FillDoc d(Textured(200, 120, QImage::Format_RGB32));
        d.SelectRectangle(80, 40, 110, 70);
        // Tested with or, so that the area of width 0 and height 10 still replaces the selection's
        // own; a default rectangle, 0 by 0, leaves it.
        if (c.source.Width || c.source.Height)
            d.doc.m_sourceRect = c.source;
        if (c.forbidAll)
            const_cast<QImage&>(d.doc.m_sourceMask->Image()).fill(255);
        if (c.clearTarget)
            const_cast<QImage&>(d.doc.m_targetMask->Image()).fill(0);
        EXPECT_EQ(FindNothingToFill(TakeFillJobInputs(d.doc)), c.outcome) << c.name;
        EXPECT_EQ(d.Fill().outcome, c.outcome) << c.name;
        EXPECT_EQ(d.notifier.progress, 0) << c.name;
        EXPECT_EQ(d.notifier.done, 1) << c.name;
        EXPECT_EQ(d.Result(), d.original) << c.name;
    }
}

TEST(FillJob, JobsWithWorkToDoAreNotMistakenForEmptyOnes)
{
    FillDoc d(Textured(200, 120, QImage::Format_RGB32));
    d.SelectRectangle(80, 40, 110, 70);
    EXPECT_EQ(FindNothingToFill(TakeFillJobInputs(d.doc)), std::nullopt);
    // One target pixel and one allowed source pixel are enough.
    QImage& target = const_cast<QImage&>(d.doc.m_targetMask->Image());
    QImage& source = const_cast<QImage&>(d.doc.m_sourceMask->Image());
    target.fill(0);
    source.fill(255);
    target.scanLine(70)[109] = 255;
    // The allowed pixel is the first of the source area and the target lies near the far corner of
    // the selection, so a scan that skipped an edge of either could miss it.
    source.scanLine(d.doc.m_sourceRect.Y)[d.doc.m_sourceRect.X] = 0;
    EXPECT_EQ(FindNothingToFill(TakeFillJobInputs(d.doc)), std::nullopt);
    EXPECT_EQ(d.Fill().outcome, FillJobOutcome::Filled);
}

TEST(FillJob, HelperThreadTheSystemRefusesGivesTheSameFill)
{
    if (test::kThreadSanitizer)
        GTEST_SKIP() << "no threads in forked children under ThreadSanitizer";
    for (const fill::FillMethod method : {fill::FillMethod::Standard, fill::FillMethod::Fine}) {
        // Filled in the parent with threads allowed; the forked child inherits the finished result
        // and compares its own fill with it.
        FillDoc expected(Textured(200, 120, QImage::Format_RGB32));
        expected.SelectRectangle(60, 30, 130, 90);
        ASSERT_EQ(expected.Fill(-1, method).outcome, FillJobOutcome::Filled);
        // The fast style forks and runs the block straight away, so expected exists in the child;
        // the threadsafe style would start the test program afresh.
        GTEST_FLAG_SET(death_test_style, "fast");
        EXPECT_EXIT(
            {
                FillDoc d(Textured(200, 120, QImage::Format_RGB32));
                d.SelectRectangle(60, 30, 130, 90);
                test::RefuseNewThreads();
                const bool same = d.Fill(-1, method).outcome == FillJobOutcome::Filled && d.Result() == expected.Result();
                std::_Exit(same ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "")
            << (method == fill::FillMethod::Fine ? "fine" : "standard");
    }
}

TEST(FillJob, MissingImageStillPostsDone)
{
    FillDoc d(Textured(50, 50, QImage::Format_RGB32));
    d.SelectRectangle(10, 10, 30, 30);
    // Removed after the selection, so the masks and bounds remain and just the image is lacking.
    d.doc.m_image.reset();
    EXPECT_EQ(d.Fill().outcome, FillJobOutcome::NoImage);
    EXPECT_EQ(d.notifier.done, 1);
    EXPECT_FALSE(d.doc.m_busy);
}

TEST(FillJob, StopKeepsWhatWasFilledAndNothingElse)
{
    for (std::int64_t stop : {0, 150}) {
        FillDoc d(Textured(200, 120, QImage::Format_RGB32));
        d.SelectRectangle(80, 40, 110, 70);
        const FillJobResult result = d.Fill(stop);
        EXPECT_EQ(result.outcome, FillJobOutcome::Stopped);
        EXPECT_EQ(result.filledCount, stop);
        EXPECT_EQ(d.notifier.done, 1);
        // Exactly the first `stop` pixels of the fill order were written.
        const auto& targets = fill::TheFillWorkspace().Targets();
        // Targets are in window coordinates and in fill order. The shared workspace holds those of
        // the latest fill, so they are read before the next document is filled.
        const ImageRect window = FillWorkingWindow(d.doc.m_targetBounds, 200, 120);
        for (size_t i = 0; i < targets.size(); ++i) {
            const int x = window.X + targets[i].x;
            const int y = window.Y + targets[i].y;
            if (std::int64_t(i) >= stop) {
                EXPECT_EQ(d.Result().pixel(x, y), d.original.pixel(x, y)) << i;
            }
        }
        EXPECT_LE(d.CheckOutsideUnchanged(), stop);
    }
}

TEST(FillJob, WorkingWindowClampsWithoutShrinking)
{
    // The window is the bounds grown by 50 on each side. 10 - 50 is clamped to 0 but the width
    // stays 30 + 2 * 50 = 130, so the right side gains the room lost on the left.
    EXPECT_EQ(FillWorkingWindow({10, 20, 30, 40}, 1000, 1000), (ImageRect {0, 0, 130, 140}));
    // From 250 the width of 130 would reach 380; the image ends at 320, so 70 are left.
    EXPECT_EQ(FillWorkingWindow({300, 100, 30, 40}, 320, 240), (ImageRect {250, 50, 70, 140}));
    EXPECT_EQ(FillWorkingWindow({100, 100, 30, 40}, 1000, 1000), (ImageRect {50, 50, 130, 140}));
}

TEST(FillJob, FlatBackgroundIsFilledExactly)
{
    FillDoc d(FlatWithObject(120, 90));
    // The selection encloses the whole red block with a margin, so no red is left outside to be
    // copied and the result can be compared exactly.
    d.SelectRectangle(38, 28, 62, 52);
    EXPECT_EQ(d.Fill().outcome, FillJobOutcome::Filled);
    QImage expected(120, 90, QImage::Format_RGB32);
    expected.fill(qRgb(30, 120, 200));
    EXPECT_EQ(d.Result(), expected);
}

TEST(FillJob, NoPixelOutsideTheRegionChangesInAnyFormat)
{
    const QImage::Format formats[] = {
        QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_BGR888, QImage::Format_Grayscale8,
        QImage::Format_Indexed8, QImage::Format_Mono, QImage::Format_RGBA64, QImage::Format_Grayscale16,
    };
    for (QImage::Format format : formats) {
        FillDoc d(Textured(160, 100, format));
        d.SelectRectangle(0, 30, 40, 60); // touching the left edge
        EXPECT_EQ(d.Fill().outcome, FillJobOutcome::Filled) << format;
        EXPECT_EQ(d.Result().format(), format);
        // Equal indexes mean equal colours only under the same palette, so the index comparison
        // below depends on this.
        EXPECT_EQ(d.Result().colorTable(), d.original.colorTable()) << format;
        EXPECT_GT(d.CheckOutsideUnchanged(), 0) << format;
    }
}

// The fine method blends colours: each filled pixel shows the core's colour in the image's format, with the
// alpha of the source pixel chosen for it; a palette image keeps that source pixel whole.
TEST(FillJob, FineFillWritesItsColoursWithTheChosenPixelsAlpha)
{
    for (QImage::Format format : {QImage::Format_ARGB32, QImage::Format_RGBA64, QImage::Format_Indexed8}) {
        FillDoc d(Textured(160, 100, format));
        d.SelectRectangle(60, 30, 100, 60);
        ASSERT_EQ(d.Fill(-1, fill::FillMethod::Fine).outcome, FillJobOutcome::Filled) << format;
        EXPECT_GT(d.CheckOutsideUnchanged(), 0) << format;
        const ImageRect window = FillWorkingWindow(d.doc.m_targetBounds, 160, 100);
        // Two origins are needed: targets count from the working window, their chosen sources from
        // this area.
        const ImageRect source = FineSourceArea(d.doc.m_targetBounds, 160, 100);
        const fill::FillWorkspace& workspace = fill::TheFillWorkspace();
        for (int y = window.Y; y < window.Y + window.Height; ++y)
            for (int x = window.X; x < window.X + window.Width; ++x) {
                if (!d.InTarget(x, y))
                    continue;
                const fill::PixelState& state = workspace.State(x - window.X, y - window.Y);
                const QColor chosen = d.original.pixelColor(source.X + state.sourceX, source.Y + state.sourceY);
                const QColor written = d.Result().pixelColor(x, y);
                if (format == QImage::Format_Indexed8) {
                    ASSERT_EQ(d.Result().pixelIndex(x, y), d.original.pixelIndex(source.X + state.sourceX, source.Y + state.sourceY));
                    continue;
                }
                ASSERT_EQ(written.alpha(), chosen.alpha()) << format << " at " << x << "," << y;
                // The core keeps its bytes as blue, green, red. QColor returns 8-bit components,
                // so RGBA64 pixels are compared at byte precision too.
                const std::uint8_t* core = workspace.FilledColour(x - window.X, y - window.Y);
                ASSERT_EQ(written.red(), core[2]) << format << " at " << x << "," << y;
                ASSERT_EQ(written.green(), core[1]);
                ASSERT_EQ(written.blue(), core[0]);
            }
    }
}

// With the source area where it starts, the fine method chooses from a wider area around the target, never from
// the target itself; a source area the user moved is kept.
TEST(FillJob, FineFillTakesAWiderAreaUnlessTheSourceAreaWasMoved)
{
    FillDoc d(Textured(200, 160, QImage::Format_RGB32));
    d.SelectRectangle(80, 60, 120, 100);
    ASSERT_EQ(d.Fill(-1, fill::FillMethod::Fine).outcome, FillJobOutcome::Filled);
    const ImageRect wide = FineSourceArea(d.doc.m_targetBounds, 200, 160);
    EXPECT_GT(wide.Height, d.doc.m_sourceRect.Height) << "the standard method's band reaches 5 pixels above and below";
    const ImageRect window = FillWorkingWindow(d.doc.m_targetBounds, 200, 160);
    const fill::FillWorkspace& workspace = fill::TheFillWorkspace();
    // One source row above or below the standard band is enough to show that the wider area was
    // used.
    bool beyondTheBand = false;
    for (const fill::Point& t : workspace.Targets()) {
        const fill::PixelState& state = workspace.State(t.x, t.y);
        const int sourceY = wide.Y + state.sourceY;
        EXPECT_FALSE(d.InTarget(wide.X + state.sourceX, sourceY)) << t.x + window.X << "," << t.y + window.Y;
        beyondTheBand = beyondTheBand || sourceY < d.doc.m_sourceRect.Y
            || sourceY >= d.doc.m_sourceRect.Y + d.doc.m_sourceRect.Height;
    }
    EXPECT_TRUE(beyondTheBand);

    FillDoc moved(Textured(200, 160, QImage::Format_RGB32));
    moved.SelectRectangle(80, 60, 120, 100);
    // The area starts at column 0, so sourceX below is an image column and must stay under 50.
    BuildSourceArea(moved.doc, ImageRect {0, 0, 50, 160});
    ASSERT_EQ(moved.Fill(-1, fill::FillMethod::Fine).outcome, FillJobOutcome::Filled);
    // workspace refers to the one shared workspace, which by now describes the second job.
    for (const fill::Point& t : workspace.Targets())
        EXPECT_LT(workspace.State(t.x, t.y).sourceX, 50);
}

TEST(FillJob, TwentyFourBitResultIsTheCoresWindow)
{
    FillDoc d(Textured(150, 110, QImage::Format_BGR888));
    d.SelectRectangle(60, 40, 90, 70);
    ASSERT_EQ(d.Fill().outcome, FillJobOutcome::Filled);
    const ImageRect window = FillWorkingWindow(d.doc.m_targetBounds, 150, 110);
    // Same blue, green, red bytes as the image, but with rows packed without gaps, while a QImage
    // pads its rows to four bytes: 450 to 452 for this width. Hence a comparison row by row.
    const std::uint8_t* core = fill::TheFillWorkspace().WindowImage();
    for (int y = 0; y < window.Height; ++y)
        ASSERT_EQ(std::memcmp(d.Result().constScanLine(window.Y + y) + window.X * 3, core + y * window.Width * 3,
                      size_t(window.Width) * 3), 0) << y;
}

TEST(FillJob, SameSeedSameResult)
{
    FillDoc a(Textured(150, 110, QImage::Format_RGB32));
    FillDoc b(Textured(150, 110, QImage::Format_RGB32));
    a.SelectRectangle(60, 40, 90, 70);
    b.SelectRectangle(60, 40, 90, 70);
    ASSERT_EQ(a.Fill().outcome, FillJobOutcome::Filled);
    ASSERT_EQ(b.Fill().outcome, FillJobOutcome::Filled);
    // Without this, two jobs that left their images alone would pass as equal.
    EXPECT_NE(a.Result(), a.original);
    EXPECT_EQ(a.Result(), b.Result());
}
