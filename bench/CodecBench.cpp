// Times opening, a tiny fill and saving a photo of 24, 100 or 250 megapixels beside the system's own codec tools, and
// prints ratios; also the memory the document holds after the open and after eight small fills.
#include "cli/ConsoleUi.h"
#include "cli/RegionArguments.h"
#include "cli/TerminalProgress.h"
#include "document/VoskaDoc.h"
#include "fill/FillRegion.h"
#include "Programs.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace voska;

namespace {

// A photo size: the packaged photo enlarged by `scale` and cut at (`left`, `top`).
struct PhotoSize {
    // Matched against the --megapixels argument; it also decides the number of runs.
    int megapixels;
    int width;
    int height;
    // Kept as text because it goes to vips resize unchanged.
    const char* scale;
    // The cut has to lie inside the enlarged picture: at scale 1.6 it reaches to 6277 x 5277. The
    // offsets double with the scale from 1.6 to 3.2, so both sizes show the same part of the
    // photo.
    int left;
    int top;
};
constexpr PhotoSize kSizes[] = {
    {24, 6000, 4000, "1.6", 277, 1277},
    {100, 12240, 8160, "3.2", 554, 2554},
    {250, 20000, 12480, "5", 240, 3800},
};
const char* const kPhotoSource = "/usr/share/backgrounds/gnome/wood-l.webp"; // package gnome-backgrounds

// The machine is shared, so each measurement keeps its fastest run: wall time, user + system CPU time of all
// threads, and the peak resident memory.
struct Run {
    double seconds = 0;
    double cpuSeconds = 0;
    long peakKb = 0;
};

// Runs a program to its end.
Run RunProgram(const std::vector<std::string>& command)
{
    // The clock starts before the program does, so its start-up time is part of the result. A
    // failed program is reported on stderr, but its times are still returned.
    QElapsedTimer timer;
    timer.start();
    const pid_t child = StartProgram(command);
    int status = 0;
    rusage usage {};
    wait4(child, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::fprintf(stderr, "failed: %s\n", command[0].c_str());
    return {double(timer.nsecsElapsed()) / 1e9, CpuSeconds(usage), usage.ru_maxrss};
}

// The two minima are taken separately and may come from different runs: 2.0 s with 5.0 s CPU and
// 2.2 s with 4.6 s CPU give 2.0 and 4.6. The peak is the largest of all runs. The huge start
// values make the first run replace them.
Run Fastest(int runs, const std::function<Run()>& once)
{
    Run best {1e30, 1e30, 0};
    for (int i = 0; i < runs; ++i) {
        const Run run = once();
        best.seconds = std::min(best.seconds, run.seconds);
        best.cpuSeconds = std::min(best.cpuSeconds, run.cpuSeconds);
        best.peakKb = std::max(best.peakKb, run.peakKb);
    }
    return best;
}

// Calls work once per run, so it must be repeatable. The peak stays 0, because the process's own
// peak never falls and could not be assigned to one piece of work.
Run TimeInProcess(int runs, const std::function<void()>& work)
{
    return Fastest(runs, [&] {
        rusage before {};
        rusage after {};
        getrusage(RUSAGE_SELF, &before);
        QElapsedTimer timer;
        timer.start();
        work();
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        getrusage(RUSAGE_SELF, &after);
        return Run {seconds, CpuSeconds(after) - CpuSeconds(before), 0};
    });
}

Run TimeProgram(int runs, const std::vector<std::string>& command)
{
    return Fastest(runs, [&] { return RunProgram(command); });
}

// A ratio above 1 means the left side took longer: 0.30 s against 0.20 s prints 1.50.
void PrintRow(const char* what, const Run& ours, const Run& theirs, const char* tool)
{
    std::printf("%-26s %7.3f s %7.3f s   %-32s %7.3f s %7.3f s   ratio %5.2f  cpu %5.2f\n", what, ours.seconds,
        ours.cpuSeconds, tool, theirs.seconds, theirs.cpuSeconds, ours.seconds / theirs.seconds,
        ours.cpuSeconds / theirs.cpuSeconds);
}

// The process's resident memory now, in megabytes.
double ResidentMb()
{
    // statm counts in pages, first the total size and then the resident part, so the second number
    // is multiplied by the page size. 50 000 pages of 4096 bytes are 204.8 MB. If the file can't
    // be read the result is 0.
    long pages = 0;
    long resident = 0;
    if (std::FILE* file = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(file, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(file);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / 1e6;
}

// Pixels that differ between the two pictures outside the 16 x 16 MCUs the spots reach, and one chroma sample (two
// pixels) around them.
qint64 DifferingOutside(const QImage& a, const QImage& b, const std::vector<ImageRect>& spots)
{
    // One byte per pixel, where 255 takes the pixel out of the comparison. Both pictures must have
    // the same size, since the rows of b are read with the width and height of a.
    QImage spared(a.size(), QImage::Format_Grayscale8);
    spared.fill(0);
    for (const ImageRect& spot : spots) {
        // Rounds the spot outwards to the 16-pixel grid and adds two pixels. A spot at X = 2000
        // with width 24 gives 2000 - 2 = 1998 on the left and (2024 / 16 + 1) * 16 + 2 = 2034 on
        // the right. The limits at the picture's edges keep the fill below inside the rows.
        const int left = std::max(0, spot.X / 16 * 16 - 2);
        const int top = std::max(0, spot.Y / 16 * 16 - 2);
        const int right = std::min(a.width(), ((spot.X + spot.Width) / 16 + 1) * 16 + 2);
        const int bottom = std::min(a.height(), ((spot.Y + spot.Height) / 16 + 1) * 16 + 2);
        for (int y = top; y < bottom; ++y)
            std::fill(spared.scanLine(y) + left, spared.scanLine(y) + right, 255);
    }
    qint64 differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        // Reads each pixel as 32 bits, so both pictures need a 32-bit format. The mask 0xffffff
        // leaves the top byte, alpha, out of the comparison.
        const auto* rowA = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* rowB = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            differing += !spared.constScanLine(y)[x] && ((rowA[x] ^ rowB[x]) & 0xffffff) ? 1 : 0;
    }
    return differing;
}

// For programs run one after the other: their times add up, but their memory is never in use
// together, so the larger peak counts.
Run Sum(const Run& a, const Run& b)
{
    return {a.seconds + b.seconds, a.cpuSeconds + b.cpuSeconds, std::max(a.peakKb, b.peakKb)};
}

} // namespace

// Makes the test pictures with vips and djpeg, times the document class inside this process, then
// times the tools on the same files, and prints only after that. The optional path of voska-fill
// adds rows for whole program runs, where start-up, reading and writing count too.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    PhotoSize size = kSizes[0];
    if (arguments.size() >= 2 && arguments[0] == QLatin1String("--megapixels")) {
        const int wanted = arguments[1].toInt();
        const auto* found = std::find_if(std::begin(kSizes), std::end(kSizes),
            [&](const PhotoSize& candidate) { return candidate.megapixels == wanted; });
        if (found == std::end(kSizes)) {
            std::fprintf(stderr, "--megapixels takes 24, 100 or 250\n");
            return 1;
        }
        size = *found;
        // Drops the option and its value, so the first argument left, if there is one, is the
        // program's path.
        arguments = arguments.mid(2);
    }
    // Five runs for the everyday size; the large ones take long enough to be steady in fewer.
    const int runs = size.megapixels > 24 ? 3 : 5;
    for (const char* tool : {"vips", "djpeg", "cjpeg"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            std::fprintf(stderr, "%s is missing: apt-get install libvips-tools libjpeg-turbo-progs\n", tool);
            return 1;
        }
    }
    if (!QFile::exists(QString::fromLatin1(kPhotoSource))) {
        std::fprintf(stderr, "%s is missing: apt-get install gnome-backgrounds\n", kPhotoSource);
        return 1;
    }
    const QString fill = arguments.isEmpty() ? QString() : arguments.first();
    QTemporaryDir dir;
    auto path = [&](const char* name) { return dir.filePath(QString::fromLatin1(name)).toStdString(); };
    const auto text = [](int value) { return std::to_string(value); };

    // The packaged photo enlarged and cut, as JPEG (quality 92, 4:2:0) and as PNG.
    RunProgram({"vips", "resize", kPhotoSource, path("large.v"), size.scale});
    RunProgram({"vips", "crop", path("large.v"), path("photo.v"), text(size.left), text(size.top), text(size.width),
        text(size.height)});
    RunProgram({"vips", "jpegsave", path("photo.v"), path("photo.jpg"), "--Q", "92"});
    RunProgram({"vips", "pngsave", path("photo.v"), path("photo.png")});
    // The decoded pixels of photo.jpg are the input for cjpeg and for the PNG save by vips, so the
    // tools encode the picture that the document opens from the same JPEG.
    RunProgram({"djpeg", "-outfile", path("photo.ppm"), path("photo.jpg")});
    // As a camera writes it: quality 90, chroma halved both ways.
    RunProgram({"vips", "jpegsave", path("photo.v"), path("camera.jpg"), "--Q", "90", "--subsample-mode", "on"});
    // The enlarged picture is big and uncompressed, and nothing reads it after the crop.
    QFile::remove(QString::fromStdString(path("large.v")));

    ConsoleUi ui(true);
    const QString photoJpg = QString::fromStdString(path("photo.jpg"));
    const QString photoPng = QString::fromStdString(path("photo.png"));
    // Each run makes a new document, so no run finds the picture already open. Destroying the
    // document falls inside the measured time as well.
    const Run open = TimeInProcess(runs, [&] {
        CVoskaDoc doc(ui);
        doc.OpenDocumentFile(photoJpg);
    });
    const Run openPng = TimeInProcess(runs, [&] {
        CVoskaDoc doc(ui);
        doc.OpenDocumentFile(photoPng);
    });
    // Four bytes per pixel, in units of a million bytes as in ResidentMb: 96 MB for 6000 x 4000.
    const double decodedMb = double(size.width) * size.height * 4 / 1e6;
    // The later memory figures are differences from this reading, so what the process already
    // holds after the timed opens is not counted as the document's.
    const double before = ResidentMb();
    CVoskaDoc doc(ui);
    doc.OpenDocumentFile(photoJpg);
    const double afterOpen = ResidentMb() - before;
    const ImageRect hole {size.width / 2, size.height / 2, 12, 12};
    RegionRequest region;
    region.rectangle = hole;
    QString error;
    ApplyRegion(doc, region, &error);
    TerminalProgress progress(true);
    // The region is applied once, and each run fills that same region again.
    const Run fillTime = TimeInProcess(runs, [&] { FillRegion(doc, progress, {}); });
    doc.SetKeepJpegBlocks(false); // as cjpeg does below
    const Run saveJpeg = TimeInProcess(runs, [&] { doc.OnSaveDocument(QString::fromStdString(path("ours.jpg"))); });
    const Run savePng = TimeInProcess(runs, [&] { doc.OnSaveDocument(QString::fromStdString(path("ours.png"))); });
    // Eight small fills as the window makes them, each a history step.
    for (int step = 0; step < 8; ++step) {
        // Each hole lies 40 pixels to the right of the last and is 12 wide, so the eight never
        // overlap.
        region.rectangle = {hole.X + 40 * step, hole.Y, 12, 12};
        ApplyRegion(doc, region, &error);
        PrepareFillStep(doc);
        FillRegion(doc, progress, {});
    }
    const double afterFills = ResidentMb() - before;

    // The camera's JPEG with five small fills, saved keeping its blocks and encoded whole.
    const QString cameraJpg = QString::fromStdString(path("camera.jpg"));
    // A second document, opened only after the memory reading above so that its picture does not
    // count there.
    CVoskaDoc camera(ui);
    camera.OpenDocumentFile(cameraJpg);
    std::vector<ImageRect> spots;
    for (int spot = 0; spot < 5; ++spot) {
        // Spreads the spots over the frame: at 6000 x 4000 they lie at X = 1000, 2000, 3000, 4000
        // and 5000, and at Y = 1000, 2000, 3000, 1000 and 2000. The list is kept for
        // DifferingOutside.
        spots.push_back({size.width * (spot + 1) / 6, size.height * (spot % 3 + 1) / 4, 24, 18});
        region.rectangle = spots.back();
        ApplyRegion(camera, region, &error);
        PrepareFillStep(camera);
        FillRegion(camera, progress, {});
    }
    const QString keptJpg = QString::fromStdString(path("kept.jpg"));
    const QString wholeJpg = QString::fromStdString(path("whole.jpg"));
    // This save must be timed before block keeping is switched off for the whole encoding below.
    const Run saveKept = TimeInProcess(runs, [&] { camera.OnSaveDocument(keptJpg); });
    camera.SetKeepJpegBlocks(false);
    const Run saveWhole = TimeInProcess(runs, [&] { camera.OnSaveDocument(wholeJpg); });
    // Zero means that no pixel outside the spared area changed between the camera's file and the
    // saved one.
    const qint64 changedOutside = DifferingOutside(QImage(cameraJpg), QImage(keptJpg), spots);

    const Run djpeg = TimeProgram(runs, {"djpeg", "-outfile", path("tool.ppm"), path("photo.jpg")});
    const Run pngDecode = TimeProgram(runs, {"vips", "copy", path("photo.png"), path("tool.v")});
    const Run cjpeg = TimeProgram(runs, {"cjpeg", "-quality", "100", "-sample", "1x1", "-optimize", "-outfile", path("tool.jpg"), path("photo.ppm")});
    const Run vipsPng = TimeProgram(runs, {"vips", "copy", path("photo.ppm"), path("tool.png")});
    // The counterpart of voska-fill from JPEG to PNG, as it decodes and encodes in one program.
    const Run vipsWhole = TimeProgram(runs, {"vips", "copy", path("photo.jpg"), path("tool2.png")});

    std::printf("%d-megapixel photo (%d x %d), fastest of %d runs: wall time, then user + system CPU time\n",
        size.megapixels, size.width, size.height, runs);
    PrintRow("open JPEG", open, djpeg, "djpeg");
    PrintRow("open PNG", openPng, pngDecode, "vips copy (PNG to VIPS)");
    std::printf("%-26s %7.3f s %7.3f s\n", "fill 12 x 12", fillTime.seconds, fillTime.cpuSeconds);
    PrintRow("save JPEG (q100, 4:4:4)", saveJpeg, cjpeg, "cjpeg -quality 100 -sample 1x1");
    PrintRow("save PNG", savePng, vipsPng, "vips copy (PPM to PNG)");
    // Both sides are the document's own saves here, so a ratio below 1 shows the time gained by
    // keeping blocks.
    PrintRow("save JPEG, blocks kept", saveKept, saveWhole, "save JPEG whole (q100, 4:4:4)");
    const double cameraBytes = double(QFile(cameraJpg).size());
    // The first percentage is growth over the camera's file: 5 050 000 bytes against 5 000 000
    // print +1.00 %. The whole encoding is given as a multiple instead.
    std::printf("camera JPEG (quality 90, 4:2:0) %.0f bytes, five 24 x 18 fills: blocks kept %lld bytes (%+.2f %%), "
                "whole %lld bytes (%.2f x); pixels changed outside the fills' MCUs: %lld\n",
        cameraBytes, QFile(keptJpg).size(), (QFile(keptJpg).size() / cameraBytes - 1) * 100, QFile(wholeJpg).size(),
        QFile(wholeJpg).size() / cameraBytes, changedOutside);
    std::printf("PNG size: ours %lld bytes, vips %lld bytes\n", QFile(QString::fromStdString(path("ours.png"))).size(),
        QFile(QString::fromStdString(path("tool.png"))).size());
    std::printf("document memory: %.0f MB after the open (%.2f x the decoded picture), %.0f MB after eight fills "
                "(%.2f x)\n",
        afterOpen, afterOpen / decodedMb, afterFills, afterFills / decodedMb);

    if (!fill.isEmpty()) {
        const std::string program = fill.toStdString();
        // The same hole as in the timed fill above, as x,y,width,height: 3000,2000,12,12 for the
        // 24-megapixel photo.
        const std::string rect = text(hole.X) + "," + text(hole.Y) + ",12,12";
        const Run toJpeg = TimeProgram(runs, {program, path("photo.jpg"), path("cli.jpg"), "--rect", rect, "--quiet"});
        const Run toJpegWhole = TimeProgram(
            runs, {program, path("photo.jpg"), path("cli.jpg"), "--rect", rect, "--quiet", "--jpeg-reencode"});
        const Run toPng = TimeProgram(runs, {program, path("photo.jpg"), path("cli.png"), "--rect", rect, "--quiet"});
        // With --jpeg-reencode the program is set against a full decode plus a full encode, hence
        // the sum of the two tools.
        PrintRow("voska-fill --jpeg-reencode", toJpegWhole, Sum(djpeg, cjpeg), "djpeg + cjpeg");
        PrintRow("voska-fill JPEG to JPEG", toJpeg, toJpegWhole, "voska-fill --jpeg-reencode");
        PrintRow("voska-fill JPEG to PNG", toPng, vipsWhole, "vips copy (JPEG to PNG)");
        // peakKb counts units of 1024 bytes, while decodedMb counts millions of bytes, so the
        // ratio first converts with 1.024 / 1000. A peak of 187 500 prints as 183 MB, but is 192
        // million bytes and thus 2.00 x a decoded picture of 96.
        std::printf("peak memory: to JPEG %.0f MB (%.2f x the decoded picture), with --jpeg-reencode %.0f MB (%.2f x), "
                    "to PNG %.0f MB (%.2f x)\n",
            toJpeg.peakKb / 1024.0, toJpeg.peakKb * 1.024 / 1000 / decodedMb, toJpegWhole.peakKb / 1024.0,
            toJpegWhole.peakKb * 1.024 / 1000 / decodedMb, toPng.peakKb / 1024.0, toPng.peakKb * 1.024 / 1000 / decodedMb);
    }
    return 0;
}
