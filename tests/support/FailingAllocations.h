// Makes memory run out on demand in a test program that links FailingAllocations.cpp, which replaces operator new.
#pragma once

#include <cstddef>

namespace voska::test {

// While it lives, every allocation through operator new of at least `bytes`, on any thread, throws std::bad_alloc.
class FailingAllocations {
public:
    explicit FailingAllocations(std::size_t bytes);
    ~FailingAllocations();
    FailingAllocations(const FailingAllocations&) = delete;
    FailingAllocations& operator=(const FailingAllocations&) = delete;
};

} // namespace voska::test
