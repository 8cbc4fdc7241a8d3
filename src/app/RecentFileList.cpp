// The recent-file list.
#include "app/RecentFileList.h"

#include <QSettings>

namespace voska {

namespace {

// Keeps a bounded list of paths, newest first, and copies it to and from numbered settings keys.
// ReadList replaces what is in memory, so it belongs before the first Add.
const QString kSection = QStringLiteral("Recent File List");

QString EntryKey(int index)
{
    return QStringLiteral("File%1").arg(index + 1);
}

} // namespace

CRecentFileList::CRecentFileList(int size)
    : m_size(size)
{
}

void CRecentFileList::Add(const QString& path)
{
    // Paths are compared exactly, so two spellings of one file count as two entries.
    m_entries.removeAll(path);
    m_entries.prepend(path);
    while (m_entries.size() > m_size)
        m_entries.removeLast();
}

void CRecentFileList::ReadList(QSettings& settings)
{
    m_entries.clear();
    settings.beginGroup(kSection);
    for (int i = 0; i < m_size; ++i) {
        const QString path = settings.value(EntryKey(i)).toString();
        // Gaps close up: with File2 empty, File3 becomes the second entry.
        if (!path.isEmpty() && !m_entries.contains(path))
            m_entries << path;
    }
    settings.endGroup();
}

void CRecentFileList::WriteList(QSettings& settings) const
{
    settings.beginGroup(kSection);
    for (int i = 0; i < m_size; ++i) {
        // Keys past the end are removed, or old paths would return at the next read.
        if (i < m_entries.size())
            settings.setValue(EntryKey(i), m_entries[i]);
        else
            settings.remove(EntryKey(i));
    }
    settings.endGroup();
}

} // namespace voska
