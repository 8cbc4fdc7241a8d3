// The command-line fill over many files (--out-dir): the bytes of one-file runs, failures that stop nothing else,
// outputs never replaced unasked, and clear argument errors.
#include "FillProcess.h"
#include "TestImages.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace voska;

namespace {

using test::Outcome;
using test::RunVoskaFill;

// Runs the fill program as a process of its own and judges it by exit code, printed text and the
// files it leaves. Each test starts with a fresh temporary folder holding three photos in
// different formats and an empty folder named out. The exit codes form the contract: 0 when every
// file was written, 1 when some file failed but the others went on, 2 when the arguments were
// wrong and nothing was written. Listing the out folder after a run shows missing outputs as well
// as ones that should not be there.
class Batch : public testing::Test {
protected:
    // Deleted with everything in it when the test ends.
    QTemporaryDir dir;

    void SetUp() override
    {
        ASSERT_TRUE(QDir(dir.path()).mkpath("out"));
        // The three photos are one picture and two mirrored copies, so outputs that were mixed up
        // between files would not match.
        const QImage photo = test::CoordinateImage(120, 90);
        test::WriteImage(photo, Path("a.png"), "png");
        test::WriteImage(photo.mirrored(true, false), Path("c.bmp"), "bmp");
        // Written through QImageWriter directly so that a description goes into the file; the
        // metadata check reads it back later.
        QImageWriter jpeg(Path("b.jpg"), "jpeg");
        jpeg.setText("Description", "dust spots");
        ASSERT_TRUE(jpeg.write(photo.mirrored(false, true)));
    }
    QString Path(const QString& name) const { return dir.filePath(name); }
    QString Out(const QString& name) const { return dir.filePath("out/" + name); }
    // An unreadable file gives empty bytes, so two missing files would compare as equal. A caller
    // that compares two outputs has to check for emptiness first.
    static QByteArray Bytes(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Paints a white block of 12 × 10 pixels, x 20 to 31 and y 30 to 39, on black. The size is a
    // parameter because a mask has to match its photo.
    void WriteMask(int width, int height) const
    {
        QImage mask(width, height, QImage::Format_RGB32);
        // A new QImage has undefined pixels, so the background must be set.
        mask.fill(Qt::black);
        for (int y = 30; y < 40; ++y)
            for (int x = 20; x < 32; ++x)
                mask.setPixel(x, y, qRgb(255, 255, 255));
        test::WriteImage(mask, Path("mask.png"), "png");
    }
};

} // namespace

TEST_F(Batch, EveryOutputHasTheBytesOfAOneFileRun)
{
    WriteMask(120, 90);
    // Both ways of giving a region are covered. The fixed seeds make two separate runs comparable
    // byte for byte.
    const QStringList fills[] = {
        {"--rect", "40,30,30,20", "--seed", "5"},
        {"--mask", Path("mask.png"), "--grow", "2", "--seed", "8", "--strip-metadata"},
    };
    for (const QStringList& fill : fills) {
        // The second round writes the same names, and an existing output is refused without
        // --overwrite.
        for (const QString& name : QDir(Path("out")).entryList(QDir::Files))
            QFile::remove(Out(name));
        const Outcome batch = RunVoskaFill(
            QStringList {"--out-dir", Path("out"), "--jobs", "2", Path("a.png"), Path("b.jpg"), Path("c.bmp")} + fill);
        ASSERT_EQ(batch.exitCode, 0) << batch.errors.toStdString();
        // One progress line for the batch, none per file, and a closing count.
        EXPECT_EQ(batch.errors.count("修复中 100%"), 1) << batch.errors.toStdString();
        EXPECT_TRUE(batch.output.startsWith("已写入 3 个文件（共 3 个）")) << batch.output.toStdString();
        for (const QString name : {"a.png", "b.jpg", "c.bmp"}) {
            const Outcome single = RunVoskaFill(QStringList {Path(name), Path("single-" + name), "--quiet"} + fill);
            // In the second round the single- files already exist, yet success is expected: a
            // one-file run replaces its output without being asked.
            ASSERT_EQ(single.exitCode, 0) << single.errors.toStdString();
            const QByteArray written = Bytes(Out(name));
            EXPECT_FALSE(written.isEmpty()) << name.toStdString();
            EXPECT_EQ(written, Bytes(Path("single-" + name)))
                << name.toStdString() << " " << fill.join(' ').toStdString();
        }
        // The description survives the fill unless --strip-metadata was given.
        const QString comment = fill.contains("--strip-metadata") ? QString() : QString("dust spots");
        EXPECT_EQ(QImage(Out("b.jpg")).text("Description"), comment);
    }
}

TEST_F(Batch, AFileThatFailsIsNamedAndStopsNothingElse)
{
    QFile broken(Path("broken.jpg"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // Starts with the bytes of a JPEG header and goes on with plain text, so the file looks like a
    // JPEG but can't be decoded.
    broken.write("\xFF\xD8\xFF\xE0 not a photo");
    broken.close();
    test::WriteImage(test::CoordinateImage(120, 90), Path("d.ppm"), "ppm"); // read, but no format writes it

    // Good and bad files alternate, so each failure but the last of them has to let further files
    // through, and c.bmp still follows the last.
    const Outcome outcome =
        RunVoskaFill({"--out-dir", Path("out"), "--rect", "40,30,30,20", "--jobs", "2", Path("a.png"),
                      Path("broken.jpg"), Path("missing.png"), Path("b.jpg"), Path("d.ppm"), Path("c.bmp")});
    EXPECT_EQ(outcome.exitCode, 1);
    // Each failure has a reason of its own: undecodable content, a file that isn't there, and a
    // format that can't be written.
    for (const char* failed : {"broken.jpg: 不能打开图像", "missing.png: 无法打开文件", "d.ppm: 未知的图像格式"})
        EXPECT_TRUE(outcome.errors.contains(failed)) << failed << "\n" << outcome.errors.toStdString();
    EXPECT_TRUE(outcome.output.startsWith("已写入 3 个文件（共 6 个）")) << outcome.output.toStdString();
    // An exact list, so a failed file must not leave a partial output behind.
    EXPECT_EQ(QDir(Path("out")).entryList(QDir::Files), QStringList({"a.png", "b.jpg", "c.bmp"}));
    EXPECT_FALSE(QImage(Out("c.bmp")).isNull());
}

TEST_F(Batch, AMaskOfAnotherSizeSkipsThatPhoto)
{
    WriteMask(120, 90);
    test::WriteImage(test::CoordinateImage(60, 40), Path("small.png"), "png");
    const Outcome outcome = RunVoskaFill(
        {"--out-dir", Path("out"), "--mask", Path("mask.png"), "--quiet", Path("small.png"), Path("a.png")});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_TRUE(outcome.errors.contains("small.png: 遮罩大小 120 × 90 与图像大小 60 × 40 不同"))
        << outcome.errors.toStdString();
    // --quiet drops the closing count, but the error above is still printed.
    EXPECT_TRUE(outcome.output.isEmpty()) << outcome.output.toStdString();
    EXPECT_EQ(QDir(Path("out")).entryList(QDir::Files), QStringList({"a.png"}));
}

TEST_F(Batch, AnExistingOutputIsReplacedOnlyWithOverwrite)
{
    QFile old(Out("a.png"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("the user's own file");
    old.close();

    const QStringList batch {"--out-dir", Path("out"), "--rect", "40,30,30,20", Path("a.png"), Path("b.jpg")};
    const Outcome refused = RunVoskaFill(batch);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.errors.contains("a.png 已存在，未覆盖")) << refused.errors.toStdString();
    // The refusal leaves the old bytes as they were, while b.jpg in the same batch is written.
    EXPECT_EQ(Bytes(Out("a.png")), "the user's own file");
    EXPECT_FALSE(QImage(Out("b.jpg")).isNull());

    // By now both outputs exist, so the flag has to apply to both files for the exit code to be 0.
    const Outcome replaced = RunVoskaFill(batch + QStringList {"--overwrite"});
    EXPECT_EQ(replaced.exitCode, 0) << replaced.errors.toStdString();
    EXPECT_EQ(QImage(Out("a.png")).size(), QSize(120, 90));
}

TEST_F(Batch, WrongArgumentsAreClearAndWriteNothing)
{
    ASSERT_TRUE(QDir(dir.path()).mkpath("other"));
    // Has the same file name as the photo in the main folder, so both would be written to the same
    // place in out.
    test::WriteImage(test::CoordinateImage(120, 90), Path("other/a.png"), "png");
    // Serves two purposes: it is the input that already lies in the output folder, and its
    // unchanged bytes show after each case that nothing was written over it.
    QFile::copy(Path("a.png"), Out("in-place.png"));

    struct Case {
        QStringList arguments; // after a region
        const char* message;
    };
    const Case cases[] = {
        {{"--out-dir", Path("out")}, "--out-dir 需要至少一个输入文件"},
        {{"--out-dir", Path("nowhere"), Path("a.png")}, "nowhere 不存在"},
        {{"--out-dir", Path("a.png"), Path("b.jpg")}, "a.png 不是文件夹"},
        {{"--out-dir", Path("out"), Path("a.png"), Path("b.jpg"), Path("other/a.png")}, "文件名相同"},
        {{"--out-dir", Path("out"), "--overwrite", Out("in-place.png")}, "in-place.png 就在输出文件夹中"},
        {{"--out-dir", Path("out"), "--jobs", "0", Path("a.png")}, "并行数必须是正整数：“0”"},
        {{"--out-dir", Path("out"), "--jobs", "two", Path("a.png")}, "“two”"},
        {{"--jobs", "2", Path("a.png"), Out("a.png")}, "只能与 --out-dir 一起使用"},
        {{"--overwrite", Path("a.png"), Out("a.png")}, "只能与 --out-dir 一起使用"},
        {{"--out-dir", Path("out"), "--rect", "1,2,3", Path("a.png")}, "矩形应写作"},
    };
    for (const Case& c : cases) {
        // A valid region comes first in each run, so the error has to come from the case's own
        // arguments. The last case adds a second --rect with three numbers instead of four.
        const Outcome outcome = RunVoskaFill(QStringList {"--rect", "40,30,30,20"} + c.arguments);
        EXPECT_EQ(outcome.exitCode, 2) << c.arguments.join(' ').toStdString();
        EXPECT_TRUE(outcome.errors.contains(c.message)) << c.message << "\n" << outcome.errors.toStdString();
        // Checked after each case, so the argument list that wrote something is the one that
        // fails.
        EXPECT_EQ(QDir(Path("out")).entryList(QDir::Files), QStringList({"in-place.png"}));
        EXPECT_EQ(Bytes(Out("in-place.png")), Bytes(Path("a.png")));
    }
}
