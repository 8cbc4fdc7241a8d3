// A panel of the ribbon: its buttons large, small, or collapsed into one button that drops them down.
#pragma once

#include "app/RibbonButton.h"
#include "app/RibbonPalette.h"

#include <QList>
#include <QWidget>

class QHBoxLayout;
class QMenu;
class QToolButton;

namespace voska {

class CCommandActions;
class CRibbonPictures;

class CRibbonPanel : public QWidget {
    Q_OBJECT
public:
    enum Mode { Large, Small, Collapsed };

    // The height of the button area, and of the band with the panel's name below it.
    static constexpr int kContentHeight = 66;
    static constexpr int kCaptionHeight = 18;

    CRibbonPanel(const QString& name, const QList<RibbonButtonEntry>& buttons, CCommandActions& actions,
        const CRibbonPictures& small, const CRibbonPictures& large, QWidget* parent);

    Mode GetMode() const { return m_mode; }
    void SetMode(Mode mode);
    // The panel's width in a mode.
    int WidthFor(Mode mode) const { return m_widths[mode]; }
    void SetPalette(const RibbonPalette& palette);
    // Puts `controls` to the right of the buttons; while the panel is collapsed they drop down with them.
    void AddControls(QWidget* controls);
    const QString& Name() const { return m_name; }

    const QList<CRibbonButton*>& Buttons() const { return m_buttons; }
    // The button that stands for the panel while it is collapsed.
    QToolButton* CollapsedButton() const { return m_collapsed; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QList<CRibbonButton*> MakeButtons(const QList<RibbonButtonEntry>& entries, CCommandActions& actions,
        const CRibbonPictures& small, const CRibbonPictures& large, QWidget* parent);
    void Measure();
    void ApplyButtonSizes(Mode mode);
    int LayOut(Mode mode, bool place) const;
    void PlaceControls(Mode mode);

    QString m_name;
    Mode m_mode = Large;
    int m_widths[3] = {};
    QList<CRibbonButton*> m_buttons;
    QWidget* m_controls = nullptr;
    QToolButton* m_collapsed = nullptr;
    QMenu* m_dropDown = nullptr;
    QHBoxLayout* m_dropDownRow = nullptr;
    RibbonPalette m_palette;
};

} // namespace voska
