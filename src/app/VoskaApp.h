// The application object: settings, recent files, start-up from the command line, and the application's commands.
#pragma once

#include "app/RecentFileList.h"
#include "framework/CommandRouter.h"
#include "framework/CommandTarget.h"

#include <QObject>
#include <QStringList>

#include <memory>

class QSettings;
class QTranslator;

namespace voska {

class CFillJob;
class CMainFrame;
class CVoskaDoc;
class UiServices;

class CVoskaApp : public QObject, public CCmdTarget {
    Q_OBJECT
public:
    // `ui` answers every question the program asks the user; it outlives the application object.
    explicit CVoskaApp(UiServices& ui);
    ~CVoskaApp() override;

    // Start-up: settings, recent files, translation, the document with its window and canvas, then the command
    // line's file or a new document, then the window is shown. False: the process should end.
    // `arguments` are the program's, its own name first.
    bool InitInstance(const QStringList& arguments);

    // The look in force (the frame reads and stores it).
    unsigned m_nVisualStyle = 0;
    // The help file: the executable's path with the extension ".CHM".
    QString m_helpFilePath;
    // The folder of the HTML help, with a folder of pages per language; empty when there is none.
    QString m_helpPagesFolder;

    int GetWorkspaceInt(const QString& key, int defaultValue) const;
    void WriteWorkspaceInt(const QString& key, int value);
    // [Workspace] OpenZoom: "actual" when written so, else "fit".
    QString OpenZoomSetting() const;

    CVoskaDoc* Document() const { return m_doc.get(); }
    CMainFrame* MainFrame() const { return m_frame.get(); }
    CFillJob* FillJob() const { return m_fillJob.get(); }
    CCommandRouter& Router() { return m_router; }
    const CRecentFileList& RecentFiles() const { return m_recentFiles; }

    bool OnCmdMsg(unsigned id) override;
    bool OnUpdateCmdUI(unsigned id, CCmdUI& state) override;

    void OnFileNew();
    void OnFileOpen();
    void OnOpenRecentFile(int index);
    void OnAppExit();
    // The About box, modal over the main window.
    void OnAppAbout();
    // Hands the help file to the desktop, or else the HTML help's `page` in the interface's language; no help at
    // all or a refusal is reported once.
    void HtmlHelp(const QString& page);

private:
    // --lang's value, else the setting, else the locale; Qt's translation follows.
    void ChooseInterfaceLanguage(const QString& commandLineValue);
    // Window placement and the recent-file list, when the main window closes.
    void SaveState();

    UiServices& m_ui;
    std::unique_ptr<QSettings> m_settings;
    CRecentFileList m_recentFiles {4};
    CCommandRouter m_router;
    std::unique_ptr<QTranslator> m_translator;
    std::unique_ptr<CVoskaDoc> m_doc;
    std::unique_ptr<CMainFrame> m_frame;
    std::unique_ptr<CFillJob> m_fillJob;
};

} // namespace voska
