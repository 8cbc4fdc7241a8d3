// Renders the ribbon picture strips and the application icons into the resources folder.
//
// Usage: QT_QPA_PLATFORM=offscreen voska_draw_pictures RESOURCES_DIR [CONTACT_SHEET.png]
#include "Glyphs.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using namespace voska::pictures;

using Draw = std::function<void(QPainter&, int)>;

// One picture of a strip. `index` counts cells from the left, starting at 0, and must stay below
// the strip's `cellCount`, or the drawing falls outside the image. `draw` gets the painter with
// its origin at the cell's corner, and the cell's side in logical pixels.
struct Cell {
    int index;
    Draw draw;
};

// `cellCount` alone sets the width, so cells without an entry in `cells` stay transparent and keep
// the later ones in place. `name` becomes the file name.
struct Strip {
    QString name;
    int cellSize;
    int cellCount;
    std::vector<Cell> cells;
};

// Strip "110" has 23 cells of 16 pixels, so it is 368 x 16, or 736 x 32 as its "@2x" twin; its
// cells 0 to 8 are empty. Moving an entry to another index moves the picture within the strip.
std::vector<Strip> Strips()
{
    // These three turn a glyph with an extra argument into a plain `Draw`. The argument is
    // captured by value because the inner function runs long after the outer one has returned.
    const auto magnifier = [](MagnifierSign sign) { return [sign](QPainter& p, int s) { DrawMagnifier(p, s, sign); }; };
    const auto arrow = [](Turn turn) { return [turn](QPainter& p, int s) { DrawCurvedArrow(p, s, turn); }; };
    const auto diskette = [](bool pencil) { return [pencil](QPainter& p, int s) { DrawDiskette(p, s, pencil); }; };
    return {
        {"110", 16, 23,
         {{9, DrawFineRun},
          {10, DrawBrush},
          {11, DrawRectangleSelection},
          {12, DrawGrow},
          {13, DrawPolygonSelection},
          {14, arrow(Turn::Right)},
          {15, arrow(Turn::Left)},
          {16, DrawRunTriangle},
          {17, DrawStopSquare},
          {18, magnifier(MagnifierSign::Minus)},
          {19, magnifier(MagnifierSign::Plus)},
          {20, magnifier(MagnifierSign::None)},
          {21, DrawFitToWindow},
          {22, DrawHealingBrush}}},
        {"111", 32, 22,
         {{2, magnifier(MagnifierSign::Minus)},
          {3, magnifier(MagnifierSign::Plus)},
          {4, arrow(Turn::Left)},
          {5, arrow(Turn::Right)},
          {6, DrawRunTriangle},
          {7, DrawStopSquare},
          {8, DrawFineRun},
          {10, magnifier(MagnifierSign::None)},
          {12, DrawRectangleSelection},
          {13, DrawPolygonSelection},
          {14, DrawQuestionMark},
          {15, DrawInformationSign},
          {16, DrawFitToWindow},
          {19, DrawBrush},
          {20, DrawGrow},
          {21, DrawHealingBrush}}},
        {"114", 32, 14, {{1, DrawOpenFolder}, {2, diskette(false)}, {3, diskette(true)}}},
        {"115", 16, 16, {{1, DrawOpenFolder}, {2, diskette(false)}, {3, diskette(true)}, {15, DrawExitCross}}},
        {"112", 26, 1, {{0, DrawEmblem}}},
    };
}

// The size is in logical pixels. The device pixel ratio lets the painter work in those at either
// scale, so the glyph code draws the "@2x" twin with the same coordinates. A new QImage holds
// undefined pixels, hence the transparent fill.
QImage NewCanvas(int width, int height, int scale)
{
    QImage image(width * scale, height * scale, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(scale);
    return image;
}

void Begin(QPainter& p)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
}

QImage RenderStrip(const Strip& strip, int scale)
{
    QImage image = NewCanvas(strip.cellSize * strip.cellCount, strip.cellSize, scale);
    QPainter p(&image);
    Begin(p);
    for (const Cell& cell : strip.cells) {
        // Without the pair of save and restore the translations would add up and one glyph's pen,
        // brush and clip would reach the next.
        p.save();
        p.translate(cell.index * strip.cellSize, 0);
        // Set after the translation, so it is in the cell's own coordinates. It keeps a glyph from
        // spilling into its neighbours: cell 9 of a 16-pixel strip may touch only x = 144 to 159.
        p.setClipRect(0, 0, strip.cellSize, strip.cellSize);
        cell.draw(p, strip.cellSize);
        p.restore();
    }
    return image;
}

QImage RenderIcon(int size)
{
    QImage image = NewCanvas(size, size, 1);
    QPainter p(&image);
    Begin(p);
    DrawEmblem(p, size);
    return image;
}

// Creates the folder if needed and reports a failed write on stderr. PNG stores colours not
// multiplied by alpha, so the canvas is converted first.
bool Save(const QImage& image, const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage plain = image.convertToFormat(QImage::Format_ARGB32);
    plain.setDevicePixelRatio(1);
    if (!plain.save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

// The used cells and the icons, enlarged to four times their logical size, on a light and on a dark ground, for checking by eye.
struct SheetRow {
    std::vector<QImage> pictures;
    int zoom;
};

// Lays the rows out twice, first to measure and then to draw, so both passes must advance by the
// same sizes and gaps. Three pictures 64 pixels wide when enlarged need 8 + 3 * 72 = 224. The
// widest row sets `half`, the width of each ground.
QImage ContactSheet(const std::vector<SheetRow>& rows)
{
    const int gap = 8;
    int half = 0;
    int height = gap;
    for (const SheetRow& row : rows) {
        int width = gap;
        int tallest = 0;
        for (const QImage& picture : row.pictures) {
            width += picture.width() * row.zoom + gap;
            tallest = std::max(tallest, picture.height() * row.zoom);
        }
        half = std::max(half, width);
        height += tallest + gap;
    }
    QImage sheet(half * 2, height, QImage::Format_ARGB32);
    sheet.fill(QColor(0xf4, 0xf4, 0xf4));
    QPainter p(&sheet);
    p.fillRect(half, 0, half, height, QColor(0x2b, 0x2d, 0x31));
    int y = gap;
    for (const SheetRow& row : rows) {
        int x = gap;
        int tallest = 0;
        for (const QImage& picture : row.pictures) {
            QImage plain = picture;
            // With the ratio left at 2 the picture would be drawn at half its pixel size and no
            // longer match the measured layout.
            plain.setDevicePixelRatio(1);
            const QImage big = plain.scaled(plain.size() * row.zoom, Qt::IgnoreAspectRatio, Qt::FastTransformation);
            p.fillRect(QRect(x, y, big.width(), big.height()), Qt::white);
            p.drawImage(x, y, big);
            p.drawImage(half + x, y, big);
            x += big.width() + gap;
            tallest = std::max(tallest, big.height());
        }
        y += tallest + gap;
    }
    return sheet;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s RESOURCES_DIR [CONTACT_SHEET.png]\n", argv[0]);
        return 2;
    }
    const QDir resources(QString::fromLocal8Bit(argv[1]));
    std::vector<SheetRow> rows;
    bool ok = true;
    for (const Strip& strip : Strips()) {
        for (const int scale : {1, 2}) {
            const QImage image = RenderStrip(strip, scale);
            const QString suffix = scale == 1 ? QString() : QStringLiteral("@2x");
            // `Save` stands before `&& ok` so that it still runs after an earlier failure; the
            // other way round, one bad file would skip the rest.
            ok = Save(image, resources.filePath("pictures/" + strip.name + suffix + ".png")) && ok;
            // Gives 4 for the plain strip and 2 for its twin, so a 16-pixel cell is 64 pixels wide
            // in both rows.
            SheetRow row{{}, 4 / scale};
            for (const Cell& cell : strip.cells) {
                // `copy` counts real pixels, not logical ones: cell 9 of the "@2x" strip with
                // 16-pixel cells starts at 9 * 32 = 288.
                const int side = strip.cellSize * scale;
                row.pictures.push_back(image.copy(cell.index * side, 0, side, side));
            }
            rows.push_back(row);
        }
    }
    // Two rows for the icons, which must remain the last ones: the loop below finds them by their
    // distance from the end. Sizes up to 48 go into the first, enlarged four times, and the larger
    // ones into the second as they are.
    rows.push_back({{}, 4});
    rows.push_back({{}, 1});
    for (const int size : {16, 32, 48, 64, 128, 256}) {
        const QImage icon = RenderIcon(size);
        ok = Save(icon, resources.filePath(QStringLiteral("icons/hicolor/%1x%1/apps/org.dovlek.voska.png").arg(size))) && ok;
        rows[rows.size() - (size <= 48 ? 2 : 1)].pictures.push_back(icon);
    }
    if (argc > 2)
        ok = Save(ContactSheet(rows), QString::fromLocal8Bit(argv[2])) && ok;
    return ok ? 0 : 1;
}
