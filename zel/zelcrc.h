// CRC-32 of the wire frames (the IEEE 802.3 polynomial, reflected, as zlib computes it).
#pragma once
#include <cstddef>
#include <cstdint>

// Reverses the lowest `bits` bits of `value`.
uint32_t ReflectBits(uint32_t value, int bits);
// Fills the 256-entry table of the reflected CRC-32.
void BuildCrcTable(uint32_t table[256]);
// Feeds `length` bytes into a running CRC value (start 0xFFFFFFFF, complement at the end), one
// byte per table lookup: the reference form.
uint32_t UpdateCrc32(const uint32_t table[256], uint32_t crc, const uint8_t* bytes, int32_t length);
// The same result, eight bytes at a time, or folded with carry-less multiplication where the
// processor has it (chosen at run time).
uint32_t UpdateCrc32Fast(uint32_t crc, const uint8_t* bytes, size_t length);
// The CRC-32 of the bytes; 0 for no bytes.
uint32_t ComputeCrc32(const void* bytes, int32_t length);

// Whether the processor can fold with carry-less multiplication; tests switch that path off to
// check the table path against it.
bool Crc32HardwareAvailable();
void SetCrc32HardwareAllowed(bool allowed);
