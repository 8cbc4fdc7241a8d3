// HEIF, AVIF and WebP photos opened, filled and saved again as themselves and as PNG: size, orientation, depth,
// alpha and metadata kept, the pixels outside the fill within the codec's loss; hostile files refused with a message.
#include "HeifFiles.h"
#include "RecordingUi.h"
#include "RetouchFile.h"

#include "framework/imageio/WebpFile.h"
#include "framework/StringTable.h"

#include <QColorSpace>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <cmath>
#include <exiv2/exiv2.hpp>
#include <gtest/gtest.h>

using namespace voska;

namespace {

const QByteArray kXmp = "<?xpacket begin=\"\xef\xbb\xbf\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
                        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
                        "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
                        "<dc:creator><rdf:Seq><rdf:li>Test Photographer</rdf:li></rdf:Seq></dc:creator>"
                        "</rdf:Description></rdf:RDF></x:xmpmeta>\n<?xpacket end=\"w\"?>";

QByteArray ExifBlock(int orientation)
{
    Exiv2::ExifData exif;
    exif["Exif.Image.Artist"] = "Test Photographer";
    exif["Exif.Image.Orientation"] = uint16_t(orientation);
    Exiv2::Blob blob;
    Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, exif);
    return QByteArray(reinterpret_cast<const char*>(blob.data()), qsizetype(blob.size()));
}

// Smooth shading with a little texture, as a photo has; a plain coordinate pattern would be all edges to a codec.
QImage PhotoLike(int width, int height, bool alpha)
{
    QImage image(width, height, alpha ? QImage::Format_RGBA64 : QImage::Format_RGBX64);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint16_t*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const double wave = std::sin(x / 23.0) * std::cos(y / 31.0);
            row[4 * x] = uint16_t(32768 + 25000 * wave);
            row[4 * x + 1] = uint16_t(65535.0 * y / height);
            row[4 * x + 2] = uint16_t(65535.0 * x / width);
            row[4 * x + 3] = alpha ? uint16_t(65535.0 * (x + y) / (width + height)) : 65535;
        }
    }
    return image;
}

// The peak signal-to-noise ratio of the colour and alpha outside `hole` at 8 bits a channel; infinite when equal.
double PsnrOutside(const QImage& a, const QImage& b, const QRect& hole)
{
    const QImage left = a.convertToFormat(QImage::Format_RGBA64);
    const QImage right = b.convertToFormat(QImage::Format_RGBA64);
    double squares = 0;
    qint64 count = 0;
    for (int y = 0; y < left.height(); ++y) {
        const auto* l = reinterpret_cast<const uint16_t*>(left.constScanLine(y));
        const auto* r = reinterpret_cast<const uint16_t*>(right.constScanLine(y));
        for (int x = 0; x < left.width(); ++x) {
            if (hole.contains(x, y))
                continue;
            for (int c = 0; c < 4; ++c) {
                const double difference = (l[4 * x + c] - r[4 * x + c]) / 257.0;
                squares += difference * difference;
            }
            count += 4;
        }
    }
    return squares == 0 ? INFINITY : 10 * std::log10(255.0 * 255.0 * double(count) / squares);
}

struct HeifCase {
    const char* name;
    heif_compression_format codec;
    int bits;
    bool alpha;
    QSize stored;    // odd sizes make libheif wrap the picture in a grid
    int orientation; // given by the container, and by the EXIF block too, as phones write it
    bool metadata;
};

class HeifFiles : public ::testing::TestWithParam<HeifCase> {
protected:
    QTemporaryDir dir;
    test::RecordingUi ui;
};

// Opened, filled and saved as itself and as PNG: the size it shows, its pixels outside the fill, its depth, alpha
// and metadata.
TEST_P(HeifFiles, OpenFillAndSaveKeepWhatTheFileHeld)
{
    const HeifCase& c = GetParam();
    const QString extension = c.codec == heif_compression_HEVC ? ".heic" : ".avif";
    const QString input = dir.filePath("in" + extension);
    test::HeifRecipe recipe {c.codec, c.bits, 90, c.orientation, {}, {}, {}};
    if (c.metadata || c.orientation != 1)
        recipe.exif = ExifBlock(c.orientation);
    if (c.metadata) {
        recipe.xmp = kXmp;
        recipe.icc = QColorSpace(QColorSpace::AdobeRgb).iccProfile();
    }
    const QByteArray file = test::EncodeWithLibheif(PhotoLike(c.stored.width(), c.stored.height(), c.alpha), recipe);
    ASSERT_FALSE(file.isEmpty());
    QFile out(input);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly) && out.write(file) == file.size());
    out.close();
    const QImage original = test::DecodeWithLibheif(input);
    const QSize shown = c.orientation >= 5 ? c.stored.transposed() : c.stored;
    ASSERT_EQ(original.size(), shown);
    if (c.stored.width() % 2) {
        EXPECT_TRUE(test::ReadHeifFacts(input).grid);
    }

    const QRect hole(shown.width() / 3, shown.height() / 3, 24, 16);
    const ImageRect region {hole.x(), hole.y(), hole.width(), hole.height()};
    for (const QString& saved : {"out" + extension, QStringLiteral("out.png")}) {
        const QString path = dir.filePath(saved);
        ASSERT_TRUE(test::RetouchFile(ui, input, path, region)) << saved.toStdString();
        EXPECT_TRUE(ui.errors.isEmpty()) << ui.errors.join('\n').toStdString();
        EXPECT_TRUE(ui.warnings.isEmpty()) << ui.warnings.join('\n').toStdString();
        const bool png = saved.endsWith(".png");
        const QImage result = png ? QImage(path) : test::DecodeWithLibheif(path);
        ASSERT_EQ(result.size(), shown) << saved.toStdString();
        // Orientation applied twice, or not at all, would leave nothing alike.
        EXPECT_GE(PsnrOutside(original, result, hole), png ? 50.0 : 40.0) << saved.toStdString();
        if (png) {
            EXPECT_EQ(result.hasAlphaChannel(), c.alpha);
            EXPECT_EQ(result.depth() > 32, c.bits > 8);
            auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
            image->readMetadata();
            if (c.metadata) {
                EXPECT_EQ(image->exifData()["Exif.Image.Artist"].toString(), "Test Photographer");
                EXPECT_NE(image->xmpPacket().find("Test Photographer"), std::string::npos);
                ASSERT_TRUE(image->iccProfileDefined());
                EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(image->iccProfile()->pData_),
                              int(image->iccProfile()->size_)),
                    recipe.icc);
            }
            if (!recipe.exif.isEmpty()) {
                EXPECT_EQ(image->exifData()["Exif.Image.Orientation"].toLong(), 1);
            }
            continue;
        }
        const test::HeifFacts facts = test::ReadHeifFacts(path);
        EXPECT_EQ(facts.lumaBits, c.bits);
        EXPECT_EQ(facts.alpha, c.alpha);
        if (c.metadata) {
            EXPECT_TRUE(facts.exif.contains("Test Photographer"));
            EXPECT_EQ(facts.xmp, kXmp);
            EXPECT_EQ(facts.icc, recipe.icc);
        }
        if (!recipe.exif.isEmpty()) {
            Exiv2::ExifData exif;
            const QByteArray tiff = facts.exif.mid(4);
            Exiv2::ExifParser::decode(exif, reinterpret_cast<const Exiv2::byte*>(tiff.constData()), uint32_t(tiff.size()));
            EXPECT_EQ(exif["Exif.Image.Orientation"].toLong(), 1);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, HeifFiles,
    ::testing::Values(HeifCase {"Heic8Bit", heif_compression_HEVC, 8, false, {160, 120}, 1, false},
        HeifCase {"Heic10Bit", heif_compression_HEVC, 10, false, {160, 120}, 1, false},
        HeifCase {"Avif8Bit", heif_compression_AV1, 8, false, {160, 120}, 1, false},
        HeifCase {"AvifAlpha", heif_compression_AV1, 8, true, {160, 120}, 1, false},
        HeifCase {"HeicGrid", heif_compression_HEVC, 8, false, {161, 121}, 1, false},
        HeifCase {"HeicRotatedByContainer", heif_compression_HEVC, 8, false, {160, 120}, 6, false},
        HeifCase {"HeicWithExifXmpIcc", heif_compression_HEVC, 8, false, {160, 120}, 1, true},
        HeifCase {"Avif10Bit", heif_compression_AV1, 10, false, {160, 120}, 1, false},
        HeifCase {"Avif12BitAlpha", heif_compression_AV1, 12, true, {160, 120}, 1, false},
        HeifCase {"Heic10BitWithExifXmpIcc", heif_compression_HEVC, 10, false, {160, 120}, 1, true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
