// The status bar: a running fill job's label and progress bar on the left, the zoom and picture size on the right.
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

    // Shows the zoom factor and the picture's size at the right; `width` 0 shows nothing there.
    void ShowPicture(float zoom, int width, int height);
    QString ZoomText() const;
    QString PictureSizeText() const;

private:
    QHash<unsigned, QWidget*> m_elements;
    QLabel* m_zoom = nullptr;
    QLabel* m_pictureSize = nullptr;
};

} // namespace voska
