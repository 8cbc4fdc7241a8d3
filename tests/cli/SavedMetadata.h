// What a saved file carries, read back with Exiv2, for comparing with what went in.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <exiv2/exiv2.hpp>

namespace voska::test {

struct SavedMetadata {
    Exiv2::ExifData exif;
    QByteArray xmp;
    QByteArray icc;
    QByteArray comment;
};

inline SavedMetadata ReadSavedMetadata(const QString& path)
{
    auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
    image->readMetadata();
    SavedMetadata saved {image->exifData(), QByteArray::fromStdString(image->xmpPacket()), {},
        QByteArray::fromStdString(image->comment())};
    if (image->iccProfileDefined())
        saved.icc = QByteArray(reinterpret_cast<const char*>(image->iccProfile()->pData_), int(image->iccProfile()->size_));
    return saved;
}

} // namespace voska::test
