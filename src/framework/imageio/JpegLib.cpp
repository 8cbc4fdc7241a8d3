// libjpeg's error jumps and the device destination.
#include "framework/imageio/JpegLib.h"

#include <QIODevice>

#include <jerror.h>

namespace voska {
namespace {

// libjpeg requires `error_exit` not to return. The cast from `err` works because `base` is the
// first member of JpegErrorJump.
[[noreturn]] void JumpOnJpegError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegErrorJump*>(info->err)->jump, 1);
}

void IgnoreJpegMessage(j_common_ptr) {}

// Makes the whole block free again, both at the start of the output and after each full block.
void StartBlock(j_compress_ptr info)
{
    auto* destination = reinterpret_cast<DeviceDestination*>(info->dest);
    destination->base.next_output_byte = destination->block.data();
    destination->base.free_in_buffer = destination->block.size();
}

void WriteBlock(j_compress_ptr info, size_t length)
{
    auto* destination = reinterpret_cast<DeviceDestination*>(info->dest);
    // A short write counts as a failure too, and ERREXIT leaves through the jump.
    if (destination->device->write(reinterpret_cast<const char*>(destination->block.data()), qint64(length))
        != qint64(length))
        ERREXIT(info, JERR_FILE_WRITE);
}

boolean OnBlockFull(j_compress_ptr info)
{
    auto* destination = reinterpret_cast<DeviceDestination*>(info->dest);
    // When libjpeg calls this the whole block is due, and `free_in_buffer` is not to be relied on.
    WriteBlock(info, destination->block.size());
    StartBlock(info);
    return TRUE;
}

void OnFinish(j_compress_ptr info)
{
    auto* destination = reinterpret_cast<DeviceDestination*>(info->dest);
    // Writes just the filled part: with 65000 of the 65536 bytes still free, 536 go out.
    WriteBlock(info, destination->block.size() - destination->base.free_in_buffer);
}

} // namespace

jpeg_error_mgr* UseJumpingErrors(JpegErrorJump& errors)
{
    jpeg_std_error(&errors.base);
    // jpeg_std_error fills in every handler, so the two replacements must come after it.
    errors.base.error_exit = JumpOnJpegError;
    errors.base.output_message = IgnoreJpegMessage;
    return &errors.base;
}

DeviceDestination::DeviceDestination(QIODevice& output)
    : device(&output)
    , block(size_t(1) << 16)
{
    base.init_destination = StartBlock;
    base.empty_output_buffer = OnBlockFull;
    base.term_destination = OnFinish;
}

} // namespace voska
