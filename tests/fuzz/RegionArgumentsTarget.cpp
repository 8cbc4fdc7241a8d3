// Fuzz target: text as the command-line tool's --rect, --polygon and --source values, applied to a small image.
#include "FuzzSupport.h"
#include "FuzzTargets.h"

#include "cli/RegionArguments.h"
#include "document/VoskaDoc.h"

#include <set>

namespace voska::fuzz {
namespace {

void CheckPolygon(const std::vector<ImagePoint>& points)
{
    std::set<std::pair<int, int>> distinct;
    for (const ImagePoint& p : points)
        distinct.insert({p.x, p.y});
    Require(distinct.size() >= 3, "a parsed polygon has three different points");
    // One closing point is dropped; more repeats of the first point may stay, which only adds empty edges.
    Require(points.size() < size_t(kMaxOutlinePoints), "a parsed polygon leaves room for its closing point");
}

} // namespace

int FuzzRegionArguments(const std::uint8_t* data, std::size_t size)
{
    FuzzInput in(data, size);
    const int width = in.Range(1, 16);
    const int height = in.Range(1, 16);
    // The region text, then optionally the source text after a line feed.
    const QStringList parts = QString::fromUtf8(in.Rest()).split(QLatin1Char('\n'));
    const QString& regionText = parts[0];

    QString error;
    const auto rectangle = ParseRectangle(regionText, &error);
    Require(rectangle || !error.isEmpty(), "a refused rectangle says why");
    if (rectangle)
        Require(rectangle->Width > 0 && rectangle->Height > 0, "a parsed rectangle has a size");
    error.clear();
    const auto polygon = ParsePolygon(regionText, &error);
    Require(polygon || !error.isEmpty(), "a refused polygon says why");
    if (polygon)
        CheckPolygon(*polygon);
    if (!rectangle && !polygon)
        return 0;

    RegionRequest request;
    if (polygon) {
        request.kind = RegionRequest::Kind::Polygon;
        request.polygon = *polygon;
    } else {
        request.rectangle = *rectangle;
    }
    if (parts.size() > 1) {
        request.source = ParseRectangle(parts[1], &error);
        if (!request.source)
            return 0;
    }

    SilentUi ui;
    CVoskaDoc doc(ui);
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 37 % 256, y * 59 % 256, (x ^ y) * 13 % 256));
    doc.m_image = std::make_unique<Bitmap>(image);
    doc.m_targetMask = Bitmap::Create(width, height, PixelFormat8bppIndexed);
    doc.m_sourceMask = Bitmap::Create(width, height, PixelFormat8bppIndexed);
    error.clear();
    if (!ApplyRegion(doc, request, &error)) {
        Require(!error.isEmpty(), "a refused region says why");
        return 0;
    }
    Require(doc.m_outlineCount > 2, "an applied region leaves an outline");
    FillAndCheck(doc);
    return 0;
}

} // namespace voska::fuzz
