// The fill job's handlers on the user-interface thread.
#include "fill/FillJob.h"

#include "document/VoskaDoc.h"
#include "framework/CommandIds.h"
#include "framework/JobServices.h"
#include "framework/OverrideCursor.h"
#include "framework/StatusElements.h"
#include "framework/StringTable.h"
#include "framework/UiServices.h"
#include "selection/PaintCommands.h"
#include "selection/SelectionMasks.h"

#include <QCursor>
#include <QGuiApplication>

#include <algorithm>
#include <system_error>

namespace voska {
namespace {

// Long enough for a small stroke's fill to come and go without a flicker of the pointer.
constexpr int kQuietMilliseconds = 200;

} // namespace

void CFillJob::Poster::PostProgress()
{
    m_poster.PostCommand(ID_FILL_PROGRESS);
}

void CFillJob::Poster::PostDone(const FillJobResult& result)
{
    outcome = result.outcome;
    m_poster.PostCommand(ID_FILL_DONE);
}

CFillJob::CFillJob(CVoskaDoc& doc, StatusElements& statusBar, CommandPoster& poster)
    : m_doc(doc)
    , m_statusBar(statusBar)
    , m_poster(poster)
    , m_notifier(poster)
{
    m_busyDelay.setSingleShot(true);
    m_busyDelay.setInterval(kQuietMilliseconds);
    m_busyDelay.callOnTimeout([this] { ShowBusy(); });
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
    case ID_FILL_HEAL:
        OnHeal();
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
    case ID_FILL_FINE:
        OnFillFine();
        return true;
    default:
        return false;
    }
}

bool CFillJob::OnUpdateCmdUI(unsigned id, CCmdUI& state)
{
    if (id != ID_FILL_FINE)
        return false; // the document's rules decide
    // Choosing the method is open whenever Run is.
    m_doc.OnUpdateRun(state);
    state.SetCheck(m_method == fill::FillMethod::Fine);
    return true;
}

void CFillJob::OnFillFine()
{
    m_method = m_method == fill::FillMethod::Fine ? fill::FillMethod::Standard : fill::FillMethod::Fine;
}

void CFillJob::OnRun()
{
    if (const std::optional<FillJobOutcome> nothing = Start(false))
        m_doc.Ui().ShowError(DescribeFillOutcome(*nothing));
}

void CFillJob::OnHeal()
{
    // A message from the last stroke goes with the next one.
    m_statusBar.RemoveElement(ID_STATUS_FILL_LABEL);
    if (!m_doc.IsIdle())
        return;
    // A stroke beside the picture paints nothing, and the masks would still hold an earlier target.
    const std::optional<FillJobOutcome> nothing
        = HasPaintedRegion(m_doc) ? Start(true) : std::optional(FillJobOutcome::EmptyTarget);
    if (!nothing)
        return;
    // A stroke with nothing to fill, beside the picture or over all the source there is, leaves the picture alone.
    m_statusBar.SetLabel(ID_STATUS_FILL_LABEL, DescribeFillOutcome(*nothing));
    ClearPaintedRegion(m_doc);
    m_doc.UpdateAllViews();
}

std::optional<FillJobOutcome> CFillJob::Start(bool quiet)
{
    FillJobInputs inputs = TakeFillJobInputs(m_doc);
    // A job that would end at once must not push an unchanged copy over the redo steps.
    if (const std::optional<FillJobOutcome> nothing = FindNothingToFill(inputs))
        return nothing;
    HistoryStep step = KeepAreaForFill(m_doc);
    if (!step.pixels)
        return std::nullopt; // the keeping has said why
    m_doc.m_stopRequested = false;
    // The worker starts before the step is pushed, so that a thread the system refuses costs no redo step. Until
    // this handler returns, the worker's notifications wait in the queue.
    try {
        m_worker = std::thread([this, inputs, method = m_method] { FillThreadProc(m_doc, inputs, m_notifier, method); });
    } catch (const std::system_error&) {
        m_doc.Ui().ShowError(LoadString(IDS_FILL_NO_MEMORY));
        return std::nullopt;
    }
    m_doc.PushHistoryStep(std::move(step));
    m_runningMethod = m_method;
    // The painted region has been taken into the masks; it goes, so the fill shows, and Undo is the picture's.
    m_doc.m_painted.Reset();
    m_doc.m_savedTool = m_doc.m_tool;
    m_doc.m_tool = ToolMove;
    m_doc.m_progressStep = 0;
    m_doc.m_jobActive = true;
    if (quiet)
        m_busyDelay.start();
    else
        ShowBusy();
    return std::nullopt;
}

void CFillJob::ShowBusy()
{
    m_statusBar.SetLabel(ID_STATUS_FILL_LABEL, LoadString(IDS_FILL_PREPARING));
    m_statusBar.SetProgress(ID_STATUS_FILL_BAR, 0, 100, 0);
    // The arrow stays with the busy sign: the program is usable, if only to stop the job.
    QGuiApplication::setOverrideCursor(Qt::BusyCursor);
}

void CFillJob::EmitFilledArea()
{
    const Bitmap* image = m_doc.CurrentImage();
    if (image)
        emit m_doc.PixelsChanged(FillWorkingWindow(m_doc.m_targetBounds, image->GetWidth(), image->GetHeight()));
}

void CFillJob::OnStop()
{
    m_doc.m_stopRequested = true;
    m_statusBar.SetLabel(ID_STATUS_FILL_LABEL, LoadString(IDS_FILL_STOPPING));
}

void CFillJob::OnFillProgress()
{
    EmitFilledArea();
    m_doc.UpdateAllViews();
    if (m_busyDelay.isActive())
        return;
    const bool fine = m_runningMethod == fill::FillMethod::Fine;
    m_statusBar.SetLabel(ID_STATUS_FILL_LABEL, LoadString(fine ? IDS_FILL_FINE_RUNNING : IDS_FILL_RUNNING));
    m_statusBar.SetProgress(ID_STATUS_FILL_BAR, 0, 100, std::clamp(m_doc.m_progressStep, 0, 100));
    ++m_doc.m_progressStep;
}

void CFillJob::OnFillDone()
{
    // The worker posts done as its last act, so this join is immediate.
    if (m_worker.joinable())
        m_worker.join();
    if (m_busyDelay.isActive())
        m_busyDelay.stop(); // a quiet job that never showed itself
    else
        RemoveOverrideCursor(Qt::BusyCursor); // others, such as the help pointer, may have set one since Run
    m_doc.m_tool = m_doc.m_savedTool;
    m_statusBar.RemoveElement(ID_STATUS_FILL_BAR);
    m_statusBar.RemoveElement(ID_STATUS_FILL_LABEL);
    m_doc.m_jobActive = false;
    EmitFilledArea();
    // A job that ran out of memory may have written part of the fill: the picture goes back to what it was.
    const bool outOfMemory = m_notifier.outcome == FillJobOutcome::OutOfMemory;
    if (outOfMemory)
        m_doc.DropNewestHistoryStep();
    m_doc.UpdateAllViews();
    if (outOfMemory)
        m_doc.Ui().ShowError(DescribeFillOutcome(FillJobOutcome::OutOfMemory));
    else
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
