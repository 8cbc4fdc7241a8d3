// What the fuzz targets share: images of any format made from bytes, a silent document, in-memory saving.
#pragma once

#include "FuzzInput.h"
#include "fill/FillRegion.h"
#include "framework/imageio/FileWriter.h"
#include "framework/UiServices.h"

#include <QImage>
#include <QStringList>

namespace voska {
class CVoskaDoc;
}

namespace voska::fuzz {

// Ends the run with a message when a property that must hold does not; the fuzzer reports it as a crash.
void Require(bool condition, const char* what);

// An image of 1..maxSide x 1..maxSide in one of the formats decoders give (and some they do not), with
// pixel bytes and, for indexed formats, a colour table taken from the input.
QImage FuzzImage(FuzzInput& in, int maxSide);

class SilentUi : public UiServices {
public:
    QStringList errors;
    void ShowError(const QString& text) override { errors << text; }
    SaveChangesAnswer AskSaveChanges(const QString&) override { return SaveChangesAnswer::No; }
    QString AskOpenPath() override { return {}; }
    QString AskSavePath(const QString&) override { return {}; }
    bool Launch(const QString&) override { return false; }
};

// Saves into memory, so that a run touches no disk.
class MemoryWriter : public FileWriter {
public:
    bool Write(const QString& path, const std::function<bool(QIODevice&)>& produce) override;
};

class CountingNotifier : public FillNotifier {
public:
    int progress = 0;
    int done = 0;
    void PostProgress() override { ++progress; }
    void PostDone(const FillJobResult&) override { ++done; }
};

// Runs a fill on a copy of the current image pushed as the newest history position, as Run does, and checks
// that the job ends once, leaves the document idle and changes no pixel outside the target mask.
FillJobResult FillAndCheck(CVoskaDoc& doc, std::int64_t stopBeforePixel = -1);

} // namespace voska::fuzz
