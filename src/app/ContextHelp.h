// Where help is found, and the help pointer of Shift+F1 that waits for the element to explain.
#pragma once

#include "framework/Language.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace voska {

// The executable's path with its extension replaced by ".CHM", or ".CHM" appended when it has none.
QString HelpFilePathFor(const QString& executablePath);

// The folder of the HTML help, one folder of pages per language in it: "help" beside the executable in the build
// tree, else "share/voska/help" beside the "bin" folder it is installed in; empty when neither holds a start page.
QString HelpPagesFolderFor(const QString& executablePath);

// `page` of the help in `language`, in the help folder `folder`.
QString HelpPagePath(const QString& folder, Language language, const QString& page);

// The start page of the HTML help.
inline constexpr char kHelpStartPage[] = "index.html";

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
    // `clicked` (null when it is gone) was clicked; the mode has ended.
    void Chosen(QWidget* clicked);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A press is swallowed together with its release, and the mode ends on the release.
    enum State { Idle, Waiting, LeftPressed, OtherPressed };

    void Finish();

    State m_state = Idle;
    QPointer<QWidget> m_pressed;
};

} // namespace voska
