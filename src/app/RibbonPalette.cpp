// Ribbon colours.
#include "app/RibbonPalette.h"

namespace voska {

// Returns the default ribbon colours, which new panels start with and the blue Office 2007 look
// reuses; tabHighlight is left out, so it stays invalid and no line is drawn.
RibbonPalette BlueRibbonPalette()
{
    return {
        .tabRow = QColor(0xbf, 0xdb, 0xff),
        .tabText = QColor(0x15, 0x42, 0x8b),
        .categoryTop = QColor(0xf3, 0xf8, 0xff),
        .categoryBottom = QColor(0xd5, 0xe5, 0xfa),
        .panelBorder = QColor(0x9e, 0xbf, 0xdb),
        .captionBand = QColor(0xc2, 0xd9, 0xf1),
        .captionText = QColor(0x15, 0x42, 0x8b),
        .appButtonTop = QColor(0x3d, 0x7f, 0xd9),
        .appButtonBottom = QColor(0x1b, 0x4f, 0xa8),
    };
}

} // namespace voska
