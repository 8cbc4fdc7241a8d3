// Availability and check rules of the document's commands.
#include "document/VoskaDoc.h"
#include "framework/CommandIds.h"
#include "RecordingUi.h"

#include <gtest/gtest.h>

using namespace voska;

namespace {

// Asks a document which commands are enabled, through OnUpdateCmdUI, and runs some of them through
// OnCmdMsg. The expected answers stand in one table, which is checked against four states in turn:
// no image, image with outline, busy, and job active. The states are made by setting the
// document's members directly, so no file is opened and no fill is run. The remaining tests cover
// effects a table of flags cannot show: tool changes, refused commands and what a new document
// keeps.
struct Rule {
    unsigned id;
    bool withImage;  // right after an open, outline of two points
    bool withoutImage;
    // Expected both for m_busy and for m_jobActive alone.
    bool whileBusy;
};

// Opening is the one command available without an image, and stopping the one available during a
// job. Undo and redo are off in the image state because there is no history yet, and actual size
// is off because the zoom is already 1.
const Rule kRules[] = {
    {ID_EDIT_UNDO, false, false, false},
    {ID_EDIT_REDO, false, false, false},
    {ID_ZOOM_IN, true, false, false},
    {ID_ZOOM_OUT, true, false, false},
    {ID_ZOOM_ACTUAL, false, false, false},
    {ID_TOOL_RECTANGLE, true, false, false},
    {ID_TOOL_POLYGON, true, false, false},
    {ID_TOOL_SELECT, true, false, false},
    {ID_TOOL_MOVE, true, false, false},
    {ID_FILL_RUN, true, false, false},
    {ID_FILL_STOP, false, false, true},
    {ID_FILE_OPEN, true, true, false},
    {ID_FILE_SAVE, true, false, false},
    {ID_FILE_SAVE_AS, true, false, false},
};

bool Enabled(CVoskaDoc& doc, unsigned id)
{
    // A new state for each query, so an answer cannot be left over from the command before. The
    // returned bool says whether the document handles the command at all, apart from whether it is
    // enabled.
    CCmdUI state;
    EXPECT_TRUE(doc.OnUpdateCmdUI(id, state)) << id;
    return state.enabled;
}

} // namespace

TEST(CommandRules, TableWithAndWithoutImageAndWhileBusy)
{
    test::RecordingUi ui;
    CVoskaDoc doc(ui);
    for (const Rule& rule : kRules)
        EXPECT_EQ(Enabled(doc, rule.id), rule.withoutImage) << "no image, command " << rule.id;

    doc.m_image = Bitmap::Create(8, 8, QImage::Format_RGB32);
    // Two points are the least that enables the fill command; the next test shows that one is too
    // few.
    doc.AppendOutlinePoint(1, 1);
    doc.AppendOutlinePoint(2, 1);
    for (const Rule& rule : kRules)
        EXPECT_EQ(Enabled(doc, rule.id), rule.withImage) << "image, command " << rule.id;

    doc.m_busy = true;
    for (const Rule& rule : kRules)
        EXPECT_EQ(Enabled(doc, rule.id), rule.whileBusy) << "busy, command " << rule.id;

    // From Run until the job's end is handled, also while the worker has not yet set or already cleared m_busy.
    doc.m_busy = false;
    // With m_busy false again, m_jobActive alone must give the same answers.
    doc.m_jobActive = true;
    for (const Rule& rule : kRules)
        EXPECT_EQ(Enabled(doc, rule.id), rule.whileBusy) << "job active, command " << rule.id;
}

TEST(CommandRules, RunNeedsTwoOutlinePoints)
{
    test::RecordingUi ui;
    CVoskaDoc doc(ui);
    doc.m_image = Bitmap::Create(8, 8, QImage::Format_RGB32);
    doc.AppendOutlinePoint(1, 1);
    EXPECT_FALSE(Enabled(doc, ID_FILL_RUN));
}

TEST(CommandRules, ToolChecksWithoutImageAndOutlineEffects)
{
    test::RecordingUi ui;
    CVoskaDoc doc(ui);
    // The check mark follows m_tool even while the command is disabled for want of an image.
    doc.m_tool = ToolSelect;
    CCmdUI state;
    doc.OnUpdateCmdUI(ID_TOOL_SELECT, state);
    EXPECT_TRUE(state.checked);
    EXPECT_FALSE(state.enabled);

    doc.AppendOutlinePoint(1, 1);
    doc.m_sourceRect = {1, 1, 5, 5};
    // OnCmdMsg acts although the command would be disabled here. Choosing the move tool keeps the
    // outline, while the rectangle tool below drops the outline and the source area.
    doc.OnCmdMsg(ID_TOOL_MOVE);
    EXPECT_EQ(doc.m_outlineCount, 1);
    EXPECT_EQ(doc.m_tool, ToolMove);
    doc.OnCmdMsg(ID_TOOL_RECTANGLE);
    EXPECT_EQ(doc.m_outlineCount, 0);
    EXPECT_EQ(doc.m_sourceRect, ImageRect {});
    EXPECT_EQ(doc.m_tool, ToolRectangle);
}

TEST(CommandRules, UnhandledCommandsAreNotTheDocuments)
{
    test::RecordingUi ui;
    CVoskaDoc doc(ui);
    // False from both calls means that the document does not handle the command.
    for (unsigned id : {ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, ID_EDIT_CLEAR, ID_TOOL_ELLIPSE}) {
        CCmdUI state;
        EXPECT_FALSE(doc.OnUpdateCmdUI(id, state));
        EXPECT_FALSE(doc.OnCmdMsg(id));
    }
}

TEST(Document, NewDocumentKeepsImageAndClearsNameAndFlag)
{
    test::RecordingUi ui;
    CVoskaDoc doc(ui);
    doc.m_image = Bitmap::Create(8, 8, QImage::Format_RGB32);
    doc.SetPathName("/tmp/photo.png");
    doc.SetModifiedFlag();
    // Answering No lets SaveModified return true, so the caller may go on. The prompt names the
    // file without its folder.
    ui.saveAnswer = SaveChangesAnswer::No;
    ASSERT_TRUE(doc.SaveModified());
    EXPECT_EQ(ui.savePrompts, QStringList {"photo.png"});
    doc.OnNewDocument();
    EXPECT_TRUE(doc.GetPathName().isEmpty());
    EXPECT_EQ(doc.GetTitle(), QString("无标题"));
    EXPECT_FALSE(doc.IsModified());
    EXPECT_NE(doc.CurrentImage(), nullptr);
}
