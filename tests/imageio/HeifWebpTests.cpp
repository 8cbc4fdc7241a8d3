// HEIF, AVIF and WebP photos opened, filled and saved again as themselves and as PNG: size, orientation, depth,
// alpha and metadata kept, the pixels outside the fill within the codec's loss; hostile files refused with a message.
#include "HeifFiles.h"
#include "RecordingUi.h"
#include "RetouchFile.h"
#include "SavedMetadata.h"

#include "framework/StringTable.h"
#include "framework/imageio/ImageCodecs.h"
#include "framework/imageio/WebpFile.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QtEndian>

#include <cmath>
#include <exiv2/exiv2.hpp>
#include <gtest/gtest.h>

using namespace voska;

namespace {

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
        recipe.xmp = test::kXmp;
        recipe.icc = test::AdobeRgbProfile();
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
            test::SavedMetadata read = test::ReadSavedMetadata(path);
            if (c.metadata) {
                EXPECT_EQ(read.exif["Exif.Image.Artist"].toString(), "Test Photographer");
                EXPECT_TRUE(read.xmp.contains("Test Photographer"));
                EXPECT_EQ(read.icc, recipe.icc);
            }
            if (!recipe.exif.isEmpty()) {
                EXPECT_EQ(read.exif["Exif.Image.Orientation"].toLong(), 1);
            }
            continue;
        }
        const test::HeifFacts facts = test::ReadHeifFacts(path);
        EXPECT_EQ(facts.lumaBits, c.bits);
        EXPECT_EQ(facts.alpha, c.alpha);
        if (c.metadata) {
            EXPECT_TRUE(facts.exif.contains("Test Photographer"));
            EXPECT_EQ(facts.xmp, test::kXmp);
            EXPECT_EQ(facts.icc, recipe.icc);
        }
        if (!recipe.exif.isEmpty()) {
            Exiv2::ExifData exif;
            const QByteArray tiff = facts.exif.mid(4);
            Exiv2::ExifParser::decode(exif, reinterpret_cast<const Exiv2::byte*>(tiff.constData()),
                                      uint32_t(tiff.size()));
            EXPECT_EQ(exif["Exif.Image.Orientation"].toLong(), 1);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, HeifFiles,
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

namespace {

class PhotoFiles : public ::testing::Test {
protected:
    QTemporaryDir dir;
    test::RecordingUi ui;
    const QRect hole {40, 30, 24, 16};
    const ImageRect region {40, 30, 24, 16};

    QString Write(const QString& name, const QByteArray& bytes)
    {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        return file.fileName();
    }

    QString Heic(const QString& name, const test::HeifRecipe& recipe = {})
    {
        return Write(name, test::EncodeWithLibheif(PhotoLike(160, 120, false), recipe));
    }

    bool Opens(const QString& path)
    {
        CVoskaDoc doc(ui);
        return doc.OpenDocumentFile(path);
    }
};

bool IsLossless(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && IsLosslessWebp(file);
}

// A photo with EXIF, XMP and a profile saved as WebP: lossy, the three chunks there, the pixels close.
TEST_F(PhotoFiles, WebpKeepsExifXmpAndProfile)
{
    ImageMetadata metadata;
    metadata.exif = ExifBlock(1);
    metadata.xmp = test::kXmp;
    metadata.icc = test::AdobeRgbProfile();
    QBuffer png;
    png.open(QIODevice::WriteOnly);
    const QImage photo = PhotoLike(160, 120, false).convertToFormat(QImage::Format_RGB32);
    ASSERT_TRUE(EncodeImage(photo, ImageFormatId::Png, -1, metadata, png));
    const QString input = Write("in.png", png.data());
    const QString output = dir.filePath("out.webp");
    ASSERT_TRUE(test::RetouchFile(ui, input, output, region));
    EXPECT_TRUE(ui.warnings.isEmpty()) << ui.warnings.join('\n').toStdString();
    EXPECT_FALSE(IsLossless(output));
    EXPECT_GE(PsnrOutside(photo, QImage(output), hole), 40.0);
    test::SavedMetadata read = test::ReadSavedMetadata(output);
    EXPECT_EQ(read.exif["Exif.Image.Artist"].toString(), "Test Photographer");
    EXPECT_TRUE(read.xmp.contains("Test Photographer")); // Exiv2 writes a WebP's packet anew as it reads it
    EXPECT_EQ(read.icc, metadata.icc);
    // Opened again, the packet is the one the file holds.
    CVoskaDoc doc(ui);
    ASSERT_TRUE(doc.OpenDocumentFile(output));
    EXPECT_EQ(doc.m_metadata.xmp, test::kXmp);
}

// A lossless WebP stays lossless: outside the fill every pixel, alpha too, as it was.
TEST_F(PhotoFiles, LosslessWebpStaysLossless)
{
    const QImage photo = PhotoLike(160, 120, true).convertToFormat(QImage::Format_ARGB32);
    QBuffer webp;
    webp.open(QIODevice::WriteOnly);
    ImageMetadata lossless;
    lossless.lossless = true;
    ASSERT_TRUE(EncodeImage(photo, ImageFormatId::Webp, -1, lossless, webp));
    const QString input = Write("in.webp", webp.data());
    ASSERT_TRUE(IsLossless(input));
    const QString output = dir.filePath("out.webp");
    ASSERT_TRUE(test::RetouchFile(ui, input, output, region));
    EXPECT_TRUE(IsLossless(output));
    EXPECT_EQ(PsnrOutside(photo, QImage(output), hole), INFINITY);

    // Leaving the metadata out leaves how the pixels are stored alone.
    CVoskaDoc doc(ui);
    ASSERT_TRUE(doc.OpenDocumentFile(input));
    doc.StripMetadata();
    const QString stripped = dir.filePath("stripped.webp");
    ASSERT_TRUE(doc.OnSaveDocument(stripped));
    EXPECT_TRUE(IsLossless(stripped));
}

// [Save] HeifQuality and WebpQuality decide how much a save keeps; unset, 90.
TEST_F(PhotoFiles, SaveQualityComesFromTheSettings)
{
    const QString input = Heic("in.heic");
    QSettings settings(QStringLiteral("Dovlek"), QStringLiteral("Voska"));
    qint64 sizes[2][3] = {};
    const char* keys[] = {"Save/HeifQuality", "Save/WebpQuality"};
    const char* names[] = {"out.heic", "out.webp"};
    for (int format = 0; format < 2; ++format) {
        for (int step = 0; step < 3; ++step) {
            if (step == 0)
                settings.remove(keys[format]);
            else
                settings.setValue(keys[format], step == 1 ? 90 : 20);
            settings.sync();
            const QString output = dir.filePath(QString::number(step) + names[format]);
            ASSERT_TRUE(test::RetouchFile(ui, input, output, region));
            sizes[format][step] = QFileInfo(output).size();
        }
        settings.remove(keys[format]);
        // x265's threads make its files differ by a few per cent from run to run.
        EXPECT_NEAR(double(sizes[format][0]), double(sizes[format][1]), 0.1 * double(sizes[format][1]))
            << names[format];
        EXPECT_LT(sizes[format][2], sizes[format][1]) << names[format];
    }
}

// [Save] HeifQuality 100 saves without loss, where both encoders offer it: every pixel outside the fill as decoded.
TEST_F(PhotoFiles, QualityHundredSavesWithoutLoss)
{
    QSettings settings(QStringLiteral("Dovlek"), QStringLiteral("Voska"));
    settings.setValue("Save/HeifQuality", 100);
    settings.sync();
    const QString input = Heic("in.heic");
    const QImage original = test::DecodeWithLibheif(input);
    for (const char* name : {"out.heic", "out.avif"}) {
        const QString output = dir.filePath(name);
        ASSERT_TRUE(test::RetouchFile(ui, input, output, region));
        EXPECT_EQ(PsnrOutside(original, test::DecodeWithLibheif(output), hole), INFINITY) << name;
    }
    settings.remove("Save/HeifQuality");
}

// Cut-off files open with what could be decoded or are refused with a message; none crashes or hangs.
TEST_F(PhotoFiles, TruncatedFilesAreRefusedWithAMessage)
{
    const QString accepted[] = {LoadString(IDS_IMAGE_DAMAGED), LoadString(IDS_OPEN_IMAGE_FAILED)};
    for (heif_compression_format codec : {heif_compression_HEVC, heif_compression_AV1}) {
        test::HeifRecipe recipe;
        recipe.codec = codec;
        const QByteArray whole = test::EncodeWithLibheif(PhotoLike(161, 121, true), recipe);
        ASSERT_FALSE(whole.isEmpty());
        for (double kept : {0.02, 0.3, 0.6, 0.9, 0.99}) {
            ui.errors.clear();
            const QString path = Write("cut.heif", whole.left(qsizetype(whole.size() * kept)));
            if (!Opens(path)) {
                ASSERT_EQ(ui.errors.size(), 1) << kept;
                EXPECT_TRUE(ui.errors[0] == accepted[0] || ui.errors[0] == accepted[1]) << ui.errors[0].toStdString();
            }
        }
    }
}

// A picture whose header claims more pixels than the program takes, or than the memory holds, is refused before
// anything is decoded.
TEST_F(PhotoFiles, PicturesTooLargeAreRefusedBeforeDecoding)
{
    {
        CVoskaDoc doc(ui);
        doc.SetMemoryProbe([]() -> std::int64_t { return 1000; });
        ASSERT_FALSE(doc.OpenDocumentFile(Heic("in.heic")));
        ASSERT_EQ(ui.errors.size(), 1);
        EXPECT_TRUE(ui.errors[0].startsWith(LoadString(IDS_IMAGE_TOO_LARGE).section('%', 0, 0)))
            << ui.errors[0].toStdString();
        ui.errors.clear();
    }

    QByteArray file = test::EncodeWithLibheif(PhotoLike(160, 120, false), {});
    const qsizetype ispe = file.indexOf("ispe");
    ASSERT_GT(ispe, 0);
    // The box's version and flags, then width and height.
    qToBigEndian<quint32>(30000, file.data() + ispe + 8);
    qToBigEndian<quint32>(30000, file.data() + ispe + 12);
    ASSERT_FALSE(Opens(Write("huge.heic", file)));
    ASSERT_EQ(ui.errors.size(), 1);
    EXPECT_TRUE(ui.errors[0].contains("30000 × 30000")) << ui.errors[0].toStdString();
}

// A part beyond what is left of the 4 MB bound is left out with a line; the others and the picture open.
TEST_F(PhotoFiles, MetadataOverTheBoundAreLeftOutWithAWarning)
{
    test::HeifRecipe recipe;
    recipe.exif = ExifBlock(1);
    recipe.xmp = test::kXmp;
    recipe.xmp.insert(recipe.xmp.indexOf("</rdf:RDF>"), QByteArray(5 << 20, ' '));
    const QString output = dir.filePath("out.png");
    ASSERT_TRUE(test::RetouchFile(ui, Heic("large.heic", recipe), output, region));
    EXPECT_EQ(
        ui.warnings,
        QStringList {
            LoadString(IDS_METADATA_NOT_READ).arg(LoadString(IDS_PART_XMP), LoadString(IDS_LOSS_OVER_READ_LIMIT))});
    test::SavedMetadata saved = test::ReadSavedMetadata(output);
    EXPECT_EQ(saved.exif["Exif.Image.Artist"].toString(), "Test Photographer");
    EXPECT_TRUE(saved.xmp.isEmpty());
}

} // namespace
