// The pointer confinement: what it swallows, and that it lets go for dialogs and other programs.
#include "framework/widgets/PointerConfinement.h"

#include <QDialog>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace voska;

namespace {

// Checks with real widgets and simulated clicks which presses a CPointerConfinement swallows and
// what ends it. Each window has a button beyond the 100 x 100 rectangle the tests confine to and
// counts the clicks that reach it, so a swallowed press shows as an unchanged count. The callback
// given to the constructor counts the confinements that end without a call to Release.
struct Window {
    QWidget window;
    // Declared after window, so it is destroyed first and leaves its parent before the window
    // deletes its remaining children.
    QPushButton outside {QStringLiteral("outside"), &window}; // beyond the confinement rectangle
    int clicks = 0;

    Window()
    {
        window.resize(300, 200);
        outside.setGeometry(200, 150, 80, 30);
        QObject::connect(&outside, &QPushButton::clicked, [this] { ++clicks; });
        window.show();
    }
};

} // namespace

TEST(PointerConfinement, SwallowsPressesOutsideTheRectangleInItsOwnWindowOnly)
{
    Window confined;
    Window other;
    int lost = 0;
    CPointerConfinement confinement([&] { ++lost; });
    confinement.Confine(&confined.window, QRect(0, 0, 100, 100));
    QTest::mouseClick(&confined.outside, Qt::LeftButton);
    QTest::mouseClick(&other.outside, Qt::LeftButton);
    EXPECT_EQ(confined.clicks, 0);
    EXPECT_EQ(other.clicks, 1);
    EXPECT_TRUE(confinement.IsConfined());

    confinement.Release();
    QTest::mouseClick(&confined.outside, Qt::LeftButton);
    EXPECT_EQ(confined.clicks, 1);
    // The owner ended it through Release, so the callback stays silent.
    EXPECT_EQ(lost, 0);
}

TEST(PointerConfinement, ModalDialogEndsItAndTakesPresses)
{
    Window confined;
    int lost = 0;
    CPointerConfinement confinement([&] { ++lost; });
    confinement.Confine(&confined.window, QRect(0, 0, 100, 100));

    QDialog dialog(&confined.window);
    QPushButton answer(QStringLiteral("answer"), &dialog);
    answer.setGeometry(150, 100, 80, 30); // outside the rectangle, in global coordinates too
    int answers = 0;
    QObject::connect(&answer, &QPushButton::clicked, [&] { ++answers; });
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    // Showing the modal dialog is enough; no press has been sent yet.
    EXPECT_FALSE(confinement.IsConfined());
    EXPECT_EQ(lost, 1);
    QTest::mouseClick(&answer, Qt::LeftButton);
    EXPECT_EQ(answers, 1);
}
