// A ribbon button: runs one command and shows that command's enabled and checked state.
#pragma once

#include <QIcon>
#include <QToolButton>

namespace voska {

class CCommandActions;

// What the ribbon shows for one command.
struct RibbonButtonEntry {
    unsigned id;
    unsigned label; // string number
    int small;      // picture cell, -1 for none
    int large;
};

class CRibbonButton : public QToolButton {
    Q_OBJECT
public:
    enum Size { Large, Small };

    CRibbonButton(CCommandActions& actions, unsigned id, const QString& label, const QIcon& small, const QIcon& large,
        QWidget* parent);

    unsigned Id() const { return m_id; }
    void SetSize(Size size);

signals:
    // Clicked, just before the command runs (so that a drop-down holding the button closes first).
    void Triggered();

protected:
    // The command's rule decides the check mark, not the click.
    void nextCheckState() override {}

private:
    void Press();
    void SyncWithAction();

    CCommandActions& m_actions;
    unsigned m_id;
    QIcon m_small;
    QIcon m_large;
};

// Tooltip text: the bold title over a separator and the description, from the command's prompt string.
QString RibbonTooltip(unsigned id, const QString& label);

} // namespace voska
