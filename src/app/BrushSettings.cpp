// The brush and grow number boxes, kept in step with the document both ways.
#include "app/BrushSettings.h"

#include "app/CommandTable.h"
#include "document/VoskaDoc.h"
#include "framework/CommandIds.h"
#include "framework/StringTable.h"

#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpinBox>

namespace voska {
namespace {

// A number box with the keyboard would take Ctrl+Z, Ctrl+Y, `[` and `]` for its own text, where they do nothing
// useful; they stay the window's keys for undo, redo and the brush size.
class WindowKeysFilter : public QObject {
public:
    explicit WindowKeysFilter(QObject* parent)
        : QObject(parent)
    {
        for (const CommandBinding& binding : CommandTable())
            if (binding.id == ID_EDIT_UNDO || binding.id == ID_EDIT_REDO || binding.id == ID_BRUSH_SMALLER
                || binding.id == ID_BRUSH_LARGER)
                m_keys += binding.keys;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ShortcutOverride) {
            const QKeySequence pressed(static_cast<QKeyEvent*>(event)->keyCombination());
            // Left unaccepted, the key goes on to the window's shortcut.
            if (m_keys.contains(pressed))
                return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QList<QKeySequence> m_keys;
};

QSpinBox* NumberBox(int minimum, int maximum, unsigned tooltip, QWidget* parent)
{
    auto* box = new QSpinBox(parent);
    box->setRange(minimum, maximum);
    box->setSuffix(LoadString(IDS_PIXELS_SUFFIX));
    box->setToolTip(LoadString(tooltip));
    box->setAccessibleName(LoadString(tooltip));
    // Clicks may focus it, but tabbing through the window skips it like the ribbon's buttons.
    box->setFocusPolicy(Qt::ClickFocus);
    return box;
}

} // namespace

CBrushSettings::CBrushSettings(CVoskaDoc& doc, QWidget* parent)
    : QWidget(parent)
    , m_doc(doc)
{
    m_diameter = NumberBox(kMinBrushDiameter, kMaxBrushDiameter, IDS_BRUSH_DIAMETER_TIP, this);
    m_grow = NumberBox(kMinGrowPixels, kMaxGrowPixels, IDS_GROW_PIXELS_TIP, this);
    auto* windowKeys = new WindowKeysFilter(this);
    m_diameter->installEventFilter(windowKeys);
    m_grow->installEventFilter(windowKeys);
    auto* form = new QFormLayout(this);
    form->setContentsMargins(2, 4, 2, 4);
    form->setVerticalSpacing(4);
    form->addRow(LoadString(IDS_BRUSH_DIAMETER), m_diameter);
    form->addRow(LoadString(IDS_GROW_PIXELS), m_grow);
    ShowDocumentValues();
    connect(m_diameter, &QSpinBox::valueChanged, &m_doc, &CVoskaDoc::SetBrushDiameter);
    connect(m_grow, &QSpinBox::valueChanged, &m_doc, &CVoskaDoc::SetGrowPixels);
    connect(&m_doc, &CVoskaDoc::ToolSettingsChanged, this, &CBrushSettings::ShowDocumentValues);
}

void CBrushSettings::ShowDocumentValues()
{
    const QSignalBlocker diameter(m_diameter);
    const QSignalBlocker grow(m_grow);
    m_diameter->setValue(m_doc.m_brushDiameter);
    m_grow->setValue(m_doc.m_growPixels);
}

} // namespace voska
