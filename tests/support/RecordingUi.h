// A user interface that records what it was asked and answers as the test says.
#pragma once

#include "framework/UiServices.h"

#include <QStringList>

namespace voska::test {

// Stands in for the user: messages, questions and launch targets are appended to lists in the
// order they come, and each question is answered from a field the test can set beforehand. Nothing
// waits for input.
class RecordingUi : public UiServices {
public:
    QStringList errors;
    // Lines of successive ShowWarnings calls run together here, with no mark between calls.
    QStringList warnings;
    QStringList savePrompts;
    QStringList questions;
    QStringList launched;
    SaveChangesAnswer saveAnswer = SaveChangesAnswer::No;
    bool yesAnswer = true;
    // Requests for a path leave no record; unless set, both answers are an empty string.
    QString openPath;
    QString savePath;
    bool launchSucceeds = true;

    void ShowError(const QString& text) override { errors << text; }
    void ShowWarnings(const QStringList& lines) override { warnings << lines; }
    SaveChangesAnswer AskSaveChanges(const QString& name) override
    {
        savePrompts << name;
        return saveAnswer;
    }
    bool AskYesCancel(const QString& question) override
    {
        questions << question;
        return yesAnswer;
    }
    QString AskOpenPath() override { return openPath; }
    QString AskSavePath(const QString&) override { return savePath; }
    bool Launch(const QString& target) override
    {
        launched << target;
        return launchSucceeds;
    }
};

} // namespace voska::test
