// Guide line editing.
#include "document/GuideLineSet.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace voska {
namespace {

// Projects `p` onto the segment and clamps to its ends. For a = (0,0), b = (10,0), p = (13,4), t
// is 1.3, clamped to 1, and the distance is 5. A segment of zero length uses t = 0, the distance
// to `a`.
double SegmentDistance(const ImagePoint& p, const ImagePoint& a, const ImagePoint& b)
{
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double squared = dx * dx + dy * dy;
    const double t = squared > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / squared, 0.0, 1.0) : 0.0;
    return std::hypot(a.x + t * dx - p.x, a.y + t * dy - p.y);
}

} // namespace

std::vector<GuidePolyline> CGuideLineSet::Finished() const
{
    return {m_lines.begin(), m_lines.end() - (m_drawing ? 1 : 0)};
}

void CGuideLineSet::Start(const ImagePoint& p)
{
    // Only one line can be in progress, so an unfinished one is discarded. The new line holds `p`
    // twice: as its first fixed point and as the rubber point.
    DropDrawn();
    m_lines.push_back({p, p});
    m_drawing = true;
}

void CGuideLineSet::AddPoint(const ImagePoint& p)
{
    // A second press on the point just added (part of a double click) adds nothing.
    if (!m_drawing || (m_lines.back().size() > 1 && m_lines.back().end()[-2] == p))
        return;
    // The rubber point becomes fixed and a copy takes its place: {A, A} with B added becomes {A,
    // B, B}.
    m_lines.back().back() = p;
    m_lines.back().push_back(p);
}

void CGuideLineSet::MoveRubberPoint(const ImagePoint& p)
{
    if (m_drawing)
        m_lines.back().back() = p;
}

void CGuideLineSet::Finish()
{
    if (!m_drawing)
        return;
    m_drawing = false;
    GuidePolyline& line = m_lines.back();
    // The rubber point was never fixed, so it goes before the length is judged.
    line.pop_back();
    if (line.size() < 2)
        m_lines.pop_back();
}

void CGuideLineSet::DropDrawn()
{
    if (m_drawing)
        m_lines.pop_back();
    m_drawing = false;
}

void CGuideLineSet::Add(GuidePolyline line)
{
    // Inserted ahead of a line in progress, which must stay last because the other methods find it
    // with back().
    m_lines.insert(m_lines.end() - (m_drawing ? 1 : 0), std::move(line));
}

void CGuideLineSet::MovePoint(int line, int index, const ImagePoint& p)
{
    if (line >= 0 && size_t(line) < m_lines.size() && index >= 0 && size_t(index) < m_lines[size_t(line)].size())
        m_lines[size_t(line)][size_t(index)] = p;
}

void CGuideLineSet::Remove(int line)
{
    // The line in progress is refused: erasing it would leave m_drawing set with another line, or
    // none, at the back.
    if (line >= 0 && size_t(line) < m_lines.size() && !(m_drawing && size_t(line) + 1 == m_lines.size()))
        m_lines.erase(m_lines.begin() + line);
}

void CGuideLineSet::Clear()
{
    m_lines.clear();
    m_drawing = false;
}

CGuideLineSet::Hit CGuideLineSet::HitTest(const ImagePoint& p, int distance) const
{
    const int finished = int(m_lines.size()) - (m_drawing ? 1 : 0);
    // Points are tried on all lines before any segment, so a point can be grabbed where another
    // line crosses it. Later lines win.
    for (int l = finished - 1; l >= 0; --l) {
        const GuidePolyline& line = m_lines[size_t(l)];
        for (size_t i = 0; i < line.size(); ++i)
            if (std::abs(line[i].x - p.x) <= distance && std::abs(line[i].y - p.y) <= distance)
                return {l, int(i)};
    }
    for (int l = finished - 1; l >= 0; --l) {
        const GuidePolyline& line = m_lines[size_t(l)];
        for (size_t i = 0; i + 1 < line.size(); ++i)
            if (SegmentDistance(p, line[i], line[i + 1]) <= distance)
                return {l, -1};
    }
    return {};
}

} // namespace voska
