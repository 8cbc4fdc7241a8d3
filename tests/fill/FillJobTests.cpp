// Run, Stop and the job's notifications: history, tool, status elements, modified flag and closing mid-job.
#include "document/VoskaDoc.h"
#include "fill/FillJob.h"
#include "framework/CommandIds.h"
#include "framework/JobServices.h"
#include "framework/StatusElements.h"
#include "FailingAllocations.h"
#include "FillFixtures.h"
#include "RecordingUi.h"
#include "RefuseThreads.h"

#include <gtest/gtest.h>

#include <QRect>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <random>
#include <thread>

using namespace voska;

namespace {

// Both maps hold just the elements now on the bar, since RemoveElement erases them. Empty maps
// after a job therefore mean that it has taken its label and progress bar away.
struct RecordingStatusBar : StatusElements {
    std::map<unsigned, QString> texts;
    std::map<unsigned, int> positions;
    std::vector<int> positionHistory;

    void SetLabel(unsigned id, const QString& text) override { texts[id] = text; }
    // The call that first shows an element is not put in positionHistory; only later ones are. The
    // 0 that Run sets is thus left out, and the list's length equals the number of progress
    // notifications handled.
    void SetProgress(unsigned id, int minimum, int maximum, int value) override
    {
        EXPECT_EQ(minimum, 0);
        EXPECT_EQ(maximum, 100);
        if (positions.count(id))
            positionHistory.push_back(value);
        positions[id] = value;
    }
    void RemoveElement(unsigned id) override
    {
        texts.erase(id);
        positions.erase(id);
    }
};

// Queues what the worker posts; the test decides when the user-interface thread handles it.
struct QueuedPoster : CommandPoster {
    // Guards the queue, which the worker fills while the test's thread empties it or looks at its
    // end.
    std::mutex mutex;
    std::deque<unsigned> queue;
    CCmdTarget* target = nullptr;
    // Counts only while onProgressPost is set, and starts at 0 with each new poster.
    int progressPosts = 0;
    std::function<void(int post)> onProgressPost; // on the worker's thread, with the count of progress posts

    // The callback runs before the lock is taken and before the command is queued. If it throws,
    // that command is never posted and the mutex is not left locked.
    void PostCommand(unsigned id) override
    {
        if (id == ID_FILL_PROGRESS && onProgressPost)
            onProgressPost(++progressPosts);
        std::lock_guard lock(mutex);
        queue.push_back(id);
    }
    // Handles commands in the order posted until none is left. The lock is released before
    // OnCmdMsg, because a handler that posts again would otherwise lock a mutex its own thread
    // already holds, and the worker would be kept waiting meanwhile.
    void DeliverPosted() override
    {
        for (;;) {
            unsigned id;
            {
                std::lock_guard lock(mutex);
                if (queue.empty())
                    return;
                id = queue.front();
                queue.pop_front();
            }
            target->OnCmdMsg(id);
        }
    }
    // Looks only at the last command, so it relies on the job posting nothing after ID_FILL_DONE.
    // Once the queue has been delivered it returns false again, which lets the same fixture wait
    // for a further run.
    bool DonePosted()
    {
        std::lock_guard lock(mutex);
        return !queue.empty() && queue.back() == ID_FILL_DONE;
    }
};

// The fixed seed repeats the same picture. With random colours a fill is very unlikely to give
// back the old pixels, so a test can tell that a fill took place by comparing whole pictures.
QImage Noise(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    std::mt19937 random(11);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(int(random() % 256), int(random() % 256), int(random() % 256)));
    return image;
}

// The order of the members matters: job is built from doc, statusBar and poster, so it has to come
// after them, and it is destroyed before they are.
struct JobFixture {
    test::RecordingUi ui;
    CVoskaDoc doc {ui};
    RecordingStatusBar statusBar;
    QueuedPoster poster;
    CFillJob job {doc, statusBar, poster};
    QImage original;

    explicit JobFixture(const QImage& image = Noise(160, 120))
        : original(image)
    {
        poster.target = &job;
        doc.m_image = std::make_unique<Bitmap>(image);
        doc.m_targetMask = Bitmap::Create(image.width(), image.height(), PixelFormat8bppIndexed);
        doc.m_sourceMask = Bitmap::Create(image.width(), image.height(), PixelFormat8bppIndexed);
        // 30 x 30 pixels, the right and bottom edges not included: the 900 target pixels that the
        // progress counts rest on.
        Select(60, 40, 90, 70);
        doc.m_tool = ToolRectangle;
    }
    void Select(int x0, int y0, int x1, int y1) { test::SelectRectangle(doc, x0, y0, x1, y1); }
    bool Can(unsigned id)
    {
        CCmdUI state;
        doc.OnUpdateCmdUI(id, state);
        return state.enabled;
    }
    // Returns when the end has been posted but not yet handled, so a test can look at the state in
    // between. There is no time limit: a job that never posted ID_FILL_DONE would hang the test.
    void WaitForWorker()
    {
        while (!poster.DonePosted())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The whole cycle of a job: start, wait for the worker, then handle its notifications on this
    // thread. A failed ASSERT leaves only this method, not the test that called it.
    void RunToEnd()
    {
        ASSERT_TRUE(Can(ID_FILL_RUN));
        job.OnCmdMsg(ID_FILL_RUN);
        WaitForWorker();
        poster.DeliverPosted();
    }
};

} // namespace

TEST(FillJobControl, RunFillsANewHistoryEntryAndEndsCleanly)
{
    JobFixture f;
    f.job.OnCmdMsg(ID_FILL_RUN);
    // Nothing has been delivered yet, so all that is checked up to the wait was done by Run itself
    // before it returned.
    EXPECT_EQ(f.statusBar.texts[ID_STATUS_FILL_LABEL], QString("正在准备..."));
    EXPECT_EQ(f.statusBar.positions[ID_STATUS_FILL_BAR], 0);
    EXPECT_EQ(f.doc.m_tool, ToolMove);
    EXPECT_EQ(f.doc.m_historyPos, 1u);
    EXPECT_FALSE(f.Can(ID_FILL_RUN));
    EXPECT_TRUE(f.Can(ID_FILL_STOP));

    f.WaitForWorker();
    // The worker has ended and cleared m_busy, but until its end is handled no second job may start.
    EXPECT_FALSE(f.doc.m_busy);
    EXPECT_FALSE(f.Can(ID_FILL_RUN));
    f.poster.DeliverPosted();

    EXPECT_TRUE(f.statusBar.texts.empty());
    EXPECT_TRUE(f.statusBar.positions.empty());
    EXPECT_EQ(f.doc.m_tool, ToolRectangle);
    EXPECT_TRUE(f.doc.IsModified());
    EXPECT_TRUE(f.Can(ID_FILL_RUN));
    // 900 target pixels: a notification every 9, the bar's positions 0..99.
    ASSERT_EQ(f.statusBar.positionHistory.size(), 100u);
    // The first notification sets 0, so the hundredth sets 99; 100 takes a 101st, as in the next
    // test.
    EXPECT_EQ(f.statusBar.positionHistory.back(), 99);

    EXPECT_NE(f.doc.CurrentImage()->Image(), f.original);
    f.doc.OnCmdMsg(ID_EDIT_UNDO);
    EXPECT_EQ(f.doc.CurrentImage()->Image(), f.original);
}

TEST(FillJobControl, ProgressBarIsClampedAtFull)
{
    JobFixture f;
    // 199 target pixels: 199 notifications, the bar full from the 101st on.
    f.doc.ClearOutline();
    f.doc.AppendOutlinePoint(0, 0);
    f.doc.AppendOutlinePoint(1, 0);
    // The mask is written directly because no rectangle has 199 pixels here: the number is prime,
    // and a strip of 199 x 1 does not fit into 160 x 120.
    QImage& mask = const_cast<QImage&>(f.doc.m_targetMask->Image());
    mask.fill(0);
    // The first 150 pixels fill row 50 from column 5 to 154, the other 49 row 51 from column 5 to
    // 53. The bounds set below enclose both rows, and the source area ends above them.
    for (int i = 0; i < 199; ++i)
        mask.scanLine(50 + i / 150)[5 + i % 150] = 255;
    f.doc.m_targetBounds = {5, 50, 150, 2};
    f.doc.m_sourceRect = {0, 0, 160, 40};
    f.RunToEnd();
    ASSERT_EQ(f.statusBar.positionHistory.size(), 199u);
    // Index 100 is the 101st notification, the first at full; the 98 after it would pass 100 if
    // they were not clamped.
    EXPECT_EQ(f.statusBar.positionHistory[100], 100);
    EXPECT_EQ(f.statusBar.positionHistory.back(), 100);
}

TEST(FillJobControl, StopRightAfterRunKeepsTheJobOrderly)
{
    JobFixture f(Noise(400, 300));
    f.Select(100, 80, 300, 220);
    f.job.OnCmdMsg(ID_FILL_RUN);
    ASSERT_TRUE(f.Can(ID_FILL_STOP));
    f.job.OnCmdMsg(ID_FILL_STOP);
    EXPECT_EQ(f.statusBar.texts[ID_STATUS_FILL_LABEL], QString("正在停止..."));
    f.WaitForWorker();
    f.poster.DeliverPosted();
    EXPECT_TRUE(f.statusBar.texts.empty());
    // A stopped job still counts as a change and keeps its history entry. The picture itself is
    // not compared, because how far the fill got depends on timing.
    EXPECT_TRUE(f.doc.IsModified());
    EXPECT_FALSE(f.doc.m_jobActive);
    EXPECT_EQ(f.doc.m_historyPos, 1u);
}

TEST(FillJobControl, EightRunsReleaseTheOldestEntry)
{
    JobFixture f(Noise(80, 60));
    f.Select(30, 20, 40, 30);
    for (int i = 0; i < 8; ++i)
        f.RunToEnd();
    EXPECT_EQ(f.doc.m_historyPos, 8u);
    int undos = 0;
    while (f.Can(ID_EDIT_UNDO)) {
        f.doc.OnCmdMsg(ID_EDIT_UNDO);
        ++undos;
    }
    // Eight runs make nine positions, 0 to 8, for eight slots, so the original at position 0 is
    // gone. Seven undos lead back to position 1, the first fill, which is why the picture still
    // differs from the original.
    EXPECT_EQ(undos, 7);
    EXPECT_NE(f.doc.CurrentImage()->Image(), f.original);
}

TEST(FillJobControl, RunAfterUndoDiscardsTheUndoneResult)
{
    JobFixture f(Noise(80, 60));
    f.Select(30, 20, 40, 30);
    f.RunToEnd();
    f.doc.OnCmdMsg(ID_EDIT_UNDO);
    f.RunToEnd();
    // The second run takes position 1 again, in place of the undone result. Had it been added
    // behind that result, the end would be 2.
    EXPECT_EQ(f.doc.m_historyPos, 1u);
    EXPECT_EQ(f.doc.m_historyEnd, 1u);
    EXPECT_FALSE(f.Can(ID_EDIT_REDO));
}

TEST(FillJobControl, ImageThatCannotBeCopiedIsNotPushed)
{
    JobFixture f;
    f.doc.m_image = std::make_unique<Bitmap>(QImage()); // stands for a copy that cannot be allocated
    f.job.OnRun();
    EXPECT_EQ(f.ui.errors.size(), 1);
    EXPECT_EQ(f.doc.m_historyPos, 0u);
    EXPECT_FALSE(f.doc.m_jobActive);
    EXPECT_TRUE(f.statusBar.texts.empty());
}

TEST(FillJobControl, ClosingMidJobStopsWaitsAndKeepsTheFill)
{
    JobFixture f(Noise(400, 300));
    f.Select(100, 80, 300, 220);
    // Differs from the fixture's rectangle tool, so the check below shows that the tool in use
    // before the job comes back, not a fixed one.
    f.doc.m_tool = ToolSelect;
    f.job.OnCmdMsg(ID_FILL_RUN);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The test neither waits for the worker nor delivers its posts, so this call has to do both
    // before it returns; otherwise the status texts and the active flag would remain.
    f.job.FinishBeforeClose();
    EXPECT_FALSE(f.doc.m_jobActive);
    EXPECT_FALSE(f.doc.m_busy);
    EXPECT_TRUE(f.doc.IsModified());
    EXPECT_EQ(f.doc.m_tool, ToolSelect);
    EXPECT_TRUE(f.statusBar.texts.empty());
}

TEST(FillJobControl, EscapeRightAfterRunDoesNotReachTheJob)
{
    JobFixture f;
    f.job.OnCmdMsg(ID_FILL_RUN);
    // What Escape does, before the worker could have read anything.
    f.doc.m_sourceRect = {};
    f.doc.m_outlineCount = 0;
    f.WaitForWorker();
    f.poster.DeliverPosted();
    // The fill happened although the source area and outline were cleared, so the job must work
    // from what Run had taken over before returning.
    EXPECT_NE(f.doc.CurrentImage()->Image(), f.original);
}

namespace {

// A job that ran and was undone, so that a redo step exists that a needless push would discard.
void RunAndUndo(JobFixture& f)
{
    f.RunToEnd();
    f.doc.OnCmdMsg(ID_EDIT_UNDO);
    // Comes last because a finished run marks the document as modified, and NothingHappened takes
    // a set flag as the sign of a new job.
    f.doc.SetModifiedFlag(false);
}

// Nothing pushed, the redo step kept, nothing marked, no job started.
::testing::AssertionResult NothingHappened(JobFixture& f)
{
    // Position 0 with end 1 is the state RunAndUndo leaves. A push would move the position to 1,
    // and the pixels of entry 1 are what redo needs.
    if (f.doc.m_historyPos != 0 || f.doc.m_historyEnd != 1 || !f.doc.m_history[1].pixels)
        return ::testing::AssertionFailure() << "history " << f.doc.m_historyPos << ".." << f.doc.m_historyEnd;
    if (f.doc.IsModified() || f.doc.m_jobActive || !f.statusBar.texts.empty() || f.doc.m_tool != ToolRectangle)
        return ::testing::AssertionFailure() << "a job started";
    return ::testing::AssertionSuccess();
}

} // namespace

TEST(FillJobControl, RunWithNothingToFillSaysSoAndPushesNothing)
{
    struct Case {
        const char* name;
        void (*prepare)(JobFixture&);
        const char* message; // as the command-line tool says it
    };
    // Each case spoils one input of an otherwise valid job: no pixel in the target mask, no usable
    // source pixel, or a source area reaching to 100 + 80 = 180 in a picture 160 wide.
    const Case cases[] = {
        {"first polygon click on a fresh picture",
            [](JobFixture& f) {
                const_cast<QImage&>(f.doc.m_targetMask->Image()).fill(0);
                f.doc.ClearOutline(); // and no source area
                f.doc.m_targetBounds = {};
                f.doc.AppendOutlinePoint(20, 20);
                f.doc.AppendOutlinePoint(21, 20);
            },
            "选区内没有要修复的像素。"},
        {"every source forbidden", [](JobFixture& f) { const_cast<QImage&>(f.doc.m_sourceMask->Image()).fill(255); },
            "源区域内没有可用的像素。"},
        {"source partly outside", [](JobFixture& f) { f.doc.m_sourceRect = {100, 80, 80, 60}; },
            "选区或源区域不在图像内。"},
    };
    for (const Case& c : cases) {
        JobFixture f;
        RunAndUndo(f);
        // Has to follow RunAndUndo, whose own run needs the valid selection.
        c.prepare(f);
        // Run is enabled in each case, so the refusal comes from handling the command and not from
        // a disabled menu item.
        ASSERT_TRUE(f.Can(ID_FILL_RUN)) << c.name;
        f.job.OnCmdMsg(ID_FILL_RUN);
        EXPECT_EQ(f.ui.errors, QStringList {c.message}) << c.name;
        EXPECT_TRUE(NothingHappened(f)) << c.name;
    }
}

TEST(FillJobControl, WorkerThreadTheSystemRefusesCostsNothing)
{
    if (test::kThreadSanitizer)
        GTEST_SKIP() << "no threads in forked children under ThreadSanitizer";
    // The fast style forks and runs the statement in the child at once, without starting the test
    // program anew.
    GTEST_FLAG_SET(death_test_style, "fast");
    // The refusal of threads stays in the child process, so later tests can still start workers.
    // The child reports through its exit code, 0 only if the message is right and nothing else
    // happened; _Exit leaves without running destructors.
    EXPECT_EXIT(
        {
            JobFixture f;
            RunAndUndo(f);
            test::RefuseNewThreads();
            f.job.OnCmdMsg(ID_FILL_RUN);
            std::_Exit(f.ui.errors == QStringList {"内存不足，无法开始修复。"} && NothingHappened(f) ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(FillJobControl, RunningOutOfMemoryMidJobSaysSoAndLeavesThePictureAsItWas)
{
    // Lives outside the callback so that the failures last beyond the post that starts them, until
    // the loop resets it.
    std::optional<test::FailingAllocations> failing;
    const auto postFails = [](int post) {
        if (post == 10) // after nine writes of the fill so far into the picture
            throw std::bad_alloc(); // as posting an event can
    };
    const auto memoryRunsOut = [&](int post) {
        if (post == 1) // the job's lists and arrays are made by now
            failing.emplace(std::size_t {64} << 10);
    };
    // The callback is a std::function, not a plain pointer as in the earlier table, because
    // memoryRunsOut captures a variable.
    struct Case {
        const char* name;
        QRect selection;
        fill::FillMethod method;
        std::function<void(int)> onProgressPost;
    };
    const Case cases[] = {
        {"a progress post on one thread", QRect(QPoint(60, 40), QPoint(90, 70)), fill::FillMethod::Standard, postFails},
        {"a progress post on two threads", QRect(QPoint(100, 80), QPoint(300, 220)), fill::FillMethod::Standard,
            postFails},
        // Pixels far from the hole's known border need the whole offset list, made mid-job by either thread.
        {"the offset list on two threads", QRect(QPoint(0, 0), QPoint(120, 300)), fill::FillMethod::Standard,
            memoryRunsOut},
        {"the fine method's search", QRect(QPoint(100, 80), QPoint(160, 130)), fill::FillMethod::Fine, memoryRunsOut},
    };
    for (const Case& c : cases) {
        JobFixture f(Noise(400, 300));
        // QRect made from two points gives back exactly those corners, so 60, 40, 90, 70 arrive
        // unchanged. Its width() would be 31, one more than the 30 columns selected.
        f.Select(c.selection.left(), c.selection.top(), c.selection.right(), c.selection.bottom());
        f.job.SetMethod(c.method);
        f.poster.onProgressPost = c.onProgressPost;
        // Ends only if the worker posts ID_FILL_DONE after a failure too. The callback cannot
        // prevent that, since it runs for progress posts alone.
        f.RunToEnd();
        // Must come before the checks and the second run, which allocate memory themselves.
        failing.reset();
        EXPECT_EQ(f.ui.errors, QStringList {"内存不足。"}) << c.name;
        EXPECT_EQ(f.doc.CurrentImage()->Image(), f.original) << c.name;
        // The failed job's entry is taken back as well: a finished or stopped job would leave
        // position 1.
        EXPECT_EQ(f.doc.m_historyPos, 0u) << c.name;
        EXPECT_FALSE(f.doc.IsModified()) << c.name;
        EXPECT_FALSE(f.doc.m_jobActive) << c.name;
        EXPECT_TRUE(f.statusBar.texts.empty()) << c.name;
        EXPECT_EQ(f.doc.m_tool, ToolRectangle) << c.name;

        // The window stays usable: the next run fills.
        f.poster.onProgressPost = nullptr;
        f.RunToEnd();
        EXPECT_NE(f.doc.CurrentImage()->Image(), f.original) << c.name;
        // Still the one message from the failed run, so the second run reported nothing.
        EXPECT_EQ(f.ui.errors.size(), 1) << c.name;
    }
}
