// A history step made without a fill: the whole picture turns into another of the same size.
#pragma once

#include "document/VoskaDoc.h"

#include <QImage>

#include <cassert>
#include <memory>
#include <utility>

namespace voska::test {

inline void PushWholePictureStep(CVoskaDoc& doc, const QImage& after)
{
    assert(after.size() == doc.m_image->Image().size());
    HistoryStep step = doc.CopyForStep(doc.ImageArea());
    doc.PushHistoryStep(std::move(step));
    doc.m_image = std::make_unique<Bitmap>(after.convertToFormat(doc.m_image->GetPixelFormat()));
}

} // namespace voska::test
