// The progress of opening and saving: what the JPEG and PNG codecs tell, and for which pictures.
#include "TestImages.h"
#include "framework/imageio/Bitmap.h"
#include "framework/imageio/FileWriter.h"
#include "framework/imageio/ImageCodecs.h"
#include "framework/imageio/JpegFile.h"
#include "framework/imageio/PngFile.h"

#include <QBuffer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

using namespace voska;

namespace {

// Records what a codec tells; as large as a picture must be to tell anything.
struct Told {
    std::vector<int> percents;
    // The callback holds this object's address, so a copied Told would still write into the first
    // one's list. Claiming kProgressPixels as the size lets a test use a smaller picture and still
    // be told.
    CodecProgress progress {[this](int percent) { percents.push_back(percent); }, kProgressPixels};
};

::testing::AssertionResult RiseTo100(const std::vector<int>& percents)
{
    // The size is tested before back(), which must not be called on an empty list; the message
    // shows -1 for that case. 0 and 100 alone would fail, as three values are the least.
    if (percents.size() < 3 || percents.back() != 100)
        return ::testing::AssertionFailure()
            << percents.size() << " told, the last " << (percents.empty() ? -1 : percents.back());
    // Equal neighbours fail too: 40, 40, 100 is refused, so a codec must not repeat a percentage.
    for (size_t i = 1; i < percents.size(); ++i) {
        if (percents[i] <= percents[i - 1])
            return ::testing::AssertionFailure() << percents[i - 1] << " then " << percents[i];
    }
    return ::testing::AssertionSuccess();
}

// Noise compresses badly, so that the files are read in many pieces, as a large photo's are.
QImage Noise(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random(5);
    for (int y = 0; y < height; ++y) {
        // The fixed seed gives the same pixels on each run; the OR sets the top byte to 255, as
        // RGB32 expects.
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, random.generate() | 0xff000000u);
    }
    return image;
}

} // namespace

TEST(OpenSaveProgress, JpegAndPngTellRisingPercentagesEndingAt100)
{
    QTemporaryDir dir;
    const QImage image = Noise(600, 400);
    // Lambdas without captures convert to plain function pointers, which gives both formats one
    // signature although the codecs take different arguments.
    const struct {
        const char* name;
        bool (*encode)(const QImage&, QIODevice&, CodecProgress*);
        QImage (*decode)(const QString&, CodecProgress*);
    } formats[] = {
        {"jpg", [](const QImage& i, QIODevice& d, CodecProgress* p) { return EncodeJpeg(i, 90, {}, d, nullptr, p); },
         [](const QString& path, CodecProgress* p) {
             // Neither value is passed on: the caller compares the size of the returned picture,
             // and a null image would fail that with 0 x 0.
             Status status;
             PixelDamage damage;
             return DecodeJpeg(path, &status, &damage, p);
         }},
        {"png", [](const QImage& i, QIODevice& d, CodecProgress* p) { return EncodePng(i, {}, d, nullptr, p); },
         [](const QString& path, CodecProgress* p) { return DecodePng(path, p); }},
    };
    for (const auto& format : formats) {
        const QString path = dir.filePath(QStringLiteral("picture.") + format.name);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        Told saved;
        ASSERT_TRUE(format.encode(image, file, &saved.progress)) << format.name;
        // QFile buffers its writes, so the decoder, which is given only the path, could miss the
        // last bytes if the file were still open.
        file.close();
        EXPECT_TRUE(RiseTo100(saved.percents)) << format.name << " save";
        Told opened;
        // Only the size is compared, because JPEG is lossy and does not give back the same pixels.
        EXPECT_EQ(format.decode(path, &opened.progress).size(), image.size()) << format.name;
        EXPECT_TRUE(RiseTo100(opened.percents)) << format.name << " open";
    }
}

// Small pictures open and save at once: they tell nothing, so nothing new shows.
TEST(OpenSaveProgress, SmallPicturesTellNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("small.jpg");
    std::vector<int> told;
    const ProgressReport report = [&told](int percent) { told.push_back(percent); };
    Bitmap picture(Noise(600, 400));
    FileWriter writer;
    // Here the report is passed without a claimed size, so the picture's own 240,000 pixels
    // decide. Save and open write to one list, and the check at the end covers both.
    ASSERT_EQ(picture.Save(path, ImageEncoders()[0], 90, {}, writer, nullptr, report), Status::Ok);
    Status status = Status::Ok;
    ImageMetadata metadata;
    OpenReport openReport;
    ASSERT_TRUE(Bitmap::FromFile(path, &status, &metadata, &openReport, report));
    EXPECT_TRUE(told.empty());
}
