// The whole application started headless with a recording user interface and fresh settings.
#pragma once

#include "RecordingUi.h"
#include "TestImages.h"
#include "app/MainFrame.h"
#include "app/RibbonBar.h"
#include "app/RibbonPanel.h"
#include "app/VoskaApp.h"
#include "document/VoskaDoc.h"
#include "framework/Language.h"
#include "framework/widgets/CommandActions.h"

#include <QAction>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace voska::test {

class AppFixture : public ::testing::Test {
protected:
    AppFixture() { QSettings(QStringLiteral("Dovlek"), QStringLiteral("Voska")).clear(); }
    // The language outlives the application object; the tests after this one start from the default.
    ~AppFixture() override
    {
        app.reset();
        SetLanguage(Language::Chinese);
    }

    // Starts a new application object, as a new process would, with the recording user interface or `services`;
    // false when start-up failed.
    bool Start(const QStringList& files = {}, UiServices* services = nullptr)
    {
        app.reset();
        app = std::make_unique<CVoskaApp>(services ? *services : ui);
        return app->InitInstance(QStringList {QStringLiteral("voska")} + files);
    }

    // Pictures open at 1:1 however large, for tests that size the window only after the start.
    static void OpenAtActualSize()
    {
        QSettings(QStringLiteral("Dovlek"), QStringLiteral("Voska")).setValue("Workspace/OpenZoom", "actual");
    }

    CMainFrame* Frame() const { return app->MainFrame(); }
    CVoskaDoc* Doc() const { return app->Document(); }

    // Writes a coordinate image and returns its path.
    QString Image(const QString& name, int width = 64, int height = 48)
    {
        const QString path = dir.filePath(name);
        WriteImage(CoordinateImage(width, height), path, "png");
        return path;
    }

    CRibbonButton* Button(unsigned id) const
    {
        for (CRibbonPanel* panel : Frame()->RibbonBar()->Panels())
            for (CRibbonButton* button : panel->Buttons())
                if (button->Id() == id)
                    return button;
        return nullptr;
    }

    bool Enabled(unsigned id) const { return Frame()->Actions()->Action(id)->isEnabled(); }

    void Activate()
    {
        Frame()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Frame()));
    }

    QTemporaryDir dir;
    RecordingUi ui;
    std::unique_ptr<CVoskaApp> app;
};

} // namespace voska::test
