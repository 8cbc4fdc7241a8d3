// Cutting picture strips into icons.
#include "app/RibbonPictures.h"

#include <QPixmap>

namespace voska {

// Loads a picture strip in normal and double resolution and cuts square cells from it into icons
// on request.
CRibbonPictures::CRibbonPictures(unsigned strip, int cellSize)
    : m_normal(QStringLiteral(":/pictures/%1.png").arg(strip))
    , m_double(QStringLiteral(":/pictures/%1@2x.png").arg(strip))
    , m_cellSize(cellSize)
{
}

QIcon CRibbonPictures::Cell(int index) const
{
    QIcon icon;
    if (index < 0)
        return icon;
    for (int scale : {1, 2}) {
        const QImage& strip = scale == 1 ? m_normal : m_double;
        const int size = m_cellSize * scale;
        // A missing strip has width 0 and is skipped here too. Cell 2 of size 32 at scale 2 spans
        // pixels 128 to 192, so the strip must be at least 192 wide.
        if (strip.width() < (index + 1) * size || strip.height() < size)
            continue;
        QPixmap cell = QPixmap::fromImage(strip.copy(index * size, 0, size, size));
        cell.setDevicePixelRatio(scale);
        icon.addPixmap(cell);
    }
    return icon;
}

} // namespace voska
