// Times opening and saving a 12-megapixel HEIC and AVIF photo beside libheif's own tools (heif-convert to PNG,
// heif-enc at the same quality, package libheif-examples), and prints the PSNR of the pixels outside a fill after a
// save at the default quality.
#include "Programs.h"
#include "cli/ConsoleUi.h"
#include "cli/RegionArguments.h"
#include "cli/TerminalProgress.h"
#include "document/VoskaDoc.h"
#include "fill/FillRegion.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <sys/wait.h>

using namespace voska;

namespace {

// A phone's 12 megapixels (4032 x 3024), cut from the packaged photo enlarged.
const char* const kPhotoSource = "/usr/share/backgrounds/gnome/wood-l.webp"; // package gnome-backgrounds
// heif-enc reads these pixels from the PNG that `main` cuts to exactly this size, so both sides of
// each ratio deal with the same photo.
constexpr int kWidth = 4032;
constexpr int kHeight = 3024;
constexpr int kRuns = 3;

// The fastest of `kRuns` wall times: the machine is shared.
double Fastest(const std::function<void()>& once)
{
    // Larger than a real run can take, so the first run always replaces it. Runs of 1.9, 1.4 and
    // 1.6 s give 1.4.
    double best = 1e30;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer timer;
        timer.start();
        once();
        best = std::min(best, double(timer.nsecsElapsed()) / 1e9);
    }
    return best;
}

// Waits for the program to end, so `Fastest` times its start, work and exit together. A program
// that cannot be executed ends with status 127 and is reported like one that failed; the benchmark
// then goes on.
void Run(const std::vector<std::string>& command)
{
    int status = 0;
    waitpid(StartProgram(command), &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::fprintf(stderr, "failed: %s\n", command[0].c_str());
}

// PSNR over the pixels outside `hole`, 8 bits a channel.
double PsnrOutside(const QImage& a, const QImage& b, const QRect& hole)
{
    // In this format a pixel is one 32-bit number with blue, green and red in its low three bytes,
    // which is what the shifts by 0, 8 and 16 below rely on.
    const QImage left = a.convertToFormat(QImage::Format_RGB32);
    const QImage right = b.convertToFormat(QImage::Format_RGB32);
    double squares = 0;
    double count = 0;
    for (int y = 0; y < left.height(); ++y) {
        const auto* l = reinterpret_cast<const QRgb*>(left.constScanLine(y));
        const auto* r = reinterpret_cast<const QRgb*>(right.constScanLine(y));
        for (int x = 0; x < left.width(); ++x) {
            // The fill changes these pixels on purpose, so they would hide the loss caused by
            // saving.
            if (hole.contains(x, y))
                continue;
            for (int shift : {0, 8, 16}) {
                const double difference = double((l[x] >> shift) & 0xff) - double((r[x] >> shift) & 0xff);
                squares += difference * difference;
            }
            count += 3;
        }
    }
    // The mean squared error is `squares / count`. If each channel were off by exactly 1, the two
    // would be equal and the result 10 * log10(65025), about 48.1 dB; identical pixels divide by
    // zero and give infinity.
    return 10 * std::log10(255.0 * 255.0 * count / squares);
}

// Reads a file through the program's own decoder; a null image means that it could not be read.
QImage Decoded(const QString& path)
{
    Status status = Status::Ok;
    ImageMetadata metadata;
    OpenReport report;
    const std::unique_ptr<Bitmap> bitmap = Bitmap::FromFile(path, &status, &metadata, &report);
    return bitmap ? bitmap->Image() : QImage();
}

// heif-enc picks the codec by the output's extension.
void Measure(const QString& folder, const QString& png, const char* extension)
{
    const QString photo = folder + "/photo." + extension;
    // Must come first: this writes the photo that the two opening times and the fill below depend
    // on.
    const double encodeTheirs = Fastest([&] {
        Run({"heif-enc", "-q", "90", "-o", photo.toStdString(), png.toStdString()});
    });
    const double openTheirs = Fastest([&] {
        Run({"heif-convert", photo.toStdString(), (folder + "/theirs.png").toStdString()});
    });
    ConsoleUi ui;
    CVoskaDoc doc(ui);
    // Each run opens the same file in the same document, and the last one leaves it there for the
    // fill and the save.
    const double openOurs = Fastest([&] {
        if (!doc.OnOpenDocument(photo))
            std::fprintf(stderr, "cannot open %s\n", qPrintable(photo));
    });
    // Covers columns 1800 to 1999 and rows 1300 to 1449. The same rectangle is filled here and
    // left out of the PSNR.
    const QRect hole(1800, 1300, 200, 150);
    RegionRequest region;
    region.rectangle = ImageRect {hole.x(), hole.y(), hole.width(), hole.height()};
    QString error;
    TerminalProgress progress(true);
    // The fill starts only if the region was accepted. Its time is not measured.
    if (!ApplyRegion(doc, region, &error) || FillRegion(doc, progress, {}).outcome != FillJobOutcome::Filled)
        std::fprintf(stderr, "the fill failed\n");
    const QString saved = folder + "/saved." + extension;
    const double saveOurs = Fastest([&] {
        if (!doc.OnSaveDocument(saved))
            std::fprintf(stderr, "cannot save %s\n", qPrintable(saved));
    });
    // A ratio below 1 means that this program was faster than the tool. The PSNR compares two
    // decoded files, the photo before and after the save, so the loss of the first heif-enc run is
    // not in it.
    std::printf("%-5s open %6.3f s  heif-convert to PNG %6.3f s  ratio %4.2f | save %6.3f s  heif-enc -q 90 %6.3f s  "
                "ratio %4.2f | PSNR outside the fill %5.2f dB\n",
                extension, openOurs, openTheirs, openOurs / openTheirs, saveOurs, encodeTheirs, saveOurs / encodeTheirs,
                PsnrOutside(Decoded(photo), Decoded(saved), hole));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    const QImage source(QString::fromLatin1(kPhotoSource));
    if (source.isNull()) {
        std::fprintf(stderr, "needs %s (package gnome-backgrounds)\n", kPhotoSource);
        return 1;
    }
    const QString png = folder.filePath("photo.png");
    // Expanding makes both sides at least as long as asked and keeps the proportions; the copy
    // below then cuts off what is too much at the right or the bottom.
    const QImage scaled = source.scaled(kWidth, kHeight, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    scaled.copy(0, 0, kWidth, kHeight).convertToFormat(QImage::Format_RGB888).save(png);
    Measure(folder.path(), png, "heic");
    Measure(folder.path(), png, "avif");
    return 0;
}
