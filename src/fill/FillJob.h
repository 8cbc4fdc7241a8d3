// Fill job control: Run and Stop, the worker thread, its progress and done notifications and the status bar.
#pragma once

#include "fill/FillRegion.h"
#include "framework/CommandTarget.h"

#include <QTimer>

#include <optional>
#include <thread>

namespace voska {

class CVoskaDoc;
class CommandPoster;
class StatusElements;

// Routed right after the document: the document owns the availability rules of Run and Stop, this the handlers.
class CFillJob : public CCmdTarget {
public:
    CFillJob(CVoskaDoc& doc, StatusElements& statusBar, CommandPoster& poster);
    ~CFillJob() override;

    bool OnCmdMsg(unsigned id) override;
    bool OnUpdateCmdUI(unsigned id, CCmdUI& state) override;

    void OnRun();
    // Fills a healing stroke: as Run, but a job that ends within a moment shows no busy pointer or progress,
    // and a stroke with nothing to fill says so in the status bar.
    void OnHeal();
    void OnStop();
    void OnFillProgress();
    void OnFillDone();
    void OnFillFine();

    // The method Run uses; kept in the settings by the application.
    fill::FillMethod Method() const { return m_method; }
    void SetMethod(fill::FillMethod method) { m_method = method; }

    // Before the window closes: stops a running job, waits for its worker and handles its notifications,
    // so that nothing is lost and the document is marked modified.
    void FinishBeforeClose();

private:
    // Starts a job on the document's masks, or gives the reason there is nothing to fill; an error that stops a
    // start is said by the start itself. A quiet job shows that the program is busy only once it has run a moment.
    std::optional<FillJobOutcome> Start(bool quiet);
    void ShowBusy();
    // Tells the views which part of the picture the job may have written.
    void EmitFilledArea();

    // Forwards the worker's reports to the main window as posted commands.
    class Poster : public FillNotifier {
    public:
        explicit Poster(CommandPoster& poster)
            : m_poster(poster)
        {
        }
        void PostProgress() override;
        void PostDone(const FillJobResult& result) override;

        // Written by the worker before it posts done; read once the worker has been joined.
        FillJobOutcome outcome = FillJobOutcome::Filled;

    private:
        CommandPoster& m_poster;
    };

    CVoskaDoc& m_doc;
    StatusElements& m_statusBar;
    CommandPoster& m_poster;
    Poster m_notifier;
    std::thread m_worker;
    QTimer m_busyDelay; // while it runs, a quiet job shows nothing
    fill::FillMethod m_method = fill::FillMethod::Standard;
    fill::FillMethod m_runningMethod = fill::FillMethod::Standard; // of the job under way, for its status text
};

} // namespace voska
