// The status bar: an empty strip that holds a running fill job's label and progress bar.
#pragma once

#include "framework/StatusElements.h"

#include <QHash>
#include <QStatusBar>

class QLabel;
class QProgressBar;

namespace voska {

class CVoskaStatusBar : public QStatusBar, public StatusElements {
    Q_OBJECT
public:
    explicit CVoskaStatusBar(QWidget* parent);

    void SetLabel(unsigned id, const QString& text) override;
    void SetProgress(unsigned id, int minimum, int maximum, int value) override;
    void RemoveElement(unsigned id) override;

    // The element with an id, or null.
    QWidget* Element(unsigned id) const { return m_elements.value(id); }

private:
    QHash<unsigned, QWidget*> m_elements;
};

} // namespace voska
