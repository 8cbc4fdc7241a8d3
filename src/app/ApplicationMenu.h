// The application menu: Open, Save and Save As, the recent documents beside them, Exit at the bottom.
#pragma once

#include "app/RibbonPalette.h"

#include <QFrame>
#include <QList>

class QAbstractButton;
class QVBoxLayout;

namespace voska {

class CCommandActions;
class CRecentFileList;
class CRibbonButton;

class CApplicationMenu : public QFrame {
    Q_OBJECT
public:
    CApplicationMenu(CCommandActions& actions, const CRecentFileList& recent, QWidget* parent);

    // Shows the menu with its top-left corner at `globalPos`, the recent list as it is now.
    void Popup(const QPoint& globalPos);
    void SetPalette(const RibbonPalette& palette);

    const QList<CRibbonButton*>& CommandButtons() const { return m_commands; }
    const QList<QAbstractButton*>& RecentButtons() const { return m_recentButtons; }

protected:
    void paintEvent(QPaintEvent* event) override;
    // Arrows move between the entries, Enter runs the one with the focus, an underlined letter runs its entry.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void RebuildRecent();
    // The entries the keyboard reaches, top to bottom: the commands, the recent documents, Exit.
    QList<QAbstractButton*> KeyboardEntries() const;
    void MoveFocus(int step);

    CCommandActions& m_actions;
    const CRecentFileList& m_recent;
    QList<CRibbonButton*> m_commands;
    QVBoxLayout* m_recentColumn = nullptr;
    QList<QAbstractButton*> m_recentButtons;
    QWidget* m_recentBox = nullptr;
    QWidget* m_exit = nullptr;
    RibbonPalette m_palette;
};

} // namespace voska
