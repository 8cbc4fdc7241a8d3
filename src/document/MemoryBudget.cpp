// The memory a picture needs against the memory there is.
#include "document/MemoryBudget.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace voska {
namespace {

// The system's estimate of memory that can be given out without swapping; -1 when it cannot be read.
std::int64_t SystemAvailable()
{
    std::FILE* file = std::fopen("/proc/meminfo", "r");
    if (!file)
        return -1;
    std::int64_t kilobytes = -1;
    char line[256];
    while (std::fgets(line, sizeof line, file)) {
        long long value = 0;
        if (std::sscanf(line, "MemAvailable: %lld kB", &value) == 1) {
            kilobytes = value;
            break;
        }
    }
    std::fclose(file);
    return kilobytes < 0 ? -1 : kilobytes * 1024;
}

// What the address-space limit leaves beside what the process has mapped; -1 without a limit.
std::int64_t AddressSpaceLeft()
{
    rlimit limit {};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return -1;
    std::FILE* file = std::fopen("/proc/self/statm", "r");
    long long pages = 0;
    const bool read = file && std::fscanf(file, "%lld", &pages) == 1;
    if (file)
        std::fclose(file);
    const std::int64_t mapped = read ? pages * sysconf(_SC_PAGESIZE) : 0;
    return std::max<std::int64_t>(0, std::int64_t(limit.rlim_cur) - mapped);
}

} // namespace

std::int64_t AvailableMemory()
{
    const std::int64_t system = SystemAvailable();
    const std::int64_t addressSpace = AddressSpaceLeft();
    if (system < 0 || addressSpace < 0)
        return std::max(system, addressSpace);
    return std::min(system, addressSpace);
}

std::int64_t MemoryToOpen(std::int64_t width, std::int64_t height)
{
    // Four bytes a pixel for the picture, one for each mask, and a third of the picture for the halved copies.
    const std::int64_t pixels = width * height;
    return pixels * 4 + pixels * 2 + pixels * 4 / 3;
}

} // namespace voska
