// The guide-line tool on the real window: drawing, dragging, deleting and dropping lines; a fill and a healing
// stroke carry a band across the hole along them, and the lines stay for the next run.
#include "AppFixture.h"
#include "MouseStrokes.h"
#include "app/BrushSettings.h"
#include "framework/CommandIds.h"
#include "view/VoskaView.h"

#include <QSpinBox>

#include <random>

using namespace voska;

namespace {

const QRect kBand(0, 72, 220, 8);      // dark, across the photo
const QRect kBlock(95, 60, 30, 32);    // red, over the band
const QRgb kLineColour = qRgb(0, 190, 255);

class GuideLines : public test::AppFixture {
protected:
    QWidget* Canvas() const { return Frame()->View()->viewport(); }

    QString Photo(const QString& name)
    {
        QImage image(220, 160, QImage::Format_RGB32);
        std::mt19937 random(3);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const int noise = int(random() % 20);
                image.setPixel(x, y, kBand.contains(x, y) ? qRgb(30 + noise, 30 + noise, 40 + noise)
                                                          : qRgb(150 + noise, 190 + noise, 120 + noise));
            }
        for (int y = kBlock.top(); y <= kBlock.bottom(); ++y)
            for (int x = kBlock.left(); x <= kBlock.right(); ++x)
                image.setPixel(x, y, qRgb(230, 20, 20));
        const QString path = dir.filePath(name);
        test::WriteImage(image, path, "png");
        return path;
    }
    void StartWithPhoto()
    {
        ASSERT_TRUE(Start({Photo("band.png")}));
        Frame()->resize(900, 700);
        QApplication::processEvents();
    }
    void Click(QPoint at) { QTest::mouseClick(Canvas(), Qt::LeftButton, {}, at); }
    // As the window system sends it: a click, then a double-click event and another release.
    void DoubleClick(QPoint at)
    {
        Click(at);
        test::SendMouse(Canvas(), QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
        test::SendMouse(Canvas(), QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    }
    void Command(unsigned id)
    {
        ASSERT_TRUE(Enabled(id)) << id;
        Frame()->Actions()->Action(id)->trigger();
    }
    const std::vector<GuidePolyline>& Lines() const { return Doc()->m_guideLines.Lines(); }
    // The line along the band's middle, from one side of the photo to the other.
    void DrawBandLine()
    {
        Command(ID_TOOL_GUIDE_LINE);
        Click({10, 76});
        Click({110, 76});
        DoubleClick({210, 76});
        ASSERT_EQ(Lines().size(), 1u);
        ASSERT_FALSE(Doc()->m_guideLines.Drawing());
    }
    void OutlineBlock()
    {
        Command(ID_TOOL_RECTANGLE);
        test::Stroke(Canvas(), {{kBlock.left() - 2, kBlock.top() - 2}, {kBlock.right() + 3, kBlock.bottom() + 3}});
    }
    // The share of the band's pixels inside the block that came out dark, as the band is.
    double BandCarried() const
    {
        const QImage image = Doc()->CurrentImage()->Image().convertToFormat(QImage::Format_RGB32);
        const QRect inside = kBand & kBlock;
        int dark = 0;
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x <= inside.right(); ++x)
                dark += qGreen(image.pixel(x, y)) < 100;
        return double(dark) / (inside.width() * inside.height());
    }
};

} // namespace

TEST_F(GuideLines, PointsAreAddedDraggedAndLinesDeletedDroppedAndClearedOnOpen)
{
    StartWithPhoto();
    QTest::mouseClick(Button(ID_TOOL_GUIDE_LINE), Qt::LeftButton);
    ASSERT_EQ(Doc()->m_tool, ToolGuideLine);
    EXPECT_TRUE(Frame()->Actions()->Action(ID_TOOL_GUIDE_LINE)->isChecked());

    // Clicks add points; a double-click ends the line on its point.
    Click({20, 30});
    Click({100, 30});
    DoubleClick({180, 40});
    ASSERT_EQ(Lines().size(), 1u);
    EXPECT_EQ(Lines()[0], (GuidePolyline {{20, 30}, {100, 30}, {180, 40}}));
    EXPECT_EQ(Canvas()->grab().toImage().pixel(60, 30), kLineColour) << "the line is drawn in its own colour";

    // A point is dragged.
    test::Stroke(Canvas(), {{101, 31}, {100, 45}, {100, 50}});
    EXPECT_EQ(Lines()[0], (GuidePolyline {{20, 30}, {100, 50}, {180, 40}}));

    // Escape drops only the line being drawn; Enter ends one.
    Click({20, 120});
    test::SendMouse(Canvas(), QEvent::MouseMove, {70, 130}, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(Lines().size(), 2u);
    QTest::keyClick(Canvas(), Qt::Key_Escape);
    EXPECT_EQ(Lines().size(), 1u);
    EXPECT_FALSE(Doc()->m_guideLines.Drawing());
    Click({20, 120});
    Click({120, 120});
    QTest::keyClick(Canvas(), Qt::Key_Return);
    ASSERT_EQ(Lines().size(), 2u);
    EXPECT_EQ(Lines()[1], (GuidePolyline {{20, 120}, {120, 120}}));

    // Delete removes the line under the pointer, a right-click the one clicked.
    test::SendMouse(Canvas(), QEvent::MouseMove, {70, 121}, Qt::NoButton, Qt::NoButton);
    QTest::keyClick(Frame(), Qt::Key_Delete);
    ASSERT_EQ(Lines().size(), 1u);
    EXPECT_EQ(Lines()[0].front(), (ImagePoint {20, 30}));
    QTest::mouseClick(Canvas(), Qt::RightButton, {}, QPoint(60, 41));
    EXPECT_TRUE(Lines().empty());
    EXPECT_NE(Canvas()->grab().toImage().pixel(60, 30), kLineColour);

    // Opening a picture takes the lines away.
    Click({20, 30});
    Click({100, 30});
    QTest::keyClick(Canvas(), Qt::Key_Return);
    ASSERT_EQ(Lines().size(), 1u);
    ASSERT_TRUE(Doc()->OpenDocumentFile(Photo("other.png")));
    EXPECT_TRUE(Lines().empty());
}

TEST_F(GuideLines, EscapeWithNoLineDrawnClearsTheLinesWithTheOutline)
{
    StartWithPhoto();
    OutlineBlock();
    DrawBandLine();
    QTest::keyClick(Canvas(), Qt::Key_Escape);
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(Doc()->m_outlineCount, 0);
}

TEST_F(GuideLines, RunCarriesTheBandAlongTheLineAndKeepsItForTheNextRun)
{
    StartWithPhoto();
    OutlineBlock();
    DrawBandLine();
    Command(ID_FILL_RUN);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !Doc()->m_jobActive; }, 60000));
    ASSERT_EQ(Doc()->m_historyPos, 1u);
    EXPECT_GT(BandCarried(), 0.95);
    EXPECT_EQ(Lines().size(), 1u);
}

TEST_F(GuideLines, AHealingStrokeFollowsTheLinesDrawnBeforeIt)
{
    StartWithPhoto();
    DrawBandLine();
    Command(ID_TOOL_HEAL);
    Frame()->findChild<CBrushSettings*>()->DiameterBox()->setValue(44);
    test::Stroke(Canvas(), {{110, 64}, {110, 76}, {110, 88}});
    QApplication::processEvents(); // the stroke's fill is posted
    ASSERT_TRUE(QTest::qWaitFor([this] { return !Doc()->m_jobActive; }, 60000));
    ASSERT_EQ(Doc()->m_historyPos, 1u);
    EXPECT_GT(BandCarried(), 0.95);
    EXPECT_EQ(Lines().size(), 1u);
}
