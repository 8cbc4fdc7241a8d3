// The user-interface services of the command-line fill: messages go to standard error, nothing is asked.
#pragma once

#include "framework/UiServices.h"

namespace voska {

class ConsoleUi : public UiServices {
public:
    void ShowError(const QString& text) override;
    void ShowWarnings(const QStringList& lines) override;
    SaveChangesAnswer AskSaveChanges(const QString&) override { return SaveChangesAnswer::No; }
    QString AskOpenPath() override { return {}; }
    QString AskSavePath(const QString&) override { return {}; }
    bool Launch(const QString&) override { return false; }
};

// Prints "voska-fill: <text>" on standard error.
void PrintError(const QString& text);

} // namespace voska
