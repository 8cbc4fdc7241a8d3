// The fill job's body: takes the current picture and the masks, runs the fill core, writes the result back into the picture.
#pragma once

#include "document/VoskaDoc.h"
#include "fill/core/FillCore.h"
#include "framework/Geometry.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace voska {

enum class FillJobOutcome {
    Filled,          // every target pixel was filled
    Stopped,         // a stop request ended the job early; what was filled is kept
    EmptyTarget,     // the target mask marks no pixel in the working window
    NoUsableSource,  // the source area allows no pixel
    NoImage,         // the newest history slot or a mask is missing
    UnreadableArea,  // the working window or the source area does not lie inside the image
    OutOfMemory,     // memory ran out before or during the fill; the window takes back what the job wrote
};

struct FillJobResult {
    FillJobOutcome outcome = FillJobOutcome::NoImage;
    std::int64_t targetCount = 0;
    std::int64_t filledCount = 0;
};

// How the worker reports back; the main window posts these as commands, the command-line tool prints them.
class FillNotifier {
public:
    virtual ~FillNotifier() = default;
    virtual void PostProgress() = 0;
    // Posted exactly once per job, after `m_busy` was cleared.
    virtual void PostDone(const FillJobResult& result) = 0;
};

struct FillJobOptions {
    std::optional<std::uint64_t> seed; // the current time in seconds when absent
    std::int64_t stopBeforePixel = -1; // tests: stop as if requested before that pixel
    fill::FillMethod method = fill::FillMethod::Standard;
};

// What a job reads from the document. Taken on the user-interface thread when the job starts, so that what the
// user does meanwhile (Escape clears the source area) cannot reach the worker.
struct FillJobInputs {
    Bitmap* image = nullptr; // the newest history slot, which the job fills
    Bitmap* targetMask = nullptr;
    Bitmap* sourceMask = nullptr;
    ImageRect targetBounds;
    ImageRect sourceRect;
    std::vector<GuidePolyline> guideLines; // finished ones
};

// The history step for a fill of the document's target: the part of the picture the fill may change, as it is now.
// When memory runs out it says so through the document's user interface and the step has no pixels: a step that
// could not bring the picture back must not be pushed.
HistoryStep KeepAreaForFill(CVoskaDoc& doc);
// That step pushed as the newest; false with the history unchanged when it cannot be made.
bool PrepareFillStep(CVoskaDoc& doc);

FillJobInputs TakeFillJobInputs(const CVoskaDoc& doc);

// Why a job over these inputs would end at once without filling a pixel; nothing when it has work to do.
std::optional<FillJobOutcome> FindNothingToFill(const FillJobInputs& inputs);

FillJobResult FillRegion(CVoskaDoc& doc, const FillJobInputs& inputs, FillNotifier& notifier,
    const FillJobOptions& options = {});
// Takes the inputs from the document itself, on the calling thread.
FillJobResult FillRegion(CVoskaDoc& doc, FillNotifier& notifier, const FillJobOptions& options = {});

// The fine method's source area while the source tracker is where it starts: the target bounds with a margin
// that grows with them, inside the image. A larger hole needs more to choose from than the band around it.
ImageRect FineSourceArea(const ImageRect& targetBounds, int imageWidth, int imageHeight);

// The target bounds with 50 pixels around them, kept inside the image's right and bottom edges.
ImageRect FillWorkingWindow(const ImageRect& targetBounds, int imageWidth, int imageHeight);

// The worker thread's entry.
int FillThreadProc(CVoskaDoc& doc, const FillJobInputs& inputs, FillNotifier& notifier,
    fill::FillMethod method = fill::FillMethod::Standard);

// A short sentence for an outcome, in the interface language, for messages.
QString DescribeFillOutcome(FillJobOutcome outcome);

} // namespace voska
