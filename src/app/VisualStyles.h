// The nine looks of the style commands: a Qt style, the window colours and the ribbon's colours.
#pragma once

#include "app/RibbonPalette.h"

#include <QPalette>
#include <QString>

namespace voska {

struct VisualLook {
    QString styleName; // a QStyleFactory key
    QPalette palette;
    RibbonPalette ribbon;
};

// The look of a style command, ID_STYLE_WIN2000..ID_STYLE_OFFICE2007_AQUA; any other id gives the blue look.
VisualLook VisualLookFor(unsigned id);

// Puts the style and the window colours of a look in force for the whole application.
void ApplyVisualLook(const VisualLook& look);

} // namespace voska
