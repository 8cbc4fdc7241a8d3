// Times opening, a tiny fill and saving a 24-megapixel photo beside the system's own codec tools, and prints ratios.
#include "cli/ConsoleUi.h"
#include "cli/RegionArguments.h"
#include "cli/TerminalProgress.h"
#include "document/VoskaDoc.h"
#include "fill/FillRegion.h"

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
#include <unistd.h>
#include <vector>

using namespace voska;

namespace {

constexpr int kRuns = 3;
const char* const kPhotoSource = "/usr/share/backgrounds/gnome/wood-l.webp"; // package gnome-backgrounds

struct Run {
    double seconds = 0;
    long peakKb = 0;
};

// Runs a program to its end: wall time, and its own peak resident memory.
Run RunProgram(const std::vector<std::string>& command)
{
    std::fflush(stdout); // or the child would print what is still buffered again
    QElapsedTimer timer;
    timer.start();
    const pid_t child = fork();
    if (child == 0) {
        std::vector<char*> argv;
        for (const std::string& part : command)
            argv.push_back(const_cast<char*>(part.c_str()));
        argv.push_back(nullptr);
        if (!freopen("/dev/null", "w", stdout))
            _exit(127);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage {};
    wait4(child, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::fprintf(stderr, "failed: %s\n", command[0].c_str());
    return {double(timer.nsecsElapsed()) / 1e9, usage.ru_maxrss};
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double TimeMedian(const std::function<void()>& work)
{
    std::vector<double> seconds;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        seconds.push_back(double(timer.nsecsElapsed()) / 1e9);
    }
    return Median(seconds);
}

Run MedianRun(const std::vector<std::string>& command)
{
    std::vector<double> seconds;
    long peak = 0;
    for (int i = 0; i < kRuns; ++i) {
        const Run run = RunProgram(command);
        seconds.push_back(run.seconds);
        peak = std::max(peak, run.peakKb);
    }
    return {Median(seconds), peak};
}

void PrintRow(const char* what, double ours, double theirs, const char* tool)
{
    std::printf("%-28s %8.3f s   %-34s %8.3f s   ratio %5.2f\n", what, ours, tool, theirs, ours / theirs);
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

    ConsoleUi ui;
    const QString photoJpg = QString::fromStdString(path("photo.jpg"));
    const double open = TimeMedian([&] {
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
    const double fillTime = TimeMedian([&] { FillRegion(doc, progress, {}); });
    const double saveJpeg = TimeMedian([&] { doc.OnSaveDocument(QString::fromStdString(path("ours.jpg"))); });
    const double savePng = TimeMedian([&] { doc.OnSaveDocument(QString::fromStdString(path("ours.png"))); });

    const Run djpeg = MedianRun({"djpeg", "-outfile", path("tool.ppm"), path("photo.jpg")});
    const Run cjpeg = MedianRun({"cjpeg", "-quality", "100", "-sample", "1x1", "-optimize", "-outfile", path("tool.jpg"), path("photo.ppm")});
    const Run vipsPng = MedianRun({"vips", "copy", path("photo.ppm"), path("tool.png")});
    const Run vipsWhole = MedianRun({"vips", "copy", path("photo.jpg"), path("tool2.png")});

    std::printf("24-megapixel photo (6000 x 4000), median of %d runs\n", kRuns);
    PrintRow("open JPEG", open, djpeg.seconds, "djpeg");
    std::printf("%-28s %8.3f s\n", "fill 12 x 12", fillTime);
    PrintRow("save JPEG (q100, 4:4:4)", saveJpeg, cjpeg.seconds, "cjpeg -quality 100 -sample 1x1");
    PrintRow("save PNG", savePng, vipsPng.seconds, "vips copy (PPM to PNG)");
    std::printf("PNG size: ours %lld bytes, vips %lld bytes\n", QFile(QString::fromStdString(path("ours.png"))).size(),
        QFile(QString::fromStdString(path("tool.png"))).size());

    if (!fill.isEmpty()) {
        const std::string program = fill.toStdString();
        const double decodedMb = 6000.0 * 4000 * 4 / 1e6;
        const Run toJpeg = MedianRun({program, path("photo.jpg"), path("cli.jpg"), "--rect", "3000,2000,12,12", "--quiet"});
        const Run toPng = MedianRun({program, path("photo.jpg"), path("cli.png"), "--rect", "3000,2000,12,12", "--quiet"});
        PrintRow("voska-fill JPEG to JPEG", toJpeg.seconds, djpeg.seconds + cjpeg.seconds, "djpeg + cjpeg");
        PrintRow("voska-fill JPEG to PNG", toPng.seconds, vipsWhole.seconds, "vips copy (JPEG to PNG)");
        std::printf("peak memory: to JPEG %.0f MB (%.2f x the decoded picture), to PNG %.0f MB (%.2f x)\n",
            toJpeg.peakKb / 1024.0, toJpeg.peakKb * 1.024 / 1000 / decodedMb, toPng.peakKb / 1024.0,
            toPng.peakKb * 1.024 / 1000 / decodedMb);
    }
    return 0;
}
