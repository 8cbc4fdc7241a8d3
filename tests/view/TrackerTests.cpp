// The tracker's handles, hit testing and cursors.
#include "framework/RectTracker.h"

#include <gtest/gtest.h>

#include <utility>

using namespace voska;
using T = CRectTracker;

namespace {

// Builds a tracker with a handle size fixed at 8, so the expected rectangles in these tests can be
// worked out by hand. The style combines a border flag with the side on which the handles lie.
CRectTracker Tracker(CRect rect, unsigned style)
{
    CRectTracker tracker;
    tracker.m_rect = rect;
    tracker.m_nStyle = style;
    tracker.m_nHandleSize = 8;
    return tracker;
}

} // namespace

TEST(RectTracker, InsideHandlesSitOnTheCornersAndOnMidpointsOfLongSides)
{
    const CRectTracker tracker = Tracker({100, 100, 200, 120}, T::dottedLine | T::resizeInside);
    EXPECT_EQ(tracker.HandleRect(T::hitTopLeft), (CRect {100, 100, 108, 108}));
    EXPECT_EQ(tracker.HandleRect(T::hitBottomRight), (CRect {192, 112, 200, 120}));
    // A side handle is centred on its edge: the middle of 100 to 200 is 150, and half a handle
    // either way gives 146 to 154.
    EXPECT_EQ(tracker.HandleRect(T::hitTop), (CRect {146, 100, 154, 108}));
    // 20 pixels high leave no room for a handle between the corners.
    EXPECT_TRUE(tracker.HandleRect(T::hitLeft).IsRectEmpty());
    EXPECT_TRUE(tracker.HandleRect(T::hitRight).IsRectEmpty());
    // With inside handles only the dotted border adds to the extent, one pixel on each side.
    EXPECT_EQ(tracker.GetTrueRect(), (CRect {99, 99, 201, 121}));
}

TEST(RectTracker, OutsideHandlesSitBeyondTheBorder)
{
    const CRectTracker tracker = Tracker({100, 100, 200, 200}, T::dottedLine | T::resizeOutside);
    // The border takes the pixel at 99, so the handle ends there and starts 8 pixels further out,
    // at 91.
    EXPECT_EQ(tracker.HandleRect(T::hitTopLeft), (CRect {91, 91, 99, 99}));
    EXPECT_EQ(tracker.HandleRect(T::hitBottomRight), (CRect {201, 201, 209, 209}));
    EXPECT_EQ(tracker.HandleRect(T::hitLeft), (CRect {91, 146, 99, 154}));
    // The handles count towards the true rectangle here: 8 pixels plus 1 for the border on each
    // side.
    EXPECT_EQ(tracker.GetTrueRect(), (CRect {91, 91, 209, 209}));
}

TEST(RectTracker, HitTestAndCursors)
{
    struct Case {
        unsigned style;
        int x, y;
        T::TrackerHit hit;
        Qt::CursorShape cursor;
    };
    const unsigned inside = T::dottedLine | T::resizeInside;
    const unsigned outside = T::dottedLine | T::resizeOutside;
    // Right and bottom edges are exclusive, so 199 still hits a handle while 200 hits nothing. The
    // point 95,95 tells the styles apart: it misses with inside handles but lies in the outside
    // top left handle, 91 to 99.
    const Case cases[] = {
        {inside, 101, 101, T::hitTopLeft, Qt::SizeFDiagCursor},
        {inside, 199, 101, T::hitTopRight, Qt::SizeBDiagCursor},
        {inside, 199, 199, T::hitBottomRight, Qt::SizeFDiagCursor},
        {inside, 100, 199, T::hitBottomLeft, Qt::SizeBDiagCursor},
        {inside, 150, 101, T::hitTop, Qt::SizeVerCursor},
        {inside, 199, 150, T::hitRight, Qt::SizeHorCursor},
        {inside, 150, 199, T::hitBottom, Qt::SizeVerCursor},
        {inside, 101, 150, T::hitLeft, Qt::SizeHorCursor},
        {inside, 130, 170, T::hitMiddle, Qt::SizeAllCursor},
        {inside, 200, 150, T::hitNothing, Qt::ArrowCursor},
        {inside, 95, 95, T::hitNothing, Qt::ArrowCursor},
        {outside, 95, 95, T::hitTopLeft, Qt::SizeFDiagCursor},
        {outside, 101, 101, T::hitMiddle, Qt::SizeAllCursor},
    };
    for (const Case& c : cases) {
        const CRectTracker tracker = Tracker({100, 100, 200, 200}, c.style);
        EXPECT_EQ(tracker.HitTest(c.x, c.y), c.hit) << c.x << "," << c.y << " style " << c.style;
        EXPECT_EQ(T::CursorForHit(tracker.HitTest(c.x, c.y)), c.cursor) << c.x << "," << c.y;
    }
}

TEST(RectTracker, EmptyRectangleAnswersNoHitTest)
{
    for (const CRect rect : {CRect {0, 0, 0, 0}, CRect {100, 100, 100, 200}, CRect {100, 200, 200, 200}}) {
        for (const unsigned style : {T::dottedLine | T::resizeInside, T::dottedLine | T::resizeOutside}) {
            const CRectTracker tracker = Tracker(rect, style);
            // The points fall where handles could still answer for a rectangle without area: 3,3
            // is within 8 pixels of the origin, and 96,96 is just outside the corner at 100,100.
            for (const auto& [x, y] : {std::pair {0, 0}, {3, 3}, {100, 100}, {96, 96}, {100, 150}})
                EXPECT_EQ(tracker.HitTest(x, y), T::hitNothing) << x << "," << y << " style " << style;
        }
    }
}

TEST(RectTracker, InvertedRectangleIsMeasuredNormalised)
{
    // Left and top exceed right and bottom, so 101,101 is the top left handle only once the edges
    // are swapped.
    const CRectTracker tracker = Tracker({200, 200, 100, 100}, T::dottedLine | T::resizeInside);
    EXPECT_EQ(tracker.HitTest(101, 101), T::hitTopLeft);
    EXPECT_EQ(tracker.HitTest(150, 150), T::hitMiddle);
}
