// Progress of a fill, an open or a save on standard error: a bar on a terminal, percentages otherwise.
#pragma once

#include "fill/FillRegion.h"
#include "framework/StringTable.h"

#include <QByteArray>

namespace voska {

class TerminalProgress : public FillNotifier {
public:
    explicit TerminalProgress(bool quiet, const QString& label = LoadString(IDS_CLI_PROGRESS));

    void PostProgress() override;
    void PostDone(const FillJobResult& result) override;

    // Shows `percent` directly, for progress that is not counted in fill notifications.
    void Show(int percent);
    // Ends the bar's line, so that other text can follow; the next Show draws the bar again.
    void EndLine();

private:
    bool m_quiet;
    bool m_terminal;
    QByteArray m_label;
    int m_step = 0;
    int m_shown = -1;
};

} // namespace voska
