// The fuzz targets: each takes any bytes and must neither crash nor trip a sanitizer.
#pragma once

#include <cstddef>
#include <cstdint>

namespace voska::fuzz {

// Outline, image size and format, masks, bounds and source area -> masks built, then a small fill.
int FuzzMaskFill(const std::uint8_t* data, std::size_t size);
// Text -> the command-line tool's rectangle and polygon parsing, applied to a small image and filled.
int FuzzRegionArguments(const std::uint8_t* data, std::size_t size);
// A small image of any format -> our JPEG and GIF writers, into memory and into failing devices, decoded back.
int FuzzImageWriters(const std::uint8_t* data, std::size_t size);
// Any bytes as an image file -> opened through the document, a tiny fill, saved into memory.
int FuzzOpenPath(const std::uint8_t* data, std::size_t size);
// Any bytes as an image file -> its metadata read, written into JPEG, PNG and TIFF, and read again.
int FuzzMetadataRoundTrip(const std::uint8_t* data, std::size_t size);

struct FuzzTarget {
    const char* name; // also the folder of its corpus and crash inputs
    int (*run)(const std::uint8_t* data, std::size_t size);
};

inline constexpr FuzzTarget kFuzzTargets[] = {
    {"mask_fill", FuzzMaskFill},
    {"region_arguments", FuzzRegionArguments},
    {"image_writers", FuzzImageWriters},
    {"open_path", FuzzOpenPath},
    {"metadata_round_trip", FuzzMetadataRoundTrip},
};

} // namespace voska::fuzz
