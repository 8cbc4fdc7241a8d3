// Ribbon buttons bound to commands.
#include "app/RibbonButton.h"

#include "framework/StringTable.h"
#include "framework/widgets/CommandActions.h"

#include <QAction>

namespace voska {

namespace {

// Binds each button to one QAction, found by command id, in both directions. A click reaches
// Press, which emits Triggered and then executes the command; the action's changed signal reaches
// SyncWithAction, which copies the enabled and checked state back. As nextCheckState does nothing,
// a click alone leaves the check mark as it was.
constexpr int kLargeWidthMin = 44;

} // namespace

QString RibbonTooltip(unsigned id, const QString& label)
{
    // Field 1 of the prompt is the title and field 0 the description; without a title the label
    // stands in.
    const QString title = ResourceField(id, 1).isEmpty() ? label : ResourceField(id, 1);
    const QString description = ResourceField(id, 0);
    QString html = QStringLiteral("<b>%1</b>").arg(title.toHtmlEscaped());
    // A prompt that only repeats the title adds nothing.
    if (!description.isEmpty() && description != title)
        html += QStringLiteral("<hr/><p style='white-space:normal'>%1</p>").arg(description.toHtmlEscaped());
    return html;
}

CRibbonButton::CRibbonButton(CCommandActions& actions, unsigned id, const QString& label, const QIcon& small,
    const QIcon& large, QWidget* parent)
    : QToolButton(parent)
    , m_actions(actions)
    , m_id(id)
    , m_small(small)
    , m_large(large)
{
    setText(label);
    setAccessibleName(label);
    setToolTip(RibbonTooltip(id, label));
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
    setContextMenuPolicy(Qt::NoContextMenu);
    connect(this, &QToolButton::clicked, this, &CRibbonButton::Press);
    // Accessibility's Toggle checks or unchecks the button without a click; it is a press all the same.
    connect(this, &QToolButton::toggled, this, [this](bool checked) {
        const QAction* action = m_actions.Action(m_id);
        // SyncWithAction also raises toggled through setChecked, but then both states agree and
        // nothing runs, so there is no loop.
        if (action && checked != action->isChecked()) {
            Press();
            // If the command left the action as it was, no changed signal comes, so the mark is
            // put back here.
            SyncWithAction();
        }
    });
    if (QAction* action = m_actions.Action(id))
        connect(action, &QAction::changed, this, &CRibbonButton::SyncWithAction);
    SyncWithAction();
    SetSize(Large);
}

void CRibbonButton::Press()
{
    emit Triggered();
    m_actions.Execute(m_id);
}

void CRibbonButton::SyncWithAction()
{
    const QAction* action = m_actions.Action(m_id);
    // Without an action the button is disabled and unchecked. Checkable is set before checked,
    // because Qt ignores setChecked on a button that is not checkable.
    setEnabled(action && action->isEnabled());
    setCheckable(action && action->isCheckable());
    setChecked(action && action->isChecked());
}

void CRibbonButton::SetSize(Size size)
{
    if (size == Large) {
        setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        setIconSize(QSize(32, 32));
        setIcon(m_large);
    } else {
        // A command without a small picture shows its label alone.
        setToolButtonStyle(m_small.isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonTextBesideIcon);
        setIconSize(QSize(16, 16));
        setIcon(m_small);
    }
    setMinimumWidth(size == Large ? kLargeWidthMin : 0);
}

} // namespace voska
