// The command-line fill as a user runs it: exit codes, messages and the file it writes.
#include "FillProcess.h"
#include "RecordingUi.h"
#include "RefuseThreads.h"
#include "RetouchFile.h"
#include "TestImages.h"
#include "cli/RegionArguments.h"
#include "framework/StringTable.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace voska;

namespace {

using test::Outcome;

// Starts voska-fill as a child process on a small generated picture and judges each run by exit
// code, texts on the two output streams, and pixels or bytes of the file written. SetUp puts
// in.png in a temporary folder before each test, so file names can repeat between tests without
// meeting. Run passes arguments and an environment to the child and brings back its Outcome. The
// last test stands apart from the fixture: it calls RetouchFile in this process and again in a
// forked child that cannot start threads, then compares the two files.
class CommandLine : public testing::Test {
protected:
    QTemporaryDir dir;
    // Serves twice: as the content of in.png and, still in memory, as the expected value of pixels
    // that a fill must leave alone.
    QImage photo = test::CoordinateImage(120, 90);

    void SetUp() override
    {
        // The red block is x 40 to 69, y 30 to 49. The tests mostly fill x 38 to 71, y 28 to 51, a
        // margin of 2 pixels around it, so a correct fill leaves no red.
        for (int y = 30; y < 50; ++y)
            for (int x = 40; x < 70; ++x)
                photo.setPixel(x, y, qRgb(255, 0, 0));
        // PNG keeps pixels exactly, which the pixel-by-pixel comparisons with photo depend on.
        test::WriteImage(photo, Path("in.png"), "png");
    }
    QString Path(const QString& name) const { return dir.filePath(name); }
    // A black mask with the white rectangle from (x0, y0) up to (x1, y1), exclusive, as "mask.png".
    void WriteMask(int x0, int y0, int x1, int y1) const
    {
        // Must have the size of in.png: a mask of another size is refused, as the small.png case
        // below shows.
        QImage mask(120, 90, QImage::Format_RGB32);
        mask.fill(Qt::black);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                mask.setPixel(x, y, qRgb(255, 255, 255));
        test::WriteImage(mask, Path("mask.png"), "png");
    }
    // The environment given replaces the child's whole environment, so a test that changes one
    // variable starts from a copy of the system's.
    Outcome Run(QStringList arguments, const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) const
    {
        return test::RunVoskaFill(arguments, environment);
    }
};

} // namespace

// A large picture's open and save show their progress on standard error, as the fill does; --quiet shows none.
TEST_F(CommandLine, LargePicturesShowOpenAndSaveProgressUnlessQuiet)
{
    test::WriteImage(test::CoordinateImage(4096, 4000), Path("large.jpg"), "jpg"); // 16.4 megapixels
    // The region has just 256 pixels, so the fill stays small beside reading and writing 16.4
    // megapixels.
    const QStringList arguments {Path("large.jpg"), Path("out.jpg"), "--rect", "100,100,16,16", "--seed", "3"};
    const Outcome shown = Run(arguments);
    ASSERT_EQ(shown.exitCode, 0) << shown.errors.toStdString();
    // The labels come from this process's string table. The child inherits the same environment
    // and gets no --lang, so its language has to agree with the one LoadString uses here.
    for (const unsigned label : {IDS_OPENING_IMAGE, IDS_SAVING_IMAGE}) {
        // Three sample steps, each expected as a line of its own: the label, a space, then "10%"
        // and a newline. The last percent sign has no digit after it, so arg() leaves it as text.
        for (const int percent : {10, 50, 100})
            EXPECT_TRUE(shown.errors.contains(QStringLiteral("%1 %2%\n").arg(LoadString(label)).arg(percent)))
                << shown.errors.toStdString();
    }
    const Outcome quiet = Run(arguments + QStringList {"--quiet"});
    ASSERT_EQ(quiet.exitCode, 0);
    EXPECT_EQ(quiet.errors, QString());
}

TEST_F(CommandLine, FillsTheRegionAndNothingElse)
{
    // The same area as the rectangle 38,28,34,24, since 38 + 34 = 72 and 28 + 24 = 52 are the
    // exclusive ends.
    WriteMask(38, 28, 72, 52);

    // Each entry names the same 34 x 24 pixels, so one check serves them all. The polygon's right
    // and bottom edges at 72 and 52 are exclusive too. The source area covers rows 0 to 24, wholly
    // above the region, and the lines cross it, the bent one through its third point.
    const QStringList regions[] = {
        {"--rect", "38,28,34,24"},
        {"--polygon", "38,28,72,28,72,52,38,52"},
        {"--mask", Path("mask.png")},
        {"--rect", "38,28,34,24", "--source", "0,0,120,25"},
        {"--rect", "38,28,34,24", "--method", "fine"},
        {"--rect", "38,28,34,24", "--line", "0,40,119,40", "--line", "55,0,55,60,60,89"},
        {"--rect", "38,28,34,24", "--line", "0,40,119,40", "--method", "fine"},
    };
    for (const QStringList& region : regions) {
        // out.png is written again on each pass. The exit code is asserted before the file is
        // read, so a failed run ends the test and does not leave an earlier result to be judged.
        const Outcome outcome = Run(QStringList {Path("in.png"), Path("out.png"), "--seed", "3", "--quiet"} + region);
        ASSERT_EQ(outcome.exitCode, 0) << outcome.errors.toStdString();
        // The reader may pick another pixel format for the file; converting to RGB32 makes the
        // values comparable with those of photo.
        const QImage result = QImage(Path("out.png")).convertToFormat(QImage::Format_RGB32);
        int redLeft = 0;
        for (int y = 0; y < 90; ++y)
            for (int x = 0; x < 120; ++x) {
                const bool inside = x >= 38 && x < 72 && y >= 28 && y < 52;
                if (!inside) {
                    ASSERT_EQ(result.pixel(x, y), photo.pixel(x, y)) << region.join(' ').toStdString();
                }
                // Adds 1 for each pure red pixel. The region covers the whole red block, so a
                // count above 0 means that pixels were left unfilled or that the fill copied from
                // inside the region.
                redLeft += result.pixel(x, y) == qRgb(255, 0, 0);
            }
        EXPECT_EQ(redLeft, 0) << region.join(' ').toStdString();
    }
}

// A rectangle grown by 3 changes the pixels within 3 of it, corners rounded, and none beyond; the same for a
// mask, with the source area given or not.
TEST_F(CommandLine, GrowWidensTheRegionLikeTheGrowCommand)
{
    // Here the mask is exactly the red block, without a margin; growing it has to supply the rest.
    WriteMask(40, 30, 70, 50);
    // Squared distance to the nearest pixel of the block, whose last column is 69 and last row 49.
    // (37, 30) gives 9 + 0 and is within reach, (38, 28) gives 4 + 4 = 8 and is too, but (37, 29)
    // gives 9 + 1 = 10 and must stay unchanged. That is the rounded corner.
    const auto withinThree = [](int x, int y) {
        const int dx = x < 40 ? 40 - x : x > 69 ? x - 69 : 0;
        const int dy = y < 30 ? 30 - y : y > 49 ? y - 49 : 0;
        return dx * dx + dy * dy <= 9;
    };
    const QStringList regions[] = {
        {"--mask", Path("mask.png")},
        {"--mask", Path("mask.png"), "--source", "0,0,120,25"},
        {"--polygon", "40,30,70,30,70,50,40,50"},
    };
    for (const QStringList& region : regions) {
        const Outcome outcome = Run(QStringList {Path("in.png"), Path("out.png"), "--grow", "3", "--seed", "1", "--quiet"} + region);
        ASSERT_EQ(outcome.exitCode, 0) << outcome.errors.toStdString();
        const QImage result = QImage(Path("out.png")).convertToFormat(QImage::Format_RGB32);
        int changedOutsideTheOriginal = 0;
        for (int y = 0; y < 90; ++y)
            for (int x = 0; x < 120; ++x) {
                // Three zones: beyond the reach a pixel must be identical, in the grown ring
                // changes are counted, and inside the original block nothing is checked here.
                if (!withinThree(x, y))
                    ASSERT_EQ(result.pixel(x, y), photo.pixel(x, y)) << region.join(' ').toStdString() << " " << x << "," << y;
                else if (x < 40 || x >= 70 || y < 30 || y >= 50)
                    changedOutsideTheOriginal += result.pixel(x, y) != photo.pixel(x, y);
            }
        // The ring has 316 pixels: 180 above and below, 120 at the sides and 4 at each corner.
        // Some may be filled with the colour they already had, so the test asks for more than 100
        // changes and not for all of them.
        EXPECT_GT(changedOutsideTheOriginal, 100) << region.join(' ').toStdString();
    }
}

TEST_F(CommandLine, SameSeedGivesTheSameFile)
{
    for (const char* name : {"a.png", "b.png"})
        ASSERT_EQ(Run({Path("in.png"), Path(name), "--rect", "38,28,34,24", "--seed", "9", "--quiet"}).exitCode, 0);
    // Compares decoded pixels, not file bytes. Two unreadable files would also be equal as null
    // images, which the exit codes asserted above guard against.
    EXPECT_EQ(QImage(Path("a.png")), QImage(Path("b.png")));
}

TEST_F(CommandLine, BadInputIsAClearErrorAndWritesNothing)
{
    QImage small(10, 10, QImage::Format_RGB32);
    small.fill(Qt::white);
    test::WriteImage(small, Path("small.png"), "png");
    // As large as the photo, so it gets past the size check and reaches the one for a mask that
    // marks nothing.
    QImage black(120, 90, QImage::Format_RGB32);
    black.fill(Qt::black);
    test::WriteImage(black, Path("black.png"), "png");

    struct Case {
        QStringList arguments; // after INPUT and OUTPUT
        int exitCode;
        // A part of the expected message, looked for anywhere in standard error.
        const char* message;
    };
    // Exit code 2 goes with arguments that are wrong whatever the picture holds: missing,
    // conflicting, malformed or out of range. Code 1 goes with well-formed arguments that fail
    // against the files, such as a region beyond the 120 x 90 picture, a polygon covering no pixel
    // or a line that misses the region.
    const Case cases[] = {
        {{}, 2, "--rect"},
        {{"--rect", "1,2,3,4", "--polygon", "1,1,5,1,5,5"}, 2, "--rect"},
        {{"--rect", "1,2,3"}, 2, "X,Y"},
        {{"--rect", "1,2,0,4"}, 2, "X,Y"},
        {{"--rect", "1,x,3,4"}, 2, "x"},
        {{"--rect", "99999999999,1,3,4"}, 2, "99999999999"},
        {{"--polygon", "1,1,2,2,1,1"}, 2, "X1,Y1"},
        {{"--polygon", "1,1,2,2,3"}, 2, "X1,Y1"},
        {{"--rect", "1,1,5,5", "--seed", "-4"}, 2, "种子"},
        {{"--rect", "1,1,5,5", "--method", "best"}, 2, "standard"},
        {{"--rect", "1,1,5,5", "--grow", "0"}, 2, "1 到 20"},
        {{"--rect", "1,1,5,5", "--grow", "21"}, 2, "1 到 20"},
        {{"--rect", "1,1,5,5", "--grow", "x"}, 2, "1 到 20"},
        {{"--rect", "100,80,30,30"}, 1, "120 × 90"},       // beyond the right and bottom edges
        {{"--rect", "-5,10,20,20"}, 1, "120"},        // left of the image
        {{"--polygon", "10,10,20,20,30,30"}, 1, "像素"}, // on one line: no pixel
        {{"--mask", Path("small.png")}, 1, "10"},      // another size
        {{"--mask", Path("black.png")}, 1, "遮罩"},     // marks nothing
        {{"--mask", Path("missing.png")}, 1, "missing.png"},
        {{"--rect", "38,28,34,24", "--source", "500,500,50,50"}, 1, "源区域"},
        {{"--rect", "38,28,34,24", "--line", "10,10"}, 2, "X0,Y0"},           // one point
        {{"--rect", "38,28,34,24", "--line", "10,10,10,10"}, 2, "X0,Y0"},     // two the same
        {{"--rect", "38,28,34,24", "--line", "10,10,20"}, 2, "X0,Y0"},
        {{"--rect", "38,28,34,24", "--line", "0,5,119,5"}, 1, "0,5,119,5"}, // passes above the region
        {{"--rect", "38,28,34,24", "--line", "0,40,119,40", "--line", "0,5,119,5"}, 1, "0,5,119,5"},
    };
    for (const Case& c : cases) {
        const Outcome outcome = Run(QStringList {Path("in.png"), Path("out.png")} + c.arguments);
        EXPECT_EQ(outcome.exitCode, c.exitCode) << c.arguments.join(' ').toStdString();
        EXPECT_TRUE(outcome.errors.contains(QString::fromUtf8(c.message)))
            << c.arguments.join(' ').toStdString() << ": " << outcome.errors.toStdString();
        // No case may create out.png, and it is not removed between cases, so one that did write
        // it would make the later ones fail here as well.
        EXPECT_FALSE(QFile::exists(Path("out.png"))) << c.arguments.join(' ').toStdString();
    }

    EXPECT_EQ(Run({Path("missing.png"), Path("out.png"), "--rect", "1,1,5,5"}).exitCode, 1);
    EXPECT_EQ(Run({Path("in.png"), Path("out.xyz"), "--rect", "38,28,34,24"}).errors.contains("未知的图像格式！"), true);
}

TEST_F(CommandLine, SpeaksEnglishWhenAskedAndOtherwiseBehavesTheSame)
{
    QProcessEnvironment english = QProcessEnvironment::systemEnvironment();
    // LANGUAGE ranks above LANG when both are set, so an inherited value could hide the English
    // setting of the next line.
    english.remove("LANGUAGE");
    english.insert("LANG", "en_US.UTF-8");

    // --lang stands after --help and must still take effect, so the help cannot be printed before
    // all arguments have been looked at. It goes to standard output with exit code 0.
    const Outcome help = Run({"--help", "--lang", "en"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.output.contains("A rectangular region")) << help.output.toStdString();
    EXPECT_TRUE(help.output.contains("--lang <zh|en>")) << help.output.toStdString();
    EXPECT_TRUE(Run({"--help"}).output.contains("矩形区域"));

    struct Case {
        QStringList arguments;
        QProcessEnvironment environment;
        int exitCode;
        const char* message;
    };
    const QProcessEnvironment chinese = QProcessEnvironment::systemEnvironment();
    // Both spellings, --lang=en and --lang en, are covered, and --lang zh must win over an English
    // environment. The second and fourth entries run the same command to check two parts of one
    // message: what is wrong and where to find help. An unknown language is an argument error that
    // repeats the value given.
    const Case cases[] = {
        {{Path("in.png"), Path("out.png"), "--rect", "1,2,3", "--lang=en"}, chinese, 2, "Write a rectangle as X,Y,W,H"},
        {{Path("in.png"), Path("out.png"), "--rect", "1,2,3"}, english, 2, "Write a rectangle as X,Y,W,H"},
        {{Path("in.png"), Path("out.png"), "--rect", "1,2,3", "--lang", "zh"}, english, 2, "矩形应写作"},
        {{Path("in.png"), Path("out.png"), "--rect", "1,2,3"}, english, 2, "See voska-fill --help"},
        {{Path("in.png"), Path("out.png"), "--rect", "1,1,5,5", "--lang", "fr"}, chinese, 2, "fr"},
        {{Path("missing.png"), Path("out.png"), "--rect", "1,1,5,5", "--lang", "en"}, chinese, 1, "Cannot open"},
        {{Path("in.png"), Path("out.png"), "--rect", "38,28,34,24", "--source", "500,500,50,50"}, english, 1,
            "source area"},
    };
    for (const Case& c : cases) {
        const Outcome outcome = Run(c.arguments, c.environment);
        EXPECT_EQ(outcome.exitCode, c.exitCode) << c.arguments.join(' ').toStdString();
        EXPECT_TRUE(outcome.errors.contains(QString::fromUtf8(c.message)))
            << c.arguments.join(' ').toStdString() << ": " << outcome.errors.toStdString();
    }

    // The file written is the same in either language.
    const Outcome filled = Run({Path("in.png"), Path("en.png"), "--rect", "38,28,34,24", "--seed", "9"}, english);
    ASSERT_EQ(filled.exitCode, 0) << filled.errors.toStdString();
    // 34 x 24 = 816 pixels. The summary goes to standard output and the progress to standard
    // error, so each is looked for in its own stream.
    EXPECT_TRUE(filled.output.startsWith("Filled 816 pixels in ")) << filled.output.toStdString();
    EXPECT_TRUE(filled.errors.contains("Filling")) << filled.errors.toStdString();
    ASSERT_EQ(Run({Path("in.png"), Path("zh.png"), "--rect", "38,28,34,24", "--seed", "9", "--quiet"}).exitCode, 0);
    QFile en(Path("en.png"));
    QFile zh(Path("zh.png"));
    ASSERT_TRUE(en.open(QIODevice::ReadOnly) && zh.open(QIODevice::ReadOnly));
    // Compares the raw bytes, which is stricter than comparing pixels: a text in the chosen
    // language stored in the file would show here. One run was quiet and the other not, so
    // progress output must not affect the file either.
    EXPECT_EQ(en.readAll(), zh.readAll());
}

// A user at the process limit, where no thread can start: both methods still fill and save, to the bytes of a run
// that had its threads.
TEST(CommandLineWithoutThreads, BothMethodsFillAndSaveTheSameFile)
{
    if (test::kThreadSanitizer)
        GTEST_SKIP() << "no threads in forked children under ThreadSanitizer";
    // The fast style forks at the EXPECT_EXIT statement, so the child goes on with the folder,
    // paths and options already set up here.
    GTEST_FLAG_SET(death_test_style, "fast");
    QTemporaryDir dir;
    test::RecordingUi ui;
    const QString input = dir.filePath("in.png");
    test::WriteImage(test::CoordinateImage(300, 200), input, "png");
    const ImageRect hole {100, 70, 80, 60}; // enough pixels for two threads where they can start
    for (const fill::FillMethod method : {fill::FillMethod::Standard, fill::FillMethod::Fine}) {
        for (const QString format : {"jpg", "png"}) {
            SCOPED_TRACE(format.toStdString() + (method == fill::FillMethod::Fine ? " fine" : " standard"));
            FillJobOptions options;
            // Both runs need the same seed, or the bytes could differ for reasons unrelated to
            // threads.
            options.seed = 9;
            options.method = method;
            const QString withThreads = dir.filePath("threads." + format);
            const QString without = dir.filePath("without." + format);
            ASSERT_TRUE(test::RetouchFile(ui, input, withThreads, hole, options));
            // The refusal happens in the forked child, so this process can still start threads on
            // the next pass. The child hands its result back as an exit status, 0 for success, and
            // leaves through _Exit so that no exit handlers copied from the parent run.
            EXPECT_EXIT(
                {
                    test::RefuseNewThreads();
                    std::_Exit(test::RetouchFile(ui, input, without, hole, options) ? 0 : 1);
                },
                ::testing::ExitedWithCode(0), "");
            QFile a(withThreads);
            QFile b(without);
            ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
            EXPECT_EQ(a.readAll(), b.readAll());
        }
    }
}
