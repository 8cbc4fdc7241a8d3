// Message boxes, file dialogs and the launcher.
#include "framework/widgets/WidgetUiServices.h"

#include "framework/StringTable.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QProcess>
#include <QStatusBar>

namespace voska {

namespace {

// How long the user interface waits for the launcher's answer.
constexpr int kLaunchWaitMs = 3000;

// The labels of the document string and "所有文件 (*.*)", with the patterns Qt really matches.
QStringList FileFilters()
{
    // Qt reads patterns from inside a label's parentheses, so the real ones are appended and hidden.
    QStringList patterns;
    for (const QString& extension : ResourceField(IDR_MAINFRAME, 4).split(QLatin1Char(';'), Qt::SkipEmptyParts))
        patterns << QLatin1Char('*') + extension;
    return {ResourceField(IDR_MAINFRAME, 3) + QLatin1String(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')'),
        LoadString(IDS_ALL_FILES_FILTER) + QLatin1String(" (*)")};
}

QString DefaultSuffix()
{
    return ResourceField(IDR_MAINFRAME, 4).section(QLatin1Char(';'), 0, 0).mid(1);
}

} // namespace

void CWidgetUiServices::BeginBusy(const QString& status)
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* statusBar = window->findChild<QStatusBar*>(); statusBar && window->isVisible()) {
            statusBar->showMessage(status);
            statusBar->repaint();
        }
    }
}

void CWidgetUiServices::EndBusy()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* statusBar = window->findChild<QStatusBar*>())
            statusBar->clearMessage();
    }
    QGuiApplication::restoreOverrideCursor();
}

void CWidgetUiServices::ShowError(const QString& text)
{
    QMessageBox::critical(QApplication::activeWindow(), LoadString(AFX_IDS_APP_TITLE), text);
}

SaveChangesAnswer CWidgetUiServices::AskSaveChanges(const QString& documentName)
{
    const auto answer = QMessageBox::question(QApplication::activeWindow(), LoadString(AFX_IDS_APP_TITLE),
        LoadString(IDS_SAVE_CHANGES).arg(documentName), QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
        QMessageBox::Yes);
    switch (answer) {
    case QMessageBox::Yes:
        return SaveChangesAnswer::Yes;
    case QMessageBox::No:
        return SaveChangesAnswer::No;
    default:
        return SaveChangesAnswer::Cancel;
    }
}

QString CWidgetUiServices::AskOpenPath()
{
    QFileDialog dialog(QApplication::activeWindow());
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setNameFilters(FileFilters());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

QString CWidgetUiServices::AskSavePath(const QString& suggestedPath)
{
    QFileDialog dialog(QApplication::activeWindow());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setNameFilters(FileFilters());
    dialog.setDefaultSuffix(DefaultSuffix());
    dialog.selectFile(suggestedPath);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

bool CWidgetUiServices::Launch(const QString& target)
{
    // xdg-open's exit status tells whether a handler took the target. Most desktops answer at once; without one,
    // xdg-open may keep a browser in the foreground, and a launcher still running has found its handler.
    auto* launcher = new QProcess(qApp);
    launcher->start(QStringLiteral("xdg-open"), {target});
    if (!launcher->waitForStarted()) {
        delete launcher;
        return false;
    }
    if (launcher->waitForFinished(kLaunchWaitMs)) {
        const bool took = launcher->exitStatus() == QProcess::NormalExit && launcher->exitCode() == 0;
        delete launcher;
        return took;
    }
    QObject::connect(launcher, &QProcess::finished, launcher, &QObject::deleteLater);
    return true;
}

} // namespace voska
