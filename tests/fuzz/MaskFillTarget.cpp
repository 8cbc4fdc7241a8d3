// Fuzz target: any outline, image size and format, view placement, tracker, masks and rectangles through the
// mask build and a small fill.
#include "FuzzSupport.h"
#include "FuzzTargets.h"

#include "document/VoskaDoc.h"
#include "selection/SelectionMasks.h"

namespace voska::fuzz {
namespace {

// Mostly near the image; sometimes anywhere a producer of outlines could reach.
std::int32_t Coordinate(std::uint32_t raw, int side, bool wide)
{
    // The remainder is at most 2,000,000, so it fits a signed 32-bit value before the subtraction
    // and the result lies between -1,000,000 and 1,000,000.
    if (wide)
        return std::int32_t(raw % 2'000'001) - 1'000'000;
    // Gives -2 * side to 3 * side, so points fall on both sides of the image as well as in it.
    // With side 10, raw 57 gives 57 % 51 - 20 = -14.
    return std::int32_t(raw % std::uint32_t(5 * side + 1)) - 2 * side;
}

// Sizes are drawn like positions, so they can be zero, negative or larger than the image. The
// braces evaluate from left to right, which keeps the order of the words drawn fixed and an input
// repeatable.
ImageRect AnyRect(FuzzInput& in, int width, int height)
{
    return {Coordinate(in.Word(), width, false), Coordinate(in.Word(), height, false),
        Coordinate(in.Word(), width, false), Coordinate(in.Word(), height, false)};
}

// Overwrites a mask with bytes of the input: `sparse` leaves most of it 0.
void ScribbleMask(Bitmap& mask, FuzzInput& in, bool sparse)
{
    BitmapData data;
    if (mask.LockBits(0, 0, mask.GetWidth(), mask.GetHeight(), ImageLockModeWrite, PixelFormat8bppIndexed, &data) != Status::Ok)
        return;
    // A sparse pixel first draws a deciding byte. If its low two bits are 0, as in 0x04, a second
    // byte becomes the value, otherwise the pixel is 0. Values between 0 and 255 can therefore
    // appear, which the build itself must not leave.
    for (int y = 0; y < data.Height; ++y)
        for (int x = 0; x < data.Width; ++x)
            data.Scan0[y * data.Stride + x] = !sparse || (in.Byte() & 3) == 0 ? in.Byte() : 0;
    mask.UnlockBits(&data);
}

// What every build must leave, as the fill relies on it.
void CheckBuild(const CVoskaDoc& doc, int width, int height)
{
    const QImage& target = doc.m_targetMask->Image();
    const QImage& source = doc.m_sourceMask->Image();
    const ImageRect& b = doc.m_targetBounds;
    const ImageRect& s = doc.m_sourceRect;
    // The sums are taken in 64 bits so that a large rectangle can't wrap round and pass.
    Require(s.X >= 0 && s.Y >= 0 && std::int64_t(s.X) + s.Width <= width && std::int64_t(s.Y) + s.Height <= height,
        "the source area lies inside the image");
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uchar t = target.constScanLine(y)[x];
            Require(t == 0 || t == 255, "target mask bytes are 0 or 255");
            if (t)
                Require(x >= b.X && y >= b.Y && x < std::int64_t(b.X) + b.Width && y < std::int64_t(b.Y) + b.Height,
                    "the target bounds enclose every marked pixel");
            // Plain int sums are enough here, since the check before the loop has bounded the
            // source area by the image.
            const bool inSource = x >= s.X && y >= s.Y && x < s.X + s.Width && y < s.Y + s.Height;
            // A source byte is 0 just where the pixel is inside the source area and unmarked in
            // the target. A marked pixel inside the area must hold 255, as must everything outside
            // it.
            Require(source.constScanLine(y)[x] == (inSource && !t ? 0 : 255), "source mask matches area and target");
        }
}

} // namespace

int FuzzMaskFill(const std::uint8_t* data, std::size_t size)
{
    FuzzInput in(data, size);
    const int count = in.Range(0, 48);
    const bool wide = in.Byte() % 8 == 0;
    const bool close = in.Flag();
    std::vector<std::uint32_t> raw;
    // Two values for each point, kept raw because Coordinate needs the image's size, which is
    // known only after FuzzImage has run.
    for (int i = 0; i < 2 * count; ++i)
        raw.push_back(wide ? in.Dword() : in.Word());
    static constexpr float zooms[] = {1.0f, 0.5f, 2.0f, 3.0f, 0.0625f, 16.0f, 1.5f};
    ViewPlacement view;
    view.zoom = zooms[in.Byte() % std::size(zooms)];
    view.scrollX = in.Range(0, 200);
    view.scrollY = in.Range(0, 200);
    const bool fromTracker = in.Byte() % 4 == 0;
    // The four edges are drawn independently, so the rectangle may be empty or have its edges in
    // reverse order.
    const CRect tracker {in.Range(-300, 300), in.Range(-300, 300), in.Range(-300, 300), in.Range(-300, 300)};
    const int mutate = in.Byte();
    const std::int64_t stopBefore = in.Range(-1, 64);
    QImage image = FuzzImage(in, 20);
    const int width = image.width();
    const int height = image.height();

    SilentUi ui;
    CVoskaDoc doc(ui);
    doc.m_image = std::make_unique<Bitmap>(image);
    doc.m_targetMask = Bitmap::Create(width, height, PixelFormat8bppIndexed);
    doc.m_sourceMask = Bitmap::Create(width, height, PixelFormat8bppIndexed);
    for (int i = 0; i < count; ++i)
        doc.AppendOutlinePoint(Coordinate(raw[size_t(2 * i)], width, wide), Coordinate(raw[size_t(2 * i + 1)], height, wide));
    if (close && doc.m_outlineCount > 0)
        doc.AppendOutlinePoint(doc.m_outline[0].x, doc.m_outline[0].y);
    doc.m_sourceTracker.m_rect = tracker;

    BuildSelectionMasks(doc, view, fromTracker);
    if (doc.m_outlineCount > 2)
        CheckBuild(doc, width, height);

    // What the fill reads may also come from elsewhere (a mask file, a tracker): arbitrary masks and rectangles.
    FuzzInput extra(data, size);
    // The low four bits of mutate act independently: 5 replaces the target mask and the target
    // bounds and leaves the source side as built. This must come after CheckBuild, whose rules the
    // replaced data need not keep.
    if (mutate & 1)
        ScribbleMask(*doc.m_targetMask, extra, true);
    if (mutate & 2)
        ScribbleMask(*doc.m_sourceMask, extra, false);
    if (mutate & 4)
        doc.m_targetBounds = AnyRect(extra, width, height);
    if (mutate & 8)
        doc.m_sourceRect = AnyRect(extra, width, height);
    FillAndCheck(doc, stopBefore);
    return 0;
}

} // namespace voska::fuzz
