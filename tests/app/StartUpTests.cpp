// Start-up with and without a file, settings, the recent-file list, and exit.
#include "AppFixture.h"
#include "app/ApplicationMenu.h"
#include "framework/CommandIds.h"
#include "view/VoskaView.h"

#include <QAbstractButton>

using namespace voska;
using StartUp = test::AppFixture;

// Runs the application from start to exit against a temporary folder and scripted dialogs, and
// checks the window title, the document, the recent-file list and the stored settings. The answers
// in ui are set before the command that asks for them, and ui.errors and ui.savePrompts collect
// what the user would have been shown. Calling Start again in the same test acts as a restart: the
// settings written so far stay, which is how the tests see what survives.
TEST_F(StartUp, WithoutFileShowsAnUntitledEmptyDocumentAndStoresTheLook)
{
    ASSERT_TRUE(Start());
    EXPECT_TRUE(Frame()->isVisible());
    EXPECT_EQ(Frame()->windowTitle(), QStringLiteral("无标题 - Voska"));
    EXPECT_EQ(Doc()->CurrentImage(), nullptr);
    EXPECT_TRUE(app->RecentFiles().Entries().isEmpty());
    // A missing key would read as 0, so this also shows that the look is written although nobody
    // chose one.
    EXPECT_EQ(QSettings("Dovlek", "Voska").value("Workspace/ApplicationLook").toInt(), 215);
    EXPECT_TRUE(ui.errors.isEmpty());
}

TEST_F(StartUp, WithFileOpensItBeforeTheWindowShows)
{
    const QString path = Image("start.png");
    ASSERT_TRUE(Start({path}));
    // The image is dereferenced on the next line, so a null one has to end the test here.
    ASSERT_NE(Doc()->CurrentImage(), nullptr);
    EXPECT_EQ(Doc()->CurrentImage()->GetWidth(), 64);
    EXPECT_EQ(Frame()->windowTitle(), QStringLiteral("start.png - Voska"));
    EXPECT_EQ(app->RecentFiles().Entries(), QStringList {path});
}

TEST_F(StartUp, APictureLargerThanTheWindowOpensFittedUnlessTheSettingSaysActual)
{
    const QString path = Image("large.png", 3000, 2000);
    // The empty string stores nothing and so tests the default. It has to come first, because a
    // value stored in one pass is still there in the next.
    for (const char* setting : {"", "fit", "actual"}) {
        SCOPED_TRACE(setting);
        if (*setting)
            QSettings("Dovlek", "Voska").setValue("Workspace/OpenZoom", setting);
        ASSERT_TRUE(Start({path}));
        CVoskaView* view = Frame()->View();
        if (QLatin1String(setting) == QLatin1String("actual")) {
            // At 1:1 the 3000 × 2000 picture is left larger than the window, so the fitting checks
            // below don't apply.
            EXPECT_EQ(Doc()->m_zoom, 1.0f);
            continue;
        }
        // The largest zoom of the ladder at which the whole picture shows.
        EXPECT_LT(Doc()->m_zoom, 1.0f);
        EXPECT_LE(view->TotalSize().width(), view->viewport()->width());
        EXPECT_LE(view->TotalSize().height(), view->viewport()->height());
        // Guards against a zoom that is needlessly small: at twice the size, one side at least
        // must overflow. In a 1000 × 500 viewport, 750 × 500 passes because 1500 exceeds 1000,
        // while 375 × 250 fails because 750 × 500 would still fit.
        EXPECT_TRUE(view->TotalSize().width() * 2 > view->viewport()->width()
            || view->TotalSize().height() * 2 > view->viewport()->height());
        // A picture that fits opens at 1:1.
        ASSERT_TRUE(Doc()->OpenDocumentFile(Image("small.png", 100, 80)));
        EXPECT_EQ(Doc()->m_zoom, 1.0f);
        // The zoom is chosen anew at each opening; the 1:1 of the small picture must not carry
        // over.
        ASSERT_TRUE(Doc()->OpenDocumentFile(path));
        EXPECT_LT(Doc()->m_zoom, 1.0f);
    }
}

TEST_F(StartUp, WithFileThatCannotBeOpenedReportsAndFails)
{
    EXPECT_FALSE(Start({dir.filePath("missing.png")}));
    ASSERT_EQ(ui.errors.size(), 1);
    EXPECT_TRUE(ui.errors.first().contains("missing.png"));

    // The second kind of failure: the file exists and has a picture's extension, but its content
    // can't be decoded. It gets a message of its own.
    QFile text(dir.filePath("notes.png"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not an image");
    // Closing writes the buffered bytes out before the application reads the file.
    text.close();
    // Messages pile up over the test, so the first failure's is removed before the exact
    // comparison below.
    ui.errors.clear();
    EXPECT_FALSE(Start({text.fileName()}));
    EXPECT_EQ(ui.errors, QStringList {QStringLiteral("不能打开图像！")});
    // The frame exists even after a failed start, but it must not have been shown.
    EXPECT_FALSE(Frame()->isVisible());
}

TEST_F(StartUp, RecentListKeepsTheLastFourNewestFirstAndSurvivesARestart)
{
    ASSERT_TRUE(Start());
    QStringList paths;
    for (int i = 1; i <= 5; ++i) {
        paths << Image(QStringLiteral("p%1.png").arg(i));
        ui.openPath = paths.last();
        Frame()->Actions()->Execute(ID_FILE_OPEN);
    }
    // Five files were opened and four places exist, so p1, the oldest, has dropped out.
    const QStringList expected = {paths[4], paths[3], paths[2], paths[1]};
    EXPECT_EQ(app->RecentFiles().Entries(), expected);

    CApplicationMenu* menu = Frame()->RibbonBar()->ApplicationMenu();
    Frame()->RibbonBar()->ShowApplicationMenu();
    ASSERT_EQ(menu->RecentButtons().size(), 4);
    // The number counts from 1 and the ampersand makes it the entry's access key.
    EXPECT_EQ(menu->RecentButtons().first()->text(), QStringLiteral("&1 p5.png"));
    EXPECT_EQ(menu->RecentButtons().last()->text(), QStringLiteral("&4 p2.png"));
    EXPECT_GT(menu->width(), 300);
    menu->close();

    // An entry opens its file, which moves to the top.
    EXPECT_TRUE(Enabled(ID_FILE_MRU_FILE3));
    // The list is p5, p4, p3, p2 at this point, so the third entry is p3, which is paths[2].
    Frame()->Actions()->Execute(ID_FILE_MRU_FILE3);
    EXPECT_EQ(Doc()->GetPathName(), paths[2]);
    EXPECT_EQ(app->RecentFiles().Entries().first(), paths[2]);

    Frame()->close();
    ASSERT_TRUE(Start());
    // p3 was moved, not added a second time: p5, p4 and p2 keep their order behind it, and nothing
    // fell off the end.
    EXPECT_EQ(app->RecentFiles().Entries(), (QStringList {paths[2], paths[4], paths[3], paths[1]}));
}

TEST_F(StartUp, WindowPlacementIsRestored)
{
    ASSERT_TRUE(Start());
    Frame()->resize(900, 640);
    // The second Start has only the stored settings to learn the size from.
    Frame()->close();
    ASSERT_TRUE(Start());
    EXPECT_EQ(Frame()->size(), QSize(900, 640));
}

TEST_F(StartUp, ExitAsksToSaveAModifiedDocumentAndCancelKeepsRunning)
{
    ASSERT_TRUE(Start({Image("edit.png")}));
    Doc()->SetModifiedFlag();
    ui.saveAnswer = SaveChangesAnswer::Cancel;
    Frame()->Actions()->Execute(ID_APP_EXIT);
    // The prompt names the document by its file name, without the folder.
    EXPECT_EQ(ui.savePrompts, QStringList {QStringLiteral("edit.png")});
    EXPECT_TRUE(Frame()->isVisible());

    ui.saveAnswer = SaveChangesAnswer::No;
    Frame()->close(); // the close box takes the same road
    // The count includes the prompt from the cancelled exit. A second one shows that Cancel left
    // the document modified and that closing the window asks as well.
    EXPECT_EQ(ui.savePrompts.size(), 2);
    EXPECT_FALSE(Frame()->isVisible());
}

TEST_F(StartUp, NewDocumentAsksFirstThenKeepsTheImageUntitled)
{
    ASSERT_TRUE(Start({Image("edit.png")}));
    Doc()->SetModifiedFlag();
    ui.saveAnswer = SaveChangesAnswer::No;
    EXPECT_TRUE(Enabled(ID_FILE_NEW));
    Frame()->Actions()->Execute(ID_FILE_NEW);
    EXPECT_EQ(ui.savePrompts.size(), 1);
    EXPECT_EQ(Frame()->windowTitle(), QStringLiteral("无标题 - Voska"));
    // Only the name and the modified mark are dropped; the picture stays, as the last check shows.
    EXPECT_FALSE(Doc()->IsModified());
    EXPECT_NE(Doc()->CurrentImage(), nullptr);
}

TEST_F(StartUp, CancelledOrFailedOpenKeepsPathTitleAndList)
{
    const QString first = Image("first.png");
    ASSERT_TRUE(Start({first}));
    ui.openPath.clear(); // the dialog was cancelled
    Frame()->Actions()->Execute(ID_FILE_OPEN);
    // Unlike the cancelled dialog, this path reaches the opening code and fails there because no
    // such file exists.
    ui.openPath = dir.filePath("gone.png");
    Frame()->Actions()->Execute(ID_FILE_OPEN);
    EXPECT_EQ(Doc()->GetPathName(), first);
    EXPECT_EQ(Frame()->windowTitle(), QStringLiteral("first.png - Voska"));
    // A file that couldn't be opened must not enter the list.
    EXPECT_EQ(app->RecentFiles().Entries(), QStringList {first});
}

TEST_F(StartUp, SaveAsMakesTheNewFileTheDocumentsOnlyWhenItSucceeds)
{
    ASSERT_TRUE(Start({Image("source.png")}));
    // An empty path stands for a cancelled dialog, after which the old name stays.
    ui.savePath.clear(); // cancelled
    Frame()->Actions()->Execute(ID_FILE_SAVE_AS);
    EXPECT_EQ(Frame()->windowTitle(), QStringLiteral("source.png - Voska"));

    ui.savePath = dir.filePath("copy.png");
    Frame()->Actions()->Execute(ID_FILE_SAVE_AS);
    EXPECT_TRUE(QFile::exists(ui.savePath));
    EXPECT_EQ(Frame()->windowTitle(), QStringLiteral("copy.png - Voska"));
    // A file written by Save As counts as recently used and goes to the top, just like an opened
    // one.
    EXPECT_EQ(app->RecentFiles().Entries().first(), ui.savePath);
}
