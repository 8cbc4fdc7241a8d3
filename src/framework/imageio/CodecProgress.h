// How far a long decode or encode has come, for a progress display.
#pragma once

#include <QtGlobal>

#include <functional>

namespace voska {

// Told whole percentages, rising, the last one 100.
using ProgressReport = std::function<void(int percent)>;

// Pictures from this many pixels on show their progress; smaller ones open and save in well under a second.
constexpr qint64 kProgressPixels = 16'000'000;

// Turns work done (rows, bytes) into the percentages a report is told, each once.
class CodecProgress {
public:
    // Silent without a report, or for a picture of fewer than kProgressPixels pixels.
    CodecProgress(ProgressReport report, qint64 pixels);

    void operator()(qint64 done, qint64 total);

private:
    ProgressReport m_report;
    int m_told = -1;
};

} // namespace voska
