// The About box: the program's name and version, the legal notice, the web page and the support address.
#pragma once

#include <QDialog>

class QPushButton;

namespace voska {

class CLinkCtrl;
class UiServices;

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    // The links open through `ui`.
    CAboutDlg(UiServices& ui, QWidget* parent);

    CLinkCtrl* WebLink() const { return m_webLink; }
    CLinkCtrl* MailLink() const { return m_mailLink; }
    QPushButton* OkButton() const { return m_ok; }

private:
    CLinkCtrl* m_mailLink = nullptr;
    CLinkCtrl* m_webLink = nullptr;
    QPushButton* m_ok = nullptr;
};

} // namespace voska
