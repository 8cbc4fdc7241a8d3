// The ribbon: the application button with its menu, and the one category "主界面" with its panels.
#pragma once

#include "app/RibbonPalette.h"

#include <QList>
#include <QWidget>

class QLabel;
class QToolButton;

namespace voska {

class CApplicationMenu;
class CCommandActions;
class CRecentFileList;
class CRibbonPanel;

class CMyRibbonBar : public QWidget {
    Q_OBJECT
public:
    CMyRibbonBar(CCommandActions& actions, const CRecentFileList& recent, QWidget* parent);

    void SetPalette(const RibbonPalette& palette);
    const RibbonPalette& Palette() const { return m_palette; }
    // Opens the application menu under its button.
    void ShowApplicationMenu();
    // Puts `controls` into the panel whose name has the string number `panelName`.
    void AddPanelControls(unsigned panelName, QWidget* controls);

    QToolButton* ApplicationButton() const { return m_appButton; }
    CApplicationMenu* ApplicationMenu() const { return m_appMenu; }
    const QList<CRibbonPanel*>& Panels() const { return m_panels; }
    // 0 shows every panel large; each step shrinks one more panel, right to left, first to small
    // pictures and then into one drop-down button.
    int Level() const { return m_level; }
    // The width the panels need at a level.
    int WidthAtLevel(int level) const;
    int LevelCount() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    // The ribbon offers no context menu anywhere.
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void BuildRibbon(CCommandActions& actions, const CRecentFileList& recent);
    void ApplyLevel(int level);
    void Relayout();

    QToolButton* m_appButton = nullptr;
    CApplicationMenu* m_appMenu = nullptr;
    QLabel* m_tab = nullptr;
    QList<CRibbonPanel*> m_panels;
    int m_level = 0;
    RibbonPalette m_palette;
};

} // namespace voska
