// Saving onto disks that fail: full, folder gone, writes and commits refused, the file replaced meanwhile.
// Each failed save shows the message, leaves the file on disk as it was and keeps the document modified.
#include "document/VoskaDoc.h"
#include "RecordingUi.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <random>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace voska;

// Qt's own BMP writer loses its row buffer when a write fails: Qt's leak, not ours, so it is not reported. Full
// stacks (Qt has no frame pointers) let the suppression name the writer instead of all of Qt.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:QImageWriter::write\n";
}

extern "C" const char* __asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}

namespace {

const char* const kExtensions[] = {"bmp", "jpg", "gif", "tif", "png"};

// Noise does not compress, so every format writes roughly what the pixels hold.
QImage Noise(int width, int height, unsigned seed)
{
    std::mt19937 random(seed);
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, random() | 0xFF000000u);
    return image;
}

QByteArray Bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList Files(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

class FailingDisk : public testing::Test {
protected:
    QTemporaryDir dir;
    test::RecordingUi ui;
    CVoskaDoc doc {ui};

    QString Path(const QString& name) const { return dir.filePath(name); }

    // Opens a picture of `width` x `height` noise and marks the document modified, as a fill would.
    void OpenEdited(int width, int height, unsigned seed = 1)
    {
        const QString source = Path(QStringLiteral("source-%1.png").arg(seed));
        ASSERT_TRUE(Noise(width, height, seed).save(source, "png"));
        ASSERT_TRUE(doc.OpenDocumentFile(source));
        doc.SetModifiedFlag();
    }

    // Saves a small picture to `path`, as the file the user had before; returns its bytes.
    QByteArray WritePrevious(const QString& path)
    {
        test::RecordingUi quiet;
        CVoskaDoc other(quiet);
        const QString source = Path(QStringLiteral("previous.png"));
        EXPECT_TRUE(Noise(8, 6, 99).save(source, "png"));
        EXPECT_TRUE(other.OpenDocumentFile(source));
        EXPECT_TRUE(other.OnSaveDocument(path)) << path.toStdString();
        return Bytes(path);
    }

    // A failed save: its message, the file on disk byte for byte as `previous`, the folder holding what it held
    // before, and the document still modified.
    void ExpectFailedSave(const QString& path, const QByteArray& previous, const QStringList& filesBefore)
    {
        doc.SetModifiedFlag();
        ui.errors.clear();
        EXPECT_FALSE(doc.OnSaveDocument(path)) << path.toStdString();
        EXPECT_EQ(ui.errors, QStringList {"保存图像失败！"}) << path.toStdString();
        EXPECT_EQ(Bytes(path), previous) << path.toStdString();
        EXPECT_EQ(Files(QFileInfo(path).path()), filesBefore) << path.toStdString();
        EXPECT_TRUE(doc.IsModified());
    }
};

// A small tmpfs mounted over a folder for the length of a test; `options` as mount(8) takes them.
class SmallFileSystem {
public:
    SmallFileSystem(const QString& folder, const char* options)
        : m_folder(folder.toLocal8Bit())
    {
        QDir().mkpath(folder);
        m_mounted = ::mount("tmpfs", m_folder.constData(), "tmpfs", 0, options) == 0;
        if (!m_mounted)
            m_error = std::strerror(errno);
    }
    ~SmallFileSystem()
    {
        if (m_mounted)
            ::umount2(m_folder.constData(), MNT_DETACH);
    }
    bool Mounted() const { return m_mounted; }
    const char* Error() const { return m_error; }

private:
    QByteArray m_folder;
    bool m_mounted = false;
    const char* m_error = "";
};

TEST_F(FailingDisk, FullFileSystem)
{
    SmallFileSystem disk(Path("small"), "size=64k");
    if (!disk.Mounted())
        GTEST_SKIP() << "mounting a small tmpfs is not permitted here (needs root): " << disk.Error();
    // 300 x 300 pixels of noise need well over 64 KiB in every format; the previous files need a few hundred bytes.
    OpenEdited(300, 300);
    for (const char* extension : kExtensions) {
        SCOPED_TRACE(extension);
        const QString path = Path(QStringLiteral("small/photo.%1").arg(extension));
        const QByteArray previous = WritePrevious(path);
        ASSERT_FALSE(previous.isEmpty()) << extension;
        ExpectFailedSave(path, previous, Files(Path("small")));
    }
}

// A folder that takes no new file, so no temporary one, still lets the user rewrite a file in it: here it has no
// inode left, which stops root as well as a folder without write permission stops anyone else. When the new content
// does not fit, the old one stays.
TEST_F(FailingDisk, FileRewrittenInAFolderThatTakesNoNewFile)
{
    for (const char* extension : kExtensions) {
        SCOPED_TRACE(extension);
        // The folder's own inode and the photo's.
        SmallFileSystem disk(Path("closed"), "size=64k,nr_inodes=2");
        if (!disk.Mounted())
            GTEST_SKIP() << "mounting a small tmpfs is not permitted here (needs root): " << disk.Error();
        const QString path = Path(QStringLiteral("closed/photo.%1").arg(extension));
        const QByteArray previous = WritePrevious(path);
        ASSERT_FALSE(previous.isEmpty());

        // 300 x 300 pixels of noise need well over 64 KiB in every format.
        OpenEdited(300, 300);
        ExpectFailedSave(path, previous, {"photo." + QString::fromLatin1(extension)});

        OpenEdited(40, 30);
        EXPECT_TRUE(doc.OnSaveDocument(path));
        EXPECT_FALSE(doc.IsModified());
        EXPECT_EQ(QImage(path).size(), QSize(40, 30));
    }
}

TEST_F(FailingDisk, FolderMovedAwayBeforeTheSave)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir("album"));
    const QByteArray previous = WritePrevious(Path("album/photo.png"));
    OpenEdited(60, 40);
    ASSERT_TRUE(QDir(dir.path()).rename("album", "album-moved"));

    ui.errors.clear();
    EXPECT_FALSE(doc.OnSaveDocument(Path("album/photo.png")));
    EXPECT_EQ(ui.errors, QStringList {"保存图像失败！"});
    EXPECT_TRUE(doc.IsModified());
    EXPECT_FALSE(QFileInfo::exists(Path("album")));
    EXPECT_EQ(Bytes(Path("album-moved/photo.png")), previous);
    EXPECT_EQ(Files(Path("album-moved")), QStringList {"photo.png"});
    // Nothing is lost: the picture can still be saved elsewhere.
    EXPECT_TRUE(doc.OnSaveDocument(Path("rescued.png")));
    EXPECT_EQ(QImage(Path("rescued.png")).size(), QSize(60, 40));
}

TEST_F(FailingDisk, FolderDeletedBeforeTheSave)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir("album"));
    WritePrevious(Path("album/photo.jpg"));
    OpenEdited(60, 40);
    ASSERT_TRUE(QDir(Path("album")).removeRecursively());

    ui.errors.clear();
    EXPECT_FALSE(doc.OnSaveDocument(Path("album/photo.jpg")));
    EXPECT_EQ(ui.errors, QStringList {"保存图像失败！"});
    EXPECT_TRUE(doc.IsModified());
    EXPECT_FALSE(QFileInfo::exists(Path("album")));
}

// Writes through the real writer while the process may write no file beyond `limit` bytes, as on a disk that
// refuses a write part way (the limit makes write(2) fail with EFBIG).
class SizeLimitedWriter : public FileWriter {
public:
    explicit SizeLimitedWriter(rlim_t limit)
        : m_limit(limit)
    {
    }
    bool Write(const QString& path, const std::function<bool(QIODevice&)>& produce) override
    {
        rlimit saved {};
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit limited = saved;
        limited.rlim_cur = m_limit;
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        setrlimit(RLIMIT_FSIZE, &limited);
        const bool written = FileWriter::Write(path, produce);
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);
        return written;
    }

private:
    rlim_t m_limit;
};

TEST_F(FailingDisk, WriteRefusedPartWay)
{
    OpenEdited(120, 90);
    for (const char* extension : kExtensions) {
        const QString path = Path(QStringLiteral("photo.%1").arg(extension));
        const QByteArray previous = WritePrevious(path);
        // The size of the whole file, to refuse a write at its start, middle and very end.
        doc.SetFileWriter(std::make_unique<FileWriter>());
        ASSERT_TRUE(doc.OnSaveDocument(Path(QStringLiteral("whole.%1").arg(extension))));
        const auto size = rlim_t(QFileInfo(Path(QStringLiteral("whole.%1").arg(extension))).size());
        ASSERT_TRUE(QFile::remove(Path(QStringLiteral("whole.%1").arg(extension))));
        for (rlim_t limit : {rlim_t(0), rlim_t(1), rlim_t(100), size / 2, size - 1}) {
            SCOPED_TRACE(testing::Message() << extension << " limited to " << limit << " bytes");
            doc.SetFileWriter(std::make_unique<SizeLimitedWriter>(limit));
            ExpectFailedSave(path, previous, Files(dir.path()));
        }
    }
}

// Writes the whole temporary file, then refuses to put it in place, as a commit that fails.
class FailingCommitWriter : public FileWriter {
public:
    bool Write(const QString& path, const std::function<bool(QIODevice&)>& produce) override
    {
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        produce(file);
        file.cancelWriting();
        return file.commit();
    }
};

// Refuses to write into a folder without write permission, as the system does for anyone but root.
class PermissionCheckingWriter : public FileWriter {
public:
    bool Write(const QString& path, const std::function<bool(QIODevice&)>& produce) override
    {
        struct stat folder {};
        if (::stat(QFile::encodeName(QFileInfo(path).path()).constData(), &folder) != 0 || !(folder.st_mode & S_IWUSR))
            return false;
        return FileWriter::Write(path, produce);
    }
};

TEST_F(FailingDisk, CommitRefusedAndReadOnlyFolder)
{
    OpenEdited(50, 40);
    ASSERT_TRUE(QDir(dir.path()).mkdir("locked"));
    for (const char* extension : kExtensions) {
        const QString path = Path(QStringLiteral("photo.%1").arg(extension));
        const QByteArray previous = WritePrevious(path);
        doc.SetFileWriter(std::make_unique<FailingCommitWriter>());
        ExpectFailedSave(path, previous, Files(dir.path()));

        const QString locked = Path(QStringLiteral("locked/photo.%1").arg(extension));
        const QByteArray lockedPrevious = WritePrevious(locked);
        ASSERT_TRUE(QFile::setPermissions(Path("locked"), QFile::ReadOwner | QFile::ExeOwner));
        doc.SetFileWriter(std::make_unique<PermissionCheckingWriter>());
        ExpectFailedSave(locked, lockedPrevious, Files(Path("locked")));
        ASSERT_TRUE(QFile::setPermissions(Path("locked"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    // Once the folder is writable again the same writer saves.
    EXPECT_TRUE(doc.OnSaveDocument(Path("locked/photo.png")));
    EXPECT_FALSE(doc.IsModified());
}

// Lets another process change the file at `path` while the new content is being written.
class InterferingWriter : public FileWriter {
public:
    explicit InterferingWriter(QString script)
        : m_script(std::move(script))
    {
    }
    bool Write(const QString& path, const std::function<bool(QIODevice&)>& produce) override
    {
        return FileWriter::Write(path, [&](QIODevice& device) {
            const bool produced = produce(device);
            const int exitCode = QProcess::execute("/bin/sh", {"-c", m_script, "sh", path});
            EXPECT_EQ(exitCode, 0) << m_script.toStdString();
            return produced;
        });
    }

private:
    QString m_script;
};

TEST_F(FailingDisk, FileReplacedByAnotherProcessMeanwhile)
{
    OpenEdited(50, 40);
    const char* const scripts[] = {
        "printf 'their picture' > \"$1.new\" && mv \"$1.new\" \"$1\"", // replaced by a new file
        "printf 'their picture' > \"$1\"",                            // rewritten in place
    };
    for (const char* extension : kExtensions) {
        for (const char* script : scripts) {
            SCOPED_TRACE(testing::Message() << extension << ": " << script);
            const QString path = Path(QStringLiteral("photo.%1").arg(extension));
            WritePrevious(path);
            doc.SetFileWriter(std::make_unique<InterferingWriter>(QString::fromLatin1(script)));
            ui.errors.clear();
            EXPECT_FALSE(doc.OnSaveDocument(path));
            EXPECT_EQ(ui.errors, QStringList {"保存图像失败！"});
            EXPECT_TRUE(doc.IsModified());
            EXPECT_EQ(Bytes(path), QByteArray("their picture"));
            EXPECT_EQ(Files(dir.path()).filter(QStringLiteral("photo.%1").arg(extension)),
                QStringList {QStringLiteral("photo.%1").arg(extension)});
        }
    }
    // A file that appears meanwhile where there was none is not overwritten either.
    doc.SetFileWriter(std::make_unique<InterferingWriter>("printf 'their picture' > \"$1\""));
    EXPECT_FALSE(doc.OnSaveDocument(Path("new.png")));
    EXPECT_EQ(Bytes(Path("new.png")), QByteArray("their picture"));
    // A save that nobody disturbs still works.
    doc.SetFileWriter(std::make_unique<FileWriter>());
    EXPECT_TRUE(doc.OnSaveDocument(Path("photo.png")));
    EXPECT_EQ(QImage(Path("photo.png")).size(), QSize(50, 40));
}

} // namespace
