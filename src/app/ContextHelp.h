// The help file's place, and the help pointer of Shift+F1 that waits for the element to explain.
#pragma once

#include <QObject>
#include <QString>

namespace voska {

// The executable's path with its extension replaced by ".CHM", or ".CHM" appended when it has none.
QString HelpFilePathFor(const QString& executablePath);

// While active, the pointer is the help cursor and the application's windows take no click: the next left click
// chooses, Escape, the right button or leaving the application cancel.
class CContextHelpMode : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~CContextHelpMode() override;

    void Start();
    bool IsActive() const { return m_state != Idle; }

signals:
    // An element was clicked; the mode has ended.
    void Chosen();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A press is swallowed together with its release, and the mode ends on the release.
    enum State { Idle, Waiting, LeftPressed, OtherPressed };

    void Finish();

    State m_state = Idle;
};

} // namespace voska
