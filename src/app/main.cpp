// Voska's entry point.
#include "app/VoskaApp.h"
#include "framework/widgets/WidgetUiServices.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Dovlek"));
    QApplication::setApplicationName(QStringLiteral("Voska"));
    // The window finds its icon and name through the installed desktop entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.dovlek.voska"));
    voska::CWidgetUiServices ui;
    voska::CVoskaApp app(ui);
    if (!app.InitInstance(QApplication::arguments()))
        return 1;
    return QApplication::exec();
}
