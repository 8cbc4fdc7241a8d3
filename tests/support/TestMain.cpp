// Test entry point: a headless Qt application and settings kept away from the user's own.
#include <QApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Chinese, the program's own language, whatever the machine's locale; a test that wants English asks for it.
    qputenv("LANGUAGE", "zh_CN");
    QTemporaryDir configHome;
    qputenv("XDG_CONFIG_HOME", configHome.path().toUtf8());
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    // Settings of this process alone: tests run side by side, and one's language or look must not reach another.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, configHome.path());
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
