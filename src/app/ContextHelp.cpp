// The help file's path and the context-help pointer.
#include "app/ContextHelp.h"

#include "framework/OverrideCursor.h"

#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>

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

bool CContextHelpMode::eventFilter(QObject*, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (m_state == Waiting)
            m_state = static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton ? LeftPressed : OtherPressed;
        return true;
    case QEvent::MouseButtonRelease:
        if (m_state == LeftPressed) {
            Finish();
            emit Chosen();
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
