// A hyperlink button: its text underlined in the link colour, the visited colour once clicked.
#pragma once

#include <QAbstractButton>

namespace voska {

class UiServices;

class CLinkCtrl : public QAbstractButton {
    Q_OBJECT
public:
    CLinkCtrl(UiServices& ui, QWidget* parent);

    // The target a click hands to the desktop; without one, the text is the target.
    void SetURL(const QString& url);
    QString URL() const { return m_url.isEmpty() ? text() : m_url; }
    bool IsVisited() const { return m_visited; }
    // Fits the control to its text.
    void SizeToContent();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Open();

    UiServices& m_ui;
    QString m_url;
    bool m_visited = false;
};

} // namespace voska
