// Uninitialised scratch arrays of trivial values, on huge pages when large: fewer page faults and TLB misses.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>

namespace voska::fill {

// A job keeps the previous job's memory for a buffer unless it is far larger than needed: pages already mapped
// are much cheaper than fresh ones.
constexpr bool FarTooLarge(std::size_t capacity, std::size_t count, std::size_t entrySize)
{
    return capacity > 4 * count + (std::size_t{1} << 20) / entrySize;
}

template <typename T>
class LargeArray {
    static_assert(std::is_trivial_v<T>);

public:
    LargeArray() = default;

    // Sizes the array for a job; the contents are undefined.
    void Resize(std::size_t count)
    {
        if (count > m_capacity || FarTooLarge(m_capacity, count, sizeof(T))) {
            Allocate(count);
        }
        m_size = count;
    }

    T* data() { return m_data.get(); }
    const T* data() const { return m_data.get(); }
    T& operator[](std::size_t i) { return m_data.get()[i]; }
    const T& operator[](std::size_t i) const { return m_data.get()[i]; }
    std::size_t size() const { return m_size; }

private:
    void Allocate(std::size_t count)
    {
        m_data.reset();
        m_capacity = 0;
        constexpr std::size_t kHugePage = std::size_t{1} << 21;
        const std::size_t bytes = count * sizeof(T);
        void* p = nullptr;
        if (bytes >= kHugePage) {
            const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
            p = std::aligned_alloc(kHugePage, rounded);
            if (p != nullptr) {
                madvise(p, rounded, MADV_HUGEPAGE); // only advice: without huge pages the array still works
            }
        } else {
            p = std::malloc(bytes == 0 ? 1 : bytes);
        }
        if (p == nullptr) {
            throw std::bad_alloc();
        }
        m_data.reset(static_cast<T*>(p));
        m_capacity = count;
    }

    struct Free {
        void operator()(T* p) const { std::free(p); }
    };
    std::unique_ptr<T, Free> m_data;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
};

} // namespace voska::fill
