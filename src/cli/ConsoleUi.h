// The user-interface services of the command-line fill: messages and the progress of a long open or save go to
// standard error, nothing is asked.
#pragma once

#include "cli/TerminalProgress.h"
#include "framework/UiServices.h"

#include <optional>

namespace voska {

class ConsoleUi : public UiServices {
public:
    // A quiet console shows no progress.
    explicit ConsoleUi(bool quiet = false)
        : m_quiet(quiet)
    {
    }

    void ShowError(const QString& text) override;
    void ShowWarnings(const QStringList& lines) override;
    SaveChangesAnswer AskSaveChanges(const QString&) override { return SaveChangesAnswer::No; }
    QString AskOpenPath() override { return {}; }
    QString AskSavePath(const QString&) override { return {}; }
    bool Launch(const QString&) override { return false; }
    void BeginBusy(const QString& status) override;
    void ShowBusyProgress(const QString& status, int percent) override;
    void EndBusy() override;

private:
    bool m_quiet;
    std::optional<TerminalProgress> m_busy;
};

// Prints "voska-fill: <text>" on standard error.
void PrintError(const QString& text);

} // namespace voska
