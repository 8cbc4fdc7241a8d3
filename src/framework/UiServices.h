// What the document and the commands ask of the user interface; the application implements it, tests record it.
#pragma once

#include <QString>
#include <QStringList>

namespace voska {

enum class SaveChangesAnswer { Yes, No, Cancel };

class UiServices {
public:
    virtual ~UiServices() = default;

    // A modal error message: error icon, OK, caption "Voska".
    virtual void ShowError(const QString& text) = 0;
    // "将更改保存到 %1 吗？" with Yes, No and Cancel.
    virtual SaveChangesAnswer AskSaveChanges(const QString& documentName) = 0;
    // A question with 是 and 取消; true for 是. Where nobody can answer, the answer is 取消.
    virtual bool AskYesCancel(const QString&) { return false; }
    // The open dialog; an empty string when cancelled.
    virtual QString AskOpenPath() = 0;
    // The save-as dialog starting at `suggestedPath`; an empty string when cancelled.
    virtual QString AskSavePath(const QString& suggestedPath) = 0;
    // Hands a URL or file to the desktop's default handler; false when that failed.
    virtual bool Launch(const QString& target) = 0;
    // Things the user should know that stop nothing, one line each: in the status bar, or on standard error.
    virtual void ShowWarnings(const QStringList& lines) { (void)lines; }
    // The busy pointer and `status` in the status bar, until EndBusy, for work that may take a moment.
    virtual void BeginBusy(const QString& status) { (void)status; }
    // How far that work has come, `percent`, and `status` saying so, shown at once although the user-interface
    // thread is busy.
    virtual void ShowBusyProgress(const QString& status, int percent)
    {
        (void)status;
        (void)percent;
    }
    virtual void EndBusy() {}
};

// BeginBusy and EndBusy for as long as it lives.
class BusyIndicator {
public:
    BusyIndicator(UiServices& ui, const QString& status)
        : m_ui(ui)
    {
        m_ui.BeginBusy(status);
    }
    ~BusyIndicator() { m_ui.EndBusy(); }
    BusyIndicator(const BusyIndicator&) = delete;
    BusyIndicator& operator=(const BusyIndicator&) = delete;

private:
    UiServices& m_ui;
};

} // namespace voska
