// Region arguments of the command-line fill.
#include "cli/RegionArguments.h"

#include "document/VoskaDoc.h"
#include "fill/core/GuideLines.h"
#include "selection/PaintCommands.h"
#include "framework/StringTable.h"
#include "selection/SelectionMasks.h"

#include <QImageReader>

#include <algorithm>
#include <cstring>
#include <set>
#include <utility>

namespace voska {
namespace {

// Coordinates beyond this cannot belong to any image we open, and keep sums far from overflow.
constexpr qint64 kCoordinateLimit = 1'000'000;

// Fails as a whole at the first bad part. Blanks around a number are allowed, but "10,,20" and an
// empty text fail, since an empty part is no number; a returned list therefore has at least one
// value.
std::optional<std::vector<std::int32_t>> ParseIntegers(const QString& text, QString* error)
{
    std::vector<std::int32_t> values;
    for (const QString& part : text.split(QLatin1Char(','))) {
        bool ok = false;
        const qint64 value = part.trimmed().toLongLong(&ok);
        if (!ok || value < -kCoordinateLimit || value > kCoordinateLimit) {
            *error = LoadString(IDS_REGION_BAD_NUMBER).arg(part.trimmed());
            return std::nullopt;
        }
        // The cast loses nothing, as the value is within the coordinate limit.
        values.push_back(std::int32_t(value));
    }
    return values;
}

// The far edges count as inside, because outline points are corners of pixels, not pixels: a
// rectangle over a whole 100 x 50 image has a corner at 100, 50.
bool Inside(const ImagePoint& p, int width, int height)
{
    return p.x >= 0 && p.y >= 0 && p.x <= width && p.y <= height;
}

// Needs at least one point. The first is repeated at the end to close the outline, so n points
// take n + 1 places.
void SetOutline(CVoskaDoc& doc, const std::vector<ImagePoint>& points)
{
    doc.ClearOutline();
    for (const ImagePoint& p : points)
        doc.AppendOutlinePoint(p.x, p.y);
    doc.AppendOutlinePoint(points.front().x, points.front().y);
}

// Looks at width bytes of each row, not at the padding that may follow them.
bool MarkedPixels(const CVoskaDoc& doc)
{
    const QImage& mask = doc.m_targetMask->Image();
    for (int y = 0; y < mask.height(); ++y) {
        const uchar* row = mask.constScanLine(y);
        if (std::any_of(row, row + mask.width(), [](uchar b) { return b != 0; }))
            return true;
    }
    return false;
}

// Copies the non-black, non-transparent pixels of the mask file into the target mask and sets the bounds.
bool LoadMaskFile(CVoskaDoc& doc, const QString& path, QString* error)
{
    QImageReader reader(path);
    // Applies the orientation stored in the file, so that the size compared below is that of the
    // upright picture.
    reader.setAutoTransform(true);
    // Converting a null image gives a null image, so the one check below covers an unreadable
    // file. ARGB32 makes each pixel one QRgb for the loop.
    const QImage file = reader.read().convertToFormat(QImage::Format_ARGB32);
    if (file.isNull()) {
        *error = LoadString(IDS_REGION_MASK_UNREADABLE).arg(path);
        return false;
    }
    const int width = doc.CurrentImage()->GetWidth();
    const int height = doc.CurrentImage()->GetHeight();
    if (file.width() != width || file.height() != height) {
        *error = LoadString(IDS_REGION_MASK_SIZE)
                     .arg(file.width()).arg(file.height()).arg(width).arg(height);
        return false;
    }
    BitmapData mask;
    if (doc.m_targetMask->LockBits(0, 0, width, height, ImageLockModeWrite, PixelFormat8bppIndexed, &mask) != Status::Ok) {
        *error = LoadString(IDS_FILL_OUT_OF_MEMORY);
        return false;
    }
    // Starting values that the first marked pixel replaces on all four sides. The bounds are
    // inclusive, so marked columns 3 to 7 give a width of 7 - 3 + 1 = 5.
    int x0 = width, y0 = height, x1 = -1, y1 = -1;
    for (int y = 0; y < height; ++y) {
        const QRgb* from = reinterpret_cast<const QRgb*>(file.constScanLine(y));
        uchar* to = mask.Scan0 + y * mask.Stride;
        for (int x = 0; x < width; ++x) {
            // Fully transparent white is not marked; an opaque pixel of colour 0x000001 is.
            const bool marked = qAlpha(from[x]) != 0 && (from[x] & 0x00FFFFFFu) != 0;
            to[x] = marked ? 255 : 0;
            if (marked) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
        }
    }
    doc.m_targetMask->UnlockBits(&mask);
    doc.m_targetBounds = {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
    // A mask without a marked pixel returns false with no message set; ApplyOutline supplies it.
    // The bounds then hold negative sizes and mean nothing.
    return x1 >= 0;
}

// The values taken two by two as x and y; an odd last value is left out.
std::vector<ImagePoint> PointsOf(const std::vector<std::int32_t>& values)
{
    std::vector<ImagePoint> points;
    for (size_t i = 0; i + 1 < values.size(); i += 2)
        points.push_back({values[i], values[i + 1]});
    return points;
}

} // namespace

std::optional<ImageRect> ParseRectangle(const QString& text, QString* error)
{
    const auto values = ParseIntegers(text, error);
    if (!values)
        return std::nullopt;
    // Only the size must be positive. A negative x or y passes here; for the region itself
    // ApplyOutline rejects it later.
    if (values->size() != 4 || (*values)[2] <= 0 || (*values)[3] <= 0) {
        *error = LoadString(IDS_REGION_BAD_RECT).arg(text);
        return std::nullopt;
    }
    return ImageRect {(*values)[0], (*values)[1], (*values)[2], (*values)[3]};
}

std::optional<std::vector<ImagePoint>> ParsePolygon(const QString& text, QString* error)
{
    const auto values = ParseIntegers(text, error);
    if (!values)
        return std::nullopt;
    std::vector<ImagePoint> points = PointsOf(*values);
    // SetOutline closes the outline itself, so a closing point given by the user is dropped:
    // "0,0,10,0,10,10,0,0" leaves three points.
    if (points.size() > 1 && points.back() == points.front())
        points.pop_back();
    // Counts different corners, since repeats enclose nothing: "0,0,5,5,0,0,5,5" has four points
    // but only two distinct ones.
    std::set<std::pair<int, int>> distinct;
    for (const ImagePoint& p : points)
        distinct.insert({p.x, p.y});
    if (values->size() % 2 != 0 || distinct.size() < 3) {
        *error = LoadString(IDS_REGION_BAD_POLYGON).arg(text);
        return std::nullopt;
    }
    // One place stays free for the closing point that SetOutline adds.
    if (points.size() >= size_t(kMaxOutlinePoints)) {
        *error = LoadString(IDS_REGION_TOO_MANY_POINTS).arg(kMaxOutlinePoints - 1);
        return std::nullopt;
    }
    return points;
}

std::optional<std::vector<ImagePoint>> ParseGuideLine(const QString& text, QString* error)
{
    const auto values = ParseIntegers(text, error);
    if (!values)
        return std::nullopt;
    const std::vector<ImagePoint> points = PointsOf(*values);
    // Comparing with the first point is enough: if none differs from it, all are equal and there
    // is no line. With no points the predicate is not called, so front() is not reached.
    const bool twoDifferent = std::any_of(points.begin(), points.end(), [&](const ImagePoint& p) { return p != points.front(); });
    if (values->size() % 2 != 0 || !twoDifferent) {
        *error = LoadString(IDS_REGION_BAD_LINE).arg(text);
        return std::nullopt;
    }
    return points;
}

// Both limits are allowed values. Text that is no number gets the same message as a number out of
// range.
std::optional<int> ParseGrow(const QString& text, QString* error)
{
    bool ok = false;
    const int pixels = text.trimmed().toInt(&ok);
    if (!ok || pixels < kMinGrowPixels || pixels > kMaxGrowPixels) {
        *error = LoadString(IDS_REGION_BAD_GROW).arg(kMinGrowPixels).arg(kMaxGrowPixels).arg(text);
        return std::nullopt;
    }
    return pixels;
}

namespace {

// Grows the built target by `pixels` as the 扩展 command does: the grown target is a painted region, and the
// source area follows it.
void GrowRegion(CVoskaDoc& doc, int pixels, const std::optional<ImageRect>& source)
{
    // GrowTarget is not passed the number of pixels, so it is stored in the document first.
    doc.SetGrowPixels(pixels);
    GrowTarget(doc, ViewPlacement {});
    if (source)
        BuildSourceArea(doc, *source);
}

// The loaded target mask as the painted region, for growing.
void MarkMaskAsPainted(CVoskaDoc& doc)
{
    const QImage& mask = doc.m_targetMask->Image();
    CPaintedRegion& painted = doc.m_painted;
    // Fit comes before Bits, as the buffer must have the mask's size before rows are copied. Rows
    // go one by one because QImage pads its lines to four bytes, 10 pixels taking 12, while the
    // painted region's rows follow each other without gaps.
    painted.Fit(mask.width(), mask.height());
    for (int y = 0; y < mask.height(); ++y)
        std::memcpy(painted.Bits() + size_t(y) * size_t(mask.width()), mask.constScanLine(y), size_t(mask.width()));
    painted.CommitStep({0, 0, mask.width(), mask.height()});
}

// Each line must cross the region built, which it then guides.
bool ApplyGuideLines(CVoskaDoc& doc, const RegionRequest& request, QString* error)
{
    // The mask is the final one, grown if that was asked for, so a line that meets only the grown
    // margin is accepted. Lines before a failing one stay added.
    const QImage& mask = doc.m_targetMask->Image();
    for (const std::vector<ImagePoint>& line : request.guideLines) {
        fill::GuideLine points;
        for (const ImagePoint& p : line)
            points.push_back({p.x, p.y});
        if (!fill::LineMeetsMask(points, mask.constBits(), mask.width(), mask.height(), mask.bytesPerLine())) {
            QStringList numbers;
            for (const ImagePoint& p : line)
                numbers << QString::number(p.x) << QString::number(p.y);
            *error = LoadString(IDS_REGION_LINE_MISSES).arg(numbers.join(QLatin1Char(',')));
            return false;
        }
        doc.m_guideLines.Add(line);
    }
    return true;
}

// Builds the masks and source area of the region.
bool ApplyOutline(CVoskaDoc& doc, const RegionRequest& request, QString* error)
{
    const int width = doc.CurrentImage()->GetWidth();
    const int height = doc.CurrentImage()->GetHeight();
    const ViewPlacement atOneToOne;
    if (request.kind == RegionRequest::Kind::Mask) {
        if (!LoadMaskFile(doc, request.maskPath, error)) {
            // An empty message marks the mask without pixels, so the caller must pass in an empty
            // `error`.
            if (error->isEmpty())
                *error = LoadString(IDS_REGION_MASK_EMPTY);
            return false;
        }
        if (request.source)
            BuildSourceArea(doc, *request.source);
        else
            BuildSourceArea(doc, atOneToOne, false);
        if (request.grow > 0) {
            // The mask file's pixels become the painted region that the grow starts from.
            MarkMaskAsPainted(doc);
            GrowRegion(doc, request.grow, request.source);
        }
        return true;
    }
    std::vector<ImagePoint> points = request.polygon;
    if (request.kind == RegionRequest::Kind::Rectangle) {
        const ImageRect& r = request.rectangle;
        // Corners in order around the rectangle: 10,20,30,40 becomes (10,20), (40,20), (40,60),
        // (10,60). The coordinate limit keeps the sums within int.
        points = {{r.X, r.Y}, {r.X + r.Width, r.Y}, {r.X + r.Width, r.Y + r.Height}, {r.X, r.Y + r.Height}};
    }
    // Checked before the document's outline is touched.
    if (!std::all_of(points.begin(), points.end(), [&](const ImagePoint& p) { return Inside(p, width, height); })) {
        *error = LoadString(IDS_REGION_OUTSIDE).arg(width).arg(height);
        return false;
    }
    SetOutline(doc, points);
    BuildSelectionMasks(doc, atOneToOne, false);
    if (request.source)
        BuildSourceArea(doc, *request.source);
    // Three distinct points on one straight line pass ParsePolygon but enclose no area, so the
    // mask itself is examined. This comes before growing, which needs something to start from.
    if (!MarkedPixels(doc)) {
        *error = LoadString(IDS_REGION_EMPTY);
        return false;
    }
    if (request.grow > 0)
        GrowRegion(doc, request.grow, request.source);
    return true;
}

} // namespace

bool ApplyRegion(CVoskaDoc& doc, const RegionRequest& request, QString* error)
{
    // The order matters: the lines are tested against the mask that ApplyOutline built, and are
    // not looked at if it failed. After false the document may hold part of the region.
    return ApplyOutline(doc, request, error) && ApplyGuideLines(doc, request, error);
}

} // namespace voska
