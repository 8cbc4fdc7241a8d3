// The installed tree holds what a Linux desktop needs: the programs, the menu entry, the icons, the metadata.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace {

// The keys of the [Desktop Entry] group.
QMap<QString, QString> ReadDesktopEntry(const QString& path)
{
    QMap<QString, QString> entry;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return entry;
    QTextStream in(&file);
    EXPECT_EQ(in.readLine(), QStringLiteral("[Desktop Entry]"));
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (line.startsWith(QLatin1Char('[')))
            break;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals > 0)
            entry.insert(line.left(equals), line.mid(equals + 1));
    }
    return entry;
}

class Install : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_prefix = new QTemporaryDir;
        QProcess install;
        install.setProcessChannelMode(QProcess::MergedChannels);
        install.start(QStringLiteral(VOSKA_CMAKE_COMMAND),
            {"--install", QStringLiteral(VOSKA_BUILD_DIR), "--prefix", s_prefix->path()});
        s_installed = install.waitForFinished(120000) && install.exitStatus() == QProcess::NormalExit
            && install.exitCode() == 0;
        s_output = QString::fromLocal8Bit(install.readAll());
    }
    static void TearDownTestSuite()
    {
        delete s_prefix;
        s_prefix = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(s_installed) << s_output.toStdString(); }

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
    const QMap<QString, QString> entry = ReadDesktopEntry(Path("share/applications/org.dovlek.Voska.desktop"));
    EXPECT_EQ(entry.value("Type"), QStringLiteral("Application"));
    EXPECT_EQ(entry.value("Name"), QStringLiteral("Voska"));
    EXPECT_EQ(entry.value("Exec"), QStringLiteral("voska %f"));
    EXPECT_TRUE(QFileInfo(Path("bin/" + entry.value("Exec").section(' ', 0, 0))).isExecutable());
    EXPECT_EQ(entry.value("Icon"), QStringLiteral("voska"));
    EXPECT_EQ(entry.value("Terminal"), QStringLiteral("false"));
    const QStringList categories = entry.value("Categories").split(';', Qt::SkipEmptyParts);
    EXPECT_TRUE(categories.contains("Graphics"));
    const QStringList types = entry.value("MimeType").split(';', Qt::SkipEmptyParts);
    for (const char* type : {"image/jpeg", "image/png", "image/bmp"})
        EXPECT_TRUE(types.contains(type)) << type;
}

TEST_F(Install, IconInEverySizeOfTheHicolorTheme)
{
    for (int size : {16, 32, 48, 64, 128, 256}) {
        const QString path = Path(QStringLiteral("share/icons/hicolor/%1x%1/apps/voska.png").arg(size));
        const QImage icon(path);
        EXPECT_EQ(icon.size(), QSize(size, size)) << path.toStdString();
    }
}

TEST_F(Install, MetainfoIsWellFormedAndNamesTheDesktopEntry)
{
    QFile file(Path("share/metainfo/org.dovlek.Voska.metainfo.xml"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    QString id;
    QString launchable;
    QString rootType;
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
    EXPECT_EQ(id, QStringLiteral("org.dovlek.Voska"));
    EXPECT_EQ(launchable, id + QStringLiteral(".desktop"));
    EXPECT_TRUE(QFileInfo(Path("share/applications/" + launchable)).isFile());
}
