// The status bar while a large picture opens: its percentage, painted as it changes although the event loop waits
// for the open to end.
#include "TestImages.h"
#include "document/VoskaDoc.h"
#include "framework/StringTable.h"
#include "framework/widgets/WidgetUiServices.h"

#include <QMainWindow>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace voska;

namespace {

// The status bar's message each time the bar is painted.
class PaintedMessages : public QObject {
public:
    explicit PaintedMessages(QStatusBar& bar)
        : m_bar(bar)
    {
        bar.installEventFilter(this);
    }
    QStringList messages;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            messages << m_bar.currentMessage();
        return false;
    }

private:
    QStatusBar& m_bar;
};

} // namespace

TEST(BusyProgress, TheStatusBarPaintsThePercentageWhileALargePictureOpens)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("large.jpg");
    test::WriteImage(test::CoordinateImage(4096, 4000), path, "jpg"); // 16.4 megapixels
    QMainWindow window;
    window.statusBar();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    CWidgetUiServices ui;
    CVoskaDoc doc(ui);
    PaintedMessages painted(*window.statusBar());

    ASSERT_TRUE(doc.OnOpenDocument(path));
    const QString opening = LoadString(IDS_OPENING_IMAGE_PERCENT);
    QStringList percentages;
    for (const QString& message : painted.messages) {
        if (message.startsWith(opening.left(opening.indexOf(QLatin1Char('%')))))
            percentages << message;
    }
    EXPECT_GE(percentages.size(), 10) << painted.messages.join(" | ").toStdString();
    EXPECT_TRUE(percentages.contains(opening.arg(50)));
    EXPECT_EQ(percentages.value(percentages.size() - 1), opening.arg(100));
    EXPECT_TRUE(window.statusBar()->currentMessage().isEmpty()) << "and gone once the picture is open";
}
