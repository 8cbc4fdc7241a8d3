// Fuzz target: any bytes as an image file opened through the document, then a tiny fill and a save into memory.
#include "FillFixtures.h"
#include "FuzzSupport.h"
#include "FuzzTargets.h"

#include "document/VoskaDoc.h"

#include <QFile>
#include <QTemporaryDir>

namespace voska::fuzz {
namespace {

// Pictures this large decode correctly but slowly; the fuzzer's time is better spent elsewhere.
constexpr qint64 kLargestFuzzedPixels = 1 << 22;

// Skips a picture with more than 4,194,304 pixels that would still fit the decoding limit at four
// bytes a pixel. 2048 x 2048 is exactly that many and goes on. A picture over the limit goes on
// too, so that the later check on kMaxDecodedBytes gets exercised.
bool TooSlowToDecode(const QString& path)
{
    const QSize size = Bitmap::ReadSize(path);
    const qint64 pixels = qint64(size.width()) * size.height();
    return size.isValid() && pixels > kLargestFuzzedPixels && pixels * 4 <= kMaxDecodedBytes;
}

} // namespace

int FuzzOpenPath(const std::uint8_t* data, std::size_t size)
{
    static const char* const openNames[] = {"in.png", "in.jpg", "in.bmp", "in.gif", "in.tif", "in.webp", "in.ico",
        "in.tga", "in.ppm", "in.pgm", "in.pbm", "in.xpm", "in.xbm", "in.wbmp", "in.icns", "in.mng", "in", "in.txt", "in.heic", "in.avif"};
    static const char* const saveNames[] = {"out.jpg", "out.gif", "out.png", "out.bmp", "out.tif", "out.heic",
        "out.avif", "out.webp"};
    // The first bytes choose both names and stopBefore, and the rest becomes the file. The
    // extension is thus independent of the content, and a mismatch between them is tested too.
    FuzzInput in(data, size);
    const QString openName = QString::fromLatin1(openNames[in.Byte() % std::size(openNames)]);
    const QString saveName = QString::fromLatin1(saveNames[in.Byte() % std::size(saveNames)]);
    const std::int64_t stopBefore = in.Range(-1, 8);

    QTemporaryDir dir;
    const QString path = dir.filePath(openName);
    {
        // The inner block closes the file, which flushes it, before its size is read and the
        // document opens it.
        QFile file(path);
        Require(file.open(QIODevice::WriteOnly), "the input file can be written");
        file.write(in.Rest());
    }
    if (TooSlowToDecode(path))
        return 0;

    SilentUi ui;
    CVoskaDoc doc(ui);
    doc.SetFileWriter(std::make_unique<MemoryWriter>());
    if (!doc.OpenDocumentFile(path)) {
        // Comparing whole lists demands exactly one message, so a second report of the same
        // failure also counts as an error.
        Require(ui.errors == QStringList {QStringLiteral("不能打开图像！")}
                || ui.errors == QStringList {QStringLiteral("图像文件已损坏或不完整，无法解码。")},
            "a failed open says so once");
        Require(!doc.CurrentImage() && !doc.m_targetMask && !doc.m_sourceMask, "a failed open leaves no image");
        return 0;
    }
    Bitmap* image = doc.CurrentImage();
    Require(image && doc.m_targetMask && doc.m_sourceMask, "an open makes the image and both masks");
    const int width = image->GetWidth();
    const int height = image->GetHeight();
    Require(doc.m_targetMask->Image().size() == QSize(width, height), "the masks have the image's size");
    Require(qint64(width) * height * 4 <= kMaxDecodedBytes, "nothing over the decoding limit opens");

    // A small rectangle in the middle, as the rectangle tool would leave it.
    const int x0 = width / 2;
    // Halving rounds down, so the start is inside the image even at size 1. A height of 10 gives
    // rows 5 to 8, and a height of 1 gives 0 to 1.
    const int y0 = height / 2;
    const int x1 = std::min(width, x0 + 3);
    const int y1 = std::min(height, y0 + 3);
    test::SelectRectangle(doc, x0, y0, x1, y1);
    FillAndCheck(doc, stopBefore);

    // Set by hand, so that the IsModified check after a failed save doesn't depend on the fill
    // having changed the document.
    doc.SetModifiedFlag();
    if (!doc.OnSaveDocument(dir.filePath(saveName)))
        Require(ui.errors == QStringList {QStringLiteral("保存图像失败！")} && doc.IsModified(), "a failed save says so");
    return 0;
}

} // namespace voska::fuzz
