// Cells of the ribbon's picture strips, as icons with a 1x and a 2x pixmap.
#pragma once

#include <QIcon>
#include <QImage>

namespace voska {

class CRibbonPictures {
public:
    // Loads ":/pictures/<strip>.png" and its "@2x" twin; a missing strip gives empty icons.
    CRibbonPictures(unsigned strip, int cellSize);

    // Cell `index` counted from 0 at the left; an empty icon for -1 or a cell the strip lacks.
    QIcon Cell(int index) const;

private:
    QImage m_normal;
    QImage m_double;
    int m_cellSize;
};

} // namespace voska
