// What tests that fill without a window share: a silent notifier and a rectangle outlined as the user would.
#pragma once

#include "document/VoskaDoc.h"
#include "fill/FillRegion.h"
#include "selection/SelectionMasks.h"

#include <utility>

namespace voska::test {

struct SilentNotifier : FillNotifier {
    void PostProgress() override {}
    void PostDone(const FillJobResult&) override {}
};

// Outlines the rectangle with corners (x0, y0) and (x1, y1), closed, as the rectangle tool does, and builds the
// masks as seen through `view`.
inline void SelectRectangle(CVoskaDoc& doc, int x0, int y0, int x1, int y1, const ViewPlacement& view = {})
{
    doc.ClearOutline();
    for (auto [x, y] : {std::pair {x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}})
        doc.AppendOutlinePoint(x, y);
    BuildSelectionMasks(doc, view, false);
}

} // namespace voska::test
