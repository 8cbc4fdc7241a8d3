// Painting the canvas over a 24-megapixel photo and a 250-megapixel panorama at zoom 1 and 1/8, the halved copies
// the canvas draws from below zoom 1, and a brush stroke: only the visible or changed part may cost.
#include "BenchImage.h"
#include "document/VoskaDoc.h"
#include "framework/UiServices.h"
#include "view/PicturePyramid.h"
#include "view/VoskaView.h"

#include <QApplication>
#include <QEventLoop>
#include <QImage>
#include <QMouseEvent>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>

namespace {

using namespace voska;

class SilentUi : public UiServices {
public:
    void ShowError(const QString&) override {}
    SaveChangesAnswer AskSaveChanges(const QString&) override { return SaveChangesAnswer::No; }
    QString AskOpenPath() override { return {}; }
    QString AskSavePath(const QString&) override { return {}; }
    bool Launch(const QString&) override { return false; }
};

// Widgets need an application object; the benchmark library owns main().
void EnsureApplication()
{
    if (QApplication::instance())
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "voska_bench";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

// The photo as a decoded JPEG holds it: 32-bit RGB.
QImage Photo()
{
    const bench::Image& photo = bench::PhotoLikeImage();
    QImage image(photo.width, photo.height, QImage::Format_RGB888);
    for (int y = 0; y < photo.height; ++y)
        std::memcpy(image.scanLine(y), photo.pixels.data() + size_t(y) * photo.width * 3, size_t(photo.width) * 3);
    return image.convertToFormat(QImage::Format_RGB32);
}

// Shows the document in a 1600 x 1000 canvas scrolled to the middle of the photo.
void ShowScrolledToTheMiddle(CVoskaView& view, CVoskaDoc& doc)
{
    view.resize(1600, 1000);
    view.SetDocument(&doc);
    view.show();
    view.horizontalScrollBar()->setValue(view.horizontalScrollBar()->maximum() / 2);
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum() / 2);
}

// The panorama: the photo repeated over 20000 x 12480 pixels.
QImage Panorama()
{
    const QImage photo = Photo();
    QImage image(20000, 12480, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        const uchar* from = photo.constScanLine(y % photo.height());
        uchar* row = image.scanLine(y);
        for (int x = 0; x < image.width(); x += photo.width())
            std::memcpy(row + size_t(x) * 4, from, size_t(std::min(photo.width(), image.width() - x)) * 4);
    }
    return image;
}

// Waits until the canvas has the halved copies of its picture to draw from.
void WaitForLevels(CVoskaView& view)
{
    QEventLoop loop;
    QObject::connect(view.findChild<CPicturePyramid*>(), &CPicturePyramid::Ready, &loop, &QEventLoop::quit);
    loop.exec();
}

void PaintPicture(benchmark::State& state, QImage picture)
{
    EnsureApplication();
    SilentUi ui;
    CVoskaDoc doc(ui);
    doc.m_image = std::make_unique<Bitmap>(std::move(picture));
    doc.m_zoom = float(state.range(0)) / 1000.0f;
    // A closed outline with its tracker, as while choosing the source area.
    for (auto [x, y] : {std::pair {2900, 1900}, {3100, 1900}, {3100, 2100}, {2900, 2100}, {2900, 1900}})
        doc.AppendOutlinePoint(x, y);
    doc.m_sourceRect = {2700, 1850, 600, 300};

    CVoskaView view;
    ShowScrolledToTheMiddle(view, doc);
    WaitForLevels(view);
    QImage target(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        view.viewport()->render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
    state.counters["client_pixels"] = double(target.width()) * target.height();
}

void PaintCanvas(benchmark::State& state)
{
    PaintPicture(state, Photo());
}

void PaintPanorama(benchmark::State& state)
{
    PaintPicture(state, Panorama());
}

// Zoom in thousandths: 1 and 0.125; at 0.125 the panorama is as fitted to a window as it can be.
BENCHMARK(PaintCanvas)->Arg(1000)->Arg(125)->Unit(benchmark::kMillisecond);
BENCHMARK(PaintPanorama)->Arg(1000)->Arg(125)->Unit(benchmark::kMillisecond);

// Building the halved copies of the panorama from scratch, on the worker thread.
void BuildPanoramaLevels(benchmark::State& state)
{
    EnsureApplication();
    Bitmap panorama(Panorama());
    CPicturePyramid pyramid;
    for (auto _ : state) {
        pyramid.Reset();
        QEventLoop loop;
        QObject::connect(&pyramid, &CPicturePyramid::Ready, &loop, &QEventLoop::quit);
        pyramid.Build(panorama);
        loop.exec();
    }
}

BENCHMARK(BuildPanoramaLevels)->Unit(benchmark::kMillisecond)->Iterations(3);

void SendMouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButtons held)
{
    QMouseEvent event(type, QPointF(at), target->mapToGlobal(QPointF(at)),
        type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// A document over the photo with its masks, as after open, with a d = 200 brush of `tool`.
void PrepareBrush(CVoskaDoc& doc, std::int32_t tool, float zoom)
{
    doc.m_image = std::make_unique<Bitmap>(Photo());
    doc.m_targetMask = Bitmap::Create(6000, 4000, PixelFormat8bppIndexed);
    doc.m_sourceMask = Bitmap::Create(6000, 4000, PixelFormat8bppIndexed);
    doc.m_zoom = zoom;
    doc.m_tool = tool;
    doc.SetBrushDiameter(200);
}

// One mouse move of a d = 200 brush stroke, 6 client pixels on from the last: the painted region's update and
// the repaint of what changed, as the window system would deliver them. The healing brush paints the same way.
void BrushStroke(benchmark::State& state)
{
    EnsureApplication();
    SilentUi ui;
    CVoskaDoc doc(ui);
    PrepareBrush(doc, std::int32_t(state.range(1)), float(state.range(0)) / 1000.0f);

    CVoskaView view;
    ShowScrolledToTheMiddle(view, doc);
    QApplication::processEvents();
    QWidget* canvas = view.viewport();
    SendMouse(canvas, QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton);
    QApplication::processEvents();
    int step = 0;
    for (auto _ : state) {
        // A zigzag across the canvas, so the stroke keeps covering new ground.
        const int along = 100 + (step * 6) % 1400;
        const int across = 100 + ((step * 6) / 1400 * 37) % 800;
        SendMouse(canvas, QEvent::MouseMove, {along, across}, Qt::LeftButton);
        QApplication::processEvents();
        ++step;
    }
    SendMouse(canvas, QEvent::MouseButtonRelease, {100, 100}, Qt::NoButton);
    state.counters["diameter_client_px"] = 200.0 * doc.m_zoom;
}

// Zoom in thousandths: 1, 0.125 and 4; the brush, and the healing brush at zoom 1.
BENCHMARK(BrushStroke)
    ->Args({1000, ToolBrush})
    ->Args({125, ToolBrush})
    ->Args({4000, ToolBrush})
    ->Args({1000, ToolHeal})
    ->Unit(benchmark::kMillisecond);

// A short healing stroke at zoom 1, from press to release: the release grows the stroke and builds the masks the
// fill takes, on the user-interface thread. The fill itself is the fill benchmarks' business.
void HealingStroke(benchmark::State& state)
{
    EnsureApplication();
    SilentUi ui;
    CVoskaDoc doc(ui);
    PrepareBrush(doc, ToolHeal, 1.0f);
    doc.SetBrushDiameter(int(state.range(0)));
    CVoskaView view;
    ShowScrolledToTheMiddle(view, doc);
    QApplication::processEvents();
    QWidget* canvas = view.viewport();
    for (auto _ : state) {
        SendMouse(canvas, QEvent::MouseButtonPress, {700, 500}, Qt::LeftButton);
        SendMouse(canvas, QEvent::MouseMove, {730, 510}, Qt::LeftButton);
        SendMouse(canvas, QEvent::MouseMove, {760, 520}, Qt::LeftButton);
        SendMouse(canvas, QEvent::MouseButtonRelease, {760, 520}, Qt::NoButton);
        QApplication::processEvents();
    }
}

// Brush diameters in image pixels.
BENCHMARK(HealingStroke)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);

} // namespace
