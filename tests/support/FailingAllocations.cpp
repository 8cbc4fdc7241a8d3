// The program's operator new and delete, on malloc and free, with allocations that fail on demand.
#include "FailingAllocations.h"

#include <atomic>
#include <cstdlib>
#include <limits>
#include <new>

namespace {

// The smallest allocation that fails; read by every allocation of the program, so it cannot live in an object.
std::atomic<std::size_t> failingSize {std::numeric_limits<std::size_t>::max()};

void* Allocate(std::size_t size)
{
    if (size >= failingSize.load(std::memory_order_relaxed)) {
        throw std::bad_alloc();
    }
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}

void* AllocateOrNull(std::size_t size) noexcept
{
    try {
        return Allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

} // namespace

namespace voska::test {

FailingAllocations::FailingAllocations(std::size_t bytes)
{
    failingSize.store(bytes);
}

FailingAllocations::~FailingAllocations()
{
    failingSize.store(std::numeric_limits<std::size_t>::max());
}

} // namespace voska::test

// Every form that pairs with the replaced delete, so that memory is never freed by another allocator than its own.
void* operator new(std::size_t size)
{
    return Allocate(size);
}
void* operator new[](std::size_t size)
{
    return Allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return AllocateOrNull(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return AllocateOrNull(size);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
