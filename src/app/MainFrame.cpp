// The main window's construction, caption, closing and posted commands.
#include "app/MainFrame.h"

#include "app/BrushSettings.h"
#include "app/CommandTable.h"
#include "app/ContextHelp.h"
#include "app/RibbonBar.h"
#include "app/RibbonButton.h"
#include "app/StatusBar.h"
#include "app/VisualStyles.h"
#include "app/VoskaApp.h"
#include "document/VoskaDoc.h"
#include "fill/FillJob.h"
#include "framework/CommandEvent.h"
#include "framework/CommandIds.h"
#include "framework/CommandRouter.h"
#include "framework/StringTable.h"
#include "framework/UiServices.h"
#include "framework/widgets/CommandActions.h"
#include "view/VoskaView.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QShortcut>

namespace voska {

// Holds the application's window together: it builds the widgets, applies and stores the visual
// look, opens help pages and guards closing. The constructor merely reads the stored look, and
// OnCreate must run before the widgets exist. Posted commands come in through event() and go to
// the router, while OnCmdMsg and OnUpdateCmdUI answer for the style and help commands and return
// false for the rest. Document signals keep the caption, the status bar and the command states
// current.
CMainFrame::CMainFrame(CVoskaApp& app, CVoskaDoc& doc, CCommandRouter& router)
    : m_app(app)
    , m_doc(doc)
    , m_router(router)
    , m_ribbonScheme(ID_STYLE_OFFICE2007_BLUE)
{
    // Any stored number is accepted, since OnVisualStyle maps one outside the style range to a
    // ribbon look.
    m_app.m_nVisualStyle = unsigned(m_app.GetWorkspaceInt(QStringLiteral("ApplicationLook"), ID_STYLE_OFFICE2007_BLUE));
}

bool CMainFrame::OnCreate()
{
    // The look comes before the widgets. The ribbon does not exist yet, so OnVisualStyle leaves
    // the colours in m_ribbonPalette and they are handed over once the ribbon is built.
    OnVisualStyle(m_app.m_nVisualStyle);

    m_actions = new CCommandActions(m_router, this, CommandTable());
    m_ribbonBar = new CMyRibbonBar(*m_actions, m_app.RecentFiles(), this);
    m_ribbonBar->SetPalette(m_ribbonPalette);
    setMenuWidget(m_ribbonBar);
    // 124 is the name id of the panel that holds the outline tools in the ribbon's table; the
    // panel is found by that name.
    m_ribbonBar->AddPanelControls(124, new CBrushSettings(m_doc));
    // The application button's key tip.
    auto* keyTip = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_F), this);
    connect(keyTip, &QShortcut::activated, m_ribbonBar, &CMyRibbonBar::ShowApplicationMenu);

    m_view = new CVoskaView(this);
    setCentralWidget(m_view);

    m_statusBar = new CVoskaStatusBar(this);
    setStatusBar(m_statusBar);

    m_contextHelp = new CContextHelpMode(this);
    connect(m_contextHelp, &CContextHelpMode::Chosen, this, &CMainFrame::OnHelpOn);

    // A document change can alter both what is shown and which commands are available, hence two
    // receivers for some signals.
    connect(&m_doc, &CDocument::TitleChanged, this, &CMainFrame::UpdateCaption);
    connect(&m_doc, &CDocument::ViewsUpdate, m_actions, &CCommandActions::Refresh);
    connect(&m_doc, &CDocument::TitleChanged, m_actions, &CCommandActions::Refresh);
    connect(&m_doc, &CDocument::ViewsUpdate, this, &CMainFrame::UpdatePictureInfo);
    connect(&m_doc, &CVoskaDoc::ImagesReplaced, this, &CMainFrame::UpdatePictureInfo);
    connect(&m_doc, &CVoskaDoc::ToolSettingsChanged, m_actions, &CCommandActions::Refresh);
    // The signals report later changes, so the first caption and picture size are filled in by
    // hand.
    UpdateCaption();
    UpdatePictureInfo();
    return true;
}

namespace {

// Relies on the style ids being consecutive, with both ends included.
bool IsStyleCommand(unsigned id)
{
    return id >= ID_STYLE_WIN2000 && id <= ID_STYLE_OFFICE2007_AQUA;
}

// The wait cursor for as long as it lives.
struct WaitCursor {
    // Qt keeps override cursors on a stack, so each set needs exactly one restore. The destructor
    // gives it on every way out of the scope, and copying is forbidden because a copy would
    // restore a second time.
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace

void CMainFrame::OnVisualStyle(unsigned id)
{
    // Lives to the end of the function, so the wait cursor also covers the repaint and the write
    // to the settings.
    const WaitCursor wait;
    m_app.m_nVisualStyle = id;
    // Must precede the lookup below, which falls back on the scheme. After
    // ID_STYLE_OFFICE2007_AQUA, an id outside the range gives the aqua look again; the older
    // styles leave the remembered scheme alone.
    if (id >= ID_STYLE_OFFICE2007_BLUE && id <= ID_STYLE_OFFICE2007_AQUA)
        m_ribbonScheme = id;
    const VisualLook look = VisualLookFor(IsStyleCommand(id) ? id : m_ribbonScheme);
    ApplyVisualLook(look);
    m_ribbonPalette = look.ribbon;
    if (m_ribbonBar)
        m_ribbonBar->SetPalette(look.ribbon);
    // Unlike update(), repaint() draws at once, while the wait cursor is still up.
    repaint();
    m_app.WriteWorkspaceInt(QStringLiteral("ApplicationLook"), int(id));
}

void CMainFrame::OnUpdateVisualStyle(unsigned id, CCmdUI& state) const
{
    state.Enable();
    // The stored id is compared, not the look in force, so after an id outside the range no style
    // is checked.
    state.SetCheck(id == m_app.m_nVisualStyle);
}

void CMainFrame::OnHelpFinder()
{
    m_app.HtmlHelp(QLatin1String(kHelpStartPage));
}

void CMainFrame::OnHelp()
{
    // The keyboard's focus says too little about the task at hand, so F1 opens the help at its start.
    m_app.HtmlHelp(QLatin1String(kHelpStartPage));
}

namespace {

// Maps a ribbon command to the page that covers its task. Commands without a case of their own,
// such as ID_TOOL_SELECT, get the start page.
QString HelpPageForCommand(unsigned id)
{
    switch (id) {
    case ID_FILE_NEW:
    case ID_FILE_OPEN:
    case ID_FILE_MRU_FILE1:
    case ID_FILE_MRU_FILE2:
    case ID_FILE_MRU_FILE3:
    case ID_FILE_MRU_FILE4:
        return QStringLiteral("open.html");
    case ID_FILE_SAVE:
    case ID_FILE_SAVE_AS:
        return QStringLiteral("save.html");
    case ID_EDIT_UNDO:
    case ID_EDIT_REDO:
        return QStringLiteral("undo.html");
    case ID_ZOOM_IN:
    case ID_ZOOM_OUT:
    case ID_ZOOM_ACTUAL:
    case ID_ZOOM_FIT:
        return QStringLiteral("view.html");
    case ID_TOOL_RECTANGLE:
    case ID_TOOL_POLYGON:
    case ID_TOOL_BRUSH:
    case ID_TOOL_HEAL:
    case ID_TOOL_GUIDE_LINE:
    case ID_SELECT_GROW:
        return QStringLiteral("outline.html");
    case ID_FILL_RUN:
    case ID_FILL_STOP:
    case ID_FILL_FINE:
        return QStringLiteral("fill.html");
    default:
        return QLatin1String(kHelpStartPage);
    }
}

} // namespace

void CMainFrame::OnHelpOn(QWidget* clicked)
{
    QString page = QLatin1String(kHelpStartPage);
    // Climbs from the clicked widget to its ancestors, so a click on a child of the status bar or
    // the canvas still finds the page of its container. A null widget, one destroyed before the
    // mode ended, skips the loop and leaves the start page.
    for (QWidget* widget = clicked; widget; widget = widget->parentWidget()) {
        if (const auto* button = qobject_cast<CRibbonButton*>(widget)) {
            page = HelpPageForCommand(button->Id());
            break;
        }
        if (widget == m_view) {
            page = QStringLiteral("outline.html");
            break;
        }
        if (widget == m_statusBar) {
            page = QStringLiteral("fill.html");
            break;
        }
    }
    m_app.HtmlHelp(page);
}

void CMainFrame::OnContextHelp()
{
    m_contextHelp->Start();
}

void CMainFrame::UpdateCaption()
{
    // Qt reads "[*]" in a title as the modified marker; doubled it shows as itself.
    QString title = m_doc.GetTitle();
    title.replace(QLatin1String("[*]"), QLatin1String("[*][*]"));
    setWindowTitle(title + QLatin1String(" - ") + LoadString(AFX_IDS_APP_TITLE));
}

void CMainFrame::UpdatePictureInfo()
{
    // Without a current image the size is given as 0 by 0.
    const Bitmap* image = m_doc.CurrentImage();
    m_statusBar->ShowPicture(m_doc.m_zoom, image ? image->GetWidth() : 0, image ? image->GetHeight() : 0);
}

bool CMainFrame::OnCmdMsg(unsigned id)
{
    // The styles are tested as a range ahead of the switch, which lists the help commands singly.
    if (IsStyleCommand(id)) {
        OnVisualStyle(id);
        return true;
    }
    switch (id) {
    case ID_HELP_FINDER:
    case ID_DEFAULT_HELP:
        OnHelpFinder();
        return true;
    case ID_HELP:
        OnHelp();
        return true;
    case ID_CONTEXT_HELP:
        OnContextHelp();
        return true;
    default:
        return false;
    }
}

// Must name the same commands as OnCmdMsg, so that whatever is handled there is also enabled here.
bool CMainFrame::OnUpdateCmdUI(unsigned id, CCmdUI& state)
{
    if (IsStyleCommand(id)) {
        OnUpdateVisualStyle(id, state);
        return true;
    }
    switch (id) {
    case ID_HELP_FINDER:
    case ID_DEFAULT_HELP:
    case ID_HELP:
    case ID_CONTEXT_HELP:
        state.Enable();
        return true;
    default:
        return false;
    }
}

void CMainFrame::PostCommand(unsigned id)
{
    // The qualifier is needed: inside the class the plain name finds this one-argument member and
    // hides the free function.
    voska::PostCommand(this, id);
}

void CMainFrame::DeliverPosted()
{
    // Delivers the waiting command events of this window before returning; its other posted events
    // stay in the queue. Qt requires this call on the thread the window lives in.
    QCoreApplication::sendPostedEvents(this, CCommandEvent::EventType());
}

bool CMainFrame::event(QEvent* event)
{
    if (const CCommandEvent* command = AsPostedCommand(event)) {
        // The states are refreshed after the dispatch, when the command has had its effect.
        // Commands may arrive before OnCreate has made m_actions, hence the check.
        m_router.Dispatch(command->Id());
        if (m_actions)
            m_actions->Refresh();
        return true;
    }
    return QMainWindow::event(event);
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // A running fill is stopped, with the user's consent, and its end handled before the save question, so that
    // the question sees the document modified.
    if (!m_doc.IsIdle()) {
        if (!m_doc.Ui().AskYesCancel(LoadString(IDS_STOP_FILL_AND_CLOSE))) {
            event->ignore();
            return;
        }
        if (m_app.FillJob())
            m_app.FillJob()->FinishBeforeClose();
    }
    // A refusal here keeps the window open, but a fill stopped above is not started again.
    if (!m_doc.SaveModified()) {
        event->ignore();
        return;
    }
    // Sent after both questions have let the close through, and before the event is accepted.
    emit Closing();
    event->accept();
}

} // namespace voska
