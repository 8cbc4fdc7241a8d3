// The main window: command states on the ribbon, keys, the status bar and accessibility.
#include "AppFixture.h"
#include "HistorySteps.h"
#include "app/BrushSettings.h"
#include "app/StatusBar.h"
#include "framework/CommandIds.h"
#include "framework/imageio/ImageCodecs.h"
#include "framework/imageio/ImageMetadata.h"
#include "framework/StringTable.h"
#include "framework/widgets/WidgetUiServices.h"
#include "view/VoskaView.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QImageWriter>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QSpinBox>
#include <QTimer>

#include <functional>

using namespace voska;
using MainWindow = test::AppFixture;

namespace {

// Commands expected to be disabled while no document is open. A failing check prints the numeric
// id, since the loop has no other way to say which command it was on.
const unsigned kDocumentCommands[] = {ID_EDIT_UNDO, ID_EDIT_REDO, ID_ZOOM_IN, ID_ZOOM_OUT, ID_ZOOM_ACTUAL,
    ID_TOOL_RECTANGLE, ID_TOOL_POLYGON, ID_FILL_RUN, ID_FILL_STOP, ID_FILE_SAVE, ID_FILE_SAVE_AS};

// Records the key presses that reach a widget, apart from the modifier keys themselves.
struct KeySpy : QObject {
    // Key codes in order of arrival. Tests read it as empty when every press was consumed before
    // it reached the watched widget.
    QList<int> keys;
    // Watches without interfering: it returns false on each path, so the event goes on to the
    // widget as if no filter were installed.
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Qt offers a key to the focus widget as a ShortcutOverride event before any KeyPress.
        // Only a real KeyPress counts here, so a key taken by a shortcut leaves no entry.
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        // QTest sends the modifier as a press of its own, so Ctrl+C arrives as Key_Control and
        // then Key_C. Without this filter a consumed Ctrl+C would still leave an entry and the
        // check for an empty list would fail.
        if (key != Qt::Key_Control && key != Qt::Key_Shift && key != Qt::Key_Alt)
            keys << key;
        return false;
    }
};

} // namespace

TEST_F(MainWindow, WithoutImageOnlyOpenAndTheApplicationCommandsAreAvailable)
{
    // No file argument, so the window comes up without a picture.
    ASSERT_TRUE(Start());
    for (unsigned id : kDocumentCommands)
        EXPECT_FALSE(Enabled(id)) << id;
    for (unsigned id : {ID_FILE_OPEN, ID_FILE_NEW, ID_APP_EXIT})
        EXPECT_TRUE(Enabled(id)) << id;
    // Commands nothing handles stay disabled.
    for (unsigned id : {ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, ID_EDIT_CLEAR, ID_FILE_PRINT, ID_NEXT_PANE})
        EXPECT_FALSE(Enabled(id)) << id;
    // The tool's check mark shows on its disabled button.
    EXPECT_FALSE(Button(ID_TOOL_POLYGON)->isEnabled());
    // Checked and enabled are separate states. The polygon tool is the one selected at start, and
    // the buttons show that before there is a picture to use it on.
    EXPECT_TRUE(Button(ID_TOOL_POLYGON)->isChecked());
    EXPECT_FALSE(Button(ID_TOOL_RECTANGLE)->isChecked());
}

TEST_F(MainWindow, AfterOpenTheRibbonFollowsTheDocumentRules)
{
    ASSERT_TRUE(Start({Image("open.png")}));
    // Each of these lacks its condition right after opening: there is no step to undo or redo, the
    // zoom is already 1, there is no outline to fill and no job to stop.
    for (unsigned id : {ID_EDIT_UNDO, ID_EDIT_REDO, ID_ZOOM_ACTUAL, ID_FILL_RUN, ID_FILL_STOP})
        EXPECT_FALSE(Button(id)->isEnabled()) << id;
    for (unsigned id : {ID_ZOOM_IN, ID_ZOOM_OUT, ID_TOOL_RECTANGLE, ID_TOOL_POLYGON})
        EXPECT_TRUE(Button(id)->isEnabled()) << id;
    for (unsigned id : {ID_FILE_SAVE, ID_FILE_SAVE_AS, ID_FILE_OPEN})
        EXPECT_TRUE(Enabled(id)) << id;

    // A click runs the command and every button follows at once.
    QTest::mouseClick(Button(ID_ZOOM_IN), Qt::LeftButton);
    // 1.5 has an exact float representation, so comparing with EXPECT_EQ is sound here.
    EXPECT_EQ(Doc()->m_zoom, 1.5f);
    EXPECT_TRUE(Button(ID_ZOOM_ACTUAL)->isEnabled());
    // The picture is 64 x 48, and one zoom step of 1.5 gives 64 * 1.5 = 96 by 48 * 1.5 = 72.
    EXPECT_EQ(Frame()->View()->TotalSize(), QSize(96, 72));

    QTest::mouseClick(Button(ID_TOOL_RECTANGLE), Qt::LeftButton);
    // The click must reach the document as well as the button, and the two tool buttons must
    // exclude each other.
    EXPECT_EQ(Doc()->m_tool, ToolRectangle);
    EXPECT_TRUE(Button(ID_TOOL_RECTANGLE)->isChecked());
    EXPECT_FALSE(Button(ID_TOOL_POLYGON)->isChecked());
    // Clicking the checked tool again keeps it checked.
    QTest::mouseClick(Button(ID_TOOL_RECTANGLE), Qt::LeftButton);
    EXPECT_TRUE(Button(ID_TOOL_RECTANGLE)->isChecked());
}

TEST_F(MainWindow, CtrlZAndCtrlYDriveUndoAndRedo)
{
    ASSERT_TRUE(Start({Image("undo.png")}));
    Activate();
    // Puts one step in the history without running a fill, which leaves m_historyPos at 1 with
    // something to undo.
    test::PushWholePictureStep(*Doc(), test::CoordinateImage(64, 48));
    // The step went straight into the document and not through a command, so the action states are
    // brought up to date by hand. Qt does not fire the shortcut of a disabled action, and Undo was
    // disabled when the picture opened.
    Frame()->Actions()->Refresh();
    CVoskaView* view = Frame()->View();
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Doc()->m_historyPos, 0u);
    QTest::keyClick(view, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Doc()->m_historyPos, 1u);
    // Alt+Backspace is a second key for undo. The redo just before put the position back to 1, so
    // reaching 0 again shows that this key did the work.
    QTest::keyClick(view, Qt::Key_Backspace, Qt::AltModifier);
    EXPECT_EQ(Doc()->m_historyPos, 0u);
}

TEST_F(MainWindow, KeysOfCommandsWithoutHandlerNeverReachTheCanvasAndNoKeyZooms)
{
    ASSERT_TRUE(Start({Image("keys.png")}));
    Frame()->resize(Frame()->RibbonBar()->WidthAtLevel(0) + 50, 600); // the boxes beside the buttons
    Activate();
    CVoskaView* view = Frame()->View();
    KeySpy spy;
    // The view and its viewport are separate widgets in a Qt scroll area, so both are watched. A
    // press reaching either one counts as reaching the canvas.
    view->installEventFilter(&spy);
    view->viewport()->installEventFilter(&spy);
    view->setFocus();
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } consumed[] = {{Qt::Key_Delete, {}}, {Qt::Key_C, Qt::ControlModifier}, {Qt::Key_X, Qt::ControlModifier},
        {Qt::Key_V, Qt::ControlModifier}, {Qt::Key_P, Qt::ControlModifier}, {Qt::Key_F6, {}},
        {Qt::Key_F6, Qt::ShiftModifier}, {Qt::Key_Insert, Qt::ShiftModifier}};
    // None of these commands has a handler, yet their keys must still be swallowed as shortcuts
    // and not fall through to the focused canvas.
    for (const auto& k : consumed)
        QTest::keyClick(view, k.key, k.modifiers);
    // value(0) yields 0 on an empty list, so building the message never reads out of range.
    EXPECT_TRUE(spy.keys.isEmpty()) << spy.keys.size() << " keys reached the canvas, first " << spy.keys.value(0);

    // These keys may reach the canvas, but none of them may change the zoom, which stays at its
    // opening value of 1.
    for (Qt::Key key : {Qt::Key_Plus, Qt::Key_Minus, Qt::Key_Backslash})
        QTest::keyClick(view, key);
    EXPECT_EQ(Doc()->m_zoom, 1.0f);
}

TEST_F(MainWindow, NoMenuBarAndNoContextMenuAnywhereOnTheRibbon)
{
    ASSERT_TRUE(Start({Image("menu.png")}));
    // The ribbon takes the place QMainWindow reserves for a menu bar. The next check searches the
    // children because calling menuBar() would create a bar if there were none.
    EXPECT_EQ(Frame()->menuWidget(), Frame()->RibbonBar());
    EXPECT_TRUE(Frame()->findChildren<QMenuBar*>().isEmpty());
    CMyRibbonBar* ribbon = Frame()->RibbonBar();
    // A sample from each part of the ribbon: the bar itself, the application button, a panel, two
    // command buttons and whatever child lies at (70, 15).
    const QList<QWidget*> targets = {ribbon, ribbon->ApplicationButton(), ribbon->Panels().first(),
        Button(ID_EDIT_UNDO), Button(ID_ZOOM_IN), ribbon->childAt(70, 15)};
    for (QWidget* target : targets) {
        // childAt returns null where the ribbon has no child, so a change of layout at that point
        // stops the test here and not in a null dereference.
        ASSERT_NE(target, nullptr);
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2), target->mapToGlobal(QPoint(2, 2)));
        // Sent directly to each target, so a popup opened by the target or by a parent that the
        // ignored event travels up to would show in the next check.
        QApplication::sendEvent(target, &event);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << target->metaObject()->className();
    }
}

TEST_F(MainWindow, StatusBarHoldsJobElementsByIdAndShowsNoPictureInfoWithoutPicture)
{
    ASSERT_TRUE(Start());
    CVoskaStatusBar* bar = Frame()->StatusBar();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_TRUE(bar->ZoomText().isEmpty());
    EXPECT_TRUE(bar->PictureSizeText().isEmpty());
    // Element returns null for an id that has not been set, which is also how other tests tell
    // that a job's display has gone.
    EXPECT_EQ(bar->Element(ID_STATUS_FILL_LABEL), nullptr);
    EXPECT_TRUE(bar->findChildren<QProgressBar*>().isEmpty());

    // Used through the StatusElements interface, so the calls below depend on ids alone and not on
    // the widgets behind them.
    StatusElements& elements = *bar;
    elements.SetLabel(ID_STATUS_FILL_LABEL, QStringLiteral("正在准备..."));
    elements.SetProgress(ID_STATUS_FILL_BAR, 0, 100, 0);
    // Setting an id that already exists changes its element in place. The same goes for the
    // progress bar below, and the count of one QProgressBar afterwards proves no second one was
    // added.
    elements.SetLabel(ID_STATUS_FILL_LABEL, QStringLiteral("正在修复..."));
    elements.SetProgress(ID_STATUS_FILL_BAR, 0, 100, 40);
    auto* label = qobject_cast<QLabel*>(bar->Element(ID_STATUS_FILL_LABEL));
    auto* progress = qobject_cast<QProgressBar*>(bar->Element(ID_STATUS_FILL_BAR));
    ASSERT_TRUE(label && progress);
    EXPECT_EQ(label->text(), QStringLiteral("正在修复..."));
    EXPECT_EQ(progress->value(), 40);
    // The text follows from the range and value: 40 in 0 to 100 reads as 40%.
    EXPECT_EQ(progress->text(), QStringLiteral("40%"));
    EXPECT_EQ(progress->size(), QSize(500, 22));
    EXPECT_EQ(progress->accessibleName(), QStringLiteral("修复进度"));
    EXPECT_EQ(bar->findChildren<QProgressBar*>().size(), 1);

    elements.RemoveElement(ID_STATUS_FILL_LABEL);
    elements.RemoveElement(ID_STATUS_FILL_BAR);
    // Removing the same id twice is deliberate: the second call finds nothing and must simply have
    // no effect.
    elements.RemoveElement(ID_STATUS_FILL_BAR);
    EXPECT_EQ(bar->Element(ID_STATUS_FILL_LABEL), nullptr);
    EXPECT_TRUE(bar->findChildren<QProgressBar*>().isEmpty());
}

TEST_F(MainWindow, AJobStartedInANarrowWindowLeavesItsWidth)
{
    ASSERT_TRUE(Start({Image("narrow.png")}));
    CMyRibbonBar* ribbon = Frame()->RibbonBar();
    // Squeezes the window to the width of the ribbon's last level, at the other end from level 0,
    // which the tests for the number boxes use.
    Frame()->resize(ribbon->WidthAtLevel(ribbon->LevelCount() - 1), 400);
    QApplication::processEvents();
    // Read back after the events have run, because the window may settle on a width other than the
    // one asked for.
    const int width = Frame()->width();

    StatusElements& elements = *Frame()->StatusBar();
    elements.SetLabel(ID_STATUS_FILL_LABEL, LoadString(IDS_FILL_FINE_RUNNING));
    elements.SetProgress(ID_STATUS_FILL_BAR, 0, 100, 50);
    QApplication::processEvents();
    // A label and a bar of up to 500 pixels could raise the window's minimum width and push it
    // wider. The bar has to give way instead, while staying visible with some width left.
    EXPECT_EQ(Frame()->width(), width);
    auto* progress = qobject_cast<QProgressBar*>(Frame()->StatusBar()->Element(ID_STATUS_FILL_BAR));
    ASSERT_NE(progress, nullptr);
    EXPECT_TRUE(progress->isVisible());
    EXPECT_GT(progress->width(), 0);

    // Given room, the bar takes its full width.
    Frame()->resize(1200, 400);
    QApplication::processEvents();
    EXPECT_EQ(progress->width(), 500);
}

TEST_F(MainWindow, UndoRedoAndBrushKeysStillWorkAfterANumberBoxTookTheKeyboard)
{
    ASSERT_TRUE(Start({Image("keys.png")}));
    Frame()->resize(Frame()->RibbonBar()->WidthAtLevel(0) + 50, 600); // the boxes beside the buttons
    Activate();
    // Gives undo and redo one step to move over, with the position starting at 1.
    test::PushWholePictureStep(*Doc(), test::CoordinateImage(64, 48));
    Frame()->Actions()->Refresh();
    auto* settings = Frame()->findChild<CBrushSettings*>();
    ASSERT_NE(settings, nullptr);
    // Each pass ends as it began, with the position at 1 and the old diameter, so the second box
    // is tested from the same state as the first.
    for (QSpinBox* box : {settings->GrowBox(), settings->DiameterBox()}) {
        QTest::mouseClick(box, Qt::LeftButton);
        // Without the focus in the box the keys below would prove nothing about a box that holds
        // the keyboard.
        ASSERT_TRUE(box->hasFocus());
        // A spin box's editor has an undo of its own on Ctrl+Z. The document's history must move
        // instead.
        QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(Doc()->m_historyPos, 0u);
        QTest::keyClick(box, Qt::Key_Y, Qt::ControlModifier);
        EXPECT_EQ(Doc()->m_historyPos, 1u);
        // The size of a step is not fixed here: the right bracket must enlarge the brush, and the
        // left one must undo exactly that change.
        const int diameter = Doc()->m_brushDiameter;
        QTest::keyClick(box, Qt::Key_BracketRight);
        EXPECT_GT(Doc()->m_brushDiameter, diameter);
        QTest::keyClick(box, Qt::Key_BracketLeft);
        EXPECT_EQ(Doc()->m_brushDiameter, diameter);
    }
    // Digits still go into the box.
    QSpinBox* grow = settings->GrowBox();
    // Selects the old number so that the typed digit replaces it. Typed beside a 3, for instance,
    // the 7 would give a two-digit number.
    grow->selectAll();
    QTest::keyClicks(grow, "7");
    EXPECT_EQ(grow->value(), 7);
}

TEST_F(MainWindow, ControlsCarryAccessibleNamesAndStates)
{
    ASSERT_TRUE(Start());
    EXPECT_EQ(Frame()->View()->accessibleName(), QStringLiteral("画布"));
    EXPECT_EQ(Frame()->RibbonBar()->ApplicationButton()->accessibleName(), QStringLiteral("文件"));

    // Qt owns the interface it returns here, so the test must not delete it.
    QAccessibleInterface* undo = QAccessible::queryAccessibleInterface(Button(ID_EDIT_UNDO));
    ASSERT_NE(undo, nullptr);
    EXPECT_EQ(undo->text(QAccessible::Name), QStringLiteral("撤消"));
    EXPECT_TRUE(undo->state().disabled);

    QAccessibleInterface* polygon = QAccessible::queryAccessibleInterface(Button(ID_TOOL_POLYGON));
    EXPECT_EQ(polygon->text(QAccessible::Name), QStringLiteral("多边形"));
    EXPECT_TRUE(polygon->state().checkable);
    // Assistive tools are told that the polygon tool is chosen even with no picture open, matching
    // the check mark on the disabled button.
    EXPECT_TRUE(polygon->state().checked);

    // Covers each button on each panel, so a button added without an accessible name fails here
    // and prints its id.
    for (CRibbonPanel* panel : Frame()->RibbonBar()->Panels())
        for (CRibbonButton* button : panel->Buttons())
            EXPECT_FALSE(button->accessibleName().isEmpty()) << button->Id();
}

// The open dialog lists every picture format that opens, each on its own too, and all files; every extension it
// offers really opens.
TEST_F(MainWindow, OpenDialogOffersEveryFormatThatOpens)
{
    const QStringList filters = OpenFileFilters();
    // The patterns the dialog matches are the last parenthesised group of an entry.
    const auto patterns = [](const QString& filter) { return filter.section(QLatin1Char('('), -1).chopped(1).split(' '); };
    // The first entry joins the picture formats and the last one matches all files, so at least
    // one single format must stand between them.
    ASSERT_GE(filters.size(), 3);
    EXPECT_TRUE(filters.first().startsWith("图像文件 (*.jpg;*.jpeg;")) << filters.first().toStdString();
    EXPECT_EQ(filters.last(), QString("所有文件 (*.*) (*)"));
    for (const char* wanted : {"*.jpg", "*.jpeg", "*.png", "*.bmp", "*.gif", "*.tif", "*.tiff", "*.webp", "*.heic",
             "*.heif", "*.avif"})
        EXPECT_TRUE(patterns(filters.first()).contains(wanted)) << wanted;

    QStringList each;
    // Skips the first and last entries. With 10 entries, mid(1, 8) walks indices 1 to 8.
    for (const QString& filter : filters.mid(1, filters.size() - 2)) {
        each << patterns(filter);
        // The entry's first word names the format, so an entry starting with "GIF " is handled as
        // "gif" below.
        const QString format = filter.section(QLatin1Char(' '), 0, 0).toLower();
        for (const QString& pattern : patterns(filter)) {
            // Drops the star from the pattern, so "*.png" becomes picture.png and each extension
            // gets a file of its own.
            const QString path = dir.filePath(QStringLiteral("picture") + pattern.mid(1));
            const QImage picture = test::CoordinateImage(8, 6);
            // These three are written with the program's own encoder, and the other formats with
            // Qt's writer.
            if (format == "gif" || format == "heif" || format == "avif") {
                QFile file(path);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                const ImageFormatId id = format == "gif" ? ImageFormatId::Gif
                    : format == "heif"                   ? ImageFormatId::Heif
                                                         : ImageFormatId::Avif;
                ASSERT_TRUE(EncodeImage(picture, id, -1, {}, file));
            } else {
                // The format is passed explicitly, so it does not depend on Qt recognising the
                // extension being tested.
                ASSERT_TRUE(QImageWriter(path, format.toLatin1()).write(picture)) << path.toStdString();
            }
            Status status = Status::Ok;
            ImageMetadata metadata;
            OpenReport report;
            EXPECT_NE(Bitmap::FromFile(path, &status, &metadata, &report), nullptr) << path.toStdString();
        }
    }
    // Joined in order, the single formats must give exactly the list of the first entry. An
    // extension that is missing, extra, repeated or out of order on either side fails.
    EXPECT_EQ(each, patterns(filters.first()));
}

// With no window manager nothing gives the main window the keyboard when it appears, nor hands it back when one
// of the program's dialogs closes; the shortcuts must work from the start and after every dialog.
TEST_F(MainWindow, ShortcutsWorkAtStartAndAgainAfterEveryDialog)
{
    ASSERT_TRUE(Start({Image("focus.png")}));
    EXPECT_TRUE(QTest::qWaitForWindowActive(Frame(), 1000));
    test::PushWholePictureStep(*Doc(), test::CoordinateImage(64, 48));
    Frame()->Actions()->Refresh();
    CWidgetUiServices widgets;
    // Has to be called before the dialog opens, since the dialog call blocks. The zero timer then
    // fires inside the dialog's own event loop, and Escape lets the call return.
    const auto closeWhenUp = [] {
        QTimer::singleShot(0, [] {
            // The timer fires only once. If no modal window is up at that moment it does nothing,
            // as there is no widget to send the key to.
            if (QWidget* modal = QApplication::activeModalWidget())
                QTest::keyClick(modal, Qt::Key_Escape);
        });
    };
    const std::function<void()> dialogs[] = {
        [&] { widgets.ShowError(QStringLiteral("保存图像失败！")); },
        [&] { widgets.AskSaveChanges(QStringLiteral("focus.png")); },
        [&] { widgets.AskYesCancel(QStringLiteral("?")); },
        [&] { widgets.AskOpenPath(); },
        [&] { widgets.AskSavePath(dir.filePath("focus.jpg")); },
        [&] { app->OnAppAbout(); },
    };
    // Undo followed by redo leaves the position at 1, so each dialog starts from the same history
    // and a failure belongs to the dialog just closed.
    for (const auto& dialog : dialogs) {
        closeWhenUp();
        dialog();
        // Lets the events left over from closing the dialog run before asking which window is
        // active.
        QApplication::processEvents();
        EXPECT_EQ(QApplication::activeWindow(), Frame());
        QTest::keyClick(Frame()->View(), Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(Doc()->m_historyPos, 0u);
        QTest::keyClick(Frame()->View(), Qt::Key_Y, Qt::ControlModifier);
        EXPECT_EQ(Doc()->m_historyPos, 1u);
    }
}
