// Percentages of a decode or encode.
#include "framework/imageio/CodecProgress.h"

#include <algorithm>

namespace voska {

// Turns work done into whole percentages and passes on only those above the last one told: 1,234
// of 5,000 rows gives 24. The constructor drops the report for small pictures.
CodecProgress::CodecProgress(ProgressReport report, qint64 pixels)
    : m_report(pixels >= kProgressPixels ? std::move(report) : ProgressReport())
{
}

void CodecProgress::operator()(qint64 done, qint64 total)
{
    if (!m_report || total <= 0)
        return;
    const int percent = int(std::clamp(done * 100 / total, qint64(0), qint64(100)));
    if (percent <= m_told)
        return;
    m_told = percent;
    m_report(percent);
}

} // namespace voska
