// Whether a picture fits the memory this process may still take, asked before it is decoded.
#pragma once

#include <cstdint>

namespace voska {

// Bytes the process may still take: the smaller of what the system has available and what its address-space limit
// leaves; -1 when neither can be read.
std::int64_t AvailableMemory();

// Bytes a picture of this size takes once open: its pixels, the two masks and the canvas's reduced copies.
std::int64_t MemoryToOpen(std::int64_t width, std::int64_t height);

} // namespace voska
