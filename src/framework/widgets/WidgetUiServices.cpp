// Message boxes, file dialogs and the launcher.
#include "framework/widgets/WidgetUiServices.h"

#include "framework/StringTable.h"

#include "framework/OverrideCursor.h"

#include <QApplication>
#include <QFileDialog>
#include <QImageReader>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QStatusBar>

namespace voska {

namespace {

// How long the user interface waits for the launcher's answer.
constexpr int kLaunchWaitMs = 3000;

// A label that shows `name (*.a;*.b)`, followed by the patterns Qt matches, which the dialog hides.
QString Filter(const QString& name, const QStringList& extensions)
{
    QStringList patterns;
    for (const QString& extension : extensions)
        patterns << QLatin1String("*.") + extension;
    return QStringLiteral("%1 (%2) (%3)").arg(name, patterns.join(QLatin1Char(';')), patterns.join(QLatin1Char(' ')));
}

// For saving: the labels of the document string and "所有文件 (*.*)", with the patterns Qt really matches.
QStringList SaveFileFilters()
{
    // Qt reads patterns from inside a label's parentheses, so the real ones are appended and hidden.
    QStringList patterns;
    for (const QString& extension : ResourceField(IDR_MAINFRAME, 4).split(QLatin1Char(';'), Qt::SkipEmptyParts))
        patterns << QLatin1Char('*') + extension;
    // The formats of phones and the web follow, each on its own: saved by their extension as the others are.
    return {ResourceField(IDR_MAINFRAME, 3) + QLatin1String(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')'),
        Filter(QLatin1String("HEIF"), {QStringLiteral("heic"), QStringLiteral("heif")}),
        Filter(QLatin1String("AVIF"), {QStringLiteral("avif")}), Filter(QLatin1String("WebP"), {QStringLiteral("webp")}),
        LoadString(IDS_ALL_FILES_FILTER) + QLatin1String(" (*)")};
}

QString DefaultSuffix()
{
    return ResourceField(IDR_MAINFRAME, 4).section(QLatin1Char(';'), 0, 0).mid(1);
}

QWidget* VisibleMainWindow()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(window) && window->isVisible())
            return window;
    return nullptr;
}

// The window one dialog sits over: the active one, or the main window when the keyboard is nowhere. It takes the
// keyboard back when the dialog closes, as without a window manager nothing else hands it back.
class DialogOwner {
public:
    DialogOwner()
        : m_window(QApplication::activeWindow() ? QApplication::activeWindow() : VisibleMainWindow())
    {
    }
    ~DialogOwner()
    {
        if (m_window && m_window->isVisible())
            m_window->activateWindow();
    }
    DialogOwner(const DialogOwner&) = delete;
    DialogOwner& operator=(const DialogOwner&) = delete;

    QWidget* Window() const { return m_window; }

private:
    QPointer<QWidget> m_window;
};

} // namespace

QStringList OpenFileFilters()
{
    struct Format {
        const char* name;
        const char* reader; // Qt's name for the format; none for those decoded here
        QStringList extensions;
    };
    const Format formats[] = {
        {"JPEG", "jpeg", {"jpg", "jpeg", "jpe", "jfif"}},
        {"PNG", "png", {"png"}},
        {"BMP", "bmp", {"bmp"}},
        {"GIF", "gif", {"gif"}},
        {"TIFF", "tiff", {"tif", "tiff"}},
        {"WebP", "webp", {"webp"}},
        {"HEIF", nullptr, {"heic", "heif"}},
        {"AVIF", nullptr, {"avif"}},
    };
    // Only what this installation decodes: TIFF and WebP come with an optional plug-in.
    const QList<QByteArray> readable = QImageReader::supportedImageFormats();
    QStringList every;
    QStringList single;
    for (const Format& format : formats) {
        if (format.reader && !readable.contains(format.reader))
            continue;
        every << format.extensions;
        single << Filter(QLatin1String(format.name), format.extensions);
    }
    return QStringList {Filter(LoadString(IDS_IMAGE_FILES_FILTER), every)} + single
        + QStringList {LoadString(IDS_ALL_FILES_FILTER) + QLatin1String(" (*)")};
}

void CWidgetUiServices::BeginBusy(const QString& status)
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    ShowBusyProgress(status, 0);
}

// Painted straight away: the event loop does not run while the work does, and must not, for it would take the
// user's input too.
void CWidgetUiServices::ShowBusyProgress(const QString& status, int)
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* statusBar = window->findChild<QStatusBar*>(); statusBar && window->isVisible()) {
            statusBar->showMessage(status);
            statusBar->repaint();
        }
    }
}

// Kept until the next message replaces it, so that it is there to read once the picture is up.
void CWidgetUiServices::ShowWarnings(const QStringList& lines)
{
    if (lines.isEmpty())
        return;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* statusBar = window->findChild<QStatusBar*>())
            statusBar->showMessage(lines.join(QLatin1String("  ")));
    }
}

void CWidgetUiServices::EndBusy()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* statusBar = window->findChild<QStatusBar*>())
            statusBar->clearMessage();
    }
    RemoveOverrideCursor(Qt::WaitCursor);
}

void CWidgetUiServices::ShowError(const QString& text)
{
    const DialogOwner owner;
    QMessageBox::critical(owner.Window(), LoadString(AFX_IDS_APP_TITLE), text);
}

SaveChangesAnswer CWidgetUiServices::AskSaveChanges(const QString& documentName)
{
    const DialogOwner owner;
    const auto answer = QMessageBox::question(owner.Window(), LoadString(AFX_IDS_APP_TITLE),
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

bool CWidgetUiServices::AskYesCancel(const QString& question)
{
    const DialogOwner owner;
    return QMessageBox::question(owner.Window(), LoadString(AFX_IDS_APP_TITLE), question,
               QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Yes)
        == QMessageBox::Yes;
}

QString CWidgetUiServices::AskOpenPath()
{
    const DialogOwner owner;
    QFileDialog dialog(owner.Window());
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setNameFilters(OpenFileFilters());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

QString CWidgetUiServices::AskSavePath(const QString& suggestedPath)
{
    const DialogOwner owner;
    QFileDialog dialog(owner.Window());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setNameFilters(SaveFileFilters());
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
