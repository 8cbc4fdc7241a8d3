// What the JPEG code shares around libjpeg: its errors as a jump back to the caller, and output into a device.
#pragma once

#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>
#include <vector>

class QIODevice;

namespace voska {

// Each function that calls libjpeg sets `jump`; nothing with a destructor may live between it and the calls.
struct JpegErrorJump {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

// Errors jump back to `errors.jump`; warnings are counted, not printed.
jpeg_error_mgr* UseJumpingErrors(JpegErrorJump& errors);

// Hands the compressed bytes to the device in blocks, so the file never waits in memory as a whole. A failed write
// is an error of the compression.
struct DeviceDestination {
    explicit DeviceDestination(QIODevice& device);

    jpeg_destination_mgr base {};
    QIODevice* device;
    std::vector<JOCTET> block;
};

} // namespace voska
