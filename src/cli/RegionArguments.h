// The region and source-area arguments of the command-line fill: parsing and turning them into masks.
#pragma once

#include "framework/Geometry.h"

#include <QString>

#include <optional>
#include <vector>

namespace voska {

class CVoskaDoc;

struct RegionRequest {
    enum class Kind { Rectangle, Polygon, Mask } kind = Kind::Rectangle;
    ImageRect rectangle;             // Rectangle
    std::vector<ImagePoint> polygon; // Polygon, without the closing point
    QString maskPath;                // Mask
    std::optional<ImageRect> source; // the source area instead of the default one
    int grow = 0;                    // pixels to grow the region by before the source area is chosen
    std::vector<std::vector<ImagePoint>> guideLines;
};

// "X,Y,W,H" with a positive width and height; nullopt with `error` set otherwise.
std::optional<ImageRect> ParseRectangle(const QString& text, QString* error);
// "X1,Y1,X2,Y2,..." with at least three points.
std::optional<std::vector<ImagePoint>> ParsePolygon(const QString& text, QString* error);

// "X0,Y0,X1,Y1[,X2,Y2...]" with at least two different points.
std::optional<std::vector<ImagePoint>> ParseGuideLine(const QString& text, QString* error);

// "N" from 1 to 20; nullopt with `error` set otherwise.
std::optional<int> ParseGrow(const QString& text, QString* error);

// Puts the region into the opened document as the selection tools would, with masks and source area built.
// False with `error` set when the region does not fit the image or selects no pixel, or a guide line never meets it.
bool ApplyRegion(CVoskaDoc& doc, const RegionRequest& request, QString* error);

} // namespace voska
