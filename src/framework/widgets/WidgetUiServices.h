// The user-interface services with real message boxes, file dialogs and the desktop's launcher.
#pragma once

#include "framework/UiServices.h"

class QWidget;

namespace voska {

class CWidgetUiServices : public UiServices {
public:
    // Dialogs are modal over `parent` once it is set; before that they have no parent.
    void SetParentWindow(QWidget* parent) { m_parent = parent; }

    void ShowError(const QString& text) override;
    SaveChangesAnswer AskSaveChanges(const QString& documentName) override;
    QString AskOpenPath() override;
    QString AskSavePath(const QString& suggestedPath) override;
    bool Launch(const QString& target) override;

private:
    QWidget* m_parent = nullptr;
};

} // namespace voska
