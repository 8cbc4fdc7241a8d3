// The application menu.
#include "app/ApplicationMenu.h"

#include "app/RecentFileList.h"
#include "app/RibbonButton.h"
#include "app/RibbonPictures.h"
#include "framework/CommandIds.h"
#include "framework/StringTable.h"
#include "framework/widgets/CommandActions.h"

#include <QAbstractButton>
#include <QFileInfo>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace voska {

namespace {

// Shows a popup with three file commands, the recent documents beside them and Exit on a band
// below. The constructor builds the fixed parts once, while Popup refills the recent documents
// before each showing. Choosing an entry closes the menu, and a recent document then runs its
// command through m_actions. Arrow keys, Enter and mnemonics work on the list that KeyboardEntries
// puts together, and paintEvent takes its dividing lines from the positions of the child widgets.
constexpr int kRecentWidth = 300;
constexpr int kMainColumnWidth = 170;

// A recent document: its number and file name left-aligned across the whole column, lit under the pointer.
class CRecentEntry : public QAbstractButton {
public:
    using QAbstractButton::QAbstractButton;

    QSize sizeHint() const override
    {
        return {kRecentWidth - 8, fontMetrics().height() + 10};
    }

protected:
    void enterEvent(QEnterEvent* event) override
    {
        QAbstractButton::enterEvent(event);
        // paintEvent asks underMouse(), so entering and leaving must each trigger a repaint.
        update();
    }
    void leaveEvent(QEvent* event) override
    {
        QAbstractButton::leaveEvent(event);
        update();
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // Keyboard focus lights the entry just as the pointer does.
        if (underMouse() || isDown() || hasFocus()) {
            painter.setPen(palette().color(QPalette::Highlight));
            painter.setBrush(palette().color(QPalette::Highlight).lighter(185));
            // A 1-pixel pen draws the right and bottom edges just outside the rectangle, so it is
            // shrunk by one to stay visible.
            painter.drawRect(rect().adjusted(0, 0, -1, -1));
        }
        painter.setPen(palette().color(QPalette::ButtonText));
        // The 12 pixels are the two margins of 6 used below. Cutting in the middle keeps the
        // number in front and the file extension at the end.
        const QString elided = fontMetrics().elidedText(text(), Qt::ElideMiddle, width() - 12);
        painter.drawText(rect().adjusted(6, 0, -6, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, elided);
    }
};

} // namespace

CApplicationMenu::CApplicationMenu(CCommandActions& actions, const CRecentFileList& recent, QWidget* parent)
    : QFrame(parent, Qt::Popup)
    , m_actions(actions)
    , m_recent(recent)
{
    setAccessibleName(LoadString(260));
    setContextMenuPolicy(Qt::PreventContextMenu);
    const CRibbonPictures small(115, 16);
    const CRibbonPictures large(114, 32);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(6, 6, 6, 6);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);

    auto* mainColumn = new QVBoxLayout;
    mainColumn->setSpacing(2);
    // Command, label string, then the picture's cell in the small and in the large strip.
    const RibbonButtonEntry main[] = {
        {ID_FILE_OPEN, 263, 1, 1}, {ID_FILE_SAVE, 264, 2, 2}, {ID_FILE_SAVE_AS, 265, 3, 3}};
    for (const RibbonButtonEntry& entry : main) {
        auto* button = new CRibbonButton(actions, entry.id, LoadString(entry.label), small.Cell(entry.small),
            large.Cell(entry.large), this);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setFixedSize(kMainColumnWidth, 42);
        mainColumn->addWidget(button);
        // KeyboardEntries relies on this order: the three file commands first, Exit appended last.
        m_commands << button;
    }
    mainColumn->addStretch();
    grid->addLayout(mainColumn, 0, 0);

    auto* recentBox = new QWidget(this);
    m_recentBox = recentBox;
    recentBox->setFixedWidth(kRecentWidth);
    m_recentColumn = new QVBoxLayout(recentBox);
    m_recentColumn->setContentsMargins(4, 0, 0, 0);
    m_recentColumn->setSpacing(0);
    auto* caption = new QLabel(LoadString(272), recentBox);
    QFont bold = caption->font();
    bold.setBold(true);
    caption->setFont(bold);
    caption->setContentsMargins(2, 4, 2, 6);
    m_recentColumn->addWidget(caption);
    // The stretch stays last and keeps the entries at the top; RebuildRecent inserts between the
    // caption and this stretch.
    m_recentColumn->addStretch();
    grid->addWidget(recentBox, 0, 1);

    auto* exit = new CRibbonButton(actions, ID_APP_EXIT, LoadString(273), small.Cell(15), {}, this);
    exit->SetSize(CRibbonButton::Small);
    grid->addWidget(exit, 1, 0, 1, 2, Qt::AlignRight);
    m_exit = exit;
    m_commands << exit;

    for (CRibbonButton* button : m_commands) {
        connect(button, &CRibbonButton::Triggered, this, &QWidget::close);
        // Tab reaches the button, but a mouse click does not move the focus to it.
        button->setFocusPolicy(Qt::TabFocus);
    }
    SetPalette(BlueRibbonPalette());
}

void CApplicationMenu::SetPalette(const RibbonPalette& palette)
{
    m_palette = palette;
    update();
}

void CApplicationMenu::Popup(const QPoint& globalPos)
{
    // Has to come before adjustSize, since the number of entries determines the height. Size and
    // position are settled before the menu becomes visible.
    RebuildRecent();
    adjustSize();
    move(globalPos);
    show();
}

void CApplicationMenu::RebuildRecent()
{
    // Deletes the old entries at once, which also takes them out of the layout, so this must not
    // run from within an entry's own click. The list still holds the dead pointers until it is
    // cleared.
    qDeleteAll(m_recentButtons);
    m_recentButtons.clear();
    const QStringList& entries = m_recent.Entries();
    for (int i = 0; i < entries.size(); ++i) {
        auto* button = new CRecentEntry(this);
        const QString name = QFileInfo(entries[i]).fileName();
        // The digit becomes the mnemonic and ampersands in the name are doubled to show as
        // themselves: a third file "R&D.png" gives "&3 R&&D.png", displayed as "3 R&D.png". The
        // number is inserted first, so a "%1" inside a file name is left alone.
        button->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(QString(name).replace(QLatin1Char('&'),
            QLatin1String("&&"))));
        button->setAccessibleName(name);
        button->setToolTip(entries[i].toHtmlEscaped());
        // The command numbers run parallel to the list: the first entry gets ID_FILE_MRU_FILE1,
        // the third that plus 2.
        const unsigned id = ID_FILE_MRU_FILE1 + unsigned(i);
        connect(button, &QAbstractButton::clicked, this, [this, id] {
            // Closed first, so the popup is out of the way of anything the command shows.
            close();
            m_actions.Execute(id);
        });
        // Below the caption, newest on top.
        m_recentColumn->insertWidget(1 + i, button);
        m_recentButtons << button;
    }
}

// Collects the enabled entries in the order the arrow keys visit them: file commands, recent
// documents, Exit.
QList<QAbstractButton*> CApplicationMenu::KeyboardEntries() const
{
    QList<QAbstractButton*> entries;
    // The 3 must match the number of rows in the constructor's table.
    for (int i = 0; i < 3; ++i)
        entries << m_commands[i];
    entries << m_recentButtons;
    entries << m_commands.last();
    // Qt gives no focus to a disabled entry, so the keyboard passes over it.
    entries.removeIf([](const QAbstractButton* entry) { return !entry->isEnabled(); });
    return entries;
}

void CApplicationMenu::MoveFocus(int step)
{
    const QList<QAbstractButton*> entries = KeyboardEntries();
    if (entries.isEmpty())
        return;
    // Yields -1 when nothing has the focus or the focused widget is not among the entries.
    const int current = int(entries.indexOf(qobject_cast<QAbstractButton*>(focusWidget())));
    // From no entry, down goes to the first and up to the last.
    const int next = current < 0 ? (step > 0 ? 0 : int(entries.size()) - 1)
                                 : (current + step + int(entries.size())) % int(entries.size());
    entries[next]->setFocus(Qt::TabFocusReason);
}

void CApplicationMenu::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Down:
    case Qt::Key_Right:
        MoveFocus(1);
        return;
    case Qt::Key_Up:
    case Qt::Key_Left:
        MoveFocus(-1);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // With no entry focused, Enter is swallowed and the menu stays open.
        if (auto* entry = qobject_cast<QAbstractButton*>(focusWidget()); entry && KeyboardEntries().contains(entry))
            entry->click();
        return;
    default:
        break;
    }
    // The underlined letter, with or without Alt.
    for (QAbstractButton* entry : KeyboardEntries()) {
        const QKeySequence mnemonic = QKeySequence::mnemonic(entry->text());
        // For "&Open" the mnemonic is Alt+O; key() drops the modifier, so O matches with or
        // without Alt. The first match in menu order wins.
        if (!mnemonic.isEmpty() && mnemonic[0].key() == Qt::Key(event->key())) {
            entry->click();
            return;
        }
    }
    // The base class deals with the remaining keys, among them Escape, which closes a popup.
    QFrame::keyPressEvent(event);
}

void CApplicationMenu::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_palette.categoryTop);
    // The commands on white, the recent documents beside them, Exit on a band along the bottom.
    const int bandTop = m_exit->geometry().top() - 5;
    const int split = m_recentBox->geometry().left() - 4;
    painter.fillRect(QRect(1, 1, split - 1, bandTop - 1), Qt::white);
    painter.fillRect(QRect(0, bandTop, width(), height() - bandTop), m_palette.captionBand);
    painter.setPen(m_palette.panelBorder);
    painter.drawLine(split, 1, split, bandTop - 1);
    painter.drawLine(0, bandTop, width(), bandTop);
    // The frame comes last because the band's fill reaches the widget's edges and would cover it.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

} // namespace voska
