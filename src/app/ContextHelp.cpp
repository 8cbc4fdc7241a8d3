// The help's places and the context-help pointer.
#include "app/ContextHelp.h"

#include "framework/OverrideCursor.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>

namespace voska {

QString HelpFilePathFor(const QString& executablePath)
{
    const QFileInfo info(executablePath);
    const QString name = info.fileName();
    // A dot in a folder's name or at the start of the file's name is no extension.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot > 0 ? name.left(dot) : name;
    return info.path() + QLatin1Char('/') + base + QLatin1String(".CHM");
}

QString HelpPagesFolderFor(const QString& executablePath)
{
    const QDir folder = QFileInfo(executablePath).absoluteDir();
    for (const QString& candidate : {QDir::cleanPath(folder.filePath(QStringLiteral("help"))),
             QDir::cleanPath(folder.filePath(QStringLiteral("../share/voska/help")))}) {
        for (const Language language : {Language::Chinese, Language::English}) {
            if (QFileInfo(HelpPagePath(candidate, language, QLatin1String(kHelpStartPage))).isFile())
                return candidate;
        }
    }
    return {};
}

QString HelpPagePath(const QString& folder, Language language, const QString& page)
{
    // The folders are named as --lang names the languages.
    const QLatin1String languageFolder(language == Language::English ? "en" : "zh");
    return folder + QLatin1Char('/') + languageFolder + QLatin1Char('/') + page;
}

namespace {

// The widget under a press: events reach the window before its widgets, so a window is looked into.
QWidget* PressedWidget(QObject* watched, const QMouseEvent& event)
{
    if (auto* widget = qobject_cast<QWidget*>(watched))
        return widget;
    for (QWidget* topLevel : QApplication::topLevelWidgets()) {
        if (topLevel->windowHandle() == watched) {
            QWidget* child = topLevel->childAt(event.position().toPoint());
            return child ? child : topLevel;
        }
    }
    return nullptr;
}

} // namespace

CContextHelpMode::~CContextHelpMode()
{
    if (IsActive())
        Finish();
}

void CContextHelpMode::Start()
{
    if (IsActive())
        return;
    m_state = Waiting;
    QGuiApplication::setOverrideCursor(Qt::WhatsThisCursor);
    qApp->installEventFilter(this);
}

void CContextHelpMode::Finish()
{
    m_state = Idle;
    qApp->removeEventFilter(this);
    // A fill job may have set or taken back its own cursor meanwhile.
    RemoveOverrideCursor(Qt::WhatsThisCursor);
}

bool CContextHelpMode::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (m_state == Waiting) {
            const auto& mouse = *static_cast<QMouseEvent*>(event);
            m_state = mouse.button() == Qt::LeftButton ? LeftPressed : OtherPressed;
            m_pressed = PressedWidget(watched, mouse);
        }
        return true;
    case QEvent::MouseButtonRelease:
        if (m_state == LeftPressed) {
            Finish();
            emit Chosen(m_pressed);
        } else if (m_state == OtherPressed) {
            Finish();
        }
        return true;
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape)
            return false;
        Finish();
        return true;
    case QEvent::ApplicationDeactivate:
        Finish();
        return false;
    default:
        return false;
    }
}

} // namespace voska
