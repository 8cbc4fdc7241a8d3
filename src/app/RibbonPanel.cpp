// Ribbon panels and how they shrink.
#include "app/RibbonPanel.h"

#include "app/RibbonPictures.h"
#include "framework/StringTable.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QToolButton>
#include <QWidgetAction>

#include <algorithm>

namespace voska {

namespace {

// Lays out and paints one panel in its three modes. The constructor makes two sets of buttons for
// the same commands: one lives in the panel and switches between large and small, the other stays
// large in the menu of the collapsed button. Measure tries every mode and stores the widths that
// WidthFor reports, then SetMode puts the current mode back. Both go through LayOut, so a reported
// width and the width actually taken come from the same sums. A change of style or font, or added
// controls, means measuring again.
constexpr int kMargin = 3;
constexpr int kSmallRows = 3;
constexpr int kCaptionPadding = 12;

} // namespace

CRibbonPanel::CRibbonPanel(const QString& name, const QList<RibbonButtonEntry>& buttons, CCommandActions& actions,
    const CRibbonPictures& small, const CRibbonPictures& large, QWidget* parent)
    : QWidget(parent)
    , m_name(name)
{
    setAccessibleName(name);
    setContextMenuPolicy(Qt::PreventContextMenu);
    m_buttons = MakeButtons(buttons, actions, small, large, this);

    // The collapsed form drops down a copy of the buttons in their large form.
    m_collapsed = new QToolButton(this);
    m_collapsed->setText(name);
    m_collapsed->setAccessibleName(name);
    m_collapsed->setToolTip(QStringLiteral("<b>%1</b>").arg(name.toHtmlEscaped()));
    // With an empty list, value(0) gives a zeroed entry instead of failing, so the icon is then
    // picture cell 0.
    m_collapsed->setIcon(large.Cell(buttons.value(0).large));
    m_collapsed->setIconSize(QSize(32, 32));
    m_collapsed->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_collapsed->setPopupMode(QToolButton::InstantPopup);
    m_collapsed->setAutoRaise(true);
    m_collapsed->setFocusPolicy(Qt::NoFocus);
    m_dropDown = new QMenu(m_collapsed);
    auto* holder = new QWidget(m_dropDown);
    m_dropDownRow = new QHBoxLayout(holder);
    m_dropDownRow->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    m_dropDownRow->setSpacing(0);
    for (CRibbonButton* button : MakeButtons(buttons, actions, small, large, holder)) {
        button->setFixedHeight(kContentHeight);
        m_dropDownRow->addWidget(button);
        // A click on a widget inside a QWidgetAction does not close the menu by itself.
        connect(button, &CRibbonButton::Triggered, m_dropDown, &QMenu::close);
    }
    auto* action = new QWidgetAction(m_dropDown);
    action->setDefaultWidget(holder);
    m_dropDown->addAction(action);
    m_collapsed->setMenu(m_dropDown);

    SetPalette(BlueRibbonPalette());
    // Needs the buttons, the collapsed button and the drop-down row, so it comes after all of them
    // are made.
    Measure();
}

// Button sizes depend on the style and the font, so the widths are measured by trying each mode.
void CRibbonPanel::Measure()
{
    for (Mode mode : {Small, Collapsed, Large}) {
        ApplyButtonSizes(mode);
        // The mode is the index into m_widths, so that array needs one slot for each value of
        // Mode. With place false no widget moves.
        m_widths[mode] = LayOut(mode, false);
    }
    // The trials leave the buttons in the size of the last mode tried; this restores the right one
    // and fixes the panel's size anew.
    SetMode(m_mode);
}

void CRibbonPanel::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange)
        Measure();
}

void CRibbonPanel::ApplyButtonSizes(Mode mode)
{
    // Collapsed counts as large here; the buttons are hidden then, and that mode's width comes
    // from m_collapsed alone.
    for (CRibbonButton* button : m_buttons)
        button->SetSize(mode == Small ? CRibbonButton::Small : CRibbonButton::Large);
}

QList<CRibbonButton*> CRibbonPanel::MakeButtons(const QList<RibbonButtonEntry>& entries, CCommandActions& actions,
    const CRibbonPictures& small, const CRibbonPictures& large, QWidget* parent)
{
    QList<CRibbonButton*> made;
    for (const RibbonButtonEntry& entry : entries)
        made << new CRibbonButton(actions, entry.id, LoadString(entry.label), small.Cell(entry.small),
            large.Cell(entry.large), parent);
    return made;
}

void CRibbonPanel::SetPalette(const RibbonPalette& palette)
{
    m_palette = palette;
    update();
}

void CRibbonPanel::AddControls(QWidget* controls)
{
    m_controls = controls;
    // The panel becomes the parent and so the owner. setParent also hides the widget;
    // PlaceControls shows it again when Measure ends in SetMode.
    controls->setParent(this);
    Measure();
}

void CRibbonPanel::SetMode(Mode mode)
{
    m_mode = mode;
    // Sizes and the controls' parent must be settled before LayOut below, which reads the size
    // hints and sets geometry relative to this panel.
    ApplyButtonSizes(mode);
    for (CRibbonButton* button : m_buttons)
        button->setVisible(mode != Collapsed);
    if (m_controls)
        PlaceControls(mode);
    m_collapsed->setVisible(mode == Collapsed);
    // The height is 3 + 66 + 3 + 18 = 90 in every mode, so shrinking a panel changes only its
    // width.
    setFixedSize(LayOut(mode, true), kMargin + kContentHeight + kMargin + kCaptionHeight);
    update();
}

// The controls sit beside the buttons, or in the drop-down while the panel is collapsed, so they stay within reach.
void CRibbonPanel::PlaceControls(Mode mode)
{
    // The layout itself tells where the controls are, so a repeated call with the same mode adds
    // no second spacing.
    const bool inDropDown = m_dropDownRow->indexOf(m_controls) >= 0;
    if (mode == Collapsed && !inDropDown) {
        m_dropDownRow->addSpacing(kMargin);
        m_dropDownRow->addWidget(m_controls);
    } else if (mode != Collapsed && inDropDown) {
        m_dropDownRow->removeWidget(m_controls);
        // With four buttons the row holds items 0 to 3, the spacing at 4 and the controls at 5.
        // Once the controls are out, the last item is the spacing; takeAt hands over ownership,
        // hence the delete.
        delete m_dropDownRow->takeAt(m_dropDownRow->count() - 1); // the spacing before them
        m_controls->setParent(this);
    }
    m_controls->show();
}

// Computes the width of a mode and, with `place`, puts the buttons there. Small mode stacks up to three
// buttons in a column, as wide as the widest of them.
int CRibbonPanel::LayOut(Mode mode, bool place) const
{
    // A panel is never narrower than its name. Two large buttons with hints of 40 and 50 take 44
    // and 50, so with margins 3 + 44 + 50 + 3 = 100; a name 60 wide needs only 72, and the result
    // is 100.
    const int captionWidth = fontMetrics().horizontalAdvance(m_name) + kCaptionPadding;
    int x = kMargin;
    if (mode == Collapsed) {
        const int width = std::max(m_collapsed->sizeHint().width() + 8, 52);
        if (place)
            m_collapsed->setGeometry(x, kMargin, width, kContentHeight);
        x += width;
    } else if (mode == Large) {
        for (CRibbonButton* button : m_buttons) {
            const int width = std::max(button->sizeHint().width(), button->minimumWidth());
            if (place)
                button->setGeometry(x, kMargin, width, kContentHeight);
            x += width;
        }
    } else {
        // Rows are 66 / 3 = 22 high. Five buttons make columns of three and two; the fifth, index
        // 4, lands in the second column at y = 3 + (4 - 3) * 22 = 25.
        const int rowHeight = kContentHeight / kSmallRows;
        for (int first = 0; first < m_buttons.size(); first += kSmallRows) {
            const int last = std::min<int>(first + kSmallRows, m_buttons.size());
            int width = 0;
            for (int i = first; i < last; ++i)
                width = std::max(width, m_buttons[i]->sizeHint().width());
            if (place) {
                for (int i = first; i < last; ++i)
                    m_buttons[i]->setGeometry(x, kMargin + (i - first) * rowHeight, width, rowHeight);
            }
            x += width;
        }
    }
    // While collapsed, the controls belong to the drop-down's layout and add no width here.
    if (m_controls && mode != Collapsed) {
        const int width = m_controls->sizeHint().width();
        if (place)
            m_controls->setGeometry(x + kMargin, kMargin, width, kContentHeight);
        x += kMargin + width;
    }
    return std::max(x + kMargin, captionWidth);
}

void CRibbonPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the one-pixel outline on pixel centres. At height 90 the caption
    // band runs from 71.5 to 89.5, below the buttons, which end at 69.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QRectF caption(frame.left(), frame.bottom() - kCaptionHeight, frame.width(), kCaptionHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_palette.captionBand);
    painter.drawRoundedRect(caption, 3, 3);
    painter.setPen(m_palette.panelBorder);
    painter.setBrush(Qt::NoBrush);
    // Drawn after the band, so the fill does not cover the border.
    painter.drawRoundedRect(frame, 3, 3);
    painter.setPen(m_palette.captionText);
    painter.drawText(caption, Qt::AlignCenter, m_name);
}

} // namespace voska
