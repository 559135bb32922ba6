// A reader over one record from outside the program (a server notification, a hall block) that
// knows the record's length: every read checks what remains, so a short record makes its handler
// stop cleanly instead of reading past the end.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

class RecordReader {
public:
    RecordReader(const void* data, size_t length)
        : m_data(static_cast<const uint8_t*>(data)), m_length(data ? length : 0)
    {
    }

    size_t Length() const { return m_length; }
    // True when size bytes from the offset lie inside the record.
    bool Has(size_t offset, size_t size) const { return offset <= m_length && size <= m_length - offset; }
    // Bytes from the offset to the end (0 beyond it).
    size_t Remaining(size_t offset) const { return offset < m_length ? m_length - offset : 0; }
    // The bytes at the offset, null when the offset lies beyond the record.
    const uint8_t* At(size_t offset) const { return offset < m_length ? m_data + offset : nullptr; }

    // The little-endian 32-bit int at the offset; false (and 0) when the record ends before it.
    bool Int(size_t offset, int32_t* value) const;
    // The int, or the fallback when the record ends before it.
    int32_t IntOr(size_t offset, int32_t fallback) const;
    // The text at the offset: up to its zero, the end of the record or maxBytes bytes, whichever
    // comes first, never cut inside a GBK character. Empty beyond the record.
    std::string Text(size_t offset, size_t maxBytes) const;
    // The rest of the record from the offset (empty beyond it).
    RecordReader From(size_t offset) const { return RecordReader(At(offset), Remaining(offset)); }

private:
    const uint8_t* m_data;
    size_t m_length;
};
