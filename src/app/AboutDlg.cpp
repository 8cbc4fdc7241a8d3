// The About box's content and layout.
#include "app/AboutDlg.h"

#include "app/LinkCtrl.h"
#include "framework/StringTable.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace voska {

namespace {

// Builds the whole About box in its constructor: first the widgets, filled from the string table,
// then the nested layouts that place the icon beside the texts and the OK button below. The
// widgets are children of the dialog, which deletes them with itself.
constexpr int kIconSize = 32;

} // namespace

CAboutDlg::CAboutDlg(UiServices& ui, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setWindowTitle(LoadString(IDS_ABOUT_CAPTION));

    auto* icon = new QLabel(this);
    icon->setPixmap(QApplication::windowIcon().pixmap(kIconSize, kIconSize));
    icon->setFixedSize(kIconSize, kIconSize);
    icon->setAccessibleName(LoadString(AFX_IDS_APP_TITLE));

    auto* version = new QLabel(LoadString(IDS_ABOUT_VERSION), this);
    auto* legal = new QLabel(LoadString(IDS_ABOUT_LEGAL), this);

    m_webLink = new CLinkCtrl(ui, this);
    m_webLink->setText(LoadString(IDS_ABOUT_WEB_PAGE));
    // The visible text doubles as the target, so the string has to be a usable address by itself.
    m_webLink->SetURL(LoadString(IDS_ABOUT_WEB_PAGE));
    m_webLink->SizeToContent();
    m_mailLink = new CLinkCtrl(ui, this);
    m_mailLink->setText(LoadString(IDS_ABOUT_MAIL));
    // The label shows the bare mail address; the scheme is added to the target alone, so that it
    // opens as a new message.
    m_mailLink->SetURL(QLatin1String("mailto:") + LoadString(IDS_ABOUT_MAIL));
    m_mailLink->SizeToContent();

    m_ok = new QPushButton(LoadString(IDS_OK), this);
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(version);
    texts->addWidget(legal);
    texts->addSpacing(2);
    // Aligned, the links keep their fitted size and do not narrow the column.
    texts->addWidget(m_webLink, 0, Qt::AlignLeft);
    texts->addWidget(m_mailLink, 0, Qt::AlignLeft);
    auto* top = new QHBoxLayout;
    top->setSpacing(14);
    top->addWidget(icon, 0, Qt::AlignLeft | Qt::AlignTop);
    top->addLayout(texts, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    // Constructed with the dialog as parent, this becomes its layout; the nested layouts come
    // under it through addLayout.
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(20, 20, 12, 12);
    page->addLayout(top);
    page->addSpacing(16);
    page->addStretch();
    page->addLayout(buttons);
    // A fixed frame, about as wide as the original box.
    page->addStrut(330);
    // Holds the dialog at its size hint, so longer strings widen it but the user cannot resize it.
    page->setSizeConstraint(QLayout::SetFixedSize);
    m_ok->setFocus();
}

} // namespace voska
