// The history ring, undo and redo, the zoom ladder and the outline storage.
#include "document/VoskaDoc.h"
#include "framework/CommandIds.h"
#include "HistorySteps.h"
#include "RecordingUi.h"
#include "TestImages.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace voska;

namespace {

// A document with a 4 x 3 picture at position 0, as after an open; each step turns the whole picture into one
// colour whose red is the step's tag.
struct LoadedDoc {
    // Declared before doc, which is constructed with a reference to it; members are built in this
    // order and destroyed in reverse.
    test::RecordingUi ui;
    CVoskaDoc doc {ui};
    // Black has red 0, so tag 0 stands for the picture before any step. Tags for Push should
    // therefore be 1 to 255.
    LoadedDoc() { doc.m_image = std::make_unique<Bitmap>(test::FilledImage(4, 3, Qt::black)); }
    void Push(int tag) { test::PushWholePictureStep(doc, test::FilledImage(4, 3, QColor(tag, 0, 0))); }
    bool Can(unsigned id)
    {
        CCmdUI state;
        EXPECT_TRUE(doc.OnUpdateCmdUI(id, state));
        return state.enabled;
    }
    // The bottom right pixel of the 4 x 3 picture is enough, since each step paints the whole
    // picture in one colour.
    int CurrentTag() const { return qRed(doc.CurrentImage()->Image().pixel(3, 2)); }
    // Counts occupied slots over the whole ring, whatever the current position.
    int StepsWithPixels() const
    {
        return int(std::count_if(doc.m_history.begin(), doc.m_history.end(), [](const HistoryStep& step) {
            return step.pixels != nullptr;
        }));
    }
};

} // namespace

TEST(History, EightRunsThenUndoSevenTimes)
{
    LoadedDoc d;
    for (int i = 1; i <= 8; ++i)
        d.Push(100 + i);
    EXPECT_EQ(d.doc.m_historyPos, 8u);
    EXPECT_EQ(d.CurrentTag(), 108);
    // The first step can never be undone again once the eighth is made, so only seven keep pixels.
    EXPECT_EQ(d.StepsWithPixels(), 7);
    // Seven undos lead from tag 108 to 101. The black picture before the first step is out of
    // reach, so undo is then disabled although a position is left.
    for (int i = 0; i < 7; ++i) {
        ASSERT_TRUE(d.Can(ID_EDIT_UNDO)) << "undo " << i;
        d.doc.OnCmdMsg(ID_EDIT_UNDO);
    }
    EXPECT_EQ(d.CurrentTag(), 101);
    EXPECT_FALSE(d.Can(ID_EDIT_UNDO));
    EXPECT_TRUE(d.Can(ID_EDIT_REDO));
    for (int i = 0; i < 7; ++i)
        d.doc.OnCmdMsg(ID_EDIT_REDO);
    EXPECT_EQ(d.CurrentTag(), 108);
}

TEST(History, PushAfterUndoDiscardsRedoStates)
{
    LoadedDoc d;
    d.Push(101);
    d.Push(102);
    d.Push(103);
    d.doc.OnEditUndo();
    d.doc.OnEditUndo();
    // After two undos the position is 1, so this push becomes step 2 and the end moves back from 3
    // to 2.
    d.Push(104);
    EXPECT_EQ(d.doc.m_historyPos, 2u);
    EXPECT_EQ(d.doc.m_historyEnd, 2u);
    EXPECT_FALSE(d.Can(ID_EDIT_REDO));
    EXPECT_EQ(d.CurrentTag(), 104);
    // The slot of the discarded third step must give up its pixels, not just become unreachable.
    EXPECT_EQ(d.doc.m_history[3].pixels, nullptr);
    d.doc.OnEditUndo();
    EXPECT_EQ(d.CurrentTag(), 101);
}

TEST(History, UndoNeverReachesASlotThatAPushEmptied)
{
    LoadedDoc d;
    for (int i = 1; i <= 10; ++i)
        d.Push(100 + i);
    for (int i = 0; i < 3; ++i)
        d.doc.OnEditUndo();
    d.Push(200); // position 8; discarding 8..10 empties the slots that positions 1 and 2 share with 9 and 10
    EXPECT_EQ(d.doc.m_historyPos, 8u);
    int undos = 0;
    // Ten pushes leave pixels for steps 4 to 10, and the new push replaces step 8. Undo can take
    // back steps 8, 7, 6, 5 and 4, and must stop at position 3 because the pixels for step 3 are
    // gone.
    while (d.Can(ID_EDIT_UNDO)) {
        d.doc.OnEditUndo();
        ++undos;
    }
    EXPECT_EQ(d.doc.m_historyPos, 3u);
    EXPECT_EQ(undos, 5);
    EXPECT_EQ(d.CurrentTag(), 103);
}

TEST(History, FillThenUndoAndRedo)
{
    LoadedDoc d;
    d.Push(101);
    d.doc.OnEditUndo();
    EXPECT_EQ(d.CurrentTag(), 0);
    EXPECT_FALSE(d.Can(ID_EDIT_UNDO));
    EXPECT_TRUE(d.Can(ID_EDIT_REDO));
    d.doc.OnEditRedo();
    EXPECT_EQ(d.CurrentTag(), 101);
}

TEST(History, DroppingTheNewestStepBringsItsPixelsBack)
{
    LoadedDoc d;
    d.Push(101);
    d.Push(102);
    // Ends at the same picture as an undo would, but the end moves back with the position, so
    // there is nothing to redo.
    d.doc.DropNewestHistoryStep();
    EXPECT_EQ(d.CurrentTag(), 101);
    EXPECT_EQ(d.doc.m_historyPos, 1u);
    EXPECT_EQ(d.doc.m_historyEnd, 1u);
    EXPECT_FALSE(d.Can(ID_EDIT_REDO));
}

TEST(Zoom, LadderBothWaysWithRules)
{
    LoadedDoc d;
    // The steps above 1. These values, and those going down, are exact in binary, so comparing
    // floats with EXPECT_EQ is sound.
    const float up[] = {1.5f, 2, 4, 8, 16};
    for (float expected : up) {
        ASSERT_TRUE(d.Can(ID_ZOOM_IN));
        d.doc.OnCmdMsg(ID_ZOOM_IN);
        EXPECT_EQ(d.doc.m_zoom, expected);
    }
    EXPECT_FALSE(d.Can(ID_ZOOM_IN));
    // Called directly, past the disabled command, so the method itself has to keep to the limit.
    d.doc.OnZoomIn(); // beyond the ladder's end: ignored
    EXPECT_EQ(d.doc.m_zoom, 16.0f);

    d.doc.OnCmdMsg(ID_ZOOM_ACTUAL);
    EXPECT_FALSE(d.Can(ID_ZOOM_ACTUAL));
    const float down[] = {0.75f, 0.5f, 0.25f, 0.125f};
    for (float expected : down) {
        ASSERT_TRUE(d.Can(ID_ZOOM_OUT));
        d.doc.OnCmdMsg(ID_ZOOM_OUT);
        EXPECT_EQ(d.doc.m_zoom, expected);
    }
    EXPECT_FALSE(d.Can(ID_ZOOM_OUT));
    EXPECT_TRUE(d.Can(ID_ZOOM_ACTUAL));

    // Starting inside the ladder, a step down from 2 and a step up from 0.5 land on the same rungs
    // as the full runs above.
    d.doc.m_zoom = 2.0f;
    d.doc.OnZoomOut();
    EXPECT_EQ(d.doc.m_zoom, 1.5f);
    d.doc.m_zoom = 0.5f;
    d.doc.OnZoomIn();
    EXPECT_EQ(d.doc.m_zoom, 0.75f);
}

TEST(Outline, StorageOperations)
{
    LoadedDoc d;
    EXPECT_TRUE(d.doc.AppendOutlinePoint(3, 4));
    // Index 1 equals the current count, so it is refused and the unused entry stays zero.
    EXPECT_FALSE(d.doc.SetOutlinePoint(1, 9, 9));
    EXPECT_EQ(d.doc.m_outline[1], (ImagePoint {0, 0}));
    EXPECT_TRUE(d.doc.SetOutlinePoint(0, 7, 8));
    EXPECT_EQ(d.doc.m_outline[0], (ImagePoint {7, 8}));

    while (d.doc.m_outlineCount < kMaxOutlinePoints)
        d.doc.AppendOutlinePoint(1, 1);
    // At the limit a point is refused and the count stays, so writing never passes the end of the
    // storage.
    EXPECT_FALSE(d.doc.AppendOutlinePoint(2, 2));
    EXPECT_EQ(d.doc.m_outlineCount, kMaxOutlinePoints);

    d.doc.m_sourceRect = {1, 2, 3, 4};
    d.doc.m_targetBounds = {5, 6, 7, 8};
    d.doc.ClearOutline();
    EXPECT_EQ(d.doc.m_outlineCount, 0);
    EXPECT_EQ(d.doc.m_sourceRect, ImageRect {});
    // Clearing resets the count and the source area but leaves the target bounds as they were.
    EXPECT_EQ(d.doc.m_targetBounds, (ImageRect {5, 6, 7, 8}));
}
