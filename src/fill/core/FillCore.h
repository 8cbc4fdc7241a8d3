// The region-filling algorithm on packed buffers: no Qt, no document.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace voska::fill {

struct Point {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// A polyline through pixel centres.
using GuideLine = std::vector<Point>;

struct PixelState {
    std::uint8_t known = 0;   // value may serve as context
    std::uint8_t filled = 0;  // filled by this job
    std::int32_t sourceX = 0; // source position it was copied from, when filled; from a guide line's course it may
                              // lie outside the source area, within the window
    std::int32_t sourceY = 0;
};

enum class FillOutcome {
    Filled,         // every target pixel was filled
    Stopped,        // the stop flag was seen before pixel `filledCount`
    EmptyTarget,    // the window mask marks no pixel
    NoUsableSource, // the source area allows no pixel
};

struct FillResult {
    FillOutcome outcome = FillOutcome::EmptyTarget;
    std::int64_t targetCount = 0; // N
    std::int64_t filledCount = 0; // pixels filled before the job ended
    std::int64_t candidateCount = 0; // candidates scored against a neighbourhood
};

// The processor features the fast engine scores and draws with. Every path gives the same bytes.
enum class CpuPath {
    Best,   // the widest the processor has
    Avx512, // the others force a path for tests and benchmarks; one the processor lacks falls back to a narrower one
    Avx2,
    Scalar,
};

enum class FillEngine {
    Fast,  // the same bytes as Plain, several times sooner
    Plain, // the straightforward loop, kept as the reference result
};

enum class FillMethod {
    Standard, // one pixel at a time, each copied from the best-matching source position
    Fine,     // coarse to fine over the whole hole: slower, keeps structure across large holes
};

struct FillOptions {
    std::uint64_t seed = 0;
    const std::atomic<bool>* stopRequested = nullptr; // polled before every target pixel
    std::int64_t stopBeforePixel = -1;                // >= 0: behave as if stop were seen before that pixel
    // Called before pixel k whenever k is a multiple of max(1, N / 100), pixels 0..k-1 filled.
    std::function<void(std::int64_t k)> onProgress;
    FillMethod method = FillMethod::Standard;
    FillEngine engine = FillEngine::Fast; // standard method
    int threads = 0; // fast engine and fine method: 1 or 2; 0 = as JobThreads (Parallel.h) chooses. Same bytes
                     // either way.
    CpuPath cpuPath = CpuPath::Best; // fast engine
    // Either method: a strip along each line inside the hole is filled first (GuideLines.h). Window coordinates.
    std::vector<GuideLine> lines;
    Point sourceOrigin; // the source area's top-left in window coordinates, for the lines' strips
};

struct FillBuffers;
struct PlainScratch;
struct FastScratch;

// The process-wide working state of the fill. Buffers persist between jobs; one job at a time.
class FillWorkspace {
public:
    FillWorkspace();
    ~FillWorkspace();
    FillWorkspace(const FillWorkspace&) = delete;
    FillWorkspace& operator=(const FillWorkspace&) = delete;

    // Sizes the four input buffers; the caller copies the window and the source area into them, then calls Run.
    void PrepareInputs(int windowWidth, int windowHeight, int sourceWidth, int sourceHeight);

    std::uint8_t* WindowImage();   // W x H x 3, packed; the fill is written here
    std::uint8_t* WindowMask();    // W x H; non-zero = pixel to fill
    std::uint8_t* SourceImage();   // Ws x Hs x 3, packed
    std::uint8_t* SourceAllowed(); // Ws x Hs; filled with the source-mask bytes, Run turns b into 255 - b

    FillResult Run(const FillOptions& options);

    const std::vector<Point>& Targets() const;   // fill order, valid after Run: with lines, their strip first
    const PixelState& State(int x, int y) const; // window coordinates, valid after Run
    const std::uint8_t* FilledColour(int x, int y) const; // 3 bytes as in WindowImage, valid after Run

private:
    // The chosen method and engine on the targets left.
    void RunMethod(const FillOptions& options, FillResult& result);

    std::unique_ptr<FillBuffers> m_buffers;
    std::unique_ptr<PlainScratch> m_plain;
    std::unique_ptr<FastScratch> m_fast;
};

FillWorkspace& TheFillWorkspace();

} // namespace voska::fill
