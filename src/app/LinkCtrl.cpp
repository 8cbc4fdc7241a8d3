// The About box's links.
#include "app/LinkCtrl.h"

#include "framework/UiServices.h"

#include <QGuiApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

namespace voska {

namespace {

// Draws text as an underlined link and hands its target to UiServices when clicked. The
// constructor wires the button's click to Open, which launches the target and marks the link
// visited, and paintEvent picks its colour from that mark. Text and URL come first, then
// SizeToContent.
constexpr int kPadding = 2; // room for the focus frame

} // namespace

CLinkCtrl::CLinkCtrl(UiServices& ui, QWidget* parent)
    : QAbstractButton(parent)
    , m_ui(ui)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
    connect(this, &QAbstractButton::clicked, this, &CLinkCtrl::Open);
}

void CLinkCtrl::SetURL(const QString& url)
{
    m_url = url;
    // URL() falls back to the text, so with an empty url the tooltip shows the text set so far.
    setToolTip(URL());
}

void CLinkCtrl::SizeToContent()
{
    // The size is fixed once; a later change of text needs another call.
    setFixedSize(sizeHint());
}

QSize CLinkCtrl::sizeHint() const
{
    // Text measuring 100 by 16 gives 104 by 20.
    const QSize text = fontMetrics().size(Qt::TextSingleLine, this->text());
    return text + QSize(2 * kPadding, 2 * kPadding);
}

void CLinkCtrl::Open()
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // A target the desktop cannot open is not reported; the link still counts as visited.
    m_ui.Launch(URL());
    QGuiApplication::restoreOverrideCursor();
    m_visited = true;
    update();
}

void CLinkCtrl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(m_visited ? QPalette::LinkVisited : QPalette::Link));
    painter.drawText(rect().adjusted(kPadding, kPadding, -kPadding, -kPadding), Qt::AlignLeft | Qt::AlignVCenter,
        text());
    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

} // namespace voska
