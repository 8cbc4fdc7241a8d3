// Hostile and unusual photos: nothing hangs, nothing private leaks, and what a photo carries is either kept or
// reported, one line for each part left out. The test binary has a short time-out, so a hang fails it.
#include "cli/RegionArguments.h"
#include "cli/TerminalProgress.h"
#include "document/VoskaDoc.h"
#include "fill/FillRegion.h"
#include "framework/StringTable.h"
#include "framework/imageio/ImageCodecs.h"
#include "framework/imageio/ImageMetadata.h"
#include "framework/imageio/JpegMetadata.h"
#include "HostileFiles.h"
#include "RecordingUi.h"
#include "SavedMetadata.h"
#include "TestImages.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <exiv2/exiv2.hpp>
#include <gtest/gtest.h>

using namespace voska;
using namespace voska::test;

namespace {


// The wide-gamut profile grown to `size` bytes, its header saying so, as profiles with large tables are.
QByteArray ProfileOfSize(qsizetype size)
{
    QByteArray profile = AdobeRgbProfile();
    profile += QByteArray(size - profile.size(), '\0');
    qToBigEndian<quint32>(quint32(profile.size()), profile.data());
    return profile;
}

QByteArray ExifBlock(const Exiv2::ExifData& exif)
{
    Exiv2::Blob block;
    Exiv2::ExifParser::encode(block, nullptr, 0, Exiv2::littleEndian, exif);
    return QByteArray(reinterpret_cast<const char*>(block.data()), qsizetype(block.size()));
}

Exiv2::ExifData CameraExif()
{
    Exiv2::ExifData exif;
    exif["Exif.Image.Make"] = "Voska Test Camera";
    exif["Exif.Photo.DateTimeOriginal"] = "2024:05:17 10:11:12";
    exif["Exif.GPSInfo.GPSLatitude"] = "48/1 8/1 30/1";
    return exif;
}

enum class XmpShape { SideBySide, OneArray, OneDescriptionEach };

// XMP of `count` properties side by side, or of one array of `count` items, or of `count` descriptions of one
// property each, which the parser merges into one tree.
QByteArray XmpWith(int count, XmpShape shape)
{
    QByteArray body;
    for (int i = 0; i < count; ++i) {
        const QByteArray n = QByteArray::number(i);
        const QByteArray property = "<vt:p" + n + ">v</vt:p" + n + ">";
        body += shape == XmpShape::SideBySide ? property
            : shape == XmpShape::OneArray     ? "<rdf:li>item " + n + "</rdf:li>"
                                              : "</rdf:Description><rdf:Description rdf:about=\"\">" + property;
    }
    if (shape == XmpShape::OneArray)
        body = "<dc:subject><rdf:Bag>" + body + "</rdf:Bag></dc:subject>";
    return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" "
           "xmlns:vt=\"http://ns.dovlek.org/test/\"><rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
        + body + "</rdf:Description></rdf:RDF></x:xmpmeta>";
}

// `main`, the test packet unless given, as the main packet of a JPEG whose extended packet has `guid`.
QByteArray MainXmpNaming(const QByteArray& guid, QByteArray main = kXmp)
{
    main.insert(main.indexOf("xmlns:dc="), "xmlns:xmpNote=\"http://ns.adobe.com/xmp/note/\" xmpNote:HasExtendedXMP=\"" + guid + "\" ");
    return main;
}

// ImageMagick's way of putting EXIF into a PNG text.
QByteArray RawExifProfile(const QByteArray& block)
{
    const QByteArray bytes = QByteArray("Exif\0\0", 6) + block;
    return "\nexif\n" + QByteArray::number(bytes.size()) + "\n" + bytes.toHex() + "\n";
}

int CountOf(const Exiv2::ExifData& exif, const char* key)
{
    int count = 0;
    for (const Exiv2::Exifdatum& datum : exif)
        count += datum.key() == key;
    return count;
}

struct Outcome {
    int exitCode = -1;
    QString errors;
};

class HostilePhotos : public testing::Test {
protected:
    QTemporaryDir dir;
    test::RecordingUi ui;

    QString Path(const QString& name) const { return dir.filePath(name); }

    void Write(const QString& name, const QByteArray& bytes) const
    {
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    // Opens, fills a small rectangle and saves, as voska-fill does.
    void Retouch(const QString& input, const QString& output)
    {
        CVoskaDoc doc(ui);
        ASSERT_TRUE(doc.OpenDocumentFile(Path(input)));
        RegionRequest region;
        region.rectangle = {20, 20, 8, 8};
        QString error;
        ASSERT_TRUE(ApplyRegion(doc, region, &error)) << qPrintable(error);
        TerminalProgress progress(true);
        FillJobOptions options;
        options.seed = 1;
        ASSERT_EQ(FillRegion(doc, progress, options).outcome, FillJobOutcome::Filled);
        ASSERT_TRUE(doc.OnSaveDocument(Path(output)));
    }

    Outcome Fill(const QString& input, const QString& output, const QStringList& more = {})
    {
        QProcess process;
        process.start(VOSKA_FILL_PATH,
            QStringList {Path(input), Path(output), "--rect", "20,20,8,8", "--quiet", "--lang", "en"} + more);
        EXPECT_TRUE(process.waitForFinished(60000));
        return {process.exitCode(), QString::fromLocal8Bit(process.readAllStandardError())};
    }

    MetadataLosses Losses(const QString& name) const
    {
        MetadataLosses losses;
        ReadImageMetadata(Path(name), &losses);
        return losses;
    }
};

QString Line(unsigned lineId, unsigned part, unsigned reason, Language language = Language::Chinese)
{
    return LoadString(lineId, language).arg(LoadString(part, language), LoadString(reason, language));
}

} // namespace

TEST_F(HostilePhotos, XmpOfThousandsOfPropertiesSplitsForJpegWithEveryPropertyKept)
{
    Exiv2::XmpProperties::registerNs("http://ns.dovlek.org/test/", "vt");
    Exiv2::XmpData xmp;
    for (int i = 0; i < 4000; ++i)
        xmp["Xmp.vt.p" + std::to_string(i)] = "value of property " + std::to_string(i);
    std::string packet;
    Exiv2::XmpParser::encode(packet, xmp);
    ASSERT_GT(packet.size(), 65504u);

    const JpegXmp split = SplitXmp(QByteArray::fromStdString(packet), 65504);
    ASSERT_FALSE(split.main.isEmpty());
    EXPECT_LE(split.main.size(), 65504);
    Exiv2::XmpData main;
    Exiv2::XmpData extended;
    Exiv2::XmpParser::decode(main, split.main.toStdString());
    Exiv2::XmpParser::decode(extended, split.extended.toStdString());
    EXPECT_EQ(main.count() - 1 + extended.count(), 4000); // the main packet also names the extended one
    EXPECT_EQ(extended.findKey(Exiv2::XmpKey("Xmp.xmpNote.HasExtendedXMP")), extended.end());
}

TEST_F(HostilePhotos, XmpOverAMarkerOnlyByItsPaddingIsWrittenWhole)
{
    QByteArray padded = kXmp;
    padded.insert(padded.indexOf("<?xpacket end"), QByteArray(70000, ' '));
    const JpegXmp split = SplitXmp(padded, 65504);
    ASSERT_FALSE(split.main.isEmpty());
    EXPECT_TRUE(split.extended.isEmpty());
    EXPECT_TRUE(split.main.contains("Test Photographer"));
    EXPECT_FALSE(split.main.contains("HasExtendedXMP"));
}

// The XMP parser looks each property up among its siblings: 40 000 of them, under 1 MB, would keep it busy for
// minutes. Where it must parse (joining or splitting a JPEG's packets, reading a TIFF or WebP) such XMP is left out
// and said; the rest of the file's metadata is read as ever.
TEST_F(HostilePhotos, XmpThatWouldKeepTheParserBusyIsLeftOutWhereItMustBeParsed)
{
    const QByteArray busy = XmpWith(40000, XmpShape::SideBySide);
    ASSERT_LT(busy.size(), 1 << 20);
    const QImage photo = test::CoordinateImage(64, 48);
    const QByteArray profile = AdobeRgbProfile();

    // A JPEG's main packet stays as it stands. Its properties join the extended packet's in one tree: 3 000 on
    // each side are as many as 6 000 in one, and so are those of separate descriptions.
    MetadataLosses losses;
    ImageMetadata metadata;
    const QByteArray half = XmpWith(3000, XmpShape::SideBySide);
    const QByteArray described = XmpWith(12000, XmpShape::OneDescriptionEach);
    ASSERT_LT(described.size(), 1 << 20);
    for (const auto& [mainPacket, extendedPacket] :
         {std::pair {kXmp, busy}, std::pair {half, half}, std::pair {kXmp, described}}) {
        const ExtendedXmp extended = ExtendedXmpMarkers(extendedPacket);
        const QByteArray main = MainXmpNaming(extended.guid, mainPacket);
        Write("in.jpg", JpegWithMarkers(photo, ExifMarker(ExifBlock(CameraExif())) + XmpMarker(main) + extended.markers));
        losses.clear();
        metadata = ReadImageMetadata(Path("in.jpg"), &losses);
        EXPECT_EQ(losses, (MetadataLosses {{MetadataPart::Xmp, LossReason::TooComplex}}));
        EXPECT_EQ(metadata.xmp, main);
        EXPECT_FALSE(metadata.exif.isEmpty());
    }

    struct Case {
        const char* name;
        QByteArray file;
    };
    const Case cases[] = {
        {"in.tif", TiffWithTags(photo, {{700, 1, quint32(busy.size()), busy, {}}, {34675, 7, quint32(profile.size()), profile, {}}})},
        {"in.webp", WebpWithChunks(photo, RiffChunk("ICCP", profile), RiffChunk("XMP ", busy), 0x24)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write(c.name, c.file);
        losses.clear();
        metadata = ReadImageMetadata(Path(c.name), &losses);
        EXPECT_EQ(losses, (MetadataLosses {{MetadataPart::Xmp, LossReason::TooComplex}}));
        EXPECT_TRUE(metadata.xmp.isEmpty());
        EXPECT_EQ(metadata.icc, profile);
    }

    // A PNG holds it as text, unparsed, and keeps it; a JPEG, which must split it, and a TIFF, which would not be
    // read back, leave it out.
    Write("in.png", PngWithChunks(photo, PngChunk("iTXt", QByteArray("XML:com.adobe.xmp\0\0\0\0\0", 22) + busy)));
    for (const char* output : {"out.png", "out.jpg", "out.tif"}) {
        SCOPED_TRACE(output);
        ui.warnings.clear();
        Retouch("in.png", output);
        const bool kept = QString(output).endsWith("png");
        EXPECT_EQ(ui.warnings, kept ? QStringList() : QStringList {Line(IDS_METADATA_NOT_WRITTEN, IDS_PART_XMP, IDS_LOSS_TOO_COMPLEX)});
        EXPECT_EQ(Losses(output), MetadataLosses {}) << "what was written reads back";
    }
    EXPECT_EQ(ReadImageMetadata(Path("out.png"), &losses).xmp, busy);
}

// Large arrays, such as an editor's list of the documents a picture came from, cost the parser little: they are
// still joined and split.
TEST_F(HostilePhotos, XmpOfALargeArrayIsJoinedAndSplitAsEver)
{
    const ExtendedXmp extended = ExtendedXmpMarkers(XmpWith(20000, XmpShape::OneArray));
    Write("in.jpg", JpegWithMarkers(test::CoordinateImage(64, 48), XmpMarker(MainXmpNaming(extended.guid)) + extended.markers));
    EXPECT_TRUE(Losses("in.jpg").empty());
    Retouch("in.jpg", "out.jpg");
    EXPECT_TRUE(ui.warnings.isEmpty());
    MetadataLosses losses;
    const QByteArray saved = ReadImageMetadata(Path("out.jpg"), &losses).xmp;
    EXPECT_TRUE(losses.empty());
    EXPECT_TRUE(saved.contains("Test Photographer")) << saved.left(2000).constData();
    EXPECT_TRUE(saved.contains("item 19999"));
}

TEST_F(HostilePhotos, OneBrokenPartCostsOnlyItselfAndSaysSo)
{
    const QImage photo = test::CoordinateImage(64, 48);
    const QByteArray profile = AdobeRgbProfile();
    const QByteArray sound = ExifMarker(ExifBlock(CameraExif())) + XmpMarker(kXmp) + Marker(0xfe, "holiday");
    const qsizetype half = profile.size() / 2;
    struct Case {
        const char* name;
        QByteArray icc;
        QByteArray expectedIcc; // empty: left out, and reported
    };
    const Case cases[] = {
        {"chunks in reverse order", IccMarker(2, 2, profile.mid(half)) + IccMarker(1, 2, profile.left(half)), profile},
        {"padded last chunk", IccMarker(1, 2, profile.left(half)) + IccMarker(2, 2, profile.mid(half) + QByteArray(300, '\0')),
            profile},
        {"a chunk missing", IccMarker(1, 2, profile.left(half)), {}},
        {"not a profile", IccMarker(1, 1, QByteArray(500, 'j')), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write("in.jpg", JpegWithMarkers(photo, sound + c.icc));
        MetadataLosses losses;
        const ImageMetadata metadata = ReadImageMetadata(Path("in.jpg"), &losses);
        EXPECT_FALSE(metadata.exif.isEmpty());
        EXPECT_EQ(metadata.xmp, kXmp);
        EXPECT_EQ(metadata.comment, QByteArray("holiday"));
        EXPECT_EQ(metadata.icc, c.expectedIcc);
        const MetadataLosses expected = c.expectedIcc.isEmpty() ? MetadataLosses {{MetadataPart::Icc, LossReason::Damaged}}
                                                                : MetadataLosses {};
        EXPECT_EQ(losses, expected);
    }

    // voska-fill says it in one line on standard error and carries on with the rest.
    const Outcome outcome = Fill("in.jpg", "out.jpg");
    EXPECT_EQ(outcome.exitCode, 0) << qPrintable(outcome.errors);
    EXPECT_EQ(outcome.errors.trimmed(), "voska-fill: " + Line(IDS_METADATA_NOT_READ, IDS_PART_ICC, IDS_LOSS_DAMAGED, Language::English));
    test::SavedMetadata saved = test::ReadSavedMetadata(Path("out.jpg"));
    EXPECT_EQ(saved.exif["Exif.Image.Make"].toString(), "Voska Test Camera");
    EXPECT_EQ(saved.comment, QByteArray("holiday"));
}

TEST_F(HostilePhotos, LargeCompressedXmpInPngCostsOnlyItself)
{
    const QByteArray largeXmp = kXmp.left(kXmp.indexOf("</rdf:RDF>")) + "<!--" + QByteArray(30 << 20, 'x') + "-->"
        + kXmp.mid(kXmp.indexOf("</rdf:RDF>"));
    const QByteArray chunks = PngChunk("eXIf", ExifBlock(CameraExif()))
        + PngChunk("iTXt", QByteArray("XML:com.adobe.xmp\0\1\0\0\0", 22) + Zlib(largeXmp))
        + PngChunk("iCCP", QByteArray("icc\0\0", 5) + Zlib(AdobeRgbProfile()));
    Write("in.png", PngWithChunks(test::CoordinateImage(64, 48), chunks));
    MetadataLosses losses;
    const ImageMetadata metadata = ReadImageMetadata(Path("in.png"), &losses);
    EXPECT_EQ(losses, (MetadataLosses {{MetadataPart::Xmp, LossReason::OverReadLimit}}));
    EXPECT_TRUE(metadata.xmp.isEmpty());
    EXPECT_EQ(metadata.icc, AdobeRgbProfile());
    EXPECT_FALSE(metadata.exif.isEmpty());
}

TEST_F(HostilePhotos, ManyLargeProfileChunksAreReadInOnePassUpToTheBound)
{
    // 1100 full markers: 72 MB of profile, past the bound for all metadata.
    const QByteArray portion(65519, 'p');
    QByteArray markers = ExifMarker(ExifBlock(CameraExif()));
    for (int i = 0; i < 1100; ++i)
        markers += IccMarker(i % 255 + 1, 255, portion);
    Write("in.jpg", JpegWithMarkers(test::CoordinateImage(64, 48), markers));
    MetadataLosses losses;
    const ImageMetadata metadata = ReadImageMetadata(Path("in.jpg"), &losses);
    EXPECT_FALSE(metadata.exif.isEmpty());
    EXPECT_TRUE(metadata.icc.isEmpty());
    EXPECT_EQ(losses, (MetadataLosses {{MetadataPart::Icc, LossReason::OverReadLimit}}));
}

TEST_F(HostilePhotos, StrippedMetadataLeavesNothingPrivateInAnyFormat)
{
    // A PNG with GPS in ImageMagick's raw-profile text, an author and a comment; a JPEG with a wide-gamut profile.
    const QByteArray texts = TextChunk("Raw profile type exif", RawExifProfile(ExifBlock(CameraExif())))
        + TextChunk("Author", "Jane Photographer") + TextChunk("Comment", "at home, 48 8 30 N");
    Write("private.png", PngWithChunks(test::CoordinateImage(64, 48), texts));
    Write("profiled.jpg", JpegWithMarkers(test::CoordinateImage(64, 48), IccMarker(1, 1, AdobeRgbProfile())));

    for (const char* output : {"bare.png", "bare.tif", "bare.jpg"}) {
        for (const char* input : {"private.png", "profiled.jpg"}) {
            SCOPED_TRACE(std::string(input) + " -> " + output);
            const Outcome outcome = Fill(input, output, {"--strip-metadata"});
            ASSERT_EQ(outcome.exitCode, 0) << qPrintable(outcome.errors);
            QImageReader reader(Path(output));
            EXPECT_EQ(reader.textKeys(), QStringList {});
            const QImage image = reader.read();
            EXPECT_FALSE(image.colorSpace().isValid());
            test::SavedMetadata saved = test::ReadSavedMetadata(Path(output));
            // A TIFF's own tags describe its pixels; nothing of the camera's may be among them.
            EXPECT_EQ(saved.exif.findKey(Exiv2::ExifKey("Exif.GPSInfo.GPSLatitude")), saved.exif.end());
            EXPECT_EQ(saved.exif.findKey(Exiv2::ExifKey("Exif.Image.Make")), saved.exif.end());
            EXPECT_TRUE(saved.icc.isEmpty());
            EXPECT_TRUE(saved.comment.isEmpty());
        }
    }
    // The profile's effect stays: the colours are converted, not reinterpreted.
    const QImage original = QImage(Path("profiled.jpg")).convertedToColorSpace(QColorSpace::SRgb);
    const QImage bare = QImage(Path("bare.png"));
    const QRgb a = original.pixel(60, 40);
    const QRgb b = bare.pixel(60, 40);
    EXPECT_NEAR(qRed(a), qRed(b), 3);
    EXPECT_NEAR(qGreen(a), qGreen(b), 3);
}

TEST_F(HostilePhotos, OneOrientationAndNoStaleCopyAfterTurningUpright)
{
    Exiv2::ExifData twice = CameraExif();
    Exiv2::UShortValue six;
    six.read("6");
    Exiv2::UShortValue three;
    three.read("3");
    twice.add(Exiv2::ExifKey("Exif.Image.Orientation"), &six);
    twice.add(Exiv2::ExifKey("Exif.Image.Orientation"), &three);
    Write("twice.jpg", JpegWithMarkers(test::CoordinateImage(64, 48), ExifMarker(ExifBlock(twice))));

    Exiv2::ExifData turned = CameraExif();
    turned["Exif.Image.Orientation"] = uint16_t(6);
    Write("raw.png", PngWithChunks(test::CoordinateImage(64, 48),
                         TextChunk("Raw profile type exif", RawExifProfile(ExifBlock(turned)))));

    for (const char* input : {"twice.jpg", "raw.png"}) {
        for (const char* output : {"out.jpg", "out.png", "out.tif"}) {
            SCOPED_TRACE(std::string(input) + " -> " + output);
            Retouch(input, output);
            EXPECT_EQ(QImageReader(Path(output)).size(), QSize(48, 64)) << "turned by the first orientation";
            test::SavedMetadata saved = test::ReadSavedMetadata(Path(output));
            EXPECT_EQ(CountOf(saved.exif, "Exif.Image.Orientation"), 1);
            EXPECT_EQ(saved.exif["Exif.Image.Orientation"].toLong(), 1);
            EXPECT_EQ(saved.exif["Exif.Image.Make"].toString(), "Voska Test Camera");
            EXPECT_FALSE(QImageReader(Path(output)).textKeys().contains("Raw profile type exif"));
        }
    }
}

TEST_F(HostilePhotos, ATiffsProfileAndXmpTagsAreNotCopiedIntoTheExifBlock)
{
    // A second copy of a large profile inside a PNG's EXIF took half a minute to write and to read again.
    const QByteArray profile = QColorSpace(QColorSpace::DisplayP3).iccProfile();
    const QByteArray xmp = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                           "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"/></x:xmpmeta>";
    Write("tagged.tif", test::TiffWithTags(test::CoordinateImage(64, 48),
                            {{34675, 7, quint32(profile.size()), profile, {}}, {700, 1, quint32(xmp.size()), xmp, {}}}));
    for (const char* output : {"out.png", "out.jpg", "out.tif"}) {
        SCOPED_TRACE(output);
        Retouch("tagged.tif", output);
        const test::SavedMetadata saved = test::ReadSavedMetadata(Path(output));
        EXPECT_EQ(CountOf(saved.exif, "Exif.Image.InterColorProfile"), std::string(output) == "out.tif" ? 1 : 0);
        EXPECT_EQ(CountOf(saved.exif, "Exif.Image.XMLPacket"), 0);
        EXPECT_EQ(saved.icc, profile);
    }
}

// No file brings in a profile this large now, but the writer must still never wrap the markers' one-byte numbers.
TEST_F(HostilePhotos, ProfileTooLargeForJpegMarkersIsLeftOutWithAWarning)
{
    ImageMetadata metadata;
    metadata.icc = ProfileOfSize(255 * 65519 + 1000);
    QBuffer jpeg;
    jpeg.open(QIODevice::WriteOnly);
    MetadataLosses losses;
    ASSERT_TRUE(EncodeImage(test::CoordinateImage(64, 48), ImageFormatId::Jpeg, -1, metadata, jpeg, &losses));
    EXPECT_EQ(losses, (MetadataLosses {{MetadataPart::Icc, LossReason::FormatLimit}}));
    Write("out.jpg", jpeg.data());
    EXPECT_TRUE(Losses("out.jpg").empty()) << "the saved file reads back whole";
    EXPECT_TRUE(test::ReadSavedMetadata(Path("out.jpg")).icc.isEmpty());
}

TEST_F(HostilePhotos, CutOffJpegOpensWithAWarningAndTheToolRefusesItUnlessAllowed)
{
    const QByteArray jpeg = JpegOf(test::CoordinateImage(64, 48));
    Write("cut.jpg", CutOffJpeg(jpeg, 0.5));

    CVoskaDoc doc(ui);
    ASSERT_TRUE(doc.OpenDocumentFile(Path("cut.jpg")));
    ASSERT_EQ(ui.warnings.size(), 1);
    EXPECT_TRUE(ui.warnings[0].startsWith("图像文件不完整：")) << qPrintable(ui.warnings[0]);
    const QString incomplete = LoadString(IDS_IMAGE_INCOMPLETE);
    const QString share = ui.warnings[0].mid(incomplete.indexOf("%1")).section('%', 0, 0);
    EXPECT_GT(share.toInt(), 10);
    EXPECT_LT(share.toInt(), 90);
    EXPECT_TRUE(ui.errors.isEmpty());

    const Outcome refused = Fill("cut.jpg", "out.png");
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.errors.contains(LoadString(IDS_CLI_DAMAGED_REFUSED, Language::English)))
        << qPrintable(refused.errors);
    EXPECT_FALSE(QFile::exists(Path("out.png")));
    const Outcome allowed = Fill("cut.jpg", "out.png", {"--allow-damaged"});
    EXPECT_EQ(allowed.exitCode, 0) << qPrintable(allowed.errors);
    EXPECT_TRUE(allowed.errors.contains("incomplete")) << qPrintable(allowed.errors);

    // A sound file says nothing.
    ui.warnings.clear();
    Write("sound.jpg", jpeg);
    ASSERT_TRUE(doc.OpenDocumentFile(Path("sound.jpg")));
    EXPECT_TRUE(ui.warnings.isEmpty());
}

// Each scan of a progressive file refines every row, so what is missing is the rows the interrupted scan did not
// reach: grey in the first scan, coarse after it.
TEST_F(HostilePhotos, CutOffProgressiveJpegReportsTheRowsItsLastScanMissed)
{
    const QByteArray jpeg = JpegOf(test::CoordinateImage(256, 192), true);
    const qsizetype firstScan = jpeg.indexOf("\xff\xda");
    const qsizetype secondScan = jpeg.indexOf("\xff\xda", firstScan + 2);
    const qsizetype lastScan = jpeg.lastIndexOf("\xff\xda");
    ASSERT_GT(lastScan, secondScan);
    struct Case {
        const char* name;
        qsizetype length;
        unsigned line;
        int least; // per cent
        int most;
    };
    const Case cases[] = {
        {"in the first scan", (firstScan + secondScan) / 2, IDS_IMAGE_INCOMPLETE, 10, 90},
        {"between scans", secondScan, IDS_IMAGE_INCOMPLETE_COARSE, 1, 1},
        {"in the last scan", (lastScan + jpeg.size()) / 2, IDS_IMAGE_INCOMPLETE_COARSE, 10, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write("cut.jpg", jpeg.left(c.length));
        ui.warnings.clear();
        CVoskaDoc doc(ui);
        ASSERT_TRUE(doc.OpenDocumentFile(Path("cut.jpg")));
        ASSERT_EQ(ui.warnings.size(), 1);
        const QString line = LoadString(c.line);
        const qsizetype at = line.indexOf("%1");
        ASSERT_EQ(ui.warnings[0].left(at), line.left(at));
        const int share = ui.warnings[0].mid(at).section('%', 0, 0).toInt();
        EXPECT_GE(share, c.least);
        EXPECT_LE(share, c.most);
        EXPECT_TRUE(doc.m_damaged);
    }
}

// TIFF and WebP metadata go to libraries that load them whole, the pixel decoders included: past the bound nothing
// of them is loaded, and the picture still opens. Directories and chunks pointing past the end cost nothing.
TEST_F(HostilePhotos, TiffAndWebpMetadataPastTheBoundAreLeftOutBeforeAnyReaderLoadsThem)
{
    const QImage photo = test::CoordinateImage(64, 48);
    const QByteArray large(kMaxMetadataBytes + 1024, 'm');
    const QByteArray profile = ProfileOfSize(large.size());
    const auto notRead = [](std::initializer_list<unsigned> parts) {
        QStringList lines;
        for (unsigned part : parts)
            lines << Line(IDS_METADATA_NOT_READ, part, IDS_LOSS_OVER_READ_LIMIT);
        return lines;
    };
    struct Case {
        const char* name;
        QByteArray file;
        QStringList warnings;
    };
    const Case cases[] = {
        {"xmp.tif", TiffWithTags(photo, {{700, 1, quint32(large.size()), large, {}}}),
         notRead({IDS_PART_EXIF, IDS_PART_XMP})},
        {"icc.tif", TiffWithTags(photo, {{34675, 7, quint32(profile.size()), profile, {}}}),
         notRead({IDS_PART_EXIF, IDS_PART_ICC})},
        {"shorts.tif", TiffWithTags(photo, {{33432, 3, quint32(large.size() / 2), large, {}}}),
         notRead({IDS_PART_EXIF})},
        {"far.tif", TiffWithTags(photo, {{700, 1, 0x7fffffff, {}, 0x10}, {34675, 7, 0x7fffffff, {}, 0xfffffff0u}}), {}},
        {"chained.tif", TiffWithTags(photo, {}, 20000), {}},
        {"xmp.webp", WebpWithChunks(photo, {}, RiffChunk("XMP ", large), 0x04), notRead({IDS_PART_XMP})},
        {"icc.webp", WebpWithChunks(photo, RiffChunk("ICCP", profile), {}, 0x20), notRead({IDS_PART_ICC})},
        {"exif.webp", WebpWithChunks(photo, {}, RiffChunk("EXIF", large), 0x08), notRead({IDS_PART_EXIF})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write(c.name, c.file);
        ui.warnings.clear();
        Retouch(c.name, "out.tif");
        EXPECT_EQ(ui.warnings, c.warnings);
        EXPECT_EQ(QImageReader(Path("out.tif")).size(), photo.size());
    }
}

TEST_F(HostilePhotos, LargeExifKeepsEveryTagWhereTheFormatHasRoom)
{
    Exiv2::ExifData exif = CameraExif();
    exif["Exif.Image.ImageDescription"] = std::string(70000, 'd');
    exif["Exif.Photo.UserComment"] = std::string(30000, 'u');
    Write("in.png", PngWithChunks(test::CoordinateImage(64, 48), PngChunk("eXIf", [&] {
        Exiv2::MemIo io;
        Exiv2::TiffParser::encode(io, nullptr, 0, Exiv2::littleEndian, exif, Exiv2::IptcData(), Exiv2::XmpData());
        return QByteArray(reinterpret_cast<const char*>(io.mmap()), qsizetype(io.size()));
    }())));
    for (const char* output : {"out.png", "out.tif"}) {
        SCOPED_TRACE(output);
        Retouch("in.png", output);
        test::SavedMetadata saved = test::ReadSavedMetadata(Path(output));
        EXPECT_EQ(saved.exif["Exif.Image.ImageDescription"].toString().size(), 70000u);
        EXPECT_EQ(saved.exif["Exif.GPSInfo.GPSLatitude"].toString(), "48/1 8/1 30/1");
    }
    EXPECT_TRUE(ui.warnings.isEmpty());
    // A JPEG marker does not have the room: the large tags give way, and that is said.
    Retouch("in.png", "out.jpg");
    EXPECT_EQ(ui.warnings, QStringList {Line(IDS_METADATA_NOT_WRITTEN, IDS_PART_EXIF, IDS_LOSS_FORMAT_LIMIT)});
    test::SavedMetadata saved = test::ReadSavedMetadata(Path("out.jpg"));
    EXPECT_EQ(saved.exif["Exif.GPSInfo.GPSLatitude"].toString(), "48/1 8/1 30/1");
}

TEST_F(HostilePhotos, ProfilesAreCheckedAndKeptWithTheChunksBesideThem)
{
    // A PNG whose iCCP is no profile, beside gAMA and cHRM.
    QByteArray chrm(32, '\0');
    const quint32 primaries[8] = {31270, 32900, 64000, 33000, 30000, 60000, 15000, 6000};
    for (int i = 0; i < 8; ++i)
        qToBigEndian<quint32>(primaries[i], chrm.data() + 4 * i);
    QByteArray gama(4, '\0');
    qToBigEndian<quint32>(45455, gama.data());
    Write("junk.png", PngWithChunks(test::CoordinateImage(64, 48),
                          PngChunk("gAMA", gama) + PngChunk("cHRM", chrm)
                              + PngChunk("iCCP", QByteArray("icc\0\0", 5) + Zlib(QByteArray(400, '\0')))));
    Retouch("junk.png", "out.jpg");
    EXPECT_EQ(ui.warnings, QStringList {Line(IDS_METADATA_NOT_READ, IDS_PART_ICC, IDS_LOSS_DAMAGED)});
    EXPECT_TRUE(test::ReadSavedMetadata(Path("out.jpg")).icc.isEmpty());
    MetadataLosses losses;
    const ImageMetadata metadata = ReadImageMetadata(Path("junk.png"), &losses);
    EXPECT_EQ(metadata.colorimetry.gamma, 45455);
    ASSERT_TRUE(metadata.colorimetry.primaries.has_value());
    EXPECT_EQ((*metadata.colorimetry.primaries)[2], 64000);

    // A grey JPEG with a colour profile becomes a colour PNG with that profile.
    Write("grey.jpg", JpegWithMarkers(test::CoordinateImage(64, 48).convertToFormat(QImage::Format_Grayscale8),
                          IccMarker(1, 1, AdobeRgbProfile())));
    ui.warnings.clear();
    Retouch("grey.jpg", "grey.png");
    EXPECT_TRUE(ui.warnings.isEmpty());
    EXPECT_EQ(test::ReadSavedMetadata(Path("grey.png")).icc, AdobeRgbProfile());
}

// libpng refuses a grey profile for a colour picture; the gamma and primaries beside it still say what the colours
// mean, and stay.
TEST_F(HostilePhotos, AProfileThePngCannotHoldLeavesTheGammaAndPrimariesBesideIt)
{
    QByteArray chrm(32, '\0');
    const quint32 primaries[8] = {31270, 32900, 64000, 33000, 30000, 60000, 15000, 6000};
    for (int i = 0; i < 8; ++i)
        qToBigEndian<quint32>(primaries[i], chrm.data() + 4 * i);
    QByteArray gama(4, '\0');
    qToBigEndian<quint32>(45455, gama.data());
    QByteArray grey = AdobeRgbProfile();
    grey.replace(16, 4, "GRAY");
    Write("grey-profile.png", PngWithChunks(test::CoordinateImage(64, 48),
                                  PngChunk("gAMA", gama) + PngChunk("cHRM", chrm)
                                      + PngChunk("iCCP", QByteArray("icc\0\0", 5) + Zlib(grey))));
    Retouch("grey-profile.png", "out.png");
    MetadataLosses losses;
    const ImageMetadata saved = ReadImageMetadata(Path("out.png"), &losses);
    EXPECT_TRUE(saved.icc.isEmpty());
    EXPECT_EQ(saved.colorimetry.gamma, 45455);
    ASSERT_TRUE(saved.colorimetry.primaries.has_value());
    EXPECT_EQ((*saved.colorimetry.primaries)[2], 64000);
    EXPECT_EQ(ui.warnings.size(), 1) << qPrintable(ui.warnings.join('\n'));
}

TEST_F(HostilePhotos, CommentsAndMalformedXmpAreNotCutOrDroppedSilently)
{
    Write("comment.jpg", JpegWithMarkers(test::CoordinateImage(64, 48), Marker(0xfe, QByteArray("caf\xe9\0au lait\0", 14))));
    Retouch("comment.jpg", "comment.png");
    EXPECT_EQ(QImageReader(Path("comment.png")).text("Comment"), QString::fromUtf8("café au lait"));

    // Too large for one marker and not well-formed, so it cannot be split: left out of a JPEG, with a warning.
    const QByteArray malformed = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF>" + QByteArray(70000, 'm');
    Write("xmp.png", PngWithChunks(test::CoordinateImage(64, 48),
                         PngChunk("iTXt", QByteArray("XML:com.adobe.xmp\0\0\0\0\0", 22) + malformed)));
    ui.warnings.clear();
    Retouch("xmp.png", "xmp.jpg");
    EXPECT_EQ(ui.warnings, QStringList {Line(IDS_METADATA_NOT_WRITTEN, IDS_PART_XMP, IDS_LOSS_CANNOT_SPLIT)});
}
