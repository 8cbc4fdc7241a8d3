// The ribbon's content, its painting and how it fits its panels into the window's width.
#include "app/RibbonBar.h"

#include "app/ApplicationMenu.h"
#include "app/RibbonPanel.h"
#include "app/RibbonPictures.h"
#include "framework/CommandIds.h"
#include "framework/StringTable.h"

#include <QContextMenuEvent>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QToolButton>

namespace voska {

namespace {

// Builds the ribbon from a table of panels, paints the background behind them and fits them to the
// window's width. Fitting works in levels, from all panels large to all collapsed: WidthAtLevel
// computes what a level would need without touching a panel, Relayout picks the level, and
// ApplyLevel sets the modes and positions. BuildRibbon has to run before anything else, since
// colours, height and minimum width all depend on the widgets it makes.
constexpr int kTabRowHeight = 30;
constexpr int kSide = 4;          // space left and right of the panels
constexpr int kPanelSpacing = 3;
constexpr int kPanelTop = kTabRowHeight + 3;
// A wider level must fit with this much to spare before the ribbon grows back, so it does not flicker.
constexpr int kHysteresis = 24;

struct PanelEntry {
    // A string id; its text also identifies the panel in AddPanelControls.
    unsigned name;
    QList<RibbonButtonEntry> buttons;
};

// The order is the order on screen, left to right, and so also decides who shrinks: the last panel
// gives way first.
const PanelEntry kPanels[] = {
    {137, {{ID_EDIT_UNDO, 134, 15, 4}, {ID_EDIT_REDO, 135, 14, 5}}},
    {140, {{ID_ZOOM_OUT, 139, 18, 2}, {ID_ZOOM_ACTUAL, 310, 20, 10}, {ID_ZOOM_IN, 138, 19, 3},
              {ID_ZOOM_FIT, IDS_ZOOM_FIT, 21, 16}}},
    {124, {{ID_TOOL_RECTANGLE, 125, 11, 12}, {ID_TOOL_POLYGON, 126, 13, 13}, {ID_TOOL_BRUSH, IDS_BRUSH, 10, 19},
              {ID_TOOL_HEAL, IDS_HEAL, 22, 21}, {ID_TOOL_GUIDE_LINE, IDS_GUIDE_LINE, 13, 13},
              {ID_SELECT_GROW, IDS_GROW, 12, 20}}},
    {131, {{ID_FILL_RUN, 132, 16, 6}, {ID_FILL_FINE, IDS_FILL_FINE_LABEL, 9, 8}, {ID_FILL_STOP, 133, 17, 7}}},
    {141, {{ID_HELP_FINDER, 142, -1, 14}, {ID_APP_ABOUT, 143, -1, 15}}},
};

// The application button: the emblem on a coloured face.
class CApplicationButton : public QToolButton {
public:
    using QToolButton::QToolButton;
    // Hides QWidget::palette(), so the plain name in paintEvent means these ribbon colours.
    RibbonPalette palette;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QLinearGradient face(0, 0, 0, height());
        const bool lit = underMouse() || isDown();
        face.setColorAt(0, lit ? palette.appButtonTop.lighter(115) : palette.appButtonTop);
        face.setColorAt(1, lit ? palette.appButtonBottom.lighter(115) : palette.appButtonBottom);
        painter.setPen(palette.appButtonBottom.darker(120));
        painter.setBrush(face);
        // The half-pixel inset centres the one-pixel outline on the outermost pixels, so none of
        // it is cut off.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        // Centres the picture by moving it from the origin by the difference of the two centres.
        // For the 48 by 28 button and a 26 by 26 icon, that is (23, 13) minus (12, 12), a shift of
        // 11 and 1.
        const QRect target(QPoint(0, 0), iconSize());
        icon().paint(&painter, target.translated(rect().center() - target.center()));
    }
};

} // namespace

CMyRibbonBar::CMyRibbonBar(CCommandActions& actions, const CRecentFileList& recent, QWidget* parent)
    : QWidget(parent)
{
    setAccessibleName(LoadString(IDS_RIBBON_NAME));
    setContextMenuPolicy(Qt::PreventContextMenu);
    // First, because SetPalette reaches into the button, the menu and the tab, and the height
    // below is taken from the first panel.
    BuildRibbon(actions, recent);
    SetPalette(BlueRibbonPalette());
    setFixedHeight(kPanelTop + m_panels.first()->height() + 4);
    // The last level is the narrowest, with all panels collapsed, so the window cannot become too
    // small for it.
    setMinimumWidth(WidthAtLevel(LevelCount() - 1));
}

void CMyRibbonBar::BuildRibbon(CCommandActions& actions, const CRecentFileList& recent)
{
    const QString fileName = LoadString(260);
    auto* button = new CApplicationButton(this);
    button->setIcon(CRibbonPictures(112, 26).Cell(0));
    button->setIconSize(QSize(26, 26));
    button->setAccessibleName(fileName);
    button->setToolTip(QStringLiteral("<b>%1</b>").arg(fileName));
    // Clicking the button leaves the keyboard focus where it was.
    button->setFocusPolicy(Qt::NoFocus);
    button->setGeometry(kSide, 1, 48, kTabRowHeight - 2);
    m_appButton = button;

    m_appMenu = new CApplicationMenu(actions, recent, this);
    connect(m_appButton, &QToolButton::clicked, this, &CMyRibbonBar::ShowApplicationMenu);

    m_tab = new QLabel(LoadString(274), this);
    m_tab->setAlignment(Qt::AlignCenter);
    m_tab->setAccessibleName(LoadString(274));
    const int tabWidth = m_tab->fontMetrics().horizontalAdvance(m_tab->text()) + 28;
    // Starts 6 pixels right of the application button, at x = 58, and is 24 high from y = 6, so it
    // ends exactly at the bottom of the tab row, where paintEvent joins it to the band.
    m_tab->setGeometry(kSide + 48 + 6, 6, tabWidth, kTabRowHeight - 6);

    const CRibbonPictures small(110, 16);
    const CRibbonPictures large(111, 32);
    for (const PanelEntry& entry : kPanels) {
        // The stored name may carry a key tip after a line feed.
        const QString name = ResourceField(entry.name, 0);
        m_panels << new CRibbonPanel(name, entry.buttons, actions, small, large, this);
    }
}

void CMyRibbonBar::SetPalette(const RibbonPalette& palette)
{
    m_palette = palette;
    // Valid because BuildRibbon puts a CApplicationButton into m_appButton.
    static_cast<CApplicationButton*>(m_appButton)->palette = palette;
    m_appMenu->SetPalette(palette);
    // A copy with one colour changed, so the label keeps the rest of its palette.
    QPalette tabText = m_tab->palette();
    tabText.setColor(QPalette::WindowText, palette.tabText);
    m_tab->setPalette(tabText);
    for (CRibbonPanel* panel : m_panels)
        panel->SetPalette(palette);
    update();
}

void CMyRibbonBar::ShowApplicationMenu()
{
    // The menu's corner goes to the button's lower left, in screen coordinates as Popup expects.
    m_appMenu->Popup(m_appButton->mapToGlobal(QPoint(0, m_appButton->height())));
}

// Resolves the id to text in the same way as BuildRibbon, because the panels are matched by name.
void CMyRibbonBar::AddPanelControls(unsigned panelName, QWidget* controls)
{
    for (CRibbonPanel* panel : m_panels)
        if (panel->Name() == ResourceField(panelName, 0))
            panel->AddControls(controls);
    // The added controls can widen the panel in its modes, so both the minimum width and the
    // current layout are worked out again.
    setMinimumWidth(WidthAtLevel(LevelCount() - 1));
    Relayout();
}

int CMyRibbonBar::LevelCount() const
{
    // Level 0 has all panels large, one step per panel makes them small and one more per panel
    // collapses them. Five panels give 11 levels, 0 to 10.
    return 2 * int(m_panels.size()) + 1;
}

namespace {

// Panel `index` of `count` at a level: right-hand panels shrink first, all to small before any collapses.
CRibbonPanel::Mode ModeAt(int level, int index, int count)
{
    // With 5 panels, level 2 makes indexes 3 and 4 small and leaves 0 to 2 large; level 5 makes
    // all of them small.
    if (level <= count)
        return index >= count - level ? CRibbonPanel::Small : CRibbonPanel::Large;
    // With 5 panels, level 7 collapses indexes 3 and 4 and keeps 0 to 2 small; level 10 collapses
    // all of them.
    return index >= 2 * count - level ? CRibbonPanel::Collapsed : CRibbonPanel::Small;
}

} // namespace

int CMyRibbonBar::WidthAtLevel(int level) const
{
    const int count = int(m_panels.size());
    // Margins and gaps must match those in ApplyLevel. For five panels they come to 8 + 12 = 20
    // pixels.
    int width = 2 * kSide + (count - 1) * kPanelSpacing;
    for (int i = 0; i < count; ++i)
        width += m_panels[i]->WidthFor(ModeAt(level, i, count));
    return width;
}

void CMyRibbonBar::ApplyLevel(int level)
{
    m_level = level;
    const int count = int(m_panels.size());
    int x = kSide;
    for (int i = 0; i < count; ++i) {
        CRibbonPanel* panel = m_panels[i];
        // The mode is set before the width is read, as the next panel's position depends on it.
        panel->SetMode(ModeAt(level, i, count));
        panel->move(x, kPanelTop);
        x += panel->width() + kPanelSpacing;
    }
}

void CMyRibbonBar::Relayout()
{
    const int available = width();
    // Starts from the present level, which gives the spare room its effect. If the next wider
    // level needs 900 pixels, the ribbon leaves that level at 899 but returns to it at 924. The
    // two loops cannot undo each other: after a shrink, the wider level is known not to fit. At
    // the last level shrinking stops, whatever the width.
    int level = m_level;
    // Shrink as far as needed at once; grow back only with room to spare.
    while (level < LevelCount() - 1 && WidthAtLevel(level) > available)
        ++level;
    while (level > 0 && WidthAtLevel(level - 1) + kHysteresis <= available)
        --level;
    // Applied even when the level is unchanged, since the panels' own widths may have changed.
    ApplyLevel(level);
}

void CMyRibbonBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Relayout();
}

void CMyRibbonBar::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The panels measure themselves again on these, so lay them out after them.
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange)
        QTimer::singleShot(0, this, &CMyRibbonBar::Relayout);
}

void CMyRibbonBar::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
}

void CMyRibbonBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(0, 0, width(), kTabRowHeight, m_palette.tabRow);
    QLinearGradient band(0, kTabRowHeight, 0, height());
    band.setColorAt(0, m_palette.categoryTop);
    band.setColorAt(1, m_palette.categoryBottom);
    painter.fillRect(0, kTabRowHeight, width(), height() - kTabRowHeight, band);
    painter.setPen(m_palette.panelBorder);
    // Drawn across the full width; the stretch under the tab is painted over further down.
    painter.drawLine(0, kTabRowHeight, width(), kTabRowHeight);
    painter.drawLine(0, height() - 1, width(), height() - 1);

    // The selected tab opens into the band below it.
    const QRect tab = m_tab->geometry();
    painter.setRenderHint(QPainter::Antialiasing);
    // The outline runs up the left side, over the top with two rounded corners and down the right
    // side. It is left open at the bottom: the brush still fills it, but the pen draws no edge
    // there.
    QPainterPath shape;
    shape.moveTo(tab.left() + 0.5, kTabRowHeight + 0.5);
    shape.lineTo(tab.left() + 0.5, tab.top() + 3.5);
    shape.quadTo(tab.left() + 0.5, tab.top() + 0.5, tab.left() + 3.5, tab.top() + 0.5);
    shape.lineTo(tab.right() - 2.5, tab.top() + 0.5);
    shape.quadTo(tab.right() + 0.5, tab.top() + 0.5, tab.right() + 0.5, tab.top() + 3.5);
    shape.lineTo(tab.right() + 0.5, kTabRowHeight + 0.5);
    painter.setBrush(m_palette.categoryTop);
    painter.drawPath(shape);
    // Covers the border line under the tab with the band's top colour. The ends stop one pixel
    // inside the tab's sides, so the side edges remain.
    painter.setPen(m_palette.categoryTop);
    painter.drawLine(QPointF(tab.left() + 1.5, kTabRowHeight + 0.5), QPointF(tab.right() - 0.5, kTabRowHeight + 0.5));
    // An invalid colour means a look without a highlight along the tab's top.
    if (m_palette.tabHighlight.isValid()) {
        painter.setPen(QPen(m_palette.tabHighlight, 2.0));
        painter.drawLine(QPointF(tab.left() + 2.0, tab.top() + 1.5), QPointF(tab.right() - 1.0, tab.top() + 1.5));
    }
}

} // namespace voska
