// The looks, after the visual managers they stand for: classic grey, flat Office XP, themed Windows XP, the
// blue Office 2003 bars, Visual Studio 2005's warm greys, and the four colour schemes of the ribbon.
#include "app/VisualStyles.h"

#include "framework/CommandIds.h"

#include <QApplication>
#include <QStyle>
#include <QToolTip>

namespace voska {

namespace {

// Turns a style command's id into a look and puts it in force for the whole application.
// VisualLookFor picks one of nine builder functions, and each returns by value a style name, a
// window palette made by MakePalette and the ribbon's colours. ApplyVisualLook then uses the style
// name and the palette but leaves the ribbon colours alone. Where ribbon colours are listed by
// name, they must follow the field order of RibbonPalette, and a field left out keeps its default.
const QString kFusion = QStringLiteral("Fusion");
const QString kWindows = QStringLiteral("Windows");

// The looks fill this by position and all five fields are colours, so a swapped pair still
// compiles. The order is window, button, highlight, highlighted text, tool tip.
struct WindowColours {
    QColor window;
    QColor button;
    QColor highlight;
    QColor highlightedText;
    QColor toolTip;
};

// Expands five colours into a full palette. QPalette takes the button colour first and the window
// second, the reverse of WindowColours, so the two must not be passed on in field order.
QPalette MakePalette(const WindowColours& colours)
{
    // This constructor derives the shades and the disabled colours from the two it is given.
    QPalette palette(colours.button, colours.window);
    // Without a colour group, setColor sets the active, inactive and disabled colours alike, so
    // from here on these roles replace whatever the constructor derived for them.
    palette.setColor(QPalette::Highlight, colours.highlight);
    palette.setColor(QPalette::HighlightedText, colours.highlightedText);
    palette.setColor(QPalette::ToolTipBase, colours.toolTip);
    palette.setColor(QPalette::ToolTipText, Qt::black);
    // Link colours are the same in every look; both are dark, to be read on the light windows used
    // here.
    palette.setColor(QPalette::Link, QColor(0x00, 0x33, 0xcc));
    palette.setColor(QPalette::LinkVisited, QColor(0x80, 0x00, 0x80));
    return palette;
}

// One grey serves as window, button, tab row and both ends of the category gradient, so the band
// of panels comes out flat.
VisualLook Windows2000()
{
    const QColor grey(0xd4, 0xd0, 0xc8);
    return {kWindows, MakePalette({grey, grey, QColor(0x0a, 0x24, 0x6a), Qt::white, QColor(0xff, 0xff, 0xe1)}),
        {
            .tabRow = grey,
            .tabText = Qt::black,
            .categoryTop = grey,
            .categoryBottom = grey,
            .panelBorder = QColor(0x80, 0x80, 0x80),
            .captionBand = QColor(0xc0, 0xbc, 0xb4),
            .captionText = Qt::black,
            // The gradient of an active window caption.
            .appButtonTop = QColor(0x0a, 0x24, 0x6a),
            .appButtonBottom = QColor(0x3a, 0x6e, 0xa5),
        }};
}

// The highlight is pale, so this look alone puts black text on it; the others pair a darker
// highlight with white.
VisualLook OfficeXP()
{
    return {kWindows,
        MakePalette({QColor(0xec, 0xe9, 0xe3), QColor(0xf6, 0xf5, 0xf2), QColor(0xc1, 0xd2, 0xee), Qt::black,
            QColor(0xff, 0xff, 0xe1)}),
        {
            .tabRow = QColor(0xdb, 0xd8, 0xd1),
            .tabText = QColor(0x1e, 0x1e, 0x1e),
            .categoryTop = QColor(0xf9, 0xf8, 0xf7),
            .categoryBottom = QColor(0xef, 0xed, 0xe8),
            .panelBorder = QColor(0xa7, 0xa6, 0xaa),
            .captionBand = QColor(0xdb, 0xd8, 0xd1),
            .captionText = QColor(0x33, 0x33, 0x33),
            .appButtonTop = QColor(0x4a, 0x7f, 0xd6),
            .appButtonBottom = QColor(0x31, 0x6a, 0xc5),
        }};
}

// The only look that sets tabHighlight; in the others it stays invalid, which means no line on the
// tab.
VisualLook WindowsXP()
{
    return {kFusion,
        MakePalette({QColor(0xec, 0xe9, 0xd8), QColor(0xf4, 0xf3, 0xee), QColor(0x31, 0x6a, 0xc5), Qt::white,
            QColor(0xff, 0xff, 0xe1)}),
        {
            .tabRow = QColor(0xec, 0xe9, 0xd8),
            .tabText = Qt::black,
            .categoryTop = QColor(0xfc, 0xfc, 0xfe),
            .categoryBottom = QColor(0xf1, 0xef, 0xe2),
            .panelBorder = QColor(0x91, 0x9b, 0x9c),
            .captionBand = QColor(0xe3, 0xe1, 0xd3),
            .captionText = QColor(0x1e, 0x39, 0x5b),
            // The green of the start button.
            .appButtonTop = QColor(0x4f, 0xb2, 0x4a),
            .appButtonBottom = QColor(0x2a, 0x7a, 0x22),
            // Themed 3-D tabs: the selected one carries an orange edge.
            .tabHighlight = QColor(0xff, 0xc8, 0x3c),
        }};
}

// The category gradient ends in the very colour of the tab row, so change the two together. The
// caption band is dark enough for white text.
VisualLook Office2003()
{
    return {kFusion,
        MakePalette({QColor(0xd5, 0xe4, 0xf9), QColor(0xe3, 0xef, 0xff), QColor(0x31, 0x6a, 0xc5), Qt::white,
            QColor(0xff, 0xff, 0xe1)}),
        {
            .tabRow = QColor(0x9e, 0xbe, 0xf5),
            .tabText = QColor(0x00, 0x1f, 0x5c),
            .categoryTop = QColor(0xe3, 0xef, 0xff),
            .categoryBottom = QColor(0x9e, 0xbe, 0xf5),
            .panelBorder = QColor(0x3b, 0x61, 0x9c),
            .captionBand = QColor(0x6f, 0x98, 0xdc),
            .captionText = Qt::white,
            .appButtonTop = QColor(0x2a, 0x5c, 0xc6),
            .appButtonBottom = QColor(0x0f, 0x2e, 0x80),
        }};
}

// The window, tab row, category, border and caption greys all have more red than blue, which makes
// them warm.
VisualLook VisualStudio2005()
{
    return {kFusion,
        MakePalette({QColor(0xee, 0xed, 0xe5), QColor(0xf7, 0xf6, 0xf1), QColor(0x31, 0x6a, 0xc5), Qt::white,
            QColor(0xff, 0xff, 0xe1)}),
        {
            .tabRow = QColor(0xe5, 0xe3, 0xd6),
            .tabText = QColor(0x2b, 0x2b, 0x2b),
            .categoryTop = QColor(0xfb, 0xfa, 0xf6),
            .categoryBottom = QColor(0xdd, 0xdb, 0xca),
            .panelBorder = QColor(0xb1, 0xae, 0x9d),
            .captionBand = QColor(0xd0, 0xcd, 0xba),
            .captionText = QColor(0x3c, 0x3c, 0x3c),
            // The gradient of an active tool window's caption.
            .appButtonTop = QColor(0x5b, 0x8b, 0xe8),
            .appButtonBottom = QColor(0x2d, 0x5c, 0xc4),
        }};
}

// Shares its ribbon colours with the state a new CRibbonPanel starts in, so an edit to
// BlueRibbonPalette changes both.
VisualLook Office2007Blue()
{
    return {kFusion,
        MakePalette({QColor(0xdf, 0xe9, 0xf5), QColor(0xee, 0xf4, 0xfc), QColor(0x3d, 0x7f, 0xd9), Qt::white,
            QColor(0xf5, 0xf9, 0xff)}),
        BlueRibbonPalette()};
}

// Only the tab row, the caption band and the application button are dark; windows and panels stay
// light, so the palette's ordinary text remains dark.
VisualLook Office2007Black()
{
    return {kFusion,
        MakePalette({QColor(0xd6, 0xd8, 0xdb), QColor(0xe8, 0xe9, 0xeb), QColor(0x4c, 0x5a, 0x6e), Qt::white,
            QColor(0xf4, 0xf4, 0xf4)}),
        {
            .tabRow = QColor(0x35, 0x35, 0x37),
            // The tab shown is the selected one, which opens into the light band.
            .tabText = QColor(0x1e, 0x1e, 0x1e),
            .categoryTop = QColor(0xee, 0xef, 0xf1),
            .categoryBottom = QColor(0xc8, 0xcb, 0xcf),
            .panelBorder = QColor(0x8e, 0x92, 0x97),
            .captionBand = QColor(0x5c, 0x60, 0x66),
            .captionText = Qt::white,
            .appButtonTop = QColor(0x62, 0x64, 0x68),
            .appButtonBottom = QColor(0x1e, 0x1f, 0x21),
        }};
}

// The counterpart of the warm greys: here window, tab row, category, border and caption have
// slightly more blue than red, for a cool cast.
VisualLook Office2007Silver()
{
    return {kFusion,
        MakePalette({QColor(0xe7, 0xe9, 0xed), QColor(0xf3, 0xf4, 0xf6), QColor(0x6d, 0x7b, 0x8f), Qt::white,
            QColor(0xfa, 0xfa, 0xfb)}),
        {
            .tabRow = QColor(0xd2, 0xd6, 0xdd),
            .tabText = QColor(0x3b, 0x40, 0x48),
            .categoryTop = QColor(0xfa, 0xfb, 0xfc),
            .categoryBottom = QColor(0xdc, 0xdf, 0xe5),
            .panelBorder = QColor(0xb4, 0xb9, 0xc2),
            .captionBand = QColor(0xcd, 0xd1, 0xd9),
            .captionText = QColor(0x4c, 0x53, 0x5c),
            .appButtonTop = QColor(0x9a, 0xa2, 0xae),
            .appButtonBottom = QColor(0x5c, 0x64, 0x70),
        }};
}

// Tab and caption text share one dark teal, so both the category band and the caption band have to
// stay light.
VisualLook Office2007Aqua()
{
    return {kFusion,
        MakePalette({QColor(0xdf, 0xee, 0xf3), QColor(0xee, 0xf7, 0xfa), QColor(0x2a, 0x8a, 0xa8), Qt::white,
            QColor(0xf3, 0xfa, 0xfc)}),
        {
            .tabRow = QColor(0xbe, 0xdc, 0xe7),
            .tabText = QColor(0x1c, 0x4e, 0x63),
            .categoryTop = QColor(0xf3, 0xf9, 0xfb),
            .categoryBottom = QColor(0xcf, 0xe6, 0xee),
            .panelBorder = QColor(0x93, 0xc0, 0xd2),
            .captionBand = QColor(0xb3, 0xd6, 0xe3),
            .captionText = QColor(0x1c, 0x4e, 0x63),
            .appButtonTop = QColor(0x3b, 0xa7, 0xc2),
            .appButtonBottom = QColor(0x17, 0x6a, 0x84),
        }};
}

} // namespace

// An id without a case of its own gets the blue look, so the caller always receives a complete
// one. A new look needs a case here as well as its function, or its id falls through to blue.
VisualLook VisualLookFor(unsigned id)
{
    switch (id) {
    case ID_STYLE_WIN2000:
        return Windows2000();
    case ID_STYLE_OFFICEXP:
        return OfficeXP();
    case ID_STYLE_WINXP:
        return WindowsXP();
    case ID_STYLE_OFFICE2003:
        return Office2003();
    case ID_STYLE_VS2005:
        return VisualStudio2005();
    case ID_STYLE_OFFICE2007_BLACK:
        return Office2007Black();
    case ID_STYLE_OFFICE2007_SILVER:
        return Office2007Silver();
    case ID_STYLE_OFFICE2007_AQUA:
        return Office2007Aqua();
    default:
        return Office2007Blue();
    }
}

// Needs a running QApplication. Going from Office2007Blue to Office2007Black keeps the Fusion
// style object and changes only colours; going from there to OfficeXP also replaces the style. The
// palette follows the style, so the look's own colours are the last to be set.
void ApplyVisualLook(const VisualLook& look)
{
    // A new style object repolishes every widget, so keep the one in force when it is the same.
    if (QApplication::style()->name().compare(look.styleName, Qt::CaseInsensitive) != 0)
        QApplication::setStyle(look.styleName);
    QApplication::setPalette(look.palette);
    // Tool tips have a palette of their own, which is set separately.
    QToolTip::setPalette(look.palette);
    // Until the event loop runs, Qt tells no existing widget of the new colours, and the main window exists.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // sendEvent delivers at once and does not take ownership, so the event can live on the
        // stack; postEvent would need one from the heap.
        QEvent changed(QEvent::ApplicationPaletteChange);
        QApplication::sendEvent(window, &changed);
    }
}

} // namespace voska
