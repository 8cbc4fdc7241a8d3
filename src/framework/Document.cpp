// The document base of the framework.
#include "framework/Document.h"

#include "framework/CommandIds.h"
#include "framework/StringTable.h"
#include "framework/UiServices.h"

#include <QFile>
#include <QFileInfo>

namespace voska {

// Keeps a document's path, title and modified flag, and runs the save and open sequences around
// OnOpenDocument and OnSaveDocument. Opening first passes through SaveModified, which may itself
// save, and both save commands end in DoSave. In these sequences the path and title change only
// after the file step has succeeded, and then FileOpenedOrSaved is emitted.
CDocument::CDocument(UiServices& ui)
    : m_ui(ui)
    , m_title(LoadString(IDS_UNTITLED))
{
}

void CDocument::SetPathName(const QString& path)
{
    // Kept absolute so that a later change of the working directory cannot redirect a save.
    m_pathName = QFileInfo(path).absoluteFilePath();
    SetTitle(QFileInfo(path).fileName());
}

void CDocument::SetTitle(const QString& title)
{
    m_title = title;
    emit TitleChanged();
}

void CDocument::SetModifiedFlag(bool modified)
{
    // Setting the flag to the value it already has emits no TitleChanged.
    if (m_modified == modified)
        return;
    m_modified = modified;
    emit TitleChanged();
}

bool CDocument::OnNewDocument()
{
    m_pathName.clear();
    SetModifiedFlag(false);
    SetTitle(LoadString(IDS_UNTITLED));
    return true;
}

bool CDocument::OnOpenDocument(const QString& path)
{
    // The file is opened only to prove that it can be read; no content is loaded here.
    QFile file(path);
    if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly)) {
        m_ui.ShowError(LoadString(IDS_FILE_OPEN_FAILED).arg(path));
        return false;
    }
    file.close();
    SetModifiedFlag(false);
    return true;
}

bool CDocument::SaveModified()
{
    if (!IsIdle())
        return false;
    if (!m_modified)
        return true;
    const QString name = m_pathName.isEmpty() ? m_title : QFileInfo(m_pathName).fileName();
    switch (m_ui.AskSaveChanges(name)) {
    case SaveChangesAnswer::Yes:
        // A cancelled path prompt or a failed write also returns false, which stops the caller's
        // action.
        return DoFileSave();
    case SaveChangesAnswer::No:
        return true;
    case SaveChangesAnswer::Cancel:
        break;
    }
    return false;
}

bool CDocument::DoFileSave()
{
    return DoSave(m_pathName);
}

bool CDocument::DoSave(const QString& path)
{
    // Never waits for the job: the window must stay responsive.
    if (!IsIdle())
        return false;
    QString target = path;
    if (target.isEmpty()) {
        target = m_ui.AskSavePath(m_pathName.isEmpty() ? m_title : m_pathName);
        if (target.isEmpty())
            return false;
    }
    if (!OnSaveDocument(target))
        return false;
    SetPathName(target);
    emit FileOpenedOrSaved(m_pathName);
    return true;
}

bool CDocument::OpenDocumentFile(const QString& path)
{
    if (!SaveModified())
        return false;
    if (!OnOpenDocument(path))
        return false;
    SetPathName(path);
    emit FileOpenedOrSaved(m_pathName);
    return true;
}

void CDocument::UpdateAllViews()
{
    emit ViewsUpdate();
}

bool CDocument::OnCmdMsg(unsigned id)
{
    switch (id) {
    case ID_FILE_SAVE:
        DoFileSave();
        return true;
    case ID_FILE_SAVE_AS:
        DoSave(QString());
        return true;
    default:
        return false;
    }
}

bool CDocument::OnUpdateCmdUI(unsigned, CCmdUI&)
{
    // With no rule here, the router takes the state of Save from a later target, even though
    // OnCmdMsg handles the command.
    return false;
}

} // namespace voska
