// Saving through a temporary file that replaces the old one only once it is complete, or, where the folder takes no
// new file, by rewriting the old one in place.
#include "framework/imageio/FileWriter.h"

#include <QBuffer>
#include <QFile>
#include <QSaveFile>

#include <sys/stat.h>
#include <unistd.h>

namespace voska {
namespace {

// Which file is at a path and which state it is in: a replaced or rewritten file differs in one of these.
struct FileState {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified {};

    bool SameAs(const FileState& other) const
    {
        return exists == other.exists && device == other.device && inode == other.inode && size == other.size
            && modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
    }
};

// Passes writes and seeks on to the file and remembers any that did not wholly succeed: some encoders (TIFF's)
// carry on after a short write and report success.
class CheckedDevice : public QIODevice {
public:
    explicit CheckedDevice(QIODevice& file)
        : m_file(file)
    {
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    bool Failed() const { return m_failed; }
    bool seek(qint64 pos) override
    {
        const bool moved = QIODevice::seek(pos) && m_file.seek(pos);
        m_failed = m_failed || !moved;
        return moved;
    }
    qint64 size() const override { return m_file.size(); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 length) override
    {
        const qint64 written = m_file.write(data, length);
        m_failed = m_failed || written != length;
        return written;
    }

private:
    QIODevice& m_file;
    bool m_failed = false;
};

FileState StateOf(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return {true, info.st_dev, info.st_ino, info.st_size, info.st_mtim};
}

// Synced, as QSaveFile syncs the files it puts in place.
bool Rewrite(QFile& file, const QByteArray& content)
{
    return file.resize(0) && file.seek(0) && file.write(content) == content.size() && fsync(file.handle()) == 0;
}

// For a file whose folder takes no new file, so no temporary one: the content is made in memory first, and should
// writing it fail, the old content goes back, which fits where it was.
bool WriteInPlace(const QString& path, const FileState& before, const std::function<bool(QIODevice&)>& produce)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered))
        return false;
    const QByteArray previous = file.readAll();
    QBuffer content;
    content.open(QIODevice::WriteOnly);
    if (!produce(content) || !StateOf(path).SameAs(before))
        return false;
    if (Rewrite(file, content.data()))
        return true;
    Rewrite(file, previous);
    return false;
}

} // namespace

bool FileWriter::Write(const QString& path, const std::function<bool(QIODevice&)>& produce)
{
    const FileState before = StateOf(path);
    QSaveFile file(path);
    // Unbuffered, so that each write reaches the disk at once: a failure while QSaveFile empties its buffer (in a
    // seek, or in commit's own flush) is forgotten, and commit would then put a cut-off file in place of the old one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return before.exists && WriteInPlace(path, before, produce);
    CheckedDevice device(file);
    const bool produced = produce(device) && !device.Failed();
    // A file that another program put or rewrote at the path meanwhile is not ours to overwrite.
    const FileState now = StateOf(path);
    if (!produced || (now.exists && !now.SameAs(before))) {
        file.cancelWriting();
        file.commit();
        return false;
    }
    return file.commit();
}

} // namespace voska
