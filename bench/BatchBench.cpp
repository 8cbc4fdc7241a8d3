// Times voska-fill over a shoot of 24-megapixel photos with the same five dust spots: the batch (--out-dir), the
// same files one run at a time, and djpeg + cjpeg over them, and checks that the batch wrote the one-run bytes.
#include "Programs.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QRadialGradient>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

namespace {

// Prepares one dusty photo and its mask in a temporary folder, copies the photo under numbered
// names and builds command lines that all work on those copies. RunAll runs a list of commands and
// returns its times, peak memory and failures, and PrintRow sets them against the batch. The batch
// has to run first, because the other rows are divided by its wall time. SameBytes then pairs the
// files of the batch and single folders by name, and the exit status is 0 only if all pairs are
// equal.
const char* const kPhotoSource = "/usr/share/backgrounds/gnome/wood-l.webp"; // package gnome-backgrounds
constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

struct Spot {
    int x;
    int y;
    int radius;
};
// Spread over the frame as sensor dust is.
constexpr Spot kSpots[] = {{900, 700, 14}, {4200, 900, 18}, {2500, 2100, 11}, {1300, 3300, 22}, {5200, 3100, 16}};
constexpr int kMaskMargin = 6; // the mask reaches past a spot's soft edge

using Command = std::vector<std::string>;

struct Timing {
    double seconds = 0;
    double cpuSeconds = 0; // user + system of every program the step ran
    long peakKb = 0;       // of the largest program with the children it waited for
    int failed = 0;
};

// Runs the commands, up to `jobs` at a time, to their end.
Timing RunAll(const std::vector<Command>& commands, int jobs)
{
    rusage before {};
    // The counters for children grow over the whole life of this process, so a later call would
    // include the CPU time of earlier rows. Only the difference between the two readings belongs
    // to this call.
    getrusage(RUSAGE_CHILDREN, &before);
    QElapsedTimer timer;
    timer.start();
    Timing timing;
    size_t next = 0;
    int running = 0;
    while (next < commands.size() || running > 0) {
        // Starting goes before waiting while a slot is free. With two jobs and three commands, the
        // loop starts two, waits for one, starts the third and then waits twice.
        if (next < commands.size() && running < jobs && StartProgram(commands[next++]) > 0) {
            ++running;
            continue;
        }
        int status = 0;
        rusage usage {};
        // Takes whichever child ends first, so its slot is refilled at once, and gives that
        // child's own usage.
        if (wait4(-1, &status, 0, &usage) < 0)
            break;
        --running;
        // Peaks are not added up: four programs of 80 MB running side by side show as 80 MB, not
        // 320.
        timing.peakKb = std::max(timing.peakKb, usage.ru_maxrss);
        // A child ended by a signal has no exit status, so WIFEXITED is tested first; such a child
        // counts as failed.
        timing.failed += WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
    }
    timing.seconds = double(timer.nsecsElapsed()) / 1e9;
    rusage after {};
    getrusage(RUSAGE_CHILDREN, &after);
    timing.cpuSeconds = CpuSeconds(after) - CpuSeconds(before);
    return timing;
}

// The packaged photo enlarged to 6000 x 4000 with the dust spots on it, as a camera's JPEG; the spots' mask.
bool MakePhotoAndMask(const QString& photoPath, const QString& maskPath)
{
    const QImage source(QString::fromLatin1(kPhotoSource));
    if (source.isNull())
        return false;
    // Scales until both sides cover the frame, then cuts what sticks out on the right or at the
    // bottom. A square source would become 6000 x 6000 and lose its lower 2000 rows.
    QImage photo = source.scaled(kWidth, kHeight, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation)
                       .copy(0, 0, kWidth, kHeight)
                       .convertToFormat(QImage::Format_RGB32);
    QImage mask(kWidth, kHeight, QImage::Format_Grayscale8);
    mask.fill(Qt::black);
    QPainter dust(&photo);
    QPainter marks(&mask);
    // The default pen would draw a hard dark outline around each soft spot.
    dust.setPen(Qt::NoPen);
    marks.setPen(Qt::NoPen);
    marks.setBrush(Qt::white);
    for (const Spot& spot : kSpots) {
        QRadialGradient shadow(spot.x, spot.y, spot.radius);
        // Black at 90 of 255 darkens the centre by about 35 %, so a value of 200 falls to about
        // 129; the shade fades to nothing at the rim.
        shadow.setColorAt(0, QColor(0, 0, 0, 90));
        shadow.setColorAt(1, QColor(0, 0, 0, 0));
        dust.setBrush(shadow);
        dust.drawEllipse(QPoint(spot.x, spot.y), spot.radius, spot.radius);
        const int reach = spot.radius + kMaskMargin;
        marks.drawEllipse(QPoint(spot.x, spot.y), reach, reach);
    }
    QImageWriter writer(photoPath, "jpeg");
    writer.setQuality(92);
    return writer.write(photo) && mask.save(maskPath, "png");
}

// Compares whole files, not decoded pixels. A file that can't be opened on either side counts as
// different.
int SameBytes(const QStringList& names, const QString& first, const QString& second)
{
    int same = 0;
    for (const QString& name : names) {
        QFile a(first + QLatin1Char('/') + name);
        QFile b(second + QLatin1Char('/') + name);
        same += a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly) && a.readAll() == b.readAll() ? 1 : 0;
    }
    return same;
}

// The last ratio is above 1 when the step took longer than the batch. With 100 photos, 80 s
// against a batch of 50 s prints 0.800 s/photo and 1.60 x.
void PrintRow(const char* what, const Timing& timing, int count, const Timing& batch)
{
    std::printf("%-44s %8.2f s %8.2f s cpu %6.3f s/photo  %5.2f x the batch  peak %4ld MB  failed %d\n", what,
                timing.seconds, timing.cpuSeconds, timing.seconds / count, timing.seconds / batch.seconds,
                timing.peakKb / 1024, timing.failed);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s VOSKA-FILL [PHOTOS (100)] [JOBS (the cores)]\n", argv[0]);
        return 2;
    }
    const std::string fill = argv[1];
    // atoi gives 0 for text that is no number; the lower bound of 1 keeps PrintRow from dividing
    // by zero.
    const int count = argc > 2 ? std::max(1, std::atoi(argv[2])) : 100;
    const int jobs = argc > 3 ? std::max(1, std::atoi(argv[3])) : QThread::idealThreadCount();
    for (const char* tool : {"djpeg", "cjpeg"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            std::fprintf(stderr, "%s is missing: apt-get install libjpeg-turbo-progs\n", tool);
            return 1;
        }
    }
    QTemporaryDir dir;
    auto path = [&](const QString& name) { return dir.filePath(name); };
    for (const char* folder : {"in", "batch", "single", "tools"})
        QDir(dir.path()).mkdir(QString::fromLatin1(folder));
    if (!MakePhotoAndMask(path(QStringLiteral("photo.jpg")), path(QStringLiteral("mask.png")))) {
        std::fprintf(stderr, "%s is missing or unreadable: apt-get install gnome-backgrounds\n", kPhotoSource);
        return 1;
    }
    QStringList names;
    for (int i = 0; i < count; ++i) {
        names.append(QStringLiteral("photo-%1.jpg").arg(i, 3, 10, QLatin1Char('0')));
        QFile::copy(path(QStringLiteral("photo.jpg")), path(QStringLiteral("in/") + names.back()));
    }
    const std::string mask = path(QStringLiteral("mask.png")).toStdString();
    // The batch and the single runs share mask and seed, which the byte comparison at the end
    // relies on.
    const Command fillOptions {"--mask", mask, "--seed", "1", "--quiet"};
    auto in = [&](const QString& name) { return path(QStringLiteral("in/") + name).toStdString(); };

    Command batch {fill, "--out-dir", path(QStringLiteral("batch")).toStdString(), "--jobs", std::to_string(jobs)};
    batch.insert(batch.end(), fillOptions.begin(), fillOptions.end());
    std::vector<Command> single;
    std::vector<Command> tools;
    for (const QString& name : names) {
        batch.push_back(in(name));
        Command one {fill, in(name), path(QStringLiteral("single/") + name).toStdString()};
        one.insert(one.end(), fillOptions.begin(), fillOptions.end());
        single.push_back(one);
        // The pipe needs a shell, hence sh -c with the paths in single quotes.
        const std::string decodeAndEncode = "djpeg '" + in(name) + "' | cjpeg -quality 100 -sample 1x1 -optimize > '"
            + path(QStringLiteral("tools/") + name).toStdString() + "'";
        tools.push_back({"sh", "-c", decodeAndEncode});
    }

    std::printf("%d photos of 6000 x 4000 (JPEG quality 92) with %zu dust spots, %d jobs\n", count, std::size(kSpots),
                jobs);
    std::printf("%-44s %10s %14s %13s\n", "", "wall", "user + system", "wall");
    // This is one command for RunAll; the parallel work happens inside the program, through
    // --jobs.
    const Timing batchTime = RunAll({batch}, 1);
    PrintRow("voska-fill --out-dir", batchTime, count, batchTime);
    PrintRow("voska-fill, one run at a time", RunAll(single, 1), count, batchTime);
    PrintRow("djpeg | cjpeg (q100, 4:4:4), one at a time", RunAll(tools, 1), count, batchTime);
    PrintRow("djpeg | cjpeg, as many at a time", RunAll(tools, jobs), count, batchTime);
    const int same = SameBytes(names, path(QStringLiteral("batch")), path(QStringLiteral("single")));
    std::printf("the batch wrote the bytes of the one-file runs for %d of %d photos\n", same, count);
    return same == count ? 0 : 1;
}
