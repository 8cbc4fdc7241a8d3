// The brush diameter and the grow distance, as two small number boxes in the 选择 panel.
#pragma once

#include <QWidget>

class QSpinBox;

namespace voska {

class CVoskaDoc;

class CBrushSettings : public QWidget {
    Q_OBJECT
public:
    explicit CBrushSettings(CVoskaDoc& doc, QWidget* parent = nullptr);

    QSpinBox* DiameterBox() const { return m_diameter; }
    QSpinBox* GrowBox() const { return m_grow; }

private:
    // Shows the document's values, which `[`, `]` and clamping may have changed.
    void ShowDocumentValues();

    CVoskaDoc& m_doc;
    QSpinBox* m_diameter = nullptr;
    QSpinBox* m_grow = nullptr;
};

} // namespace voska
