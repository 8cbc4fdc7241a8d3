// The document base: path, title, modified flag, save-changes prompt and view notification.
#pragma once

#include "framework/CommandTarget.h"

#include <QObject>
#include <QString>

namespace voska {

class UiServices;

class CDocument : public QObject, public CCmdTarget {
    Q_OBJECT
public:
    explicit CDocument(UiServices& ui);

    UiServices& Ui() const { return m_ui; }

    const QString& GetPathName() const { return m_pathName; }
    // Makes `path` the document's file; the title becomes its file name.
    void SetPathName(const QString& path);
    const QString& GetTitle() const { return m_title; }

    bool IsModified() const { return m_modified; }
    // False while a background job writes into the document: then nothing may save, open or replace it.
    virtual bool IsIdle() const { return true; }
    void SetModifiedFlag(bool modified = true);

    // New untitled document: no path, not modified, title "无标题". The content stays.
    virtual bool OnNewDocument();
    // The standard open step: the file must open for reading; clears the modified flag.
    virtual bool OnOpenDocument(const QString& path);
    virtual bool OnSaveDocument(const QString& path) = 0;

    // Offers to save a modified document. False means the caller's action is cancelled, as it always is while the
    // document is not idle.
    bool SaveModified();
    // Save: writes to the path, or asks for one when there is none.
    bool DoFileSave();
    // Save As (or Save without a path): asks for a path first when `path` is empty. Fails at once, asking and
    // writing nothing, while the document is not idle.
    bool DoSave(const QString& path);
    // The whole open of a file: save prompt, open, path and title. False when anything refused or failed.
    bool OpenDocumentFile(const QString& path);

    void UpdateAllViews();

    bool OnCmdMsg(unsigned id) override;
    bool OnUpdateCmdUI(unsigned id, CCmdUI& state) override;

signals:
    void ViewsUpdate();
    void TitleChanged();
    // A file became the document's file through open or save.
    void FileOpenedOrSaved(const QString& path);

private:
    void SetTitle(const QString& title);

    UiServices& m_ui;
    QString m_pathName;
    QString m_title;
    bool m_modified = false;
};

} // namespace voska
