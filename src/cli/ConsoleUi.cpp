// Console messages of the command-line fill.
#include "cli/ConsoleUi.h"

#include <cstdio>

namespace voska {

void PrintError(const QString& text)
{
    std::fprintf(stderr, "voska-fill: %s\n", text.toLocal8Bit().constData());
}

void ConsoleUi::ShowError(const QString& text)
{
    PrintError(text);
}

// The status names the work; the bar or the percentages follow it only once the work says how far it has come.
void ConsoleUi::BeginBusy(const QString& status)
{
    m_busy.emplace(m_quiet, status);
}

void ConsoleUi::ShowBusyProgress(const QString&, int percent)
{
    if (m_busy)
        m_busy->Show(percent);
}

void ConsoleUi::EndBusy()
{
    if (m_busy)
        m_busy->EndLine();
    m_busy.reset();
}

void ConsoleUi::ShowWarnings(const QStringList& lines)
{
    for (const QString& line : lines)
        PrintError(line);
}

} // namespace voska
