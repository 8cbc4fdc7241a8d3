// The most recently used files, newest first, kept in the settings store.
#pragma once

#include <QStringList>

class QSettings;

namespace voska {

class CRecentFileList {
public:
    explicit CRecentFileList(int size);

    // Puts `path` first, dropping an older copy of it and whatever falls off the end.
    void Add(const QString& path);
    const QStringList& Entries() const { return m_entries; }
    int Size() const { return m_size; }

    // "Recent File List" with File1 (newest) .. FileN.
    void ReadList(QSettings& settings);
    void WriteList(QSettings& settings) const;

private:
    int m_size;
    QStringList m_entries;
};

} // namespace voska
