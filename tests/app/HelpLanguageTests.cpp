// The help in the interface's language: every page in both languages, and the window opening its language's pages.
#include "AppFixture.h"
#include "app/ContextHelp.h"
#include "app/StatusBar.h"
#include "framework/CommandIds.h"
#include "view/VoskaView.h"

#include <QDir>
#include <QRegularExpression>

#include <functional>

using namespace voska;
using HelpLanguage = test::AppFixture;

namespace {

const QString kHelpFolder = QStringLiteral(VOSKA_SOURCE_DIR "/help");

QString ReadPage(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromUtf8(file.readAll());
}

// What a translation leaves as it is, in its order: the links, the keys and the code, one a line.
std::string Untranslated(const QString& page)
{
    static const QRegularExpression kept(QStringLiteral("href=\"[^\"]+\"|<kbd>[^<]*</kbd>|<code>[^<]*</code>"));
    QStringList found;
    for (const auto& match : kept.globalMatch(page))
        found << match.captured(0);
    return found.join(QLatin1Char('\n')).toStdString();
}

std::string PageNames(const QDir& folder)
{
    return folder.entryList({"*.html"}).join(QLatin1Char(' ')).toStdString();
}

} // namespace

TEST(HelpPages, EveryChinesePageHasItsEnglishOneWithTheSameLinksKeysAndCode)
{
    const QDir chinese(kHelpFolder + "/zh");
    const QDir english(kHelpFolder + "/en");
    ASSERT_TRUE(chinese.exists(kHelpStartPage));
    EXPECT_EQ(PageNames(english), PageNames(chinese));
    for (const QString& page : chinese.entryList({"*.html"})) {
        EXPECT_EQ(Untranslated(ReadPage(english.filePath(page))), Untranslated(ReadPage(chinese.filePath(page))))
            << page.toStdString();
    }
}

// F1, Help, and Shift+F1 on every ribbon button, the canvas and the status bar: each opens a page of the
// interface's language, and the English page has the subject of the Chinese one.
TEST_F(HelpLanguage, F1HelpAndShiftF1OpenThePagesOfTheInterfacesLanguage)
{
    const struct {
        QStringList arguments;
        QString folder;
    } languages[] = {{{"--lang", "en"}, kHelpFolder + "/en/"}, {{}, kHelpFolder + "/zh/"}};
    std::vector<std::string> pagesOfEachLanguage;
    for (const auto& language : languages) {
        ASSERT_TRUE(Start(language.arguments + QStringList {Image("help.png")}));
        Activate();
        app->m_helpFilePath = dir.filePath("voska.CHM");
        app->m_helpPagesFolder = kHelpFolder;

        std::vector<std::function<void()>> clicks;
        for (CRibbonPanel* panel : Frame()->RibbonBar()->Panels())
            for (CRibbonButton* button : panel->Buttons())
                clicks.push_back([button] { QTest::mouseClick(button, Qt::LeftButton); });
        clicks.push_back([this] { QTest::mouseClick(Frame()->View()->viewport(), Qt::LeftButton, {}, {20, 20}); });
        clicks.push_back([this] { QTest::mouseClick(Frame()->StatusBar(), Qt::LeftButton, {}, {5, 5}); });

        QTest::keyClick(Frame()->View(), Qt::Key_F1);
        QTest::mouseClick(Button(ID_HELP_FINDER), Qt::LeftButton);
        for (const auto& click : clicks) {
            QTest::keyClick(Frame()->View(), Qt::Key_F1, Qt::ShiftModifier);
            click();
        }
        EXPECT_TRUE(ui.errors.isEmpty()) << ui.errors.join(' ').toStdString();
        ASSERT_EQ(ui.launched.size(), qsizetype(2 + clicks.size()));
        QStringList pages;
        for (const QString& launched : std::as_const(ui.launched)) {
            EXPECT_TRUE(launched.startsWith(language.folder)) << launched.toStdString();
            pages << launched.mid(language.folder.size());
        }
        const std::string opened = pages.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(opened.starts_with("index.html index.html ")) << opened;
        pagesOfEachLanguage.push_back(opened);
        pages.removeDuplicates();
        pages.sort();
        EXPECT_EQ(pages.join(QLatin1Char(' ')).toStdString(), "fill.html index.html outline.html undo.html view.html");
        ui.launched.clear();
    }
    EXPECT_EQ(pagesOfEachLanguage[0], pagesOfEachLanguage[1]);
}
