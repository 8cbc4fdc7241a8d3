// The ribbon's content, tooltips, and how it shrinks in a narrow window.
#include "AppFixture.h"
#include "app/ApplicationMenu.h"
#include "app/BrushSettings.h"
#include "framework/CommandIds.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QMenu>
#include <QSpinBox>

using namespace voska;
using Ribbon = test::AppFixture;

namespace {

// Starts the application through the shared fixture, acts on the ribbon by resizing the frame,
// clicking or pressing through accessibility, then reads the result back from the widgets and the
// document. Each test calls Start before it touches the frame. The width tests ask the bar itself
// for WidthAtLevel and resize to that number, so they don't depend on how wide a font makes the
// labels. Level 0 is the widest layout and the last level the one where each panel is a single
// button with a menu. This helper turns a row of buttons into their labels, so a whole panel is
// compared in one line.
QStringList Labels(const QList<CRibbonButton*>& buttons)
{
    QStringList labels;
    for (const CRibbonButton* button : buttons)
        labels << button->text();
    return labels;
}

} // namespace

TEST_F(Ribbon, PanelsAndButtonsInTheirOrder)
{
    ASSERT_TRUE(Start());
    const QList<CRibbonPanel*>& panels = Frame()->RibbonBar()->Panels();
    // Stops the test here if the count is off, because panels 0 to 4 are indexed below.
    ASSERT_EQ(panels.size(), 5);
    QStringList names;
    for (const CRibbonPanel* panel : panels)
        names << panel->accessibleName();
    EXPECT_EQ(names, (QStringList {"编辑", "缩放", "选择", "Voska", "帮助"}));
    EXPECT_EQ(Labels(panels[0]->Buttons()), (QStringList {"撤消", "重做"}));
    EXPECT_EQ(Labels(panels[1]->Buttons()), (QStringList {"缩小", "正常查看", "放大", "适合窗口"}));
    EXPECT_EQ(Labels(panels[2]->Buttons()), (QStringList {"矩形", "多边形", "画笔", "修复画笔", "引导线", "扩展"}));
    EXPECT_EQ(Labels(panels[3]->Buttons()), (QStringList {"运行", "精细", "停止"}));
    EXPECT_EQ(Labels(panels[4]->Buttons()), (QStringList {"帮助", "关于"}));
    // Wide enough for every panel's large pictures (the help buttons have no small ones).
    Frame()->resize(Frame()->RibbonBar()->WidthAtLevel(0) + 50, 600);
    // Lets events still queued after the resize run before the icons are read.
    QApplication::processEvents();
    for (const CRibbonPanel* panel : panels)
        for (const CRibbonButton* button : panel->Buttons())
            EXPECT_FALSE(button->icon().isNull()) << button->Id();

    const QList<CRibbonButton*>& menu = Frame()->RibbonBar()->ApplicationMenu()->CommandButtons();
    EXPECT_EQ(Labels(menu), (QStringList {"打开(&O)...", "保存(&S)", "另存为(&A)...", "退出(&X)"}));
}

TEST_F(Ribbon, TooltipsShowABoldTitleAndTheDescription)
{
    ASSERT_TRUE(Start());
    const QString undo = Button(ID_EDIT_UNDO)->toolTip();
    EXPECT_TRUE(undo.startsWith("<b>撤消</b>")) << undo.toStdString();
    EXPECT_TRUE(undo.contains("撤消最后一次操作"));
    // The title comes from the prompt and may be longer than the label: the button reads 矩形, its
    // tooltip 矩形工具.
    EXPECT_TRUE(Button(ID_TOOL_RECTANGLE)->toolTip().startsWith("<b>矩形工具</b>"));
    EXPECT_TRUE(Button(ID_TOOL_BRUSH)->toolTip().startsWith("<b>画笔工具</b>"));
    EXPECT_TRUE(Button(ID_TOOL_BRUSH)->toolTip().contains("Ctrl"));
    // A prompt without a title: the label is the title, and the description follows.
    const QString run = Button(ID_FILL_RUN)->toolTip();
    EXPECT_TRUE(run.startsWith("<b>运行</b>"));
    EXPECT_TRUE(run.contains("Voska 选择区域"));
    // A prompt that only repeats the label shows it once.
    EXPECT_EQ(Button(ID_ZOOM_OUT)->toolTip(), QStringLiteral("<b>缩小</b>"));
}

TEST_F(Ribbon, NarrowWindowShrinksPanelsRightToLeftThenCollapsesThemWithHysteresis)
{
    ASSERT_TRUE(Start());
    CMyRibbonBar* ribbon = Frame()->RibbonBar();
    Frame()->resize(1400, 600);
    // Read straight after the resize, with no event loop in between, so the bar has to settle its
    // level within the resize itself.
    EXPECT_EQ(ribbon->Level(), 0);
    EXPECT_EQ(Button(ID_ZOOM_OUT)->iconSize(), QSize(32, 32));

    // Wide enough for level 4 only: every panel but the first shows small pictures.
    Frame()->resize(ribbon->WidthAtLevel(4), 600);
    // If the frame refused this width, for instance because of a minimum size, the level checks
    // below would test nothing.
    ASSERT_EQ(ribbon->width(), ribbon->WidthAtLevel(4));
    EXPECT_EQ(ribbon->Level(), 4);
    // Shrinking starts at the right, so panel 1 is the last of the four to turn small. Checking it
    // together with panel 0 pins the boundary of level 4.
    EXPECT_EQ(ribbon->Panels()[0]->GetMode(), CRibbonPanel::Large);
    EXPECT_EQ(ribbon->Panels()[1]->GetMode(), CRibbonPanel::Small);
    EXPECT_EQ(Button(ID_ZOOM_OUT)->iconSize(), QSize(16, 16));
    EXPECT_EQ(Button(ID_ZOOM_OUT)->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    EXPECT_FALSE(Button(ID_ZOOM_IN)->icon().isNull());
    // The help buttons have no small picture and show their label alone.
    EXPECT_EQ(Button(ID_HELP_FINDER)->toolButtonStyle(), Qt::ToolButtonTextOnly);

    // Growing by a few pixels does not bring the large pictures back; growing with room to spare does.
    Frame()->resize(ribbon->WidthAtLevel(3), 600);
    // The exact width is enough to stay at a level while shrinking, as level 4 showed above, but
    // not to return to one while growing. With 0 extra pixels the bar stays at 4, with 30 it goes
    // to 3, so the margin lies between them. Without it, a window dragged around the limit would
    // flicker between two layouts.
    EXPECT_EQ(ribbon->Level(), 4);
    Frame()->resize(ribbon->WidthAtLevel(3) + 30, 600);
    EXPECT_EQ(ribbon->Level(), 3);

    // Narrowest: each panel is one button that drops its buttons down.
    const int last = ribbon->LevelCount() - 1;
    Frame()->resize(ribbon->WidthAtLevel(last), 600);
    EXPECT_EQ(ribbon->Level(), last);
    for (CRibbonPanel* panel : ribbon->Panels()) {
        EXPECT_TRUE(panel->CollapsedButton()->isVisible());
        // Large and collapsed forms exclude each other: the drop-down button shows and the panel's
        // own buttons are hidden.
        EXPECT_FALSE(panel->Buttons().first()->isVisible());
        ASSERT_NE(panel->CollapsedButton()->menu(), nullptr);
        EXPECT_EQ(panel->CollapsedButton()->text(), panel->accessibleName());
    }
    // A loose bound that doesn't depend on fonts: if the full ribbon needs 1000 pixels, the
    // collapsed one may need at most 600.
    EXPECT_LE(ribbon->WidthAtLevel(last), ribbon->WidthAtLevel(0) / 2 + 100);
}

TEST_F(Ribbon, CollapsedPanelDropsDownWorkingButtons)
{
    ASSERT_TRUE(Start({Image("drop.png")}));
    CMyRibbonBar* ribbon = Frame()->RibbonBar();
    Frame()->resize(ribbon->WidthAtLevel(ribbon->LevelCount() - 1), 600);
    QMenu* dropDown = ribbon->Panels()[1]->CollapsedButton()->menu();
    dropDown->popup(QPoint(0, 0));
    // Searches only below the menu, so the four zoom buttons must really have become its
    // descendants.
    QList<CRibbonButton*> buttons = dropDown->findChildren<CRibbonButton*>();
    ASSERT_EQ(buttons.size(), 4);
    // Index 2 is 放大, the third label of the zoom panel; the id check below confirms it.
    CRibbonButton* zoomIn = buttons[2];
    EXPECT_EQ(zoomIn->Id(), unsigned(ID_ZOOM_IN));
    EXPECT_TRUE(zoomIn->isEnabled());
    QTest::mouseClick(zoomIn, Qt::LeftButton);
    // One step up from 1:1. 1.5 has an exact float value, so plain equality works.
    EXPECT_EQ(Doc()->m_zoom, 1.5f);
    // A click on a button inside the menu must also close the menu, not just run the command.
    EXPECT_FALSE(dropDown->isVisible());
}

TEST_F(Ribbon, CollapsedSelectionPanelDropsDownItsNumberBoxesToo)
{
    ASSERT_TRUE(Start({Image("narrow.png")}));
    CMyRibbonBar* ribbon = Frame()->RibbonBar();
    CRibbonPanel* selection = ribbon->Panels()[2];
    // Looked up once, while the ribbon is still wide. The same pointer is used after each change
    // of layout, so the checks follow one widget as it moves between panel and menu.
    auto* settings = Frame()->findChild<CBrushSettings*>();
    ASSERT_NE(settings, nullptr);

    Frame()->resize(ribbon->WidthAtLevel(ribbon->LevelCount() - 1), 600);
    ASSERT_EQ(selection->GetMode(), CRibbonPanel::Collapsed);
    QMenu* dropDown = selection->CollapsedButton()->menu();
    dropDown->popup(QPoint(0, 0));
    // Positions inside the menu are only meaningful once it is laid out and on the screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dropDown));
    for (QSpinBox* box : {settings->DiameterBox(), settings->GrowBox()}) {
        // Must hold before mapTo below, which requires the menu to be an ancestor of the box.
        ASSERT_TRUE(dropDown->isAncestorOf(box));
        EXPECT_TRUE(box->isVisible());
        // Being visible is not enough: the whole box has to lie inside the menu, not be cut off at
        // its edge.
        EXPECT_TRUE(dropDown->rect().contains(QRect(box->mapTo(dropDown, QPoint(0, 0)), box->size())));
    }
    settings->GrowBox()->stepUp();
    // The box still drives the document while it sits in the menu; one step arrives without
    // closing it.
    EXPECT_EQ(Doc()->m_growPixels, 4);
    dropDown->close();

    // Wide again: back beside the buttons, once.
    Frame()->resize(ribbon->WidthAtLevel(0) + 50, 600);
    ASSERT_EQ(selection->GetMode(), CRibbonPanel::Large);
    EXPECT_EQ(settings->parentWidget(), selection);
    EXPECT_TRUE(settings->isVisible());
    EXPECT_FALSE(dropDown->isAncestorOf(settings));
    // A second collapse must move the settings into the same menu again, so the move works in both
    // directions more than once.
    Frame()->resize(ribbon->WidthAtLevel(ribbon->LevelCount() - 1), 600);
    EXPECT_TRUE(dropDown->isAncestorOf(settings));
}

// Screen readers and test drivers press buttons through accessibility; Toggle must not just flip the check mark.
TEST_F(Ribbon, EveryWayOfPressingAToolButtonRunsItsCommand)
{
    ASSERT_TRUE(Start({Image("photo.png")}));
    const struct {
        unsigned id;
        std::int32_t tool;
    } tools[] = {{ID_TOOL_RECTANGLE, ToolRectangle}, {ID_TOOL_POLYGON, ToolPolygon}};
    for (const QString& how : {QAccessibleActionInterface::toggleAction(), QAccessibleActionInterface::pressAction()}) {
        for (const auto& tool : tools) {
            for (int twice = 0; twice < 2; ++twice) { // pressing the checked button keeps it checked
                // The outline point is the probe. On the second press the tool and the check mark
                // are already right, so they can't show whether the command ran; the outline count
                // going back to 0 does.
                Doc()->AppendOutlinePoint(5, 5);
                // The interface belongs to Qt's accessibility cache and is not deleted here.
                QAccessibleInterface* button = QAccessible::queryAccessibleInterface(Button(tool.id));
                ASSERT_NE(button, nullptr);
                ASSERT_NE(button->actionInterface(), nullptr);
                button->actionInterface()->doAction(how);
                // Press clicks after a short animation.
                EXPECT_TRUE(QTest::qWaitFor([&] { return Doc()->m_outlineCount == 0; }, 2000)) << how.toStdString();
                EXPECT_EQ(Doc()->m_tool, tool.tool) << how.toStdString();
                // Both buttons are checked each time, so choosing one tool must also release the
                // other.
                EXPECT_EQ(Button(ID_TOOL_RECTANGLE)->isChecked(), tool.id == ID_TOOL_RECTANGLE) << how.toStdString();
                EXPECT_EQ(Button(ID_TOOL_POLYGON)->isChecked(), tool.id == ID_TOOL_POLYGON) << how.toStdString();
            }
        }
    }
}
