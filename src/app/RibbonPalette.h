// The colours the ribbon paints with; a look sets them as a whole.
#pragma once

#include <QColor>

namespace voska {

struct RibbonPalette {
    QColor tabRow;          // behind the application button and the tab
    QColor tabText;
    QColor categoryTop;     // the band of panels, a vertical gradient
    QColor categoryBottom;
    QColor panelBorder;
    QColor captionBand;     // the strip with the panel's name
    QColor captionText;
    QColor appButtonTop;    // the application button, a vertical gradient
    QColor appButtonBottom;
    QColor tabHighlight {}; // a line along the selected tab's top edge, for the themed 3-D tabs; invalid: none

    bool operator==(const RibbonPalette&) const = default;
};

// The default look: light blue, like the classic blue ribbon.
RibbonPalette BlueRibbonPalette();

} // namespace voska
