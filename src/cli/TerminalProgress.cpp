// Progress output of the command-line fill.
#include "cli/TerminalProgress.h"

#include "framework/StringTable.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace voska {

TerminalProgress::TerminalProgress(bool quiet, const QString& label)
    : m_quiet(quiet)
    , m_terminal(isatty(fileno(stderr)) != 0)
    , m_label(label.toLocal8Bit())
{
}

void TerminalProgress::PostProgress()
{
    // The i-th notification stands for i - 1 percent, as the window's progress bar shows it.
    Show(std::min(m_step++, 100));
}

void TerminalProgress::PostDone(const FillJobResult& result)
{
    if (result.outcome == FillJobOutcome::Filled)
        Show(100);
    EndLine();
}

void TerminalProgress::EndLine()
{
    if (m_quiet || !m_terminal || m_shown < 0)
        return;
    std::fputc('\n', stderr);
    m_shown = -1;
}

void TerminalProgress::Show(int percent)
{
    // Without a terminal every tenth percent is enough for a log.
    if (m_quiet || percent == m_shown || (!m_terminal && percent % 10 != 0))
        return;
    m_shown = percent;
    if (m_terminal) {
        constexpr int width = 40;
        const int done = percent * width / 100;
        const std::string bar = std::string(size_t(done), '#') + std::string(size_t(width - done), '.');
        std::fprintf(stderr, "\r%s [%s] %3d%%", m_label.constData(), bar.c_str(), percent);
    } else {
        std::fprintf(stderr, "%s %d%%\n", m_label.constData(), percent);
    }
    std::fflush(stderr);
}

} // namespace voska
