// Saving through a temporary file that replaces the old one only once it is complete.
#include "framework/FileWriter.h"

#include <QSaveFile>

namespace voska {

bool FileWriter::Write(const QString& path, const std::function<bool(QIODevice&)>& produce)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (!produce(file)) {
        file.cancelWriting();
        file.commit();
        return false;
    }
    return file.commit();
}

} // namespace voska
