// The history keeps only what each fill changed; undo and redo must still give back, byte for byte, the pictures
// that a whole copy per step would.
#include "document/VoskaDoc.h"
#include "fill/FillRegion.h"
#include "framework/CommandIds.h"
#include "FillFixtures.h"
#include "RecordingUi.h"
#include "TestImages.h"

#include <gtest/gtest.h>

#include <array>
#include <random>

using namespace voska;

namespace {

// The history as whole copies: a ring of eight pictures with the same positions and rules.
struct CopyHistory {
    std::array<QImage, kHistorySize> images;
    std::uint32_t pos = 0;
    std::uint32_t end = 0;

    // Drops the undone pictures, then stores the new one. With pos 3 and end 5, pos becomes 4,
    // slots 4 and 5 are emptied, slot 4 takes the picture and end falls to 4. Positions count on
    // past the ring and only the slot wraps, so position 8 overwrites slot 0.
    void Push(const QImage& image)
    {
        ++pos;
        for (std::uint32_t p = pos; p <= end; ++p)
            images[p % kHistorySize] = QImage();
        end = pos;
        images[pos % kHistorySize] = image;
    }
    // Seven steps back is the limit: with end 8 and pos 1, slot 0 already holds position 8 instead
    // of position 0. Testing pos first keeps the unsigned pos - 1 from wrapping.
    bool CanUndo() const
    {
        return pos != 0 && end - pos != kHistorySize - 1 && !images[(pos - 1) % kHistorySize].isNull();
    }
    bool CanRedo() const { return pos != end; }
    const QImage& Current() const { return images[pos % kHistorySize]; }
};

struct HistoryDoc {
    test::RecordingUi ui;
    CVoskaDoc doc {ui};
    test::SilentNotifier notifier;

    explicit HistoryDoc(const QImage& image)
    {
        doc.m_image = std::make_unique<Bitmap>(image);
        doc.m_targetMask = Bitmap::Create(image.width(), image.height(), PixelFormat8bppIndexed);
        doc.m_sourceMask = Bitmap::Create(image.width(), image.height(), PixelFormat8bppIndexed);
    }
    bool Can(unsigned id)
    {
        CCmdUI state;
        doc.OnUpdateCmdUI(id, state);
        return state.enabled;
    }
    // The selection has to be in the document before PrepareFillStep, and that call comes before
    // FillRegion. A failed ASSERT leaves only this method; the calling test goes on.
    void Fill(int x, int y, int size, unsigned seed)
    {
        test::SelectRectangle(doc, x, y, x + size, y + size);
        ASSERT_TRUE(PrepareFillStep(doc));
        FillJobOptions options;
        options.seed = seed;
        FillRegion(doc, notifier, options);
    }
    std::size_t BytesKept() const
    {
        std::size_t bytes = 0;
        for (const HistoryStep& step : doc.m_history)
            bytes += step.pixels ? std::size_t(step.pixels->Image().sizeInBytes()) : 0;
        return bytes;
    }
};

} // namespace

TEST(FillHistory, UndoAndRedoGiveTheSamePicturesAsWholeCopies)
{
    // These have 32, 8 and 1 bits per pixel. In the last, eight pixels share a byte, so a changed
    // area can begin or end inside one.
    for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_Grayscale8, QImage::Format_MonoLSB}) {
        SCOPED_TRACE(format);
        const QImage start = test::CoordinateImage(160, 120).convertToFormat(format);
        HistoryDoc d(start);
        CopyHistory copies;
        copies.images[0] = start;
        std::mt19937 random(7);
        for (int action = 0; action < 150; ++action) {
            const unsigned choice = random() % 4;
            if (choice <= 1) {
                // The ranges keep the selection inside 160 x 120: at most 129 + 27 = 156 across
                // and 89 + 27 = 116 down.
                d.Fill(int(random() % 130), int(random() % 90), 4 + int(random() % 24), unsigned(action));
                // A deep copy, so that later writes to the document's pixels cannot reach the
                // reference.
                copies.Push(d.doc.CurrentImage()->Image().copy());
            } else {
                const bool undo = choice == 2;
                // Compared before acting, so that a command which must be disabled is checked as
                // well as one which must be enabled.
                ASSERT_EQ(d.Can(undo ? ID_EDIT_UNDO : ID_EDIT_REDO), undo ? copies.CanUndo() : copies.CanRedo());
                if (undo && copies.CanUndo()) {
                    d.doc.OnCmdMsg(ID_EDIT_UNDO);
                    --copies.pos;
                } else if (!undo && copies.CanRedo()) {
                    d.doc.OnCmdMsg(ID_EDIT_REDO);
                    ++copies.pos;
                }
            }
            ASSERT_EQ(d.doc.CurrentImage()->Image(), copies.Current()) << "after action " << action;
        }
    }
}

TEST(FillHistory, EightSmallFillsKeepOnlyTheirSurroundings)
{
    HistoryDoc d(test::CoordinateImage(1600, 1200));
    for (int i = 0; i < 8; ++i)
        d.Fill(100 + 150 * i, 600, 16, unsigned(i));
    // Each step keeps the hole and the 50 pixels around it that the fill may read, not the 7.7 MB picture.
    const std::size_t window = (16 + 1 + 100) * (16 + 1 + 100) * 4;
    // 117 x 117 x 4 is 54,756 bytes, which makes the bound 383,292. Seven windows are enough for
    // eight fills because the ring can undo only seven steps.
    EXPECT_LE(d.BytesKept(), 7 * window);
    EXPECT_GT(d.BytesKept(), 0u);
}
