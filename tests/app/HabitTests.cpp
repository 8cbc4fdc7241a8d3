// The habits of Linux image tools in the whole window: polygon keys, pointers, fitting, the status bar's picture
// information, the application menu's keys, and the pointer of a running fill.
#include "AppFixture.h"
#include "app/ApplicationMenu.h"
#include "app/ContextHelp.h"
#include "app/StatusBar.h"
#include "framework/CommandIds.h"
#include "selection/SelectionMasks.h"
#include "view/VoskaView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileInfo>
#include <QProgressBar>

#include <vector>

using namespace voska;

namespace {

class Habits : public test::AppFixture {
protected:
    QWidget* Canvas() const { return Frame()->View()->viewport(); }
    void Click(int x, int y) { QTest::mouseClick(Canvas(), Qt::LeftButton, {}, QPoint(x, y)); }
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) { QTest::keyClick(Frame()->View(), key, modifiers); }
    std::vector<ImagePoint> Outline() const
    {
        return {Doc()->m_outline.begin(), Doc()->m_outline.begin() + Doc()->m_outlineCount};
    }
    bool Confined() const { return Frame()->View()->Tools()->IsConfined(); }
    // A key as the window system delivers it: to the open popup's focused entry, else the popup.
    static void MenuKey(Qt::Key key) { QTest::keyClick(static_cast<QWidget*>(nullptr), key); }
    bool WaitForJobEnd() { return QTest::qWaitFor([this] { return !Doc()->m_jobActive; }, 60000); }
};

} // namespace

TEST_F(Habits, BackspaceRemovesTheLastCornerAndEnterClosesAsTheClosingClickDoes)
{
    ASSERT_TRUE(Start({Image("polygon.png", 220, 160)}));
    Activate();
    // Closed by a click near the first corner, for comparison.
    for (const QPoint corner : {QPoint(20, 20), QPoint(120, 20), QPoint(120, 100), QPoint(22, 22)})
        Click(corner.x(), corner.y());
    ASSERT_TRUE(IsOutlineClosed(*Doc()));
    const std::vector<ImagePoint> clicked = Outline();
    const ImageRect clickedSource = Doc()->m_sourceRect;
    Key(Qt::Key_Escape);

    Click(20, 20);
    Click(120, 20);
    Click(200, 140);
    QTest::mouseMove(Canvas(), QPoint(60, 120));
    Key(Qt::Key_Backspace); // the corner at (200, 140) goes; the rubber point stays with the pointer
    EXPECT_EQ(Outline(), (std::vector<ImagePoint> {{20, 20}, {120, 20}, {60, 120}}));
    Key(Qt::Key_Return); // two corners are no outline yet
    EXPECT_FALSE(IsOutlineClosed(*Doc()));
    EXPECT_TRUE(Confined());

    Click(120, 100);
    Key(Qt::Key_Enter);
    EXPECT_EQ(Outline(), clicked);
    EXPECT_EQ(Doc()->m_sourceRect, clickedSource);
    EXPECT_GT(Doc()->m_sourceRect.Width, 0);
    EXPECT_FALSE(Confined());
    EXPECT_TRUE(Enabled(ID_FILL_RUN));

    // Backspace on the only corner leaves no outline and frees the pointer; on a closed outline it does nothing.
    Key(Qt::Key_Backspace);
    EXPECT_EQ(Outline(), clicked);
    Key(Qt::Key_Escape);
    Click(50, 50);
    ASSERT_TRUE(Confined());
    Key(Qt::Key_Backspace);
    EXPECT_EQ(Doc()->m_outlineCount, 0);
    EXPECT_FALSE(Confined());
}

TEST_F(Habits, PolygonToolShowsTheCrossHairOverThePicture)
{
    ASSERT_TRUE(Start({Image("cross.png", 220, 160)}));
    ASSERT_EQ(Doc()->m_tool, ToolPolygon);
    QTest::mouseMove(Canvas(), QPoint(100, 80));
    EXPECT_EQ(Canvas()->cursor().shape(), Qt::CrossCursor);
    Frame()->resize(800, 600);
    QTest::mouseMove(Canvas(), QPoint(Canvas()->width() - 5, Canvas()->height() - 5));
    EXPECT_EQ(Canvas()->cursor().shape(), Qt::ArrowCursor); // beside the picture
}

TEST_F(Habits, FitButtonAndCtrl9ShowTheWholePictureAndTheStatusBarFollowsTheZoom)
{
    OpenAtActualSize();
    ASSERT_TRUE(Start({Image("fit.png", 1600, 1200)}));
    Activate();
    Frame()->resize(900, 700);
    QApplication::processEvents();
    CVoskaStatusBar* bar = Frame()->StatusBar();
    EXPECT_EQ(bar->ZoomText(), QStringLiteral("100%"));
    EXPECT_EQ(bar->PictureSizeText(), QStringLiteral("1600 × 1200 像素"));

    CRibbonButton* fit = Button(ID_ZOOM_FIT);
    ASSERT_NE(fit, nullptr);
    EXPECT_FALSE(fit->icon().isNull());
    QTest::mouseClick(fit, Qt::LeftButton);
    const float fitted = Doc()->m_zoom;
    const QSize total = Frame()->View()->TotalSize();
    EXPECT_LT(fitted, 1.0f);
    EXPECT_LE(total.width(), Canvas()->width());
    EXPECT_LE(total.height(), Canvas()->height());
    EXPECT_EQ(bar->ZoomText(), QString::number(double(fitted) * 100.0) + QLatin1Char('%'));

    Key(Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(Doc()->m_zoom, 1.0f);
    Key(Qt::Key_9, Qt::ControlModifier);
    EXPECT_EQ(Doc()->m_zoom, fitted);
    Key(Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(bar->ZoomText(), QString::number(double(Doc()->m_zoom) * 100.0) + QLatin1Char('%'));
}

TEST_F(Habits, ApplicationMenuRunsFromTheKeyboard)
{
    ASSERT_TRUE(Start());
    CApplicationMenu* menu = Frame()->RibbonBar()->ApplicationMenu();
    const auto focused = [menu] { return qobject_cast<QAbstractButton*>(menu->focusWidget()); };
    Frame()->RibbonBar()->ShowApplicationMenu();
    ASSERT_EQ(QApplication::activePopupWidget(), menu);
    // Without a picture Save and Save As are unavailable: the arrows pass over them.
    MenuKey(Qt::Key_Down);
    ASSERT_NE(focused(), nullptr);
    EXPECT_EQ(focused()->text(), QStringLiteral("打开(&O)..."));
    MenuKey(Qt::Key_Down);
    EXPECT_EQ(focused()->text(), QStringLiteral("退出(&X)"));
    MenuKey(Qt::Key_Up);
    EXPECT_EQ(focused()->text(), QStringLiteral("打开(&O)..."));
    ui.openPath = Image("chosen.png");
    MenuKey(Qt::Key_Return);
    EXPECT_FALSE(menu->isVisible());
    EXPECT_EQ(Doc()->GetPathName(), ui.openPath);

    // The underlined letter runs its entry at once.
    Frame()->RibbonBar()->ShowApplicationMenu();
    ui.savePath = dir.filePath("copy.png");
    MenuKey(Qt::Key_A);
    EXPECT_FALSE(menu->isVisible());
    EXPECT_TRUE(QFileInfo::exists(ui.savePath));
    EXPECT_EQ(Doc()->GetPathName(), ui.savePath);
}

TEST_F(Habits, ARunningFillShowsTheBusyArrowAndItsPercentageAndHandsBackOnlyItsOwnPointer)
{
    OpenAtActualSize();
    ASSERT_TRUE(Start({Image("busy.png", 900, 700)}));
    Activate();
    Frame()->resize(1300, 1100);
    QApplication::processEvents();
    for (const QPoint corner : {QPoint(100, 100), QPoint(800, 100), QPoint(800, 600), QPoint(102, 102)})
        Click(corner.x(), corner.y());
    ASSERT_TRUE(IsOutlineClosed(*Doc()));
    QTest::mouseClick(Button(ID_FILL_RUN), Qt::LeftButton);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BusyCursor);
    auto* progress = qobject_cast<QProgressBar*>(Frame()->StatusBar()->Element(ID_STATUS_FILL_BAR));
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->text(), QStringLiteral("0%"));

    // The job ends while the help pointer waits for a click: the help pointer stays, and Escape leaves none.
    Key(Qt::Key_F1, Qt::ShiftModifier);
    ASSERT_TRUE(Frame()->ContextHelp()->IsActive());
    Frame()->Actions()->Execute(ID_FILL_STOP);
    ASSERT_TRUE(WaitForJobEnd());
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WhatsThisCursor);
    Key(Qt::Key_Escape);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}
