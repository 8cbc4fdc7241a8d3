// A retouched photo keeps what it carried: EXIF, XMP, colour profile, comment, PNG colorimetry and transparency.
#include "framework/imageio/ImageMetadata.h"
#include "RecordingUi.h"
#include "RetouchFile.h"
#include "SavedMetadata.h"
#include "TestImages.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <csetjmp>
#include <cstdio>
#include <exiv2/exiv2.hpp>
#include <gtest/gtest.h>
#include <map>
#include <png.h>

using namespace voska;
using test::AdobeRgbProfile;
using test::kXmp;

namespace {


// The wide-gamut profile grown past what one JPEG marker holds, as profiles with large lookup tables are.
QByteArray LargeProfile()
{
    // Adding at the end leaves the offsets in the profile's tag table valid. A JPEG marker segment
    // holds at most 65533 bytes after its length field, so the 70000 added bytes alone force a
    // split.
    QByteArray profile = AdobeRgbProfile() + QByteArray(70000, '\0');
    // An ICC profile opens with its own length as a big-endian 32-bit number. Exiv2 compares it
    // with the length of the data and refuses a profile where the two differ.
    qToBigEndian<quint32>(quint32(profile.size()), profile.data()); // the size the profile's header gives
    return profile;
}

// An XMP packet about three times what one JPEG marker holds, in properties of every size.
QByteArray LargeXmp()
{
    // Each large value fits one marker by itself, but no two of them do: even the smallest pair
    // makes 30000 + 40000 = 70000 bytes. A writer therefore has to move properties out of the main
    // packet.
    Exiv2::XmpData xmp;
    xmp["Xmp.dc.creator"] = "Test Photographer";
    xmp["Xmp.photoshop.Headline"] = std::string(60000, 'h');
    xmp["Xmp.photoshop.Instructions"] = std::string(50000, 'i');
    xmp["Xmp.photoshop.Credit"] = std::string(40000, 'c');
    xmp["Xmp.photoshop.City"] = std::string(30000, 'y');
    xmp["Xmp.xmp.Label"] = "retouch";
    std::string packet;
    Exiv2::XmpParser::encode(packet, xmp);
    return QByteArray::fromStdString(packet);
}

// Reduces a packet to its keys and values, so two packets compare equal even when their order,
// padding or namespace prefixes were written differently.
std::map<std::string, std::string> XmpProperties(const QByteArray& packet)
{
    Exiv2::XmpData xmp;
    Exiv2::XmpParser::decode(xmp, packet.toStdString());
    std::map<std::string, std::string> properties;
    for (const Exiv2::Xmpdatum& datum : xmp)
        properties[datum.key()] = datum.toString();
    return properties;
}

// A PNG whose eXIf chunk (which Qt's reader does not apply) says the picture is stored turned a quarter.
void WritePngWithExif(const QImage& image, const QString& path, const Exiv2::ExifData& exif)
{
    Exiv2::Blob block;
    // With no earlier block to update (null, 0), Exiv2 builds a new TIFF structure. That is the
    // form an eXIf chunk takes, without the "Exif" prefix a JPEG marker needs.
    Exiv2::ExifParser::encode(block, nullptr, 0, Exiv2::bigEndian, exif);
    // RGB888 keeps red, green and blue bytes in the order PNG wants. Qt may pad its rows, so the
    // loop below asks for the start of each row instead of stepping through the buffer.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    std::FILE* file = std::fopen(QFile::encodeName(path).constData(), "wb");
    // A failed ASSERT leaves just this helper, and the calling test goes on.
    ASSERT_TRUE(file);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(rgb.width()), png_uint_32(rgb.height()), 8, PNG_COLOR_TYPE_RGB,
        PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The chunk has to be set before png_write_info, which writes it ahead of the pixels.
    png_set_eXIf_1(png, info, png_uint_32(block.size()), block.data());
    png_write_info(png, info);
    for (int y = 0; y < rgb.height(); ++y)
        png_write_row(png, rgb.constScanLine(y));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

// Encodes in memory, because Exiv2 takes the thumbnail as a finished JPEG stream.
QByteArray JpegBytes(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "jpeg", 90);
    return bytes;
}

// Everything a camera puts into a photo, stored turned a quarter (orientation 6), with a thumbnail.
void AddCameraMetadata(const QString& path)
{
    // The file must already hold a picture. Exiv2 changes its metadata and leaves the pixels as
    // they are, so the picture stays 64 x 48 while the tag below says it is to be shown turned.
    auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
    image->readMetadata();
    Exiv2::ExifData& exif = image->exifData();
    exif["Exif.Image.Make"] = "Voska Test Camera";
    exif["Exif.Image.Model"] = "VT-1";
    // The C++ type picks the EXIF type: uint16_t gives the SHORT that Orientation calls for, where
    // a plain int would be stored as a signed LONG.
    exif["Exif.Image.Orientation"] = uint16_t(6);
    exif["Exif.Photo.DateTimeOriginal"] = "2024:05:17 10:11:12";
    exif["Exif.Photo.ExposureTime"] = Exiv2::URational(1, 250);
    // The stored size, before the turn. A save that turns the pixels has to swap the two numbers,
    // 64 x 48 to 48 x 64.
    exif["Exif.Photo.PixelXDimension"] = uint32_t(64);
    exif["Exif.Photo.PixelYDimension"] = uint32_t(48);
    exif["Exif.GPSInfo.GPSLatitudeRef"] = "N";
    // Three rationals for degrees, minutes and seconds: 48, 8 and 30.
    exif["Exif.GPSInfo.GPSLatitude"] = "48/1 8/1 30/1";
    const QByteArray thumbnail = JpegBytes(test::CoordinateImage(16, 12));
    // Adds the Exif.Thumbnail tags, which the first test then expects to be gone after a save.
    Exiv2::ExifThumb(exif).setJpegThumbnail(reinterpret_cast<const Exiv2::byte*>(thumbnail.constData()), long(thumbnail.size()));
    image->setXmpPacket(kXmp.toStdString());
    // Makes Exiv2 write the packet text as given instead of encoding a new one from the decoded
    // properties.
    image->writeXmpFromPacket(true);
    const QByteArray icc = AdobeRgbProfile();
    Exiv2::DataBuf profile(reinterpret_cast<const Exiv2::byte*>(icc.constData()), long(icc.size()));
    image->setIccProfile(profile);
    image->setComment("holiday, before the retouch");
    image->writeMetadata();
}

// The tags a save rewrites: the ones that describe the stored pixels, the thumbnail, and the offsets of sub-IFDs.
bool IsReplacedOnSave(const std::string& key)
{
    // rfind with position 0 can match at the start alone, so it tests for a prefix. The three tags
    // at the end hold positions inside the EXIF block, which move whenever the block is laid out
    // anew.
    return key == "Exif.Image.Orientation" || key == "Exif.Photo.PixelXDimension" || key == "Exif.Photo.PixelYDimension"
        || key.rfind("Exif.Thumbnail.", 0) == 0 || key == "Exif.Image.ExifTag" || key == "Exif.Image.GPSTag"
        || key == "Exif.Photo.InteroperabilityTag";
}

// GoogleTest builds a new fixture object for each test, so each one gets its own empty folder,
// deleted when the fixture is destroyed. File names can thus repeat from test to test.
class PhotoMetadata : public testing::Test {
protected:
    QTemporaryDir dir;
    test::RecordingUi ui;

    QString Path(const QString& name) const { return dir.filePath(name); }

    // Opens, fills the rectangle and saves, as voska-fill does.
    void Retouch(const QString& input, const QString& output, const ImageRect& rect)
    {
        // A fixed seed keeps the fill's random choices from varying between runs.
        FillJobOptions options;
        options.seed = 1;
        ASSERT_TRUE(test::RetouchFile(ui, input, output, rect, options));
    }
};

} // namespace

TEST_F(PhotoMetadata, CameraDataProfileAndXmpSurviveEveryFormatThatHoldsThem)
{
    test::WriteImage(test::CoordinateImage(64, 48), Path("camera.jpg"), "jpeg");
    AddCameraMetadata(Path("camera.jpg"));
    // The reference is read back from the file, not taken from the values set above, so both sides
    // of the comparison have gone through Exiv2. The two assertions after it make sure there is
    // something to lose; otherwise two empty results would pass as equal.
    const test::SavedMetadata original = test::ReadSavedMetadata(Path("camera.jpg"));
    ASSERT_EQ(original.icc, AdobeRgbProfile());
    ASSERT_TRUE(original.xmp.contains("Test Photographer"));

    for (const char* name : {"out.jpg", "out.png", "out.tif"}) {
        SCOPED_TRACE(name);
        Retouch(Path("camera.jpg"), Path(name), {20, 20, 8, 8});
        // Not const, because operator[] on ExifData adds a missing key. A tag the save dropped
        // then reads as -1 through toLong and fails the checks below.
        test::SavedMetadata saved = test::ReadSavedMetadata(Path(name));
        // QImageReader does not apply the orientation unless asked to, so this is the size of the
        // pixels in the file.
        EXPECT_EQ(QImageReader(Path(name)).size(), QSize(48, 64)); // stored upright
        // The pixels are already turned; a 6 left here would make viewers turn them a second time.
        EXPECT_EQ(saved.exif["Exif.Image.Orientation"].toLong(), 1);
        EXPECT_EQ(saved.exif["Exif.Photo.PixelXDimension"].toLong(), 48);
        EXPECT_EQ(saved.exif["Exif.Photo.PixelYDimension"].toLong(), 64);
        EXPECT_EQ(Exiv2::ExifThumbC(saved.exif).copy().size_, 0) << "a thumbnail of the old pixels";
        // The comparison runs from the original to the saved file, so tags the output has in
        // addition, such as those describing a TIFF's own layout, do no harm.
        for (const Exiv2::Exifdatum& tag : original.exif) {
            if (IsReplacedOnSave(tag.key()))
                continue;
            const auto found = saved.exif.findKey(Exiv2::ExifKey(tag.key()));
            // ASSERT rather than EXPECT, since the next line dereferences the iterator.
            ASSERT_NE(found, saved.exif.end()) << tag.key();
            EXPECT_EQ(found->toString(), tag.toString()) << tag.key();
        }
        EXPECT_EQ(saved.icc, original.icc);
        EXPECT_EQ(saved.xmp, original.xmp);
    }
    // Checked for the JPEG alone, outside the loop over the formats.
    EXPECT_EQ(test::ReadSavedMetadata(Path("out.jpg")).comment, QByteArray("holiday, before the retouch"));
}

TEST_F(PhotoMetadata, StrippedOnRequestAndDroppedWhereTheFormatHoldsNone)
{
    test::WriteImage(test::CoordinateImage(64, 48), Path("camera.jpg"), "jpeg");
    AddCameraMetadata(Path("camera.jpg"));
    QProcess process;
    // Runs the command-line program as a separate process, so its parsing of the switch is tested
    // together with the save.
    process.start(VOSKA_FILL_PATH, {Path("camera.jpg"), Path("bare.jpg"), "--rect", "20,20,8,8", "--quiet", "--strip-metadata"});
    ASSERT_TRUE(process.waitForFinished(60000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().constData();
    const test::SavedMetadata bare = test::ReadSavedMetadata(Path("bare.jpg"));
    EXPECT_TRUE(bare.exif.empty());
    EXPECT_TRUE(bare.xmp.isEmpty());
    EXPECT_TRUE(bare.icc.isEmpty());
    EXPECT_TRUE(bare.comment.isEmpty());
    // With the orientation tag gone, the picture can look right only if the pixels themselves were
    // turned.
    EXPECT_EQ(QImageReader(Path("bare.jpg")).size(), QSize(48, 64));

    for (const char* name : {"out.bmp", "out.gif"}) {
        // Retouch asserts that the job succeeds, so metadata the format cannot take must not make
        // the save fail.
        Retouch(Path("camera.jpg"), Path(name), {20, 20, 8, 8});
        EXPECT_EQ(QImageReader(Path(name)).size(), QSize(48, 64)) << name;
    }
}

TEST_F(PhotoMetadata, LargeProfileAndXmpSpreadOverSeveralJpegMarkersAndComeBack)
{
    test::WriteImage(test::CoordinateImage(64, 48), Path("large.png"), "png");
    {
        // The inner block closes Exiv2's image before Retouch opens the file. The input is a PNG
        // because its chunks are not bound to the 64 KB of a JPEG marker.
        auto image = Exiv2::ImageFactory::open(QFile::encodeName(Path("large.png")).toStdString());
        const QByteArray icc = LargeProfile();
        Exiv2::DataBuf profile(reinterpret_cast<const Exiv2::byte*>(icc.constData()), long(icc.size()));
        image->setIccProfile(profile);
        image->setXmpPacket(LargeXmp().toStdString());
        image->writeXmpFromPacket(true);
        image->writeMetadata();
    }
    const auto properties = XmpProperties(LargeXmp());

    Retouch(Path("large.png"), Path("out.jpg"), {20, 20, 8, 8});
    const test::SavedMetadata jpeg = test::ReadSavedMetadata(Path("out.jpg"));
    // The pieces must come back in order and without gaps, as this compares the whole profile byte
    // by byte.
    EXPECT_EQ(jpeg.icc, LargeProfile());
    // A segment's length field counts itself, which leaves 65535 - 2 = 65533 bytes; the 29-byte
    // XMP identifier in front of the packet brings that down to 65504.
    EXPECT_LE(jpeg.xmp.size(), 65504) << "the main packet fits one marker";
    // This property in the main packet refers to the extended part stored in further markers.
    EXPECT_TRUE(jpeg.xmp.contains("HasExtendedXMP"));
    MetadataLosses losses;
    // Exiv2 hands back the main packet alone, so the program's own reader has to join the parts.
    // Equal maps also mean that HasExtendedXMP was taken out again, as it would be one key too
    // many.
    EXPECT_EQ(XmpProperties(ReadImageMetadata(Path("out.jpg"), &losses).xmp), properties);
    EXPECT_TRUE(losses.empty());

    // Read back from the JPEG, the whole packet goes on into a PNG.
    Retouch(Path("out.jpg"), Path("again.png"), {30, 20, 8, 8});
    // A PNG holds the packet in one piece, so here Exiv2's reading is enough to compare all
    // properties.
    const test::SavedMetadata png = test::ReadSavedMetadata(Path("again.png"));
    EXPECT_EQ(png.icc, LargeProfile());
    EXPECT_EQ(XmpProperties(png.xmp), properties);
}

TEST_F(PhotoMetadata, PngExifOrientationTurnsThePictureUprightAsAJpegIs)
{
    Exiv2::ExifData exif;
    exif["Exif.Image.Make"] = "Voska Test Camera";
    exif["Exif.Image.Orientation"] = uint16_t(6);
    exif["Exif.Photo.DateTimeOriginal"] = "2024:05:17 10:11:12";
    // The stored picture is 64 wide and 48 high; orientation 6 asks for a quarter turn clockwise
    // when it is shown.
    WritePngWithExif(test::CoordinateImage(64, 48), Path("turned.png"), exif);

    for (const char* name : {"upright.png", "upright.jpg"}) {
        SCOPED_TRACE(name);
        Retouch(Path("turned.png"), Path(name), {20, 20, 8, 8});
        test::SavedMetadata saved = test::ReadSavedMetadata(Path(name));
        EXPECT_EQ(saved.exif["Exif.Image.Orientation"].toLong(), 1);
        EXPECT_EQ(saved.exif["Exif.Image.Make"].toString(), "Voska Test Camera");
        EXPECT_EQ(saved.exif["Exif.Photo.DateTimeOriginal"].toString(), "2024:05:17 10:11:12");
        const QImage upright = QImage(Path(name)).convertToFormat(QImage::Format_RGB32);
        // Stops before pixel() is asked for positions outside the picture.
        ASSERT_EQ(upright.size(), QSize(48, 64));
        if (QByteArray(name).endsWith(".png")) { // a quarter turn clockwise: the stored left column is the top row
            // The upright pixel (x, y) comes from the stored pixel (y, 47 - x), and the expected
            // red and green are that pixel's x and y. So (0, 0) comes from (0, 47), (47, 0) from
            // (0, 0), and (0, 63) from (63, 47). The JPEG is left out because its compression
            // shifts colours, and the corners lie well away from the filled rectangle.
            EXPECT_EQ(upright.pixel(0, 0), qRgb(0, 47, 23));
            EXPECT_EQ(upright.pixel(47, 0), qRgb(0, 0, 0));
            EXPECT_EQ(upright.pixel(0, 63), qRgb(63, 47, 55));
        }
    }
}

TEST_F(PhotoMetadata, ExifTooLargeForAJpegMarkerLosesItsLargeTagsOnly)
{
    test::WriteImage(test::CoordinateImage(64, 48), Path("large.tif"), "tiff");
    {
        auto image = Exiv2::ImageFactory::open(QFile::encodeName(Path("large.tif")).toStdString());
        // To Exiv2 a TIFF's size and strip tags are EXIF data like the rest, so they are read
        // first and the new tags join them.
        image->readMetadata();
        Exiv2::ExifData& exif = image->exifData();
        exif["Exif.Image.Make"] = "Voska Test Camera";
        exif["Exif.Image.Model"] = "VT-1";
        exif["Exif.Photo.DateTimeOriginal"] = "2024:05:17 10:11:12";
        exif["Exif.GPSInfo.GPSLatitude"] = "48/1 8/1 30/1";
        // This one value is larger than a marker's 65533 bytes. EXIF has no standard way to go on
        // in a second marker, as a profile or XMP does, so the tag cannot be kept in a JPEG.
        exif["Exif.Image.ImageDescription"] = std::string(70000, 'd');
        image->writeMetadata();
    }
    Retouch(Path("large.tif"), Path("out.jpg"), {20, 20, 8, 8});
    test::SavedMetadata saved = test::ReadSavedMetadata(Path("out.jpg"));
    // The small tags come from the main, Exif and GPS directories, which shows that none of these
    // is dropped as a whole along with the large tag.
    EXPECT_EQ(saved.exif["Exif.Image.Make"].toString(), "Voska Test Camera");
    EXPECT_EQ(saved.exif["Exif.Image.Model"].toString(), "VT-1");
    EXPECT_EQ(saved.exif["Exif.Photo.DateTimeOriginal"].toString(), "2024:05:17 10:11:12");
    EXPECT_EQ(saved.exif["Exif.GPSInfo.GPSLatitude"].toString(), "48/1 8/1 30/1");
    EXPECT_EQ(saved.exif.findKey(Exiv2::ExifKey("Exif.Image.ImageDescription")), saved.exif.end());
}
