// Opening and saving image files: formats, encoders, failures and bad input.
#include "document/VoskaDoc.h"
#include "HistorySteps.h"
#include "framework/imageio/ImageCodecs.h"
#include "RecordingUi.h"
#include "RefuseThreads.h"
#include "TestImages.h"

#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace voska;

namespace {

// Writes picture files, opens and saves them through a document, and reads the results back with
// Qt's own readers as an independent measure. Each test gets an empty temporary folder and a
// document whose messages collect in ui.errors. OpenPhoto is the usual start: it writes a picture
// as photo.png and opens it. For files Qt would not write, the helpers assemble PNG chunks and an
// EXIF marker byte by byte, and FailingWriter takes the place of the document's file writer. The
// tests of PNG filtering with and without threads skip the document and call EncodeImage directly.
class ImageFiles : public testing::Test {
protected:
    QTemporaryDir dir;
    // Has to come before doc, which is constructed with a reference to it.
    test::RecordingUi ui;
    CVoskaDoc doc {ui};

    QString Path(const QString& name) const { return dir.filePath(name); }
    // A file that cannot be opened gives an empty array, the same as an empty file.
    QByteArray Bytes(const QString& name) const
    {
        QFile file(Path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void WriteBytes(const QString& name, const QByteArray& bytes) const
    {
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // Writes photo.png again on each call, so a second call in a test opens another picture in the
    // same document. A failed assertion in here ends this helper, not the calling test.
    void OpenPhoto(const QImage& image = test::CoordinateImage(40, 30))
    {
        test::WriteImage(image, Path("photo.png"), "png");
        ASSERT_TRUE(doc.OpenDocumentFile(Path("photo.png")));
    }
};

// The CRC-32 that PNG requires at the end of each chunk, worked out bit by bit: it starts from all
// ones and the result is inverted. A reader would reject the handmade chunks if this were wrong.
quint32 Crc32(const QByteArray& data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (char c : data) {
        // The cast matters where char is signed: a byte such as 0x89 would otherwise be extended
        // with ones and disturb the upper 24 bits.
        crc ^= quint8(c);
        // Subtracting the lowest bit from 0 gives a mask of all ones or all zeros, so the
        // polynomial is applied just when the bit shifted out was 1.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray PngChunk(const char* type, const QByteArray& payload)
{
    // Type and payload are joined because the checksum covers both, while the length written first
    // counts the payload alone.
    QByteArray body = QByteArray(type) + payload;
    QByteArray chunk;
    // QDataStream writes big-endian by default, the byte order PNG uses. writeRawData adds no
    // length of its own, as streaming the QByteArray would.
    QDataStream out(&chunk, QIODevice::WriteOnly);
    out << quint32(payload.size());
    out.writeRawData(body.constData(), int(body.size()));
    out << Crc32(body);
    return chunk;
}

// A PNG whose header claims a picture far too large to decode.
QByteArray HugePngHeader()
{
    QByteArray ihdr;
    QDataStream out(&ihdr, QIODevice::WriteOnly);
    // 60000 x 60000 is 3600 million pixels, well above the 536 million in the expected message.
    // The image data that follows is just 16 zero bytes, so the refusal has to come from the
    // header.
    out << quint32(60000) << quint32(60000) << quint8(8) << quint8(2) << quint8(0) << quint8(0) << quint8(0);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", ihdr) + PngChunk("IDAT", QByteArray(16, '\0'))
        + PngChunk("IEND", {});
}

// An EXIF marker with nothing but the orientation tag.
QByteArray OrientationMarker(int orientation)
{
    QByteArray marker = QByteArray::fromHex("ffe100224578696600004d4d002a00000008000101120003000000010006000000000000");
    // The orientations 1 to 8 fit in this one byte; the rest of the marker is the same for all of
    // them.
    marker[29] = char(orientation);
    return marker;
}

// A writer whose write or commit fails after the content was produced.
class FailingWriter : public FileWriter {
public:
    // Runs the producer into memory, so the encoder does its full work, then reports failure
    // without touching the path.
    bool Write(const QString&, const std::function<bool(QIODevice&)>& produce) override
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        produce(buffer);
        return false;
    }
};

} // namespace

TEST_F(ImageFiles, OpenMakesPositionZeroAndMasks)
{
    OpenPhoto();
    ASSERT_NE(doc.CurrentImage(), nullptr);
    // The document chooses its own pixel format on opening, so the expected picture is converted
    // to that format before comparing.
    EXPECT_EQ(doc.CurrentImage()->Image(), test::CoordinateImage(40, 30).convertToFormat(doc.CurrentImage()->GetPixelFormat()));
    // Opening also makes both masks, with 8 bits a pixel and the size of the picture.
    ASSERT_TRUE(doc.m_targetMask && doc.m_sourceMask);
    EXPECT_EQ(doc.m_targetMask->GetPixelFormat(), PixelFormat8bppIndexed);
    EXPECT_EQ(doc.m_targetMask->Image().size(), QSize(40, 30));
    EXPECT_EQ(doc.GetTitle(), QString("photo.png"));
    EXPECT_FALSE(doc.IsModified());
}

TEST_F(ImageFiles, SaveChoosesEncoderByExtension)
{
    OpenPhoto();
    struct Case {
        const char* name;
        const char* format; // written format, or nullptr when nothing may be written
        bool unknownMessage;
    };
    // Case does not matter, and the beginning of a known extension is enough: "pn" saves as PNG
    // and "jp" as JPEG. A name ending in a dot saves as BMP. The dot in "folder.b/photo" belongs
    // to the folder, so that name has no extension and is refused like "nodot".
    const Case cases[] = {
        {"a.png", "png", false}, {"a.bmp", "bmp", false}, {"a.jpg", "jpeg", false},
        {"a.JPEG", "jpeg", false}, {"a.jpe", "jpeg", false}, {"a.jfif", "jpeg", false},
        {"a.gif", "gif", false}, {"a.tif", "tiff", false}, {"a.pn", "png", false},
        {"a.jp", "jpeg", false}, {"a.", "bmp", false}, {"a.xyz", nullptr, true},
        {"folder.b/photo", nullptr, true}, {"nodot", nullptr, true},
    };
    // The folder must exist, or the save into it would fail for lack of a folder and not for lack
    // of an extension.
    QDir(dir.path()).mkdir("folder.b");
    for (const Case& c : cases) {
        // Messages pile up in ui, so they are cleared to compare exactly those of this case.
        ui.errors.clear();
        const bool saved = doc.OnSaveDocument(Path(c.name));
        EXPECT_EQ(saved, c.format != nullptr) << c.name;
        // The reader looks at the bytes written, so a.pn is shown to hold a PNG although its name
        // does not say so. For a refused name no file may appear at all.
        if (c.format)
            EXPECT_EQ(QImageReader(Path(c.name)).format(), QByteArray(c.format)) << c.name;
        else
            EXPECT_FALSE(QFile::exists(Path(c.name))) << c.name;
        EXPECT_EQ(ui.errors, c.unknownMessage ? QStringList {"未知的图像格式！"} : QStringList {}) << c.name;
    }
}

TEST_F(ImageFiles, JpegKeepsFullChromaResolution)
{
    // Alternating red and green columns: halved chroma would mix them into brown.
    QImage stripes(32, 16, QImage::Format_RGB32);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x)
            stripes.setPixel(x, y, x % 2 ? qRgb(0, 200, 0) : qRgb(200, 0, 0));
    OpenPhoto(stripes);
    ASSERT_TRUE(doc.OnSaveDocument(Path("s.jpg")));
    const QImage back(Path("s.jpg"));
    // Columns 8 to 11 lie away from the edges. Even ones must stay red and odd ones green, near
    // 200 with the other channel near 0. Averaging two neighbours would put both channels near 100
    // and fail both limits, while ordinary JPEG loss passes.
    for (int x = 8; x < 12; ++x) {
        const QRgb c = back.pixel(x, 8);
        EXPECT_GT(x % 2 ? qGreen(c) : qRed(c), 150) << x;
        EXPECT_LT(x % 2 ? qRed(c) : qGreen(c), 60) << x;
    }
}

TEST_F(ImageFiles, AlphaAndPaletteSurviveOpenAndSave)
{
    QImage alpha = test::CoordinateImage(20, 10, QImage::Format_ARGB32);
    // A fully transparent pixel that still has a colour. Passing through premultiplied alpha would
    // turn 10, 20, 30 into 0, so the comparison below also shows that straight alpha is kept.
    alpha.setPixel(3, 4, qRgba(10, 20, 30, 0));
    alpha.setPixel(5, 6, qRgba(40, 50, 60, 128));
    OpenPhoto(alpha);
    EXPECT_EQ(doc.CurrentImage()->GetPixelFormat(), QImage::Format_ARGB32);
    ASSERT_TRUE(doc.OnSaveDocument(Path("alpha.png")));
    EXPECT_EQ(QImage(Path("alpha.png")).convertToFormat(QImage::Format_ARGB32), alpha);

    QImage indexed(6, 4, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(255, 0, 0), qRgb(0, 0, 255), qRgb(12, 34, 56)});
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            indexed.setPixel(x, y, uint((x + y) % 3));
    OpenPhoto(indexed);
    // Compares colours and not indices, since the opened picture need not keep its palette form.
    EXPECT_EQ(doc.CurrentImage()->Image().convertToFormat(QImage::Format_RGB32),
        indexed.convertToFormat(QImage::Format_RGB32));
}

TEST_F(ImageFiles, OpenAfterOpenResetsViewStateButKeepsTool)
{
    OpenPhoto();
    doc.m_zoom = 4.0f;
    // Moves the history to position 1, so the zeros expected after the second open show a real
    // reset.
    test::PushWholePictureStep(doc, test::FilledImage(40, 30, Qt::black));
    doc.AppendOutlinePoint(1, 1);
    doc.AppendOutlinePoint(2, 2);
    doc.m_sourceRect = {1, 1, 10, 10};
    doc.m_tool = ToolRectangle;
    // A different size from the first picture, so masks kept from the first open would be noticed.
    OpenPhoto(test::CoordinateImage(12, 9));
    EXPECT_EQ(doc.m_zoom, 1.0f);
    EXPECT_EQ(doc.m_historyPos, 0u);
    EXPECT_EQ(doc.m_historyEnd, 0u);
    EXPECT_EQ(doc.m_outlineCount, 0);
    EXPECT_EQ(doc.m_sourceRect, ImageRect {});
    EXPECT_EQ(doc.m_tool, ToolRectangle);
    EXPECT_EQ(doc.m_targetMask->Image().size(), QSize(12, 9));
}

TEST_F(ImageFiles, SaveOverwritesTheOpenedFileAndWritesTheCurrentImage)
{
    OpenPhoto();
    // Taken before the black step, because that step changes the current picture. After the undo
    // the saved file must match this copy.
    auto copy = doc.CurrentImage()->CloneArea(0, 0, 40, 30, doc.CurrentImage()->GetPixelFormat());
    test::PushWholePictureStep(doc, test::FilledImage(40, 30, Qt::black)); // a black "fill result"
    doc.OnEditUndo();
    // Set by hand so that the check after the save sees the flag go from true to false.
    doc.SetModifiedFlag();
    ASSERT_TRUE(doc.OnSaveDocument(Path("photo.png")));
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(QImage(Path("photo.png")).convertToFormat(QImage::Format_RGB32), copy->Image().convertToFormat(QImage::Format_RGB32));
}

TEST_F(ImageFiles, FailedSaveKeepsTheOldFileAndTheModifiedFlag)
{
    OpenPhoto();
    // The bytes as first written, to show that a failed save over the same path changes nothing in
    // the file.
    const QByteArray before = Bytes("photo.png");
    doc.SetModifiedFlag();
    doc.SetFileWriter(std::make_unique<FailingWriter>());
    EXPECT_FALSE(doc.OnSaveDocument(Path("photo.png")));
    EXPECT_EQ(ui.errors, QStringList {"保存图像失败！"});
    EXPECT_EQ(Bytes("photo.png"), before);
    EXPECT_TRUE(doc.IsModified());

    // A real write into a folder that does not exist fails the same way.
    doc.SetFileWriter(std::make_unique<FileWriter>());
    // The second message in total, as the errors are not cleared after the failing writer.
    EXPECT_FALSE(doc.OnSaveDocument(Path("missing/photo.png")));
    EXPECT_EQ(ui.errors.size(), 2);
}

TEST_F(ImageFiles, SaveWithoutImageWritesNothing)
{
    doc.SetModifiedFlag();
    // Saving without an image counts as success and clears the modified flag, but no file is made.
    EXPECT_TRUE(doc.OnSaveDocument(Path("empty.png")));
    EXPECT_FALSE(QFile::exists(Path("empty.png")));
    EXPECT_FALSE(doc.IsModified());
}

TEST_F(ImageFiles, BadInputGetsItsMessageAndOutcome)
{
    test::WriteImage(test::CoordinateImage(64, 48), Path("good.png"), "png");
    test::WriteImage(test::CoordinateImage(64, 48), Path("good.jpg"), "jpeg");
    const QByteArray png = Bytes("good.png");
    const QByteArray jpg = Bytes("good.jpg");
    WriteBytes("empty.png", {});
    // Half of a valid PNG: the header is sound, so the failure comes during decoding and the
    // previous picture is lost.
    WriteBytes("truncated.png", png.left(png.size() / 2));
    WriteBytes("truncated.jpg", jpg.left(jpg.size() / 3));
    WriteBytes("text.jpg", "this is not a picture\n");
    WriteBytes("huge.png", HugePngHeader());
    QDir(dir.path()).mkdir("folder");

    const char* const cannotOpen = "不能打开图像！";
    struct Case {
        const char* name;
        const char* error; // null: a file error, whose message names the file
        bool refusedBeforeDecoding; // the current picture stays; otherwise the decode fails and the document is Empty
    };
    const Case cases[] = {
        {"empty.png", cannotOpen, false},
        {"truncated.png", cannotOpen, false},
        {"text.jpg", cannotOpen, false},
        {"huge.png", "图像太大，无法打开：60000 × 60000 像素超过了本程序能处理的 536 百万像素。", true},
        {"folder", nullptr, true},
        {"missing.png", nullptr, true},
    };
    for (const Case& c : cases) {
        // Opened anew for each case, since a failed decode leaves the document empty and the next
        // case needs a picture that could be kept or lost.
        OpenPhoto();
        ui.errors.clear();
        EXPECT_FALSE(doc.OpenDocumentFile(Path(c.name))) << c.name;
        // Has to stop the test when there is no message, because the checks below read the first
        // entry.
        ASSERT_EQ(ui.errors.size(), 1) << c.name;
        // Where the table has no text, the message must merely differ from the general one; its
        // wording is left open.
        if (c.error)
            EXPECT_EQ(ui.errors[0], QString::fromUtf8(c.error)) << c.name;
        else
            EXPECT_NE(ui.errors[0], QString(cannotOpen)) << c.name;
        if (c.refusedBeforeDecoding) {
            EXPECT_NE(doc.CurrentImage(), nullptr) << c.name;
            EXPECT_EQ(doc.GetTitle(), QString("photo.png")) << c.name;
        } else {
            EXPECT_EQ(doc.CurrentImage(), nullptr) << c.name;
            EXPECT_EQ(doc.m_targetMask, nullptr) << c.name;
        }
    }

    // A JPEG cut short may still decode what it has; either way nothing half-made is left behind.
    ui.errors.clear();
    // Both outcomes pass, but each must be complete: a picture of the full 64 x 48, or none.
    if (doc.OpenDocumentFile(Path("truncated.jpg")))
        EXPECT_EQ(doc.CurrentImage()->Image().size(), QSize(64, 48));
    else
        EXPECT_EQ(doc.CurrentImage(), nullptr);
}

TEST_F(ImageFiles, OpenRefusedWhileBusy)
{
    OpenPhoto();
    doc.m_busy = true;
    // Refused without a message, unlike the failures above.
    EXPECT_FALSE(doc.OnOpenDocument(Path("photo.png")));
    EXPECT_TRUE(ui.errors.isEmpty());
    doc.m_busy = false;
}

TEST_F(ImageFiles, ExifOrientationIsApplied)
{
    // A JPEG of 4 x 2 pixels tagged "rotate 90 degrees clockwise" opens as 2 x 4.
    QImage wide(4, 2, QImage::Format_RGB32);
    wide.fill(Qt::white);
    test::WriteImage(wide, Path("wide.jpg"), "jpeg");
    QByteArray jpeg = Bytes("wide.jpg");
    // Offset 2 is just behind the two-byte marker that starts a JPEG, the place where readers
    // expect the EXIF block.
    jpeg.insert(2, OrientationMarker(6));
    WriteBytes("rotated.jpg", jpeg);
    ASSERT_TRUE(doc.OpenDocumentFile(Path("rotated.jpg")));
    EXPECT_EQ(doc.CurrentImage()->Image().size(), QSize(2, 4));
}

TEST_F(ImageFiles, PngLargeEnoughForTwoFilterThreadsReadsBackUnchanged)
{
    // Over 4 MB of rows: the halves are filtered apart, the lower one starting from the last row of the upper.
    const QImage photo = test::CoordinateImage(1401, 1001);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(EncodeImage(photo, ImageFormatId::Png, -1, {}, buffer));
    EXPECT_EQ(QImage::fromData(png, "png").convertToFormat(QImage::Format_RGB32), photo);
}

TEST_F(ImageFiles, PngSavedWhenNoThreadCanStartHasTheSameBytes)
{
    if (test::kThreadSanitizer)
        GTEST_SKIP() << "no threads in forked children under ThreadSanitizer";
    const QImage photo = test::CoordinateImage(1401, 1001);
    // Returns an empty array when encoding fails. The assertion on expected therefore matters:
    // without it, two failures would count as equal bytes.
    auto encode = [&] {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        return EncodeImage(photo, ImageFormatId::Png, -1, {}, buffer) ? png : QByteArray();
    };
    const QByteArray expected = encode();
    ASSERT_FALSE(expected.isEmpty());
    GTEST_FLAG_SET(death_test_style, "fast");
    // The forked child has its own copy of photo and expected, so it encodes again without
    // threads, compares there, and reports through its exit status.
    EXPECT_EXIT(
        {
            test::RefuseNewThreads();
            std::_Exit(encode() == expected ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(ImageFiles, PngOpensUprightInEveryOrientationAsQtTurnsAJpeg)
{
    // Qt's reader ignores a PNG's eXIf chunk; the JPEG of the same picture with the same tag, turned by Qt, shows
    // how the PNG must open (within the JPEG's loss).
    const QImage photo = test::CoordinateImage(37, 21);
    test::WriteImage(photo, Path("plain.png"), "png");
    const QByteArray png = Bytes("plain.png");
    QByteArray plainJpeg;
    QBuffer buffer(&plainJpeg);
    buffer.open(QIODevice::WriteOnly);
    // Quality 100 keeps the loss small enough for the limit of 8 used at the end.
    ASSERT_TRUE(photo.save(&buffer, "jpeg", 100));
    for (int orientation = 1; orientation <= 8; ++orientation) {
        // Each pass starts from the untagged bytes, so tags do not add up.
        QByteArray tagged = png;
        // The PNG signature takes 8 bytes and the IHDR chunk 25: length 4, type 4, data 13,
        // checksum 4. The chunk thus goes in at offset 33. mid(10) drops the JPEG marker's head
        // and its Exif identifier, because an eXIf chunk starts directly with the TIFF data.
        tagged.insert(8 + 25, PngChunk("eXIf", OrientationMarker(orientation).mid(10))); // after IHDR
        WriteBytes("o.png", tagged);
        QByteArray jpeg = plainJpeg;
        jpeg.insert(2, OrientationMarker(orientation));
        WriteBytes("o.jpg", jpeg);
        QImageReader reader(Path("o.jpg"));
        reader.setAutoTransform(true);
        const QImage expected = reader.read().convertToFormat(QImage::Format_RGB32);
        ASSERT_TRUE(doc.OpenDocumentFile(Path("o.png"))) << orientation;
        const QImage opened = doc.CurrentImage()->Image().convertToFormat(QImage::Format_RGB32);
        // Orientations 5 to 8 swap the sides, 37 x 21 becoming 21 x 37. The sizes must agree
        // before the loop reads both pictures at the same coordinates.
        ASSERT_EQ(opened.size(), expected.size()) << orientation;
        int worst = 0;
        for (int y = 0; y < opened.height(); ++y)
            for (int x = 0; x < opened.width(); ++x) {
                const QRgb a = opened.pixel(x, y);
                const QRgb b = expected.pixel(x, y);
                // Keeps the largest difference in a single channel over the whole picture. A wrong
                // turn or mirroring would put unlike pixels side by side and push it past the
                // limit.
                worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                    std::abs(qBlue(a) - qBlue(b))});
            }
        EXPECT_LE(worst, 8) << "orientation " << orientation;
    }
}

TEST_F(ImageFiles, JpegOpensWithTheSamePixelsAsQtsReaderInEveryOrientation)
{
    // Chroma subsampled, progressive and grey files, each tagged with all eight orientations in turn.
    const QImage photo = test::CoordinateImage(37, 21);
    struct Kind {
        const char* name;
        QImage image;
        bool progressive;
    };
    const Kind kinds[] = {
        {"subsampled", photo, false},
        {"progressive", photo, true},
        {"grey", photo.convertToFormat(QImage::Format_Grayscale8), false},
    };
    for (const Kind& kind : kinds) {
        QByteArray plain;
        // The writer sends its output to memory, so one encoding serves all eight orientations and
        // they differ in nothing but the tag.
        QBuffer buffer(&plain);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setProgressiveScanWrite(kind.progressive);
        ASSERT_TRUE(writer.write(kind.image));
        for (int orientation = 1; orientation <= 8; ++orientation) {
            QByteArray jpeg = plain;
            jpeg.insert(2, OrientationMarker(orientation));
            WriteBytes("o.jpg", jpeg);
            QImageReader reader(Path("o.jpg"));
            reader.setAutoTransform(true);
            const QImage expected = reader.read();
            ASSERT_TRUE(doc.OpenDocumentFile(Path("o.jpg"))) << kind.name << orientation;
            // Demands equality without tolerance, unlike the PNG test, because both sides decode
            // the same JPEG. QImage's comparison includes size and pixel format, so the grey file
            // must open in the format Qt gives it.
            EXPECT_EQ(doc.CurrentImage()->Image(), expected) << kind.name << " orientation " << orientation;
        }
    }
}
