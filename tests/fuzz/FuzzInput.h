// Reads fuzzer bytes as small typed values; past the end every value is zero, so any input is usable.
#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace voska::fuzz {

class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size)
        : m_data(data)
        , m_size(size)
    {
    }

    std::uint8_t Byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    std::uint16_t Word() { return std::uint16_t(Byte() | (Byte() << 8)); }
    std::uint32_t Dword() { return std::uint32_t(Word()) | (std::uint32_t(Word()) << 16); }
    // A value in [low, high].
    int Range(int low, int high) { return low + int(Word() % std::uint32_t(high - low + 1)); }
    bool Flag() { return Byte() & 1; }
    // The bytes not read yet.
    QByteArray Rest()
    {
        const QByteArray rest(reinterpret_cast<const char*>(m_data + m_pos), qsizetype(m_size - m_pos));
        m_pos = m_size;
        return rest;
    }
    std::size_t Remaining() const { return m_size - m_pos; }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

} // namespace voska::fuzz
