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

void ConsoleUi::ShowWarnings(const QStringList& lines)
{
    for (const QString& line : lines)
        PrintError(line);
}

} // namespace voska
