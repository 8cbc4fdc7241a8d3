// Every kind of PNG comes back from a fill with each pixel outside the region as it was, its colorimetry kept.
#include "RecordingUi.h"
#include "RetouchFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <vector>

using namespace voska;

namespace {

constexpr int kWidth = 40;
constexpr int kHeight = 30;
// Covers columns 16 to 23 and rows 12 to 17, 48 of the 1200 pixels. Column 20 is a key-colour
// column, so the region has transparent pixels inside it as well as around it.
const ImageRect kHole {16, 12, 8, 6};

struct PngKind {
    int colorType;
    int bitDepth;
    bool key;        // tRNS: a key colour, or alphas for the palette
    bool interlaced;
};

// Serves as the trace text and as the file name, so it has to differ for each kind: a palette
// picture of depth 4 with both flags gives type3_depth4_trns_interlaced.
std::string NameOf(const PngKind& kind)
{
    return "type" + std::to_string(kind.colorType) + "_depth" + std::to_string(kind.bitDepth)
        + (kind.key ? "_trns" : "") + (kind.interlaced ? "_interlaced" : "");
}

std::vector<PngKind> AllKinds()
{
    // PNG forbids a tRNS chunk where the pixels have a full alpha channel, hence keyAllowed.
    struct Depths {
        int colorType;
        std::vector<int> depths;
        bool keyAllowed;
    };
    const Depths table[] = {
        {PNG_COLOR_TYPE_GRAY, {1, 2, 4, 8, 16}, true},
        {PNG_COLOR_TYPE_GRAY_ALPHA, {8, 16}, false},
        {PNG_COLOR_TYPE_RGB, {8, 16}, true},
        {PNG_COLOR_TYPE_RGB_ALPHA, {8, 16}, false},
        {PNG_COLOR_TYPE_PALETTE, {1, 2, 4, 8}, true},
    };
    std::vector<PngKind> kinds;
    // Yields 52 kinds: 20 grey, 4 grey with alpha, 8 RGB, 4 RGB with alpha and 16 palette.
    for (const Depths& entry : table)
        for (int depth : entry.depths)
            for (bool key : {false, true})
                for (bool interlaced : {false, true})
                    if (!key || entry.keyAllowed)
                        kinds.push_back({entry.colorType, depth, key, interlaced});
    return kinds;
}

// Samples that vary over the picture, with every fifth column at the key colour (sample value 1).
unsigned SampleAt(int x, int y, int channel, int depth)
{
    const unsigned top = (1u << depth) - 1;
    if (x % 5 == 0)
        return 1;
    // The product is taken before the remainder: x = 2, y = 3, channel 1 gives 74 + 303 + 53 =
    // 430, which is 174 at depth 8. The sum never passes 4531 in this picture, so at depth 16 the
    // high byte would stay below 18 without the factor 97.
    return (unsigned(x) * 37u + unsigned(y) * 101u + unsigned(channel) * 53u) * (depth == 16 ? 97u : 1u) % (top + 1);
}

void WritePng(const QString& path, const PngKind& kind)
{
    std::FILE* file = std::fopen(QFile::encodeName(path).constData(), "wb");
    ASSERT_TRUE(file);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_set_IHDR(png, info, kWidth, kHeight, kind.bitDepth, kind.colorType,
        kind.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Two entries at depth 1, four at depth 2 and six above that, so the deeper palettes are only
    // partly filled.
    const int paletteSize = std::min(1 << kind.bitDepth, 6);
    std::vector<png_color> palette;
    std::vector<png_byte> alphas;
    for (int i = 0; i < paletteSize; ++i) {
        palette.push_back({png_byte(40 * i), png_byte(255 - 30 * i), png_byte(90 + 20 * i)});
        // Entry 1 is fully transparent but has a colour of its own, which must survive too. The
        // others fall from 255 at entry 0 to 55 at entry 5.
        alphas.push_back(png_byte(i == 1 ? 0 : 255 - 40 * i));
    }
    if (kind.colorType == PNG_COLOR_TYPE_PALETTE) {
        png_set_PLTE(png, info, palette.data(), paletteSize);
        if (kind.key)
            png_set_tRNS(png, info, alphas.data(), paletteSize, nullptr);
    } else if (kind.key) {
        // The fields are palette index, red, green, blue and grey. Grey pictures use the last and
        // RGB pictures the three before it, so setting all four to 1 serves both.
        png_color_16 key {0, 1, 1, 1, 1};
        png_set_tRNS(png, info, nullptr, 0, &key);
    }
    // libpng's fixed-point numbers count in 1/100000, so this is a gamma of 1.0, and the test
    // looks for the same number in the output. Both colour chunks must be set before
    // png_write_info writes them.
    png_set_gAMA_fixed(png, info, 100000); // linear
    png_set_cHRM_fixed(png, info, 31270, 32900, 64000, 33000, 21000, 71000, 15000, 6000);
    png_write_info(png, info);
    // Lets the rows below hold one sample per byte, which libpng packs into bits. This and the
    // byte swap come after png_write_info because libpng decides on them by the bit depth it
    // learns when it writes the header.
    if (kind.bitDepth < 8)
        png_set_packing(png);
    if (kind.bitDepth == 16)
        png_set_swap(png);
    const int channels = png_get_channels(png, info);
    const int bytesPerSample = kind.bitDepth == 16 ? 2 : 1;
    // Allocated once at full size, since the row pointers collected below point into it.
    std::vector<png_byte> image(size_t(kWidth) * kHeight * channels * bytesPerSample);
    std::vector<png_bytep> rows;
    for (int y = 0; y < kHeight; ++y) {
        png_bytep row = image.data() + size_t(y) * kWidth * channels * bytesPerSample;
        rows.push_back(row);
        for (int x = 0; x < kWidth; ++x)
            for (int c = 0; c < channels; ++c) {
                // Palette samples are made at depth 8 and then reduced to a valid index: 138
                // becomes 138 % 6 = 0. The key columns keep their value 1, as a palette here has
                // at least two entries, and so they land on the transparent one.
                const int depth = kind.colorType == PNG_COLOR_TYPE_PALETTE ? 8 : kind.bitDepth;
                unsigned value = SampleAt(x, y, c, depth);
                if (kind.colorType == PNG_COLOR_TYPE_PALETTE)
                    value %= unsigned(paletteSize);
                png_bytep at = row + (size_t(x) * channels + c) * bytesPerSample;
                if (bytesPerSample == 2) {
                    // Low byte first, which png_set_swap turns into the high-byte-first order of
                    // the file.
                    at[0] = png_byte(value);
                    at[1] = png_byte(value >> 8);
                } else {
                    at[0] = png_byte(value);
                }
            }
    }
    // Takes all rows at once because an interlaced picture is written in several passes over them.
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

// Every pixel as 16-bit red, green, blue and alpha, whatever the file stores, and the file's gamma.
struct Decoded {
    std::vector<png_uint_16> rgba;
    // Stays 0 when the file has no gAMA chunk, so a dropped chunk fails the gamma check.
    png_fixed_point gamma = 0;
};

Decoded ReadPng(const QString& path)
{
    Decoded decoded;
    std::FILE* file = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!file)
        return decoded;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_read_info(png, info);
    png_get_gAMA_fixed(png, info, &decoded.gamma);
    // Turns palette indexes into colours, shallow grey into 8 bits and tRNS into an alpha channel.
    // With the calls that follow, any kind ends up as four 16-bit samples, and files of different
    // kinds can be compared.
    png_set_expand(png);
    png_set_expand_16(png);
    png_set_gray_to_rgb(png);
    // Adds an opaque alpha just where the picture has none, neither stored nor from tRNS.
    png_set_add_alpha(png, 0xffff, PNG_FILLER_AFTER);
    // Gives 16-bit samples low byte first, as a little-endian machine reads them. Samples widened
    // from 8 bits repeat their byte, 0xAB to 0xABAB, so their order makes no difference.
    png_set_swap(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // Counts 16-bit samples, not bytes. It has to be sized before the row pointers are taken,
    // since a later resize could move the data.
    decoded.rgba.resize(size_t(png_get_image_width(png, info)) * png_get_image_height(png, info) * 4);
    std::vector<png_bytep> rows;
    for (png_uint_32 y = 0; y < png_get_image_height(png, info); ++y)
        rows.push_back(reinterpret_cast<png_bytep>(decoded.rgba.data() + size_t(y) * png_get_image_width(png, info) * 4));
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return decoded;
}

} // namespace

TEST(PngKinds, NothingOutsideTheRegionChanges)
{
    QTemporaryDir dir;
    test::RecordingUi ui;
    for (const PngKind& kind : AllKinds()) {
        const std::string name = NameOf(kind);
        SCOPED_TRACE(name);
        const QString input = dir.filePath(QString::fromStdString(name) + ".png");
        const QString output = dir.filePath(QString::fromStdString(name) + "-out.png");
        WritePng(input, kind);

        // The fill may save the picture as another kind of PNG; what counts is that the pixels
        // decode to the same values.
        ASSERT_TRUE(test::RetouchFile(ui, input, output, kHole));

        const Decoded before = ReadPng(input);
        const Decoded after = ReadPng(output);
        // The loops index both arrays alike, so a size mismatch has to stop the test here.
        ASSERT_EQ(after.rgba.size(), before.rgba.size());
        EXPECT_EQ(after.gamma, 100000);
        // Differences are summed and checked once, so a broken kind reports one number instead of
        // thousands of failures.
        int changed = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const bool inHole = x >= kHole.X && x < kHole.X + kHole.Width && y >= kHole.Y && y < kHole.Y + kHole.Height;
                // The condition skips all four channels inside the region. Elsewhere the sample is
                // found by row, column and channel: x = 1, y = 1, c = 0 is at (40 + 1) * 4 = 164.
                for (int c = 0; c < 4 && !inHole; ++c)
                    changed += before.rgba[(size_t(y) * kWidth + x) * 4 + c] != after.rgba[(size_t(y) * kWidth + x) * 4 + c];
            }
        EXPECT_EQ(changed, 0);
    }
}
