// The fill job's handlers on the user-interface thread.
#include "fill/FillJob.h"

#include "document/VoskaDoc.h"
#include "framework/CommandIds.h"
#include "framework/JobServices.h"
#include "framework/StatusElements.h"
#include "framework/StringTable.h"
#include "framework/UiServices.h"

#include <QCursor>
#include <QGuiApplication>

#include <algorithm>

namespace voska {

void CFillJob::Poster::PostProgress()
{
    m_poster.PostCommand(ID_FILL_PROGRESS);
}

void CFillJob::Poster::PostDone(const FillJobResult&)
{
    m_poster.PostCommand(ID_FILL_DONE);
}

CFillJob::CFillJob(CVoskaDoc& doc, StatusElements& statusBar, CommandPoster& poster)
    : m_doc(doc)
    , m_statusBar(statusBar)
    , m_poster(poster)
    , m_notifier(poster)
{
}

CFillJob::~CFillJob()
{
    if (m_worker.joinable()) {
        m_doc.m_stopRequested = true;
        m_worker.join();
    }
}

bool CFillJob::OnCmdMsg(unsigned id)
{
    switch (id) {
    case ID_FILL_RUN:
        OnRun();
        return true;
    case ID_FILL_STOP:
        OnStop();
        return true;
    case ID_FILL_PROGRESS:
        OnFillProgress();
        return true;
    case ID_FILL_DONE:
        OnFillDone();
        return true;
    default:
        return false;
    }
}

bool CFillJob::OnUpdateCmdUI(unsigned, CCmdUI&)
{
    return false; // the document's rules decide
}

void CFillJob::OnRun()
{
    if (!PrepareFillSlot(m_doc))
        return;
    m_doc.m_savedTool = m_doc.m_tool;
    m_doc.m_tool = ToolMove;
    m_doc.m_progressStep = 0;
    m_doc.m_jobActive = true;

    m_statusBar.SetLabel(ID_STATUS_FILL_LABEL, LoadString(IDS_FILL_PREPARING));
    m_statusBar.SetProgress(ID_STATUS_FILL_BAR, 0, 100, 0);
    m_doc.m_stopRequested = false;
    m_worker = std::thread([this, inputs = TakeFillJobInputs(m_doc)] { FillThreadProc(m_doc, inputs, m_notifier); });
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

void CFillJob::OnStop()
{
    m_doc.m_stopRequested = true;
    m_statusBar.SetLabel(ID_STATUS_FILL_LABEL, LoadString(IDS_FILL_STOPPING));
}

void CFillJob::OnFillProgress()
{
    m_doc.UpdateAllViews();
    m_statusBar.SetLabel(ID_STATUS_FILL_LABEL, LoadString(IDS_FILL_RUNNING));
    m_statusBar.SetProgress(ID_STATUS_FILL_BAR, 0, 100, std::clamp(m_doc.m_progressStep, 0, 100));
    ++m_doc.m_progressStep;
}

void CFillJob::OnFillDone()
{
    // The worker posts done as its last act, so this join is immediate.
    if (m_worker.joinable())
        m_worker.join();
    QGuiApplication::restoreOverrideCursor();
    m_doc.m_tool = m_doc.m_savedTool;
    m_statusBar.RemoveElement(ID_STATUS_FILL_BAR);
    m_statusBar.RemoveElement(ID_STATUS_FILL_LABEL);
    m_doc.m_jobActive = false;
    m_doc.UpdateAllViews();
    m_doc.SetModifiedFlag();
}

void CFillJob::FinishBeforeClose()
{
    if (!m_doc.m_jobActive)
        return;
    m_doc.m_stopRequested = true;
    if (m_worker.joinable())
        m_worker.join();
    m_poster.DeliverPosted();
}

} // namespace voska
