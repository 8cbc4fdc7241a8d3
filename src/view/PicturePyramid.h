// The canvas's halved copies of the current picture, built on a worker thread and kept current as pixels change.
#pragma once

#include "framework/Geometry.h"

#include <QImage>
#include <QObject>

#include <atomic>
#include <thread>
#include <vector>

namespace voska {

class Bitmap;

class CPicturePyramid : public QObject {
    Q_OBJECT
public:
    explicit CPicturePyramid(QObject* parent = nullptr);
    ~CPicturePyramid() override;

    // Drops the levels and stops a build under way: the picture is about to go.
    void Reset();
    // Starts building the levels of `picture` unless they are ready or under way; without a thread, builds them
    // here. A build reads the picture on its worker until it ends or Reset or Update stops it.
    void Build(Bitmap& picture);
    // Pixels of `picture` changed within `area`: a small area is halved again at once. A larger one, or one during
    // a build, leaves no level ready until the next Build.
    void Update(Bitmap& picture, const ImageRect& area);

    // The level to draw at `zoom` and its number (1 is half size); null when the picture itself is to be drawn or
    // no level of a picture of `pictureSize` is ready.
    const QImage* Level(float zoom, QSize pictureSize, int* number) const;

signals:
    // The levels are ready after a build.
    void Ready();

protected:
    bool event(QEvent* event) override;

private:
    bool AllocateLevels(const QImage& picture);
    void StopBuild();
    void FinishBuild(unsigned build);

    std::vector<QImage> m_levels;
    QSize m_pictureSize;
    bool m_ready = false;
    std::thread m_worker;
    std::atomic<bool> m_stop {false};
    // Counts builds, so that the end of a stopped one is not taken for the end of the one after it.
    unsigned m_build = 0;
};

} // namespace voska
