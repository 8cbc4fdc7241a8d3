// A document with an image shown in a canvas of an exact client size.
#pragma once

#include "RecordingUi.h"
#include "document/VoskaDoc.h"
#include "view/VoskaView.h"

#include <QScrollBar>

#include <memory>

namespace voska::test {

struct ViewFixture {
    RecordingUi ui;
    CVoskaDoc doc {ui};
    CVoskaView view;

    // Scroll bars off, so that the client area is exactly the view's size.
    explicit ViewFixture(int clientWidth = 1000, int clientHeight = 700)
    {
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.resize(clientWidth, clientHeight);
        view.show();
        view.SetDocument(&doc);
    }

    // Replaces the picture as an open does: the views let go of the old one first.
    void Show(const QImage& image, float zoom)
    {
        emit doc.ImagesReplaced();
        doc.m_image = std::make_unique<Bitmap>(image);
        doc.m_zoom = zoom;
        doc.UpdateAllViews();
    }

    void ScrollTo(int x, int y)
    {
        view.horizontalScrollBar()->setValue(x);
        view.verticalScrollBar()->setValue(y);
    }

    QImage Painted() { return view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32); }
};

} // namespace voska::test
