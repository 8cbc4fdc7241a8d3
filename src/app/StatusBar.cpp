// Status bar elements by id.
#include "app/StatusBar.h"

#include "framework/StringTable.h"

#include <QLabel>
#include <QProgressBar>

namespace voska {

namespace {

constexpr int kProgressWidth = 500;
constexpr int kProgressHeight = 22;
// How narrow the bar may get when the window has no room for its full width.
constexpr int kProgressMinimumWidth = 40;

} // namespace

CVoskaStatusBar::CVoskaStatusBar(QWidget* parent)
    : QStatusBar(parent)
{
    setAccessibleName(LoadString(IDS_STATUS_BAR_NAME));
    setSizeGripEnabled(true);
    // Tall enough for the progress bar, so the canvas does not jump when a job starts.
    setMinimumHeight(26);
    m_zoom = new QLabel(this);
    m_pictureSize = new QLabel(this);
    for (QLabel* label : {m_zoom, m_pictureSize}) {
        label->setContentsMargins(6, 0, 6, 0);
        addPermanentWidget(label);
    }
}

void CVoskaStatusBar::ShowPicture(float zoom, int width, int height)
{
    const bool shown = width > 0;
    // 12.5 %, 100 %, 1600 %: no needless decimals.
    const QString percent = QString::number(double(zoom) * 100.0, 'g', 4);
    m_zoom->setText(shown ? LoadString(IDS_STATUS_ZOOM).arg(percent) : QString());
    m_pictureSize->setText(shown ? LoadString(IDS_STATUS_PICTURE_SIZE).arg(width).arg(height) : QString());
    m_zoom->setVisible(shown);
    m_pictureSize->setVisible(shown);
}

QString CVoskaStatusBar::ZoomText() const
{
    return m_zoom->text();
}

QString CVoskaStatusBar::PictureSizeText() const
{
    return m_pictureSize->text();
}

void CVoskaStatusBar::SetLabel(unsigned id, const QString& text)
{
    auto* label = qobject_cast<QLabel*>(m_elements.value(id));
    if (!label) {
        RemoveElement(id);
        label = new QLabel(this);
        addWidget(label);
        m_elements.insert(id, label);
    }
    label->setText(text);
    label->setAccessibleName(text);
}

void CVoskaStatusBar::SetProgress(unsigned id, int minimum, int maximum, int value)
{
    auto* bar = qobject_cast<QProgressBar*>(m_elements.value(id));
    if (!bar) {
        RemoveElement(id);
        bar = new QProgressBar(this);
        // Full width when there is room; in a narrow window it gives way, so starting a job never widens the window.
        bar->setFixedHeight(kProgressHeight);
        bar->setMinimumWidth(kProgressMinimumWidth);
        bar->setMaximumWidth(kProgressWidth);
        bar->resize(kProgressWidth, kProgressHeight);
        bar->setAccessibleName(LoadString(IDS_FILL_PROGRESS_NAME));
        bar->setFormat(QStringLiteral("%p%"));
        addWidget(bar, 1);
        m_elements.insert(id, bar);
    }
    bar->setRange(minimum, maximum);
    bar->setValue(value);
}

void CVoskaStatusBar::RemoveElement(unsigned id)
{
    if (QWidget* element = m_elements.take(id)) {
        removeWidget(element);
        delete element;
    }
}

} // namespace voska
