// What the command-line tool does with a picture, in the test's own process: open, fill a rectangle, save.
#pragma once

#include "cli/RegionArguments.h"
#include "cli/TerminalProgress.h"
#include "document/VoskaDoc.h"
#include "fill/FillRegion.h"

#include <gtest/gtest.h>

namespace voska::test {

// Runs a document through opening, selecting a rectangle, filling and saving, in that order, since
// each step works on what the previous one left in the document. The first step that fails ends
// the run with its reason as the assertion's message. The output path is used only after an
// outcome of Filled, so a failed or cancelled fill saves nothing.
inline ::testing::AssertionResult RetouchFile(UiServices& ui, const QString& input, const QString& output,
                                              const ImageRect& rect, const FillJobOptions& options = {})
{
    CVoskaDoc doc(ui);
    if (!doc.OpenDocumentFile(input))
        return ::testing::AssertionFailure() << "cannot open " << qPrintable(input);
    RegionRequest region;
    region.rectangle = rect;
    QString error;
    if (!ApplyRegion(doc, region, &error))
        return ::testing::AssertionFailure() << qPrintable(error);
    TerminalProgress progress(true);
    const FillJobResult result = FillRegion(doc, progress, options);
    if (result.outcome != FillJobOutcome::Filled)
        return ::testing::AssertionFailure() << qPrintable(DescribeFillOutcome(result.outcome));
    if (!doc.OnSaveDocument(output))
        return ::testing::AssertionFailure() << "cannot save " << qPrintable(output);
    return ::testing::AssertionSuccess();
}

} // namespace voska::test
