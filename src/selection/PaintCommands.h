// Edits of the painted region as a whole, and the commands that the painted region answers: its own undo and
// redo while it has steps, growing the target, and keeping a closed outline when a tool command drops it.
#pragma once

#include "framework/CommandTarget.h"
#include "selection/CoordinateMapping.h"

#include <vector>

namespace voska {

class CVoskaDoc;
class ToolHost;

// With a painted region and a closed outline, adds the outline's region to the painted one as an undo step.
void MergeOutlineIntoPaintedRegion(CVoskaDoc& doc, const ViewPlacement& view);
// Empties the painted region as an undo step, so that a stray Escape loses nothing.
void ClearPaintedRegion(CVoskaDoc& doc);
// Replaces the target (outline and painted region together) by a painted region grown by the document's grow
// distance, as one undo step that gives the outline back, and builds the masks for it.
void GrowTarget(CVoskaDoc& doc, const ViewPlacement& view);
// A closed outline of more than two points, or a painted region: something that Grow can grow.
bool HasGrowableTarget(const CVoskaDoc& doc);

class CPaintCommands : public CCmdTarget {
public:
    CPaintCommands(CVoskaDoc& doc, ToolHost& host);

    bool OnCmdMsg(unsigned id) override;
    bool OnUpdateCmdUI(unsigned id, CCmdUI& state) override;

private:
    // The painted region's steps decide Undo or Redo instead of the picture history.
    bool OwnsUndo() const;
    bool OwnsRedo() const;
    void AfterStep(const std::vector<ImagePoint>& outline, bool undone);

    CVoskaDoc& m_doc;
    ToolHost& m_host;
};

} // namespace voska
