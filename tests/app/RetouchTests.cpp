// The whole retouch with the mouse and the ribbon: outline, run, watch, stop, undo, redo, save, drop, close.
#include "AppFixture.h"
#include "app/StatusBar.h"
#include "fill/FillJob.h"
#include "framework/CommandIds.h"
#include "selection/SelectionMasks.h"
#include "view/VoskaView.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QMimeData>
#include <QProgressBar>
#include <QUrl>

#include <random>

using namespace voska;

namespace {

// Drives the program through canvas clicks and ribbon buttons. Click positions double as picture
// coordinates: a click at (70, 40) is expected to give a target area starting at (70, 40), so the
// helpers rely on the picture being shown at zoom 1 and unscrolled.
class Retouch : public test::AppFixture {
protected:
    // The scroll area's viewport is what receives the mouse and paints the picture, so clicks,
    // drops and grabs all go to it and not to the view.
    QWidget* Canvas() const { return Frame()->View()->viewport(); }

    // A noisy photo with a red block at (80, 50)-(120, 90).
    QString Photo(const QString& name, int width = 220, int height = 160)
    {
        QImage image(width, height, QImage::Format_RGB32);
        // The fixed seed gives the same noise on every run.
        std::mt19937 random(5);
        // Red stays within 90 to 129, green within 140 to 169 and blue within 60 to 79. No noise
        // pixel can therefore equal the block's colour or pure black, and later checks depend on
        // both.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.setPixel(x, y, qRgb(90 + int(random() % 40), 140 + int(random() % 30), 60 + int(random() % 20)));
        // The block is 40 x 40, which makes 1600 pixels of one exact colour that can be searched
        // for after a fill.
        for (int y = 50; y < 90; ++y)
            for (int x = 80; x < 120; ++x)
                image.setPixel(x, y, qRgb(230, 20, 20));
        const QString path = dir.filePath(name);
        test::WriteImage(image, path, "png");
        return path;
    }
    void Click(int x, int y, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mouseClick(Canvas(), Qt::LeftButton, modifiers, QPoint(x, y));
    }
    // Starts with a photo large enough that a job lasts a while, in a window that shows all of it.
    void StartBig()
    {
        OpenAtActualSize();
        ASSERT_TRUE(Start({Photo("big.png", 900, 700)}));
        Frame()->resize(1300, 1100);
        QApplication::processEvents();
        // The clicks go as far as (800, 600). On a smaller canvas they would miss the picture, so
        // the size is checked before any test uses it.
        ASSERT_GE(Canvas()->width(), 900);
        ASSERT_GE(Canvas()->height(), 700);
    }
    // Three corners and a closing click near the first one, so m_outlineCount ends at 4. The
    // triangle covers about 700 * 500 / 2 = 175,000 pixels, against 3600 for the outline round the
    // block, which keeps the job running long enough to be interrupted.
    void OutlineMostOfTheBigPhoto()
    {
        Click(100, 100);
        Click(800, 100);
        Click(800, 600);
        Click(102, 102);
        ASSERT_TRUE(IsOutlineClosed(*Doc()));
    }
    // Four corners 10 pixels outside the block on each side, plus the closing click, make 5
    // outline points round a 60 x 60 area.
    void OutlineTheBlock()
    {
        Click(70, 40);
        Click(130, 40);
        Click(130, 100);
        Click(70, 100);
        Click(72, 42); // near the first corner: closes, and the release builds the masks
    }
    // Gives an empty string when the label is absent, so wait conditions can go on calling it
    // after the job has removed its display.
    QString StatusText() const
    {
        auto* label = qobject_cast<QLabel*>(Frame()->StatusBar()->Element(ID_STATUS_FILL_LABEL));
        return label ? label->text() : QString();
    }
    void ClickButton(unsigned id) { QTest::mouseClick(Button(id), Qt::LeftButton); }
    // qWaitFor keeps processing events while it waits, so the window can go on handling the job's
    // progress and end. After 60 seconds it gives up and returns false, which callers must assert.
    bool WaitForJobEnd() { return QTest::qWaitFor([this] { return !Doc()->m_jobActive; }, 60000); }
    // Returned by value, so a test can hold the picture from before a step beside the one from
    // after it.
    QImage Current() const { return Doc()->CurrentImage()->Image(); }
};

} // namespace

TEST_F(Retouch, TheWholeRoad)
{
    const QString path = Photo("photo.png");
    ASSERT_TRUE(Start({path}));
    Activate();
    const QImage original = Current();

    OutlineTheBlock();
    ASSERT_EQ(Doc()->m_outlineCount, 5);
    // From x 70 to 130 and y 40 to 100: the corner is (70, 40), and width and height are 130 - 70
    // and 100 - 40, both 60.
    ASSERT_EQ(Doc()->m_targetBounds, (ImageRect {70, 40, 60, 60}));
    ASSERT_TRUE(Button(ID_FILL_RUN)->isEnabled());

    ClickButton(ID_FILL_RUN);
    // The tool switches to Move for the length of the job, and the polygon tool is expected back
    // when it ends.
    EXPECT_EQ(Doc()->m_tool, ToolMove);
    EXPECT_NE(Frame()->StatusBar()->Element(ID_STATUS_FILL_BAR), nullptr);
    EXPECT_FALSE(Button(ID_FILL_RUN)->isEnabled());
    ASSERT_TRUE(WaitForJobEnd());
    // Both elements must go when the job ends, or the next job would start beside a stale label or
    // bar.
    EXPECT_EQ(Frame()->StatusBar()->Element(ID_STATUS_FILL_LABEL), nullptr);
    EXPECT_EQ(Frame()->StatusBar()->Element(ID_STATUS_FILL_BAR), nullptr);
    EXPECT_EQ(Doc()->m_tool, ToolPolygon);
    EXPECT_TRUE(Doc()->IsModified());

    const QImage filled = Current();
    const QImage& mask = Doc()->m_targetMask->Image();
    int changed = 0;
    for (int y = 0; y < original.height(); ++y)
        for (int x = 0; x < original.width(); ++x) {
            // A mask value of 0 lies outside the outline, and there the fill must leave each pixel
            // exactly as it was.
            if (mask.constScanLine(y)[x] == 0) {
                ASSERT_EQ(filled.pixel(x, y), original.pixel(x, y)) << x << "," << y;
            } else {
                // The comparison adds 1 for each masked pixel that differs from the original.
                changed += filled.pixel(x, y) != original.pixel(x, y);
            }
            if (x >= 80 && x < 120 && y >= 50 && y < 90) {
                ASSERT_NE(filled.pixel(x, y), qRgb(230, 20, 20)) << "the block is gone";
            }
        }
    // The 1600 block pixels have all changed by now, as none may still be red. Asking for more
    // than 1600 means that some of the other 2000 masked pixels changed too.
    EXPECT_GT(changed, 1600);

    QTest::keyClick(Frame(), Qt::Key_Z, Qt::ControlModifier);
    // Compares whole pictures, so undo has to restore each pixel and redo has to bring back the
    // identical fill and not a new one.
    EXPECT_EQ(Current(), original);
    QTest::keyClick(Frame(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Current(), filled);

    // The fixture's ui supplies this path when Save As asks for one, so no dialog appears.
    ui.savePath = dir.filePath("result.png");
    Frame()->Actions()->Action(ID_FILE_SAVE_AS)->trigger();
    EXPECT_FALSE(Doc()->IsModified());
    EXPECT_EQ(Frame()->windowTitle(), QString("result.png - Voska"));
    // Reads the file back from disk. PNG is lossless, so the result must match the filled picture
    // exactly.
    ASSERT_TRUE(Doc()->OpenDocumentFile(ui.savePath));
    // QImage treats pictures of different pixel formats as unequal even when their colours agree,
    // so both sides are brought to one format first.
    EXPECT_EQ(Current().convertToFormat(QImage::Format_RGB32), filled.convertToFormat(QImage::Format_RGB32));
}

TEST_F(Retouch, StopRightAfterRunAndInTheMiddle)
{
    StartBig();
    // The first pass stops before any progress is awaited, the second once the job is well under
    // way. Both run on the same document, so the second continues from the history the first one
    // left.
    for (bool rightAway : {true, false}) {
        OutlineMostOfTheBigPhoto();
        const std::uint32_t position = Doc()->m_historyPos;
        ClickButton(ID_FILL_RUN);
        if (!rightAway) {
            // The second condition ends the wait at once if the job finishes early. The check that
            // Stop is enabled then reports it, without a minute of waiting.
            ASSERT_TRUE(QTest::qWaitFor([this] { return Doc()->m_progressStep > 3 || !Doc()->m_jobActive; }, 60000));
        }
        ASSERT_TRUE(Button(ID_FILL_STOP)->isEnabled());
        ClickButton(ID_FILL_STOP);
        EXPECT_EQ(StatusText(), QString("正在停止..."));
        ASSERT_TRUE(WaitForJobEnd());
        EXPECT_EQ(Frame()->StatusBar()->Element(ID_STATUS_FILL_LABEL), nullptr);
        // A stopped job still leaves exactly one step that can be undone, even when it was stopped
        // right away.
        EXPECT_EQ(Doc()->m_historyPos, position + 1);
        EXPECT_TRUE(Doc()->IsModified());
        // Run is available again without drawing a new outline.
        EXPECT_TRUE(Button(ID_FILL_RUN)->isEnabled());
    }
}

TEST_F(Retouch, ProgressShowsInTheStatusBar)
{
    ASSERT_TRUE(Start({Photo("photo.png")}));
    Frame()->resize(1200, 600); // room for the bar's full width
    OutlineTheBlock();
    ClickButton(ID_FILL_RUN);
    EXPECT_EQ(StatusText(), QString("正在准备..."));
    auto* bar = qobject_cast<QProgressBar*>(Frame()->StatusBar()->Element(ID_STATUS_FILL_BAR));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->size(), QSize(500, 22));
    // A quick job may finish before this text is seen, so the end of the job also satisfies the
    // wait and cannot turn into a timeout.
    ASSERT_TRUE(QTest::qWaitFor([&] { return StatusText() == QString("正在修复...") || !Doc()->m_jobActive; }, 60000));
    ASSERT_TRUE(WaitForJobEnd());
    EXPECT_EQ(Doc()->m_progressStep, 100); // 3600 target pixels: a notification every 36
}

TEST_F(Retouch, DoubleClickAddsNoSecondPoint)
{
    ASSERT_TRUE(Start({Photo("photo.png")}));
    Click(50, 50);
    // A double click arrives as a press and release, then a double-click event and another release.
    Click(60, 50);
    // Stands for the second press of a double click, at the same place as the click before it.
    // Taken for a further corner, it could add a point on top of the last one.
    QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(60, 50), Canvas()->mapToGlobal(QPointF(60, 50)),
        Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(Canvas(), &twice);
    QTest::mouseRelease(Canvas(), Qt::LeftButton, {}, QPoint(60, 50));
    EXPECT_EQ(Doc()->m_outlineCount, 3);
}

TEST_F(Retouch, EscapeDuringAJobClearsTheOutlineTheRightButtonDoesNot)
{
    StartBig();
    OutlineMostOfTheBigPhoto();
    ClickButton(ID_FILL_RUN);
    // The right button has to leave the outline alone while a job runs. The count of 4 is the
    // three corners and the closing point.
    QTest::mouseClick(Canvas(), Qt::RightButton, {}, QPoint(300, 300));
    EXPECT_EQ(Doc()->m_outlineCount, 4);
    QTest::keyClick(Frame()->View(), Qt::Key_Escape);
    EXPECT_EQ(Doc()->m_outlineCount, 0);
    // Clearing the outline does not end the job, so it is stopped and waited for here to keep it
    // from running on into the fixture's teardown.
    ClickButton(ID_FILL_STOP);
    ASSERT_TRUE(WaitForJobEnd());
}

TEST_F(Retouch, DroppedFilesOpenTheFirstAfterTheDropAndNotDuringAJob)
{
    ASSERT_TRUE(Start({Photo("photo.png")}));
    const QString first = Image("first.png", 30, 20);
    const QString second = Image("second.png", 40, 30);
    // Whether the canvas took the drag and the drop.
    const auto drop = [&](const QStringList& paths) {
        // The data lives only until the lambda returns, while the file opens later. Whatever the
        // canvas needs from it must be taken during the drop itself.
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& path : paths)
            urls << QUrl::fromLocalFile(path);
        data.setUrls(urls);
        // Qt creates drag and drop events as not accepted, so isAccepted below reports the
        // canvas's own decision.
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(Canvas(), &enter);
        QDropEvent dropped(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(Canvas(), &dropped);
        return std::pair {enter.isAccepted(), dropped.isAccepted()};
    };

    // Marks the document as changed, so that opening the dropped file has to ask about saving. The
    // answer No then lets it go ahead.
    Doc()->SetModifiedFlag();
    ui.saveAnswer = SaveChangesAnswer::No;
    EXPECT_EQ(drop({first, second}), std::pair(true, true));
    EXPECT_TRUE(ui.savePrompts.isEmpty()); // nothing asked while the file manager waits for the drop
    // The open happens after the drop has returned, so the test has to let events run until the
    // path changes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Doc()->GetPathName() == first; }, 2000));
    EXPECT_EQ(ui.savePrompts.size(), 1);
    // 30 x 20 is the size of the first file. The second is 40 x 30, so this also shows which of
    // the two was opened.
    EXPECT_EQ(Current().size(), QSize(30, 20));

    // Only the flag is set and no job is started, which is enough to test the refusal without any
    // timing.
    Doc()->m_jobActive = true;
    EXPECT_EQ(drop({second}), std::pair(false, false));
    // Gives an open that was queued by mistake the chance to run, so that the path check below
    // would catch it.
    QApplication::processEvents();
    EXPECT_EQ(Doc()->GetPathName(), first);
    // Put back by hand, since no job exists that would end and clear it before the window is torn
    // down.
    Doc()->m_jobActive = false;
}

TEST_F(Retouch, ClosingDuringAJobAsksFirstThenStopsItAndAsksAboutTheResult)
{
    StartBig();
    OutlineMostOfTheBigPhoto();
    ClickButton(ID_FILL_RUN);
    // Refuses the question whether to stop the job, so close() returns false and the job has to
    // run on without even a request to stop.
    ui.yesAnswer = false;
    EXPECT_FALSE(Frame()->close());
    EXPECT_EQ(ui.questions, QStringList {"修复正在进行。要停止修复并关闭吗？"});
    EXPECT_TRUE(Doc()->m_jobActive); // carries on untouched
    EXPECT_FALSE(Doc()->m_stopRequested);
    EXPECT_TRUE(ui.savePrompts.isEmpty());

    ui.yesAnswer = true;
    // Agrees to stop the job but cancels the save question that follows. The window stays open,
    // though the job is over by the time close() returns.
    ui.saveAnswer = SaveChangesAnswer::Cancel;
    EXPECT_FALSE(Frame()->close());
    EXPECT_FALSE(Doc()->m_jobActive);
    EXPECT_EQ(ui.savePrompts, QStringList {"big.png"});
    EXPECT_EQ(Frame()->StatusBar()->Element(ID_STATUS_FILL_LABEL), nullptr);
    // The partial result of the stopped job was kept as one step, and that is what the save
    // question was about.
    EXPECT_EQ(Doc()->m_historyPos, 1u);
}

TEST_F(Retouch, NothingSavesOpensOrReplacesTheDocumentDuringAJob)
{
    const QString path = Photo("photo.png");
    ASSERT_TRUE(Start({path}));
    Activate();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Keeps the file's contents from before, to compare at the end that nothing wrote to it.
    const QByteArray bytes = file.readAll();
    file.close();
    Doc()->SetModifiedFlag();
    Doc()->m_jobActive = true;
    // The flag was set directly, so the command states have to be refreshed before they are read.
    Frame()->Actions()->Refresh();
    for (unsigned id : {ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_MRU_FILE1, ID_FILE_SAVE, ID_FILE_SAVE_AS})
        EXPECT_FALSE(Enabled(id)) << id;
    // The keys are tried as well as the states, since a shortcut must not get past a disabled
    // command.
    QTest::keyClick(Frame(), Qt::Key_N, Qt::ControlModifier);
    QTest::keyClick(Frame(), Qt::Key_S, Qt::ControlModifier);

    // Whatever reaches the save path itself fails at once, asking and writing nothing.
    ui.savePath = dir.filePath("elsewhere.png");
    // Calls the document directly, past the disabled commands, so the refusal must also sit in the
    // document. An empty save path is refused like the rest.
    EXPECT_FALSE(Doc()->DoFileSave());
    EXPECT_FALSE(Doc()->DoSave(QString()));
    EXPECT_FALSE(Doc()->SaveModified());
    // other.png is a valid picture, so it is the running job that makes this open fail and not the
    // file.
    EXPECT_FALSE(Doc()->OpenDocumentFile(Image("other.png")));
    EXPECT_TRUE(ui.savePrompts.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(ui.savePath));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), bytes);
    EXPECT_TRUE(Doc()->IsModified());
    EXPECT_EQ(Doc()->GetPathName(), QFileInfo(path).absoluteFilePath());
    EXPECT_EQ(Frame()->windowTitle(), QString("photo.png - Voska"));
    Doc()->m_jobActive = false;
}

// After a change of document or outline, the canvas shows no stale picture, outline or tracker.
TEST_F(Retouch, CanvasShowsTheTruthAfterToolCommandsAndAFailedOpen)
{
    ASSERT_TRUE(Start({Photo("photo.png")}));
    // Counts pure black pixels on the canvas as it is painted. The photo contains none, so what is
    // counted comes from an outline or tracker drawn over it.
    const auto blackPixels = [this] {
        const QImage painted = Canvas()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        int black = 0;
        for (int y = 0; y < painted.height(); ++y)
            for (int x = 0; x < painted.width(); ++x)
                black += painted.pixel(x, y) == qRgb(0, 0, 0);
        return black;
    };
    for (unsigned id : {ID_TOOL_RECTANGLE, ID_TOOL_POLYGON}) {
        // The first pass ends with the rectangle tool, so the polygon tool is chosen again before
        // each outline.
        Frame()->Actions()->Action(ID_TOOL_POLYGON)->trigger();
        OutlineTheBlock();
        ASSERT_GT(blackPixels(), 0);
        // In the second pass this chooses the tool that is already active, and that too must clear
        // the outline.
        Frame()->Actions()->Action(id)->trigger();
        EXPECT_EQ(blackPixels(), 0) << id;
    }

    OutlineTheBlock();
    const QString broken = dir.filePath("broken.png");
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The name ends in .png but the contents are plain text, so the file exists and can be read,
    // and the open fails only on decoding.
    file.write("not a picture");
    file.close();
    EXPECT_FALSE(Doc()->OpenDocumentFile(broken));
    EXPECT_EQ(ui.errors.size(), 1);
    const QImage painted = Canvas()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The colour of an empty canvas. After the failed open each pixel must have it, so neither the
    // old photo nor its outline may remain.
    const QRgb background = Canvas()->palette().color(QPalette::Base).rgb();
    int stale = 0;
    for (int y = 0; y < painted.height(); ++y)
        for (int x = 0; x < painted.width(); ++x)
            stale += painted.pixel(x, y) != background;
    EXPECT_EQ(stale, 0);
    // The title keeps the old name although the canvas is now empty.
    EXPECT_EQ(Frame()->windowTitle(), QString("photo.png - Voska"));
}

TEST_F(Retouch, FineButtonChoosesTheMethodUnderRunsRulesAndIsRemembered)
{
    const QString path = Photo("photo.png");
    ASSERT_TRUE(Start({path}));
    Activate();
    const QImage original = Current();
    CRibbonButton* fine = Button(ID_FILL_FINE);
    ASSERT_NE(fine, nullptr);
    EXPECT_TRUE(fine->isCheckable());
    EXPECT_FALSE(fine->isChecked());
    EXPECT_FALSE(fine->isEnabled()); // no outline yet, as Run
    EXPECT_TRUE(fine->toolTip().contains("比标准方法慢")) << fine->toolTip().toStdString();

    OutlineTheBlock();
    ASSERT_TRUE(fine->isEnabled());
    // Only selects the method. The fill itself starts with Run, and the choice cannot be changed
    // while the job is running.
    ClickButton(ID_FILL_FINE);
    EXPECT_TRUE(fine->isChecked());
    ClickButton(ID_FILL_RUN);
    EXPECT_FALSE(fine->isEnabled());
    QStringList texts;
    // The condition also records the label each time it is checked, so the texts shown during the
    // job can be examined afterwards. Repeats and an empty last entry are expected, and the checks
    // only ask whether a text occurred.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        texts << StatusText();
        return !Doc()->m_jobActive;
    }, 60000));
    EXPECT_TRUE(texts.contains("正在精细修复...")) << texts.join('|').toStdString();
    EXPECT_FALSE(texts.contains("正在修复..."));
    // The fine method reports its progress on the same scale, ending at 100 for the same 3600
    // target pixels.
    EXPECT_EQ(Doc()->m_progressStep, 100);

    const QImage filled = Current();
    const QImage& mask = Doc()->m_targetMask->Image();
    for (int y = 0; y < original.height(); ++y)
        for (int x = 0; x < original.width(); ++x) {
            // The rule is the same as for the standard method: nothing outside the mask changes,
            // and no pixel of the block keeps its red.
            if (mask.constScanLine(y)[x] == 0) {
                ASSERT_EQ(filled.pixel(x, y), original.pixel(x, y)) << x << "," << y;
            } else if (x >= 80 && x < 120 && y >= 50 && y < 90) {
                ASSERT_NE(filled.pixel(x, y), qRgb(230, 20, 20)) << "the block is gone";
            }
        }

    Frame()->close();
    // The value 1 stands for the fine method in the settings, read here through a separate
    // QSettings object once the window has closed.
    EXPECT_EQ(QSettings(QStringLiteral("Dovlek"), QStringLiteral("Voska")).value("Workspace/FillMethod").toInt(), 1);
    // A fresh start with no option for the method has to take the choice from the settings.
    ASSERT_TRUE(Start({path}));
    EXPECT_TRUE(Button(ID_FILL_FINE)->isChecked());
}
