// Start-up, settings and the application's own commands.
#include "app/VoskaApp.h"

#include "app/AboutDlg.h"
#include "app/ContextHelp.h"
#include "app/MainFrame.h"
#include "app/StatusBar.h"
#include "document/VoskaDoc.h"
#include "fill/FillJob.h"
#include "framework/CommandIds.h"
#include "framework/Language.h"
#include "framework/StringTable.h"
#include "framework/UiServices.h"
#include "view/VoskaView.h"

#include "VoskaResources.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QIcon>
#include <QScreen>
#include <QSettings>
#include <QTranslator>

#include <cstdio>

namespace voska {

namespace {

// Group name that GetWorkspaceInt and WriteWorkspaceInt put before a bare key, so "FillMethod" is
// stored as "Workspace/FillMethod". The keys below already hold the group and go to QSettings
// directly.
const QString kWorkspace = QStringLiteral("Workspace");
const QString kOpenZoom = QStringLiteral("Workspace/OpenZoom");
const QString kWindowPlacement = QStringLiteral("Workspace/WindowPlacement");
const QString kLanguage = QStringLiteral("Workspace/Language");

QIcon ApplicationIcon()
{
    QIcon icon;
    // %1 stands twice in the path and both are replaced: 16 gives
    // ":/icons/hicolor/16x16/apps/...".
    for (int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/hicolor/%1x%1/apps/org.dovlek.voska.png").arg(size));
    return icon;
}

} // namespace

// Needs a live QApplication, since the help paths come from the executable's path. The document,
// window and fill job stay null until InitInstance.
CVoskaApp::CVoskaApp(UiServices& ui)
    : m_helpFilePath(HelpFilePathFor(QCoreApplication::applicationFilePath()))
    , m_helpPagesFolder(HelpPagesFolderFor(QCoreApplication::applicationFilePath()))
    , m_ui(ui)
    , m_settings(std::make_unique<QSettings>(QStringLiteral("Dovlek"), LoadString(AFX_IDS_APP_TITLE)))
{
}

CVoskaApp::~CVoskaApp()
{
    // The job's worker and the window refer to the document, so they go first.
    m_fillJob.reset();
    m_frame.reset();
    m_doc.reset();
}

// A missing key and a value that is no number, such as "abc", both give the default, because toInt
// reports failure for either.
int CVoskaApp::GetWorkspaceInt(const QString& key, int defaultValue) const
{
    bool ok = false;
    const int value = m_settings->value(kWorkspace + QLatin1Char('/') + key).toInt(&ok);
    return ok ? value : defaultValue;
}

// The comparison is exact: "Actual" or a missing entry counts as "fit".
QString CVoskaApp::OpenZoomSetting() const
{
    const bool actual = m_settings->value(kOpenZoom).toString() == QLatin1String("actual");
    return actual ? QStringLiteral("actual") : QStringLiteral("fit");
}

void CVoskaApp::WriteWorkspaceInt(const QString& key, int value)
{
    m_settings->setValue(kWorkspace + QLatin1Char('/') + key, value);
}

void CVoskaApp::ChooseInterfaceLanguage(const QString& commandLineValue)
{
    // An unknown name gives no language and start-up goes on with the next source. An empty value
    // means that --lang was not given, so it is not reported. The message takes the environment's
    // language because SetLanguage has not run yet.
    std::optional<Language> commandLine = ParseLanguageName(commandLineValue);
    if (!commandLineValue.isEmpty() && !commandLine)
        std::fprintf(stderr, "%s\n", qPrintable(LoadString(IDS_APP_LANG_IGNORED, LanguageFromEnvironment())
                                                   .arg(commandLineValue)));
    const Language language = ChooseLanguage(commandLine, m_settings->value(kLanguage).toString());
    SetLanguage(language);
    // Qt's own dialogs and buttons in the same language as the rest of the program.
    if (m_translator)
        QCoreApplication::removeTranslator(m_translator.get());
    // The previous translator is taken out before this assignment destroys it. A null result
    // installs nothing.
    m_translator = LoadQtTranslation(language);
    if (m_translator)
        QCoreApplication::installTranslator(m_translator.get());
}

bool CVoskaApp::InitInstance(const QStringList& arguments)
{
    // Before the icon, whose files have resource paths.
    InitVoskaResources();
    QApplication::setWindowIcon(ApplicationIcon());
    m_recentFiles.ReadList(*m_settings);

    QCommandLineParser parser;
    const QCommandLineOption language(QStringLiteral("lang"), QString(), QStringLiteral("zh|en"));
    parser.addOption(language);
    parser.addPositionalArgument(QStringLiteral("image"), QString());
    // parse(), unlike process(), neither prints nor exits on an unknown option; its result is not
    // looked at, so such an option does not stop the start.
    parser.parse(arguments);
    // Before the document and the frame are made, so that text they load while being built is in
    // the chosen language.
    ChooseInterfaceLanguage(parser.value(language));

    m_doc = std::make_unique<CVoskaDoc>(m_ui);
    // The frame gets the router while it still has no targets; they are set below as each object
    // comes into being.
    m_frame = std::make_unique<CMainFrame>(*this, *m_doc, m_router);
    if (!m_frame->OnCreate())
        return false;
    // Without a stored placement the byte array is empty and restoreGeometry returns false.
    if (!m_frame->restoreGeometry(m_settings->value(kWindowPlacement).toByteArray())) {
        // First start: most of the screen, so that a photo has room.
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // For a free area of 1920 x 1040 this gives 1536 x 832, and the move below puts it at 192,
        // 104, which centres it.
        m_frame->resize(screen.size() * 4 / 5);
        m_frame->move(screen.center() - m_frame->rect().center());
    }
    m_router.SetTarget(CCommandRouter::Frame, m_frame.get());
    m_router.SetTarget(CCommandRouter::View, m_frame->View());
    m_router.SetTarget(CCommandRouter::Document, m_doc.get());
    // Takes the document, the status bar and the window by reference, so it is made after all
    // three and destroyed before them.
    m_fillJob = std::make_unique<CFillJob>(*m_doc, *m_frame->StatusBar(), *m_frame);
    m_router.SetTarget(CCommandRouter::FillJob, m_fillJob.get());
    // 0 the standard method, 1 the fine one.
    m_fillJob->SetMethod(GetWorkspaceInt(QStringLiteral("FillMethod"), 0) == 1 ? fill::FillMethod::Fine
                                                                              : fill::FillMethod::Standard);
    m_router.SetTarget(CCommandRouter::Application, this);
    m_frame->View()->SetDocument(m_doc.get());
    m_doc->SetKeepJpegBlocks(KeepJpegBlocksSetting(*m_settings));
    // "fit" (the default) or "actual": how a picture larger than the window opens.
    m_frame->View()->SetOpenFitted(OpenZoomSetting() == QLatin1String("fit"));
    // Connected before the command line's file is opened, so that this file too enters the recent
    // list.
    connect(m_doc.get(), &CDocument::FileOpenedOrSaved, this, [this](const QString& path) { m_recentFiles.Add(path); });
    connect(m_frame.get(), &CMainFrame::Closing, this, &CVoskaApp::SaveState);
    connect(m_frame->View(), &CVoskaView::FileDropped, this, [this](const QString& path) { m_doc->OpenDocumentFile(path); });
    connect(m_frame->View(), &CVoskaView::HealRequested, this, [this] { m_frame->PostCommand(ID_FILL_HEAL); });

    // Only the first file is opened. If that fails, start-up ends before the window is shown.
    const QStringList files = parser.positionalArguments();
    if (files.isEmpty())
        m_doc->OnNewDocument();
    else if (!m_doc->OpenDocumentFile(files.first()))
        return false;

    m_frame->show();
    // Without a window manager nothing else gives the new window the keyboard.
    m_frame->activateWindow();
    return true;
}

// Runs on the frame's Closing signal, while the frame and the fill job it reads still exist.
void CVoskaApp::SaveState()
{
    m_settings->setValue(kWindowPlacement, m_frame->saveGeometry());
    m_recentFiles.WriteList(*m_settings);
    // InitInstance reads this back; there, a number other than 1 means the standard method.
    WriteWorkspaceInt(QStringLiteral("FillMethod"), m_fillJob->Method() == fill::FillMethod::Fine ? 1 : 0);
    m_settings->setValue(kOpenZoom, OpenZoomSetting()); // kept, so that it can be found and changed
    m_settings->setValue(kKeepJpegBlocksKey, KeepJpegBlocksSetting(*m_settings) ? 1 : 0);
    m_settings->sync();
}

void CVoskaApp::OnFileNew()
{
    // False means that the current document must stay, so nothing is replaced.
    if (m_doc->SaveModified())
        m_doc->OnNewDocument();
}

void CVoskaApp::OnFileOpen()
{
    const QString path = m_ui.AskOpenPath();
    if (!path.isEmpty())
        m_doc->OpenDocumentFile(path);
}

void CVoskaApp::OnOpenRecentFile(int index)
{
    // value() gives an empty path for an index past the end of the list, where operator[] would be
    // out of range.
    m_doc->OpenDocumentFile(m_recentFiles.Entries().value(index));
}

void CVoskaApp::OnAppExit()
{
    // Closing the window, rather than quitting, makes this command take the same way out as the
    // window's own close button.
    m_frame->close();
}

void CVoskaApp::OnAppAbout()
{
    CAboutDlg about(m_ui, m_frame.get());
    about.exec();
    // As after every dialog: nothing else may hand the keyboard back.
    m_frame->activateWindow();
}

void CVoskaApp::HtmlHelp(const QString& page)
{
    // Launch would hand a missing file to the desktop, which might not say that it failed.
    const QString pagePath = HelpPagePath(m_helpPagesFolder, CurrentLanguage(), page);
    QString target;
    if (QFileInfo(m_helpFilePath).isFile())
        target = m_helpFilePath;
    else if (!m_helpPagesFolder.isEmpty() && QFileInfo(pagePath).isFile())
        target = pagePath;
    // With neither a help file nor a page, target is empty and Launch is not tried; a missing help
    // and a refused launch thus share one message.
    if (target.isEmpty() || !m_ui.Launch(target))
        m_ui.ShowError(LoadString(AFX_IDS_HELP_FAILED));
}

// True means that the id belongs to the application, even if the user then cancelled or opening
// failed; false leaves it to the caller.
bool CVoskaApp::OnCmdMsg(unsigned id)
{
    switch (id) {
    case ID_FILE_NEW:
        OnFileNew();
        return true;
    case ID_FILE_OPEN:
        OnFileOpen();
        return true;
    case ID_FILE_MRU_FILE1:
    case ID_FILE_MRU_FILE2:
    case ID_FILE_MRU_FILE3:
    case ID_FILE_MRU_FILE4:
        // The four ids must be consecutive: ID_FILE_MRU_FILE3 gives index 2.
        OnOpenRecentFile(int(id - ID_FILE_MRU_FILE1));
        return true;
    case ID_APP_EXIT:
        OnAppExit();
        return true;
    case ID_APP_ABOUT:
        OnAppAbout();
        return true;
    default:
        return false;
    }
}

// ID_FILE_OPEN has no case here although OnCmdMsg handles it, so this object does not decide its
// state.
bool CVoskaApp::OnUpdateCmdUI(unsigned id, CCmdUI& state)
{
    switch (id) {
    case ID_APP_EXIT:
    case ID_APP_ABOUT:
        state.Enable();
        return true;
    case ID_FILE_NEW:
        state.Enable(m_doc->IsIdle());
        return true;
    // With two entries the second command is enabled (1 < 2) and the third is not (2 < 2).
    case ID_FILE_MRU_FILE1:
    case ID_FILE_MRU_FILE2:
    case ID_FILE_MRU_FILE3:
    case ID_FILE_MRU_FILE4:
        // Like Open, not while a fill job holds the document.
        state.Enable(int(id - ID_FILE_MRU_FILE1) < m_recentFiles.Entries().size() && m_doc->IsIdle());
        return true;
    default:
        return false;
    }
}

} // namespace voska
