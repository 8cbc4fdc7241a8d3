// Fill progress on standard error: a bar on a terminal, percentages otherwise.
#pragma once

#include "fill/FillRegion.h"

#include <QByteArray>

namespace voska {

class TerminalProgress : public FillNotifier {
public:
    explicit TerminalProgress(bool quiet);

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
