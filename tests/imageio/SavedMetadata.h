// What a saved file carries, read back with Exiv2, for comparing with what went in.
#pragma once

#include <QByteArray>
#include <QColorSpace>
#include <QFile>
#include <QString>

#include <exiv2/exiv2.hpp>

namespace voska::test {

// An XMP packet as a camera or an editor writes it.
inline const QByteArray kXmp = "<?xpacket begin=\"\xef\xbb\xbf\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
                        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
                        "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
                        "<dc:creator><rdf:Seq><rdf:li>Test Photographer</rdf:li></rdf:Seq></dc:creator>"
                        "</rdf:Description></rdf:RDF></x:xmpmeta>\n<?xpacket end=\"w\"?>";

// A wide-gamut profile, the kind whose loss shifts every colour.
inline QByteArray AdobeRgbProfile()
{
    return QColorSpace(QColorSpace::AdobeRgb).iccProfile();
}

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
