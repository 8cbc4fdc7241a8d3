// GIF through giflib; Qt has no GIF writer. Colours are quantised to one 256-entry palette.
#include "framework/imageio/GifFile.h"

#include <QIODevice>

#include <gif_lib.h>

namespace voska {
namespace {

// giflib ignores the result of some writes (the closing byte among them), so failures are remembered here.
struct Output {
    QIODevice& device;
    bool failed = false;
};

int WriteToDevice(GifFileType* gif, const GifByteType* data, int length)
{
    auto* output = static_cast<Output*>(gif->UserData);
    const qint64 written = output->device.write(reinterpret_cast<const char*>(data), length);
    output->failed = output->failed || written != length;
    return int(written);
}

} // namespace

bool EncodeGif(const QImage& image, QIODevice& device)
{
    // A GIF stores each side in 16 bits; giflib would silently write a wider picture's width modulo 65536.
    if (image.isNull() || image.width() > 65535 || image.height() > 65535)
        return false;
    const QImage indexed = image.convertToFormat(QImage::Format_RGB32).convertToFormat(QImage::Format_Indexed8);
    const QList<QRgb> colours = indexed.colorTable();
    if (indexed.isNull() || colours.isEmpty())
        return false;

    // giflib wants a power-of-two palette size.
    int paletteSize = 2;
    while (paletteSize < colours.size())
        paletteSize *= 2;
    ColorMapObject* palette = GifMakeMapObject(paletteSize, nullptr);
    if (!palette)
        return false;
    for (int i = 0; i < paletteSize; ++i) {
        const QRgb c = i < colours.size() ? colours[i] : 0;
        palette->Colors[i] = GifColorType {GifByteType(qRed(c)), GifByteType(qGreen(c)), GifByteType(qBlue(c))};
    }

    int error = 0;
    Output output {device};
    GifFileType* gif = EGifOpen(&output, WriteToDevice, &error);
    if (!gif) {
        GifFreeMapObject(palette);
        return false;
    }
    bool ok = EGifPutScreenDesc(gif, indexed.width(), indexed.height(), 8, 0, palette) == GIF_OK
        && EGifPutImageDesc(gif, 0, 0, indexed.width(), indexed.height(), false, nullptr) == GIF_OK;
    for (int y = 0; ok && y < indexed.height(); ++y)
        ok = EGifPutLine(gif, const_cast<GifPixelType*>(indexed.constScanLine(y)), indexed.width()) == GIF_OK;
    ok = EGifCloseFile(gif, &error) == GIF_OK && ok;
    GifFreeMapObject(palette);
    return ok && !output.failed;
}

} // namespace voska
