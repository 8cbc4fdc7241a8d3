// Several objects in one run: a wire painted with the brush, a block outlined with the polygon and one with the
// rectangle, filled together; and how Undo moves between the painted region and the picture history. The healing
// brush, which fills each stroke as it ends.
#include "AppFixture.h"
#include "MouseStrokes.h"
#include "app/BrushSettings.h"
#include "app/StatusBar.h"
#include "framework/CommandIds.h"
#include "framework/StringTable.h"
#include "selection/SelectionMasks.h"
#include "view/VoskaView.h"

#include <QLabel>
#include <QSpinBox>

#include <random>

using namespace voska;

namespace {

const QRect kBlockA(80, 50, 40, 40);
const QRect kBlockB(150, 15, 30, 20);
const QRect kWire(20, 130, 180, 2);

class BrushRetouch : public test::AppFixture {
protected:
    QWidget* Canvas() const { return Frame()->View()->viewport(); }

    // A noisy green photo with two red blocks and a red wire.
    QString Photo()
    {
        QImage image(220, 160, QImage::Format_RGB32);
        std::mt19937 random(7);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, qRgb(90 + int(random() % 40), 140 + int(random() % 30), 60 + int(random() % 20)));
        for (const QRect& red : {kBlockA, kBlockB, kWire})
            for (int y = red.top(); y <= red.bottom(); ++y)
                for (int x = red.left(); x <= red.right(); ++x)
                    image.setPixel(x, y, qRgb(230, 20, 20));
        const QString path = dir.filePath("objects.png");
        test::WriteImage(image, path, "png");
        return path;
    }
    void Click(int x, int y) { QTest::mouseClick(Canvas(), Qt::LeftButton, {}, QPoint(x, y)); }
    // Opens the photo in a window that shows all of it.
    void StartWithPhoto()
    {
        ASSERT_TRUE(Start({Photo()}));
        Frame()->resize(900, 700);
        QApplication::processEvents();
    }
    // A closed polygon around block A; its release builds the masks.
    void OutlineBlockA()
    {
        Click(72, 42);
        Click(128, 42);
        Click(128, 98);
        Click(72, 98);
        Click(73, 43);
        ASSERT_TRUE(IsOutlineClosed(*Doc()));
    }
    void Command(unsigned id)
    {
        ASSERT_TRUE(Enabled(id)) << id;
        Frame()->Actions()->Action(id)->trigger();
    }
    bool Targeted(const QRect& area) const
    {
        const QImage& mask = Doc()->m_targetMask->Image();
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (!mask.constScanLine(y)[x])
                    return false;
        return true;
    }
    int RedPixels() const
    {
        const QImage image = Doc()->CurrentImage()->Image().convertToFormat(QImage::Format_RGB32);
        int red = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                red += qRed(image.pixel(x, y)) > 200 && qGreen(image.pixel(x, y)) < 60;
        return red;
    }
};

} // namespace

TEST_F(BrushRetouch, APaintedWireAndTwoOutlinedBlocksGoInOneRun)
{
    StartWithPhoto();
    const int red = RedPixels();
    ASSERT_EQ(red, 40 * 40 + 30 * 20 + 180 * 2);

    // The wire, with the brush sized in the panel's box.
    QTest::mouseClick(Button(ID_TOOL_BRUSH), Qt::LeftButton);
    ASSERT_EQ(Doc()->m_tool, ToolBrush);
    auto* settings = Frame()->findChild<CBrushSettings*>();
    ASSERT_NE(settings, nullptr);
    settings->DiameterBox()->setValue(6);
    EXPECT_EQ(Doc()->m_brushDiameter, 6);
    test::Stroke(Canvas(), {{15, 131}, {110, 131}, {205, 131}});
    EXPECT_TRUE(Targeted(kWire));
    EXPECT_TRUE(Enabled(ID_FILL_RUN));

    // Block A with the polygon: the tool command keeps the painted wire.
    QTest::mouseClick(Button(ID_TOOL_POLYGON), Qt::LeftButton);
    EXPECT_TRUE(HasPaintedRegion(*Doc()));
    OutlineBlockA();
    EXPECT_TRUE(Targeted(kBlockA) && Targeted(kWire));

    // Block B with the rectangle: starting it adds block A's outline to the painted region.
    QTest::mouseClick(Button(ID_TOOL_RECTANGLE), Qt::LeftButton);
    test::Stroke(Canvas(), {{144, 9}, {170, 30}, {186, 41}});
    ASSERT_TRUE(IsOutlineClosed(*Doc()));
    EXPECT_TRUE(Targeted(kBlockA) && Targeted(kBlockB) && Targeted(kWire));
    const ImageRect bounds = Doc()->m_targetBounds;
    EXPECT_LE(bounds.X, kWire.left());
    EXPECT_GE(bounds.X + bounds.Width, kWire.right() + 1);
    EXPECT_LE(bounds.Y, kBlockB.top());

    Command(ID_FILL_RUN);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !Doc()->m_jobActive; }, 60000));
    EXPECT_EQ(RedPixels(), 0);
    EXPECT_FALSE(HasPaintedRegion(*Doc())) << "the fill takes the painted region";

    // After the fill, Undo and Redo are the picture's again.
    Command(ID_EDIT_UNDO);
    EXPECT_EQ(RedPixels(), red);
    Command(ID_EDIT_REDO);
    EXPECT_EQ(RedPixels(), 0);
}

TEST_F(BrushRetouch, PaintingUndoComesBeforeThePictureHistoryOnlyWhilePaintedStepsRemain)
{
    StartWithPhoto();
    // A fill first, so the picture history has a step to go back to.
    OutlineBlockA();
    Command(ID_FILL_RUN);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !Doc()->m_jobActive; }, 60000));
    ASSERT_EQ(Doc()->m_historyPos, 1u);

    Command(ID_TOOL_BRUSH);
    test::Stroke(Canvas(), {{15, 131}, {205, 131}});
    QTest::keyClick(Frame(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(HasPaintedRegion(*Doc())) << "Ctrl+Z took back the stroke";
    EXPECT_EQ(Doc()->m_historyPos, 1u) << "and left the picture alone";
    EXPECT_TRUE(Enabled(ID_EDIT_REDO));

    // With nothing painted left to take back, Undo is the picture's, and the stroke cannot come back after it.
    QTest::keyClick(Frame(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Doc()->m_historyPos, 0u);
    QTest::keyClick(Frame(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Doc()->m_historyPos, 1u);
    EXPECT_FALSE(HasPaintedRegion(*Doc()));
}

TEST_F(BrushRetouch, WithoutTheBrushANewOutlineReplacesTheOldOne)
{
    StartWithPhoto();
    OutlineBlockA();
    ASSERT_TRUE(Targeted(QRect(100, 50, 20, 20)));
    Command(ID_TOOL_RECTANGLE);
    test::Stroke(Canvas(), {{144, 9}, {186, 41}});
    EXPECT_TRUE(Targeted(kBlockB));
    EXPECT_FALSE(Targeted(QRect(100, 50, 1, 1)));
    EXPECT_FALSE(HasPaintedRegion(*Doc()));
    EXPECT_FALSE(Enabled(ID_EDIT_UNDO)) << "an outline alone keeps the picture history's rule";
}

TEST_F(BrushRetouch, AHealingStrokeRemovesTheWireOnReleaseAndUndoBringsItBack)
{
    StartWithPhoto();
    const int red = RedPixels();
    // An outline left from before is no part of the stroke.
    OutlineBlockA();
    QTest::mouseClick(Button(ID_TOOL_HEAL), Qt::LeftButton);
    ASSERT_EQ(Doc()->m_tool, ToolHeal);
    Frame()->findChild<CBrushSettings*>()->DiameterBox()->setValue(6);

    test::Stroke(Canvas(), {{15, 131}, {110, 131}, {205, 131}});
    QApplication::processEvents(); // the stroke's fill is posted
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "no busy pointer for a moment's fill";
    ASSERT_TRUE(QTest::qWaitFor([this] { return !Doc()->m_jobActive; }, 60000));
    EXPECT_EQ(RedPixels(), red - 180 * 2) << "the wire is gone, the blocks are not";
    EXPECT_EQ(Doc()->m_historyPos, 1u);
    EXPECT_FALSE(HasPaintedRegion(*Doc()));
    EXPECT_EQ(Doc()->m_tool, ToolHeal) << "the next stroke can start";

    Command(ID_EDIT_UNDO);
    EXPECT_EQ(RedPixels(), red);
    EXPECT_EQ(Doc()->m_historyPos, 0u);
}

TEST_F(BrushRetouch, AHealingStrokeOverTheWholePictureSaysSoAndChangesNothing)
{
    StartWithPhoto();
    Command(ID_TOOL_HEAL);
    Frame()->findChild<CBrushSettings*>()->DiameterBox()->setValue(200);
    test::Stroke(Canvas(), {{20, 80}, {120, 80}, {200, 80}});
    QApplication::processEvents();

    EXPECT_FALSE(Doc()->m_jobActive);
    EXPECT_EQ(Doc()->m_historyPos, 0u);
    EXPECT_FALSE(HasPaintedRegion(*Doc()));
    auto* label = qobject_cast<QLabel*>(Frame()->StatusBar()->Element(ID_STATUS_FILL_LABEL));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), LoadString(IDS_FILL_NO_USABLE_SOURCE));
    EXPECT_TRUE(ui.errors.isEmpty()) << "the status bar says it, no message box";
}

TEST_F(BrushRetouch, EscapeDuringAHealingStrokeDropsItWithoutAFill)
{
    StartWithPhoto();
    Command(ID_TOOL_HEAL);
    test::SendMouse(Canvas(), QEvent::MouseButtonPress, {15, 131}, Qt::LeftButton, Qt::LeftButton);
    test::SendMouse(Canvas(), QEvent::MouseMove, {110, 131}, Qt::NoButton, Qt::LeftButton);
    QTest::keyClick(Canvas(), Qt::Key_Escape);
    test::SendMouse(Canvas(), QEvent::MouseButtonRelease, {110, 131}, Qt::LeftButton, Qt::NoButton);
    QApplication::processEvents();
    EXPECT_FALSE(Doc()->m_jobActive);
    EXPECT_EQ(Doc()->m_historyPos, 0u);
    EXPECT_FALSE(HasPaintedRegion(*Doc()));
}
