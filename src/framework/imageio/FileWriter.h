// Writes a whole file so that a failure never damages the file it would replace.
#pragma once

#include <QString>

#include <functional>

class QIODevice;

namespace voska {

class FileWriter {
public:
    virtual ~FileWriter() = default;
    // `produce` writes the content; the file appears at `path` only when it and the commit succeed.
    virtual bool Write(const QString& path, const std::function<bool(QIODevice&)>& produce);
};

} // namespace voska
