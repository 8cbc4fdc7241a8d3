// The guide lines the user draws over the picture, in image coordinates; the fill carries structure along them.
#pragma once

#include "framework/Geometry.h"

#include <vector>

namespace voska {

using GuidePolyline = std::vector<ImagePoint>;

class CGuideLineSet {
public:
    // Every line, the one being drawn last; its last point is the rubber point that follows the mouse.
    const std::vector<GuidePolyline>& Lines() const { return m_lines; }
    // The lines the user has finished: those the fill follows.
    std::vector<GuidePolyline> Finished() const;
    bool Drawing() const { return m_drawing; }

    // A new line from `p`, drawn on from there.
    void Start(const ImagePoint& p);
    // The line being drawn gets its rubber point fixed at `p` and a new one, unless `p` is its last fixed point.
    void AddPoint(const ImagePoint& p);
    void MoveRubberPoint(const ImagePoint& p);
    // Ends the line being drawn at its last fixed point; a single point is no line and goes.
    void Finish();
    void DropDrawn();

    // A finished line as it is.
    void Add(GuidePolyline line);
    void MovePoint(int line, int index, const ImagePoint& p);
    void Remove(int line);
    void Clear();

    // The finished line, and its point, within `distance` of `p`; -1 for none.
    struct Hit {
        int line = -1;
        int point = -1; // -1 when the line is hit between its points
    };
    Hit HitTest(const ImagePoint& p, int distance) const;

private:
    std::vector<GuidePolyline> m_lines;
    bool m_drawing = false;
};

} // namespace voska
