// The installed tree holds what a Linux desktop needs: the programs, the menu entry, the icons, the metadata.
#include "app/ContextHelp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace {

// The keys of the [Desktop Entry] group.
QMap<QString, QString> ReadDesktopEntry(const QString& path)
{
    // QMap keeps one value per key, so the last of two equal keys wins. Keys are taken as written,
    // spaces and language suffixes included.
    QMap<QString, QString> entry;
    QFile file(path);
    // An unreadable file gives an empty map. The caller then fails on its own comparisons, since a
    // key that is not there yields an empty string.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return entry;
    QTextStream in(&file);
    // The header has to be the very first line, with no blank or comment above it. EXPECT is used
    // because ASSERT returns without a value, which a function with a result cannot do.
    EXPECT_EQ(in.readLine(), QStringLiteral("[Desktop Entry]"));
    while (!in.atEnd()) {
        const QString line = in.readLine();
        // Stopping at the next group keeps keys of the same name there from replacing those of the
        // main entry.
        if (line.startsWith(QLatin1Char('[')))
            break;
        // The first equals sign splits the line, so a value may hold more of them. "Exec=voska %f"
        // gives position 4, key "Exec" and value "voska %f"; a blank line gives -1 and is passed
        // over.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals > 0)
            entry.insert(line.left(equals), line.mid(equals + 1));
    }
    return entry;
}

// Installs the build once into a temporary folder that all the tests of the suite read. The tests
// must leave the tree unchanged, because they share it and may run in any order.
class Install : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_prefix = new QTemporaryDir;
        QProcess install;
        install.setProcessChannelMode(QProcess::MergedChannels);
        // This step copies what has been built and builds nothing itself, so the build folder has
        // to be complete before the suite runs.
        install.start(QStringLiteral(VOSKA_CMAKE_COMMAND),
            {"--install", QStringLiteral(VOSKA_BUILD_DIR), "--prefix", s_prefix->path()});
        // The order matters: the exit code means something only after a normal exit, and waiting
        // returns false on a failed start or after two minutes.
        s_installed = install.waitForFinished(120000) && install.exitStatus() == QProcess::NormalExit
            && install.exitCode() == 0;
        s_output = QString::fromLocal8Bit(install.readAll());
    }
    static void TearDownTestSuite()
    {
        // Deleting the object also removes the installed tree from the disk.
        delete s_prefix;
        s_prefix = nullptr;
    }
    // A failed install is reported here, for each test with the installer's output, and a fatal
    // failure in SetUp keeps the test's body from running.
    void SetUp() override { ASSERT_TRUE(s_installed) << s_output.toStdString(); }

    // Valid only between the suite's set-up and tear-down, while the prefix exists.
    static QString Path(const QString& relative) { return s_prefix->filePath(relative); }

    static inline QTemporaryDir* s_prefix = nullptr;
    static inline bool s_installed = false;
    static inline QString s_output;
};

} // namespace

TEST_F(Install, ProgramsAreExecutableInBin)
{
    for (const char* program : {"bin/voska", "bin/voska-fill"}) {
        const QFileInfo info(Path(program));
        EXPECT_TRUE(info.isFile()) << program;
        EXPECT_TRUE(info.isExecutable()) << program;
    }
}

TEST_F(Install, DesktopEntryStartsVoskaWithAFileForImages)
{
    const QMap<QString, QString> entry = ReadDesktopEntry(Path("share/applications/org.dovlek.voska.desktop"));
    EXPECT_EQ(entry.value("Type"), QStringLiteral("Application"));
    EXPECT_EQ(entry.value("Name"), QStringLiteral("Voska"));
    EXPECT_EQ(entry.value("Exec"), QStringLiteral("voska %f"));
    // The command's first word is looked up in the installed tree: "voska %f" gives "bin/voska".
    EXPECT_TRUE(QFileInfo(Path("bin/" + entry.value("Exec").section(' ', 0, 0))).isExecutable());
    EXPECT_EQ(entry.value("Icon"), QStringLiteral("org.dovlek.voska"));
    EXPECT_EQ(entry.value("Terminal"), QStringLiteral("false"));
    // Lists in a desktop entry end with a semicolon, so a plain split would leave an empty last
    // part.
    const QStringList categories = entry.value("Categories").split(';', Qt::SkipEmptyParts);
    EXPECT_TRUE(categories.contains("Graphics"));
    const QStringList types = entry.value("MimeType").split(';', Qt::SkipEmptyParts);
    for (const char* type : {"image/jpeg", "image/png", "image/bmp", "image/gif", "image/tiff", "image/webp"})
        EXPECT_TRUE(types.contains(type)) << type;
}

TEST_F(Install, IconInEverySizeOfTheHicolorTheme)
{
    for (int size : {16, 32, 48, 64, 128, 256}) {
        // The one argument fills both places: 16 gives "16x16".
        const QString path = Path(QStringLiteral("share/icons/hicolor/%1x%1/apps/org.dovlek.voska.png").arg(size));
        // A missing or unreadable icon loads as a null image of size 0 x 0, so the size check
        // covers that too.
        const QImage icon(path);
        EXPECT_EQ(icon.size(), QSize(size, size)) << path.toStdString();
    }
}

TEST_F(Install, MetainfoIsWellFormedAndNamesTheDesktopEntry)
{
    QFile file(Path("share/metainfo/org.dovlek.voska.metainfo.xml"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    QString id;
    QString launchable;
    QString rootType;
    // Malformed XML also ends this loop, which is why the error is checked after it. Elements are
    // matched by name at any depth, and a later one replaces an earlier one.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("component"))
            rootType = xml.attributes().value("type").toString();
        else if (xml.name() == QLatin1String("id"))
            id = xml.readElementText();
        else if (xml.name() == QLatin1String("launchable"))
            launchable = xml.readElementText();
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(rootType, QStringLiteral("desktop-application"));
    EXPECT_EQ(id, QStringLiteral("org.dovlek.voska"));
    EXPECT_EQ(launchable, id + QStringLiteral(".desktop"));
    EXPECT_TRUE(QFileInfo(Path("share/applications/" + launchable)).isFile());
}

TEST_F(Install, HelpPagesWhereTheInstalledProgramLooksAndCompressedManualPages)
{
    // The paths are compared as strings, so the function has to return its folder already in clean
    // form, without "..".
    EXPECT_EQ(voska::HelpPagesFolderFor(Path("bin/voska")), QDir::cleanPath(Path("share/voska/help")));
    EXPECT_TRUE(QFileInfo(Path("share/voska/help/voska.css")).isFile());
    for (const char* language : {"zh/", "en/"}) {
        // The names are written out so that a page dropped from the installation is noticed; a
        // listing of the folder would not show it.
        for (const char* page : {"index.html", "open.html", "outline.html", "source.html", "fill.html", "undo.html",
                 "save.html", "view.html", "keys.html", "cli.html", "settings.html"})
            EXPECT_TRUE(QFileInfo(Path("share/voska/help/") + language + page).isFile()) << language << page;
    }
    for (const char* page : {"share/man/man1/voska.1.gz", "share/man/man1/voska-fill.1.gz"}) {
        QFile file(Path(page));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << page;
        // gzip's magic number, and no name or time stamp inside, so that builds are reproducible.
        const QByteArray head = file.read(10);
        EXPECT_TRUE(head.startsWith("\x1f\x8b")) << page;
        // Byte 3 holds the flags for optional header fields, a stored file name among them; bytes
        // 4 to 7 hold the modification time.
        EXPECT_EQ(head[3], 0) << page;
        EXPECT_EQ(head.mid(4, 4), QByteArray(4, '\0')) << page;
    }
}

// Every link of a help page leads to a page that is there, and each page says its language.
TEST_F(Install, HelpPagesLinkOnlyToEachOther)
{
    // The captured part is the bare target: href="fill.html" gives "fill.html".
    const QRegularExpression link(QStringLiteral("href=\"([^\"]+)\""));
    const struct {
        const char* folder;
        const char* tag;
    } languages[] = {{"share/voska/help/zh", "<html lang=\"zh-CN\">"}, {"share/voska/help/en", "<html lang=\"en\">"}};
    for (const auto& language : languages) {
        const QDir help(Path(language.folder));
        for (const QString& name : help.entryList({"*.html"})) {
            QFile page(help.filePath(name));
            ASSERT_TRUE(page.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(page.readAll());
            EXPECT_TRUE(text.contains(language.tag)) << help.filePath(name).toStdString();
            // Targets are looked up as files relative to the page's folder. A web address or a
            // target with a "#" part would therefore fail, as no file has that name.
            for (const auto& match : link.globalMatch(text))
                EXPECT_TRUE(help.exists(match.captured(1)))
                    << help.filePath(name).toStdString() << " -> " << match.captured(1).toStdString();
        }
    }
}

// The desktop's own validators accept the menu entry and the software-centre data without a remark.
TEST_F(Install, DesktopEntryAndMetainfoPassTheValidators)
{
    const struct {
        const char* program;
        QStringList arguments;
    } validators[] = {
        {"desktop-file-validate", {Path("share/applications/org.dovlek.voska.desktop")}},
        {"appstreamcli", {"validate", "--no-net", "--pedantic", Path("share/metainfo/org.dovlek.voska.metainfo.xml")}},
    };
    for (const auto& validator : validators) {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(validator.program, validator.arguments);
        // A validator that is not installed fails the test here, since a process that never
        // started does not finish.
        ASSERT_TRUE(process.waitForFinished(60000)) << validator.program;
        // The output is searched as well as the exit code, because a remark may leave the code at
        // 0. A letter counts only at the start or after white space, line breaks included, while
        // "error" and "warning" count anywhere in lower case.
        const QString output = QString::fromUtf8(process.readAll());
        EXPECT_EQ(process.exitCode(), 0) << validator.program << ": " << output.toStdString();
        // Both name a problem with a letter and a colon: E:, W:, I: or P:, or "error:" and "warning:".
        EXPECT_FALSE(output.contains(QRegularExpression(QStringLiteral("(^|\\s)[EWIP]: |error|warning"))))
            << validator.program << ": " << output.toStdString();
    }
}
