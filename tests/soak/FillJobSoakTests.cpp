// A thousand fill jobs run and stopped at random moments, with the canvas painting, Escape and closing between.
#include "AppFixture.h"
#include "FillFixtures.h"
#include "app/StatusBar.h"
#include "fill/FillJob.h"
#include "framework/CommandIds.h"
#include "selection/SelectionMasks.h"
#include "view/VoskaView.h"

#include <QApplication>

#include <chrono>
#include <random>
#include <thread>

using namespace voska;

namespace {

class FillJobSoak : public test::AppFixture {
protected:
    void Outline() { test::SelectRectangle(*Doc(), 40, 30, 90, 80, Frame()->View()->Placement()); }
    void Execute(unsigned id) { app->Router().Execute(id); }
    bool WaitForJobEnd()
    {
        return QTest::qWaitFor([this] { return !Doc()->m_jobActive; }, 60000);
    }
    // What must hold whenever no job is active.
    void ExpectIdleAndWhole(int round)
    {
        ASSERT_FALSE(Doc()->m_busy) << round;
        ASSERT_FALSE(Doc()->m_jobActive) << round;
        ASSERT_EQ(Frame()->StatusBar()->Element(ID_STATUS_FILL_LABEL), nullptr) << round;
        ASSERT_EQ(Frame()->StatusBar()->Element(ID_STATUS_FILL_BAR), nullptr) << round;
        ASSERT_NE(Doc()->CurrentImage(), nullptr) << round;
        ASSERT_EQ(Doc()->m_tool, ToolPolygon) << round;
        ASSERT_EQ(QApplication::overrideCursor(), nullptr) << round;
    }
};

} // namespace

TEST_F(FillJobSoak, AThousandRunsAndStops)
{
    ASSERT_TRUE(Start({Image("photo.png", 160, 120)}));
    Frame()->resize(700, 600);
    QApplication::processEvents();
    ui.saveAnswer = SaveChangesAnswer::Cancel;
    std::mt19937 random(2026);
    for (int round = 0; round < 1000; ++round) {
        if (!IsOutlineClosed(*Doc()))
            Outline();
        ASSERT_TRUE(app->Router().State(ID_FILL_RUN).enabled) << round;
        Execute(ID_FILL_RUN);
        switch (random() % 6) {
        case 0: // stop before the worker's first pixel, most likely
            Execute(ID_FILL_STOP);
            break;
        case 1: // stop a little later, with the canvas painting meanwhile
            for (int i = int(random() % 4); i >= 0; --i) {
                Frame()->View()->viewport()->repaint();
                QApplication::processEvents();
            }
            Execute(ID_FILL_STOP);
            break;
        case 2: // let it finish, painting as it goes
            while (Doc()->m_jobActive) {
                Frame()->View()->viewport()->repaint();
                QApplication::processEvents();
            }
            break;
        case 3: // Escape clears the outline; the job keeps what it read
            QTest::keyClick(Frame()->View(), Qt::Key_Escape);
            break;
        case 4: // the window is closed, and the user keeps it open when asked
            EXPECT_FALSE(Frame()->close());
            EXPECT_FALSE(Doc()->m_jobActive);
            break;
        default: // stop after the worker has ended but before its end was handled
            while (!QTest::qWaitFor([this] { return !Doc()->m_busy; }, 1))
                ;
            Execute(ID_FILL_STOP);
            break;
        }
        ASSERT_TRUE(WaitForJobEnd()) << round;
        ExpectIdleAndWhole(round);
        ASSERT_FALSE(HasFatalFailure());
    }
    EXPECT_EQ(Doc()->m_historyEnd, 1000u);
    EXPECT_EQ(Doc()->m_historyPos, 1000u);
}
