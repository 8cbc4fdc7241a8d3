// Times opening, a tiny fill and saving a 24-megapixel photo beside the system's own codec tools, and prints ratios.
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
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

using namespace voska;

namespace {

constexpr int kRuns = 5;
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

Run Fastest(const std::function<Run()>& once)
{
    Run best {1e30, 1e30, 0};
    for (int i = 0; i < kRuns; ++i) {
        const Run run = once();
        best.seconds = std::min(best.seconds, run.seconds);
        best.cpuSeconds = std::min(best.cpuSeconds, run.cpuSeconds);
        best.peakKb = std::max(best.peakKb, run.peakKb);
    }
    return best;
}

Run TimeInProcess(const std::function<void()>& work)
{
    return Fastest([&] {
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

Run TimeProgram(const std::vector<std::string>& command)
{
    return Fastest([&] { return RunProgram(command); });
}

void PrintRow(const char* what, const Run& ours, const Run& theirs, const char* tool)
{
    std::printf("%-26s %7.3f s %7.3f s   %-32s %7.3f s %7.3f s   ratio %5.2f  cpu %5.2f\n", what, ours.seconds,
        ours.cpuSeconds, tool, theirs.seconds, theirs.cpuSeconds, ours.seconds / theirs.seconds,
        ours.cpuSeconds / theirs.cpuSeconds);
}

Run Sum(const Run& a, const Run& b)
{
    return {a.seconds + b.seconds, a.cpuSeconds + b.cpuSeconds, std::max(a.peakKb, b.peakKb)};
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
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
    const QString fill = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    QTemporaryDir dir;
    auto path = [&](const char* name) { return dir.filePath(QString::fromLatin1(name)).toStdString(); };

    // A 6000 x 4000 photo: the packaged one enlarged and cut, as JPEG (quality 92, 4:2:0) and as PNG.
    RunProgram({"vips", "resize", kPhotoSource, path("large.v"), "1.6"});
    RunProgram({"vips", "crop", path("large.v"), path("photo.v"), "277", "1277", "6000", "4000"});
    RunProgram({"vips", "jpegsave", path("photo.v"), path("photo.jpg"), "--Q", "92"});
    RunProgram({"vips", "pngsave", path("photo.v"), path("photo.png")});
    RunProgram({"djpeg", "-outfile", path("photo.ppm"), path("photo.jpg")});

    ConsoleUi ui(true);
    const QString photoJpg = QString::fromStdString(path("photo.jpg"));
    const Run open = TimeInProcess([&] {
        CVoskaDoc doc(ui);
        doc.OpenDocumentFile(photoJpg);
    });
    CVoskaDoc doc(ui);
    doc.OpenDocumentFile(photoJpg);
    RegionRequest region;
    region.rectangle = {3000, 2000, 12, 12};
    QString error;
    ApplyRegion(doc, region, &error);
    TerminalProgress progress(true);
    const Run fillTime = TimeInProcess([&] { FillRegion(doc, progress, {}); });
    const Run saveJpeg = TimeInProcess([&] { doc.OnSaveDocument(QString::fromStdString(path("ours.jpg"))); });
    const Run savePng = TimeInProcess([&] { doc.OnSaveDocument(QString::fromStdString(path("ours.png"))); });

    const Run djpeg = TimeProgram({"djpeg", "-outfile", path("tool.ppm"), path("photo.jpg")});
    const Run cjpeg = TimeProgram({"cjpeg", "-quality", "100", "-sample", "1x1", "-optimize", "-outfile", path("tool.jpg"), path("photo.ppm")});
    const Run vipsPng = TimeProgram({"vips", "copy", path("photo.ppm"), path("tool.png")});
    const Run vipsWhole = TimeProgram({"vips", "copy", path("photo.jpg"), path("tool2.png")});

    std::printf("24-megapixel photo (6000 x 4000), fastest of %d runs: wall time, then user + system CPU time\n", kRuns);
    PrintRow("open JPEG", open, djpeg, "djpeg");
    std::printf("%-26s %7.3f s %7.3f s\n", "fill 12 x 12", fillTime.seconds, fillTime.cpuSeconds);
    PrintRow("save JPEG (q100, 4:4:4)", saveJpeg, cjpeg, "cjpeg -quality 100 -sample 1x1");
    PrintRow("save PNG", savePng, vipsPng, "vips copy (PPM to PNG)");
    std::printf("PNG size: ours %lld bytes, vips %lld bytes\n", QFile(QString::fromStdString(path("ours.png"))).size(),
        QFile(QString::fromStdString(path("tool.png"))).size());

    if (!fill.isEmpty()) {
        const std::string program = fill.toStdString();
        const double decodedMb = 6000.0 * 4000 * 4 / 1e6;
        const Run toJpeg = TimeProgram({program, path("photo.jpg"), path("cli.jpg"), "--rect", "3000,2000,12,12", "--quiet"});
        const Run toPng = TimeProgram({program, path("photo.jpg"), path("cli.png"), "--rect", "3000,2000,12,12", "--quiet"});
        PrintRow("voska-fill JPEG to JPEG", toJpeg, Sum(djpeg, cjpeg), "djpeg + cjpeg");
        PrintRow("voska-fill JPEG to PNG", toPng, vipsWhole, "vips copy (JPEG to PNG)");
        std::printf("peak memory: to JPEG %.0f MB (%.2f x the decoded picture), to PNG %.0f MB (%.2f x)\n",
            toJpeg.peakKb / 1024.0, toJpeg.peakKb * 1.024 / 1000 / decodedMb, toPng.peakKb / 1024.0,
            toPng.peakKb * 1.024 / 1000 / decodedMb);
    }
    return 0;
}
