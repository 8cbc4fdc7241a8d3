// The user-interface services with real message boxes, file dialogs and the desktop's launcher.
#pragma once

#include "framework/UiServices.h"

namespace voska {

// The open dialog's entries: every picture format that opens, then each of them, then all files.
QStringList OpenFileFilters();

// Every dialog is modal over the application's active window, or its main window when none is active.
class CWidgetUiServices : public UiServices {
public:
    void ShowError(const QString& text) override;
    SaveChangesAnswer AskSaveChanges(const QString& documentName) override;
    bool AskYesCancel(const QString& question) override;
    QString AskOpenPath() override;
    QString AskSavePath(const QString& suggestedPath) override;
    bool Launch(const QString& target) override;
    void ShowWarnings(const QStringList& lines) override;
    // Shown at once: the work that follows keeps the event loop waiting.
    void BeginBusy(const QString& status) override;
    void ShowBusyProgress(const QString& status, int percent) override;
    void EndBusy() override;
};

} // namespace voska
