// The About box and its links, the help commands, and the help pointer of Shift+F1.
#include "AppFixture.h"
#include "app/AboutDlg.h"
#include "app/ContextHelp.h"
#include "app/LinkCtrl.h"
#include "framework/CommandIds.h"
#include "app/StatusBar.h"
#include "fill/FillJob.h"
#include "view/VoskaView.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <functional>

using namespace voska;
using AboutHelp = test::AppFixture;

namespace {

// Drives the About box, the help commands and the help pointer with simulated clicks and key
// presses, then checks the outcome through the recording user interface: its launched list holds
// the targets the program asked to open, its errors list the messages it showed. Checks on the
// About box have to be queued before the command that opens it, because that command holds the
// test until the box closes. Tests that ask for help first point the help paths into the fixture's
// temporary folder, so files beside the test executable do not affect the result. This string is
// the message expected whenever help cannot be opened.
const QString kHelpFailed = QStringLiteral("无法启动帮助。");

// Runs `inspect` on the About box as soon as it is up; afterwards anything still modal is closed, so a failing
// test cannot hang.
void WhenAboutIsUp(std::function<void(CAboutDlg*)> inspect)
{
    // A zero timer fires only once an event loop runs, here the box's own, so this has to be
    // called before the box is opened. The function object is captured by copy because this helper
    // returns before the timer fires.
    QTimer::singleShot(0, [inspect] {
        // The cast gives null both when nothing is modal and when the modal widget is another
        // dialog.
        auto* about = qobject_cast<CAboutDlg*>(QApplication::activeModalWidget());
        EXPECT_NE(about, nullptr);
        if (about)
            inspect(about);
        // Asked afresh, since the inspection may already have closed the box; then nothing is
        // modal and nothing is left to do.
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
}

// Writes an empty file, folders included.
void Touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // Opening for writing creates the file, or empties an existing one. A failed assertion here
    // leaves only this helper: the calling test runs on, marked as failed.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

} // namespace

TEST_F(AboutHelp, AboutShowsItsTextsModallyOverTheMainWindowAndClosesWithOkEscapeAndTheCloseBox)
{
    ASSERT_TRUE(Start());
    const std::function<void(CAboutDlg*)> closers[] = {
        [](CAboutDlg* about) { QTest::mouseClick(about->OkButton(), Qt::LeftButton); },
        [](CAboutDlg* about) { QTest::keyClick(about, Qt::Key_Escape); },
        [](CAboutDlg* about) { about->close(); },
    };
    // Each way of closing ends the box, so every round opens a new one.
    for (const auto& close : closers) {
        // Set only inside the inspection, so a box that never came up fails the round instead of
        // passing unchecked.
        bool closed = false;
        WhenAboutIsUp([&](CAboutDlg* about) {
            EXPECT_EQ(about->windowTitle(), QStringLiteral("关于 Voska"));
            EXPECT_EQ(about->parentWidget(), Frame());
            EXPECT_EQ(about->windowModality(), Qt::ApplicationModal);
            QStringList texts;
            for (const QLabel* label : about->findChildren<QLabel*>()) {
                // A label without text must carry a picture. The texts are compared as an ordered
                // list, so an added, missing or reordered label fails too.
                if (!label->text().isEmpty())
                    texts << label->text();
                else
                    EXPECT_FALSE(label->pixmap().isNull());
            }
            EXPECT_EQ(texts, (QStringList {"Voska, 版本 2.4", "版权所有 © 2026 Dovlek"}));
            EXPECT_EQ(about->OkButton()->text(), QStringLiteral("确定"));
            EXPECT_TRUE(about->OkButton()->isDefault());
            close(about);
            // Closing hides the box at once, while its event loop is still unwinding, so this can
            // already be read here.
            closed = about->isHidden();
        });
        QTest::mouseClick(Button(ID_APP_ABOUT), Qt::LeftButton);
        EXPECT_TRUE(closed);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
    EXPECT_TRUE(ui.errors.isEmpty());
}

TEST_F(AboutHelp, LinksOpenTheirTargetsEachClickAndStayVisited)
{
    ASSERT_TRUE(Start());
    // A target nobody opens is not reported.
    ui.launchSucceeds = false;
    WhenAboutIsUp([](CAboutDlg* about) {
        EXPECT_EQ(about->WebLink()->text(), QStringLiteral("https://voska.dovlek.org"));
        EXPECT_EQ(about->MailLink()->text(), QStringLiteral("support@dovlek.org"));
        EXPECT_FALSE(about->WebLink()->IsVisited());
        QTest::mouseClick(about->WebLink(), Qt::LeftButton);
        QTest::mouseClick(about->WebLink(), Qt::LeftButton);
        QTest::mouseClick(about->MailLink(), Qt::LeftButton);
        EXPECT_TRUE(about->WebLink()->IsVisited());
        EXPECT_TRUE(about->MailLink()->IsVisited());
        // Opening a link must leave no override cursor behind.
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        // The visited colour is the one painted.
        const QImage face = about->WebLink()->grab().toImage();
        const QColor visited = about->palette().color(QPalette::LinkVisited);
        bool painted = false;
        // Smoothed glyph edges blend with the background, so a single pixel of exactly the visited
        // colour is enough.
        for (int y = 0; y < face.height() && !painted; ++y)
            for (int x = 0; x < face.width() && !painted; ++x)
                painted = face.pixelColor(x, y) == visited;
        EXPECT_TRUE(painted);
    });
    Frame()->Actions()->Execute(ID_APP_ABOUT);
    // Two clicks on the web link give two entries: a visited link still opens. The mail target
    // gains a scheme that its visible text lacks.
    EXPECT_EQ(ui.launched,
        (QStringList {"https://voska.dovlek.org", "https://voska.dovlek.org", "mailto:support@dovlek.org"}));
    EXPECT_TRUE(ui.errors.isEmpty());
}

TEST(HelpFile, IsTheExecutablesPathWithTheExtensionCHM)
{
    EXPECT_EQ(HelpFilePathFor("/usr/bin/voska"), QStringLiteral("/usr/bin/voska.CHM"));
    EXPECT_EQ(HelpFilePathFor("/opt/Voska/Voska.exe"), QStringLiteral("/opt/Voska/Voska.CHM"));
    // The dot in the folder name is not taken for the start of an extension, so the suffix is
    // appended.
    EXPECT_EQ(HelpFilePathFor("/home/u/v2.4/voska"), QStringLiteral("/home/u/v2.4/voska.CHM"));
    // A leading dot belongs to the name: nothing is cut off and the suffix is added.
    EXPECT_EQ(HelpFilePathFor("/opt/x/.voska"), QStringLiteral("/opt/x/.voska.CHM"));
}

TEST_F(AboutHelp, HelpFileSitsBesideTheExecutable)
{
    ASSERT_TRUE(Start());
    // Checks only that start-up applies the rule to the running executable; the rule itself is
    // tested above.
    EXPECT_EQ(app->m_helpFilePath, HelpFilePathFor(QCoreApplication::applicationFilePath()));
}

TEST_F(AboutHelp, HelpButtonF1AndDefaultHelpReportAMissingFileOnceAndChangeNothing)
{
    ASSERT_TRUE(Start({Image("help.png")}));
    Activate();
    // Nothing creates this file, and clearing the pages folder rules out the fallback, so each
    // request has to fail.
    app->m_helpFilePath = dir.filePath("voska.CHM");
    app->m_helpPagesFolder.clear();
    const QString title = Frame()->windowTitle();
    const std::function<void()> requests[] = {
        [this] { QTest::mouseClick(Button(ID_HELP_FINDER), Qt::LeftButton); },
        [this] { QTest::keyClick(Frame()->View(), Qt::Key_F1); },
        [this] { Frame()->Actions()->Execute(ID_DEFAULT_HELP); },
    };
    for (const auto& request : requests) {
        // Cleared every round, so the comparison proves exactly one message per request.
        ui.errors.clear();
        request();
        EXPECT_EQ(ui.errors, QStringList {kHelpFailed});
    }
    EXPECT_TRUE(ui.launched.isEmpty());
    EXPECT_EQ(Frame()->windowTitle(), title);
    EXPECT_FALSE(Doc()->IsModified());
    EXPECT_EQ(Doc()->m_zoom, 1.0f);
}

TEST_F(AboutHelp, HelpButtonF1AndDefaultHelpLaunchAnExistingFileAndReportARefusal)
{
    ASSERT_TRUE(Start());
    Activate();
    app->m_helpFilePath = dir.filePath("voska.CHM");
    // An empty file will do: the launch is only recorded, so its existence is all that counts.
    QFile help(app->m_helpFilePath);
    ASSERT_TRUE(help.open(QIODevice::WriteOnly));
    help.close();

    QTest::mouseClick(Button(ID_HELP_FINDER), Qt::LeftButton);
    QTest::keyClick(Frame()->View(), Qt::Key_F1);
    Frame()->Actions()->Execute(ID_DEFAULT_HELP);
    EXPECT_EQ(ui.launched, QStringList(3, app->m_helpFilePath));
    EXPECT_TRUE(ui.errors.isEmpty());

    // The file still exists but the launch now reports failure. Unlike a link in the About box,
    // help reports this to the user.
    ui.launchSucceeds = false;
    QTest::keyClick(Frame()->View(), Qt::Key_F1);
    EXPECT_EQ(ui.errors, QStringList {kHelpFailed});
}

TEST_F(AboutHelp, ShiftF1TurnsThePointerIntoTheHelpCursorAndTheNextClickOpensHelpInsteadOfActing)
{
    ASSERT_TRUE(Start({Image("context.png")}));
    Activate();
    app->m_helpFilePath = dir.filePath("voska.CHM");
    QFile help(app->m_helpFilePath);
    ASSERT_TRUE(help.open(QIODevice::WriteOnly));
    help.close();

    QTest::keyClick(Frame()->View(), Qt::Key_F1, Qt::ShiftModifier);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WhatsThisCursor);
    EXPECT_TRUE(ui.launched.isEmpty());

    // The button would normally change the zoom; the unchanged 1.0 below shows that the click was
    // used up by the help request.
    QTest::mouseClick(Button(ID_ZOOM_IN), Qt::LeftButton);
    EXPECT_EQ(ui.launched, QStringList {app->m_helpFilePath});
    EXPECT_EQ(Doc()->m_zoom, 1.0f);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // Back to normal: the next click acts again.
    QTest::mouseClick(Button(ID_ZOOM_IN), Qt::LeftButton);
    EXPECT_EQ(Doc()->m_zoom, 1.5f);
    // The list was not cleared, so a size of 1 means the second click asked for no help.
    EXPECT_EQ(ui.launched.size(), 1);
}

TEST_F(AboutHelp, EscapeOrTheRightButtonLeaveTheHelpPointerWithoutHelp)
{
    ASSERT_TRUE(Start({Image("cancel.png")}));
    Activate();
    // The file does not exist, so a help request made by mistake would show up as a launch or as
    // an error; both lists are checked at the end.
    app->m_helpFilePath = dir.filePath("voska.CHM");
    CVoskaView* view = Frame()->View();

    QTest::keyClick(view, Qt::Key_F1, Qt::ShiftModifier);
    // Without this, the check after Escape would also pass if the mode had never started.
    ASSERT_TRUE(Frame()->ContextHelp()->IsActive());
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_FALSE(Frame()->ContextHelp()->IsActive());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    QTest::keyClick(view, Qt::Key_F1, Qt::ShiftModifier);
    ASSERT_TRUE(Frame()->ContextHelp()->IsActive());
    QTest::mouseClick(view->viewport(), Qt::RightButton, {}, QPoint(10, 10));
    EXPECT_FALSE(Frame()->ContextHelp()->IsActive());
    // The right click only ends the mode and must not add an outline point.
    EXPECT_EQ(Doc()->m_outlineCount, 0);

    EXPECT_TRUE(ui.launched.isEmpty());
    EXPECT_TRUE(ui.errors.isEmpty());
}

TEST(HelpPages, AreBesideTheProgramInTheBuildTreeOrInTheDataFolderOfAnInstall)
{
    QTemporaryDir root;
    // Only the path is used; no program file is created there.
    const QString program = root.filePath("bin/voska");
    EXPECT_EQ(HelpPagesFolderFor(program), QString());
    // A folder without a start page in a language's folder is no help.
    Touch(root.filePath("share/voska/help/index.html"));
    EXPECT_EQ(HelpPagesFolderFor(program), QString());
    Touch(root.filePath("share/voska/help/en/index.html"));
    EXPECT_EQ(HelpPagesFolderFor(program), root.filePath("share/voska/help"));
    // The folder beside the program now wins over the data folder, which still has its own start
    // page. A start page in one language is enough.
    Touch(root.filePath("bin/help/zh/index.html"));
    EXPECT_EQ(HelpPagesFolderFor(program), root.filePath("bin/help"));
    // The path is only put together: no English page exists in this folder.
    EXPECT_EQ(HelpPagePath(root.filePath("bin/help"), Language::English, "fill.html"),
        root.filePath("bin/help/en/fill.html"));
}

TEST_F(AboutHelp, WithoutAHelpFileHelpOpensTheStartPageAndShiftF1ThePageOfTheElementClicked)
{
    ASSERT_TRUE(Start({Image("pages.png")}));
    Activate();
    app->m_helpFilePath = dir.filePath("voska.CHM");
    app->m_helpPagesFolder = dir.filePath("help");
    // The pages go into the Chinese folder because the fixture's tests start in that language.
    for (const char* page : {"index.html", "view.html", "outline.html", "fill.html", "undo.html"})
        Touch(dir.filePath("help/zh/") + page);
    const auto page = [this](const char* name) { return dir.filePath("help/zh/") + name; };

    QTest::mouseClick(Button(ID_HELP_FINDER), Qt::LeftButton);
    QTest::keyClick(Frame()->View(), Qt::Key_F1);
    EXPECT_EQ(ui.launched, QStringList(2, page("index.html")));

    struct Case {
        std::function<void()> click;
        const char* page;
    };
    const Case cases[] = {
        {[this] { QTest::mouseClick(Button(ID_ZOOM_IN), Qt::LeftButton); }, "view.html"},
        {[this] { QTest::mouseClick(Button(ID_EDIT_UNDO), Qt::LeftButton); }, "undo.html"},
        {[this] { QTest::mouseClick(Button(ID_FILL_RUN), Qt::LeftButton); }, "fill.html"},
        {[this] { QTest::mouseClick(Button(ID_FILL_FINE), Qt::LeftButton); }, "fill.html"},
        {[this] { QTest::mouseClick(Button(ID_TOOL_BRUSH), Qt::LeftButton); }, "outline.html"},
        {[this] { QTest::mouseClick(Frame()->View()->viewport(), Qt::LeftButton, {}, QPoint(20, 20)); },
            "outline.html"},
        {[this] { QTest::mouseClick(Frame()->StatusBar(), Qt::LeftButton, {}, QPoint(5, 5)); }, "fill.html"},
        {[this] { QTest::mouseClick(Button(ID_APP_ABOUT), Qt::LeftButton); }, "index.html"},
    };
    for (const Case& c : cases) {
        ui.launched.clear();
        // One click ends the help pointer, so every case has to turn it on again.
        QTest::keyClick(Frame()->View(), Qt::Key_F1, Qt::ShiftModifier);
        c.click();
        EXPECT_EQ(ui.launched, QStringList {page(c.page)}) << c.page;
    }
    // The clicks only asked for help.
    EXPECT_EQ(Doc()->m_zoom, 1.0f);
    // Had the clicks acted, the brush button would have changed the tool, the fine button the
    // method and the click on the canvas the outline.
    EXPECT_EQ(Doc()->m_tool, ToolPolygon);
    EXPECT_EQ(app->FillJob()->Method(), fill::FillMethod::Standard);
    EXPECT_EQ(Doc()->m_outlineCount, 0);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(ui.errors.isEmpty());

    // A help file beside the program comes first; a page that is missing is no help.
    Touch(app->m_helpFilePath);
    ui.launched.clear();
    QTest::keyClick(Frame()->View(), Qt::Key_F1);
    EXPECT_EQ(ui.launched, QStringList {app->m_helpFilePath});
    // With the help file gone the pages are used again, but the one for the zoom buttons is
    // missing: that gives the error, not the start page instead.
    QFile::remove(app->m_helpFilePath);
    QFile::remove(page("view.html"));
    QTest::keyClick(Frame()->View(), Qt::Key_F1, Qt::ShiftModifier);
    QTest::mouseClick(Button(ID_ZOOM_OUT), Qt::LeftButton);
    EXPECT_EQ(ui.errors, QStringList {kHelpFailed});
}
