// The main window: the ribbon on top, the canvas in the middle, the status bar at the bottom.
#pragma once

#include "app/RibbonPalette.h"
#include "framework/CommandTarget.h"
#include "framework/JobServices.h"

#include <QMainWindow>

namespace voska {

class CCommandActions;
class CCommandRouter;
class CContextHelpMode;
class CMyRibbonBar;
class CVoskaApp;
class CVoskaDoc;
class CVoskaStatusBar;
class CVoskaView;

class CMainFrame : public QMainWindow, public CCmdTarget, public CommandPoster {
    Q_OBJECT
public:
    CMainFrame(CVoskaApp& app, CVoskaDoc& doc, CCommandRouter& router);

    // Builds the window's content in order: look, commands, ribbon, canvas, status bar.
    bool OnCreate();
    // Puts the look of a style command in force and stores its id; an id outside the nine gives the ribbon look
    // in the colours it last had (blue at first), and is stored as it is.
    void OnVisualStyle(unsigned id);
    void OnUpdateVisualStyle(unsigned id, CCmdUI& state) const;
    // The help file at its default topic.
    void OnHelpFinder();
    void OnHelp();
    // The help pointer: the next element clicked opens its help page.
    void OnContextHelp();
    // The help page of an element clicked after Shift+F1.
    void OnHelpOn(QWidget* clicked);

    CMyRibbonBar* RibbonBar() const { return m_ribbonBar; }
    CVoskaView* View() const { return m_view; }
    CVoskaStatusBar* StatusBar() const { return m_statusBar; }
    CCommandActions* Actions() const { return m_actions; }
    CContextHelpMode* ContextHelp() const { return m_contextHelp; }

    bool OnCmdMsg(unsigned id) override;
    bool OnUpdateCmdUI(unsigned id, CCmdUI& state) override;

    // Safe from any thread: the command is routed on the user-interface thread, in posting order.
    void PostCommand(unsigned id) override;
    void DeliverPosted() override;

signals:
    // The window is about to close for good: the document was offered for saving and not kept open.
    void Closing();

protected:
    // Posted commands arrive here and are routed like any other, in posting order.
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // No toolbar or dock menu on a right click.
    QMenu* createPopupMenu() override { return nullptr; }

private:
    void UpdateCaption();
    // The zoom and the picture's size in the status bar.
    void UpdatePictureInfo();

    CVoskaApp& m_app;
    CVoskaDoc& m_doc;
    CCommandRouter& m_router;
    CCommandActions* m_actions = nullptr;
    CMyRibbonBar* m_ribbonBar = nullptr;
    CVoskaView* m_view = nullptr;
    CVoskaStatusBar* m_statusBar = nullptr;
    CContextHelpMode* m_contextHelp = nullptr;
    // The colour scheme of the ribbon looks, kept for an id outside the nine.
    unsigned m_ribbonScheme;
    RibbonPalette m_ribbonPalette;
};

} // namespace voska
