// A named palette of up to 256 colours, read from .quad files.
//
// File layout (little-endian): 32-byte zero-padded name, u16 entry count, count x 3 bytes of
// red, green, blue.
#pragma once

#include <cstdint>

class QuadPalette {
public:
    enum { kMaxColours = 256, kNameBytes = 32, kHeaderBytes = 34 };

    QuadPalette();

    // Reads a .quad file (the extension must be .quad in any case; anything else is ignored).
    // A file that cannot be opened or that is damaged leaves the palette as it was and writes a
    // log line. Returns true when the palette was read.
    bool LoadFile(const char* path);
    // Reads the same layout from a buffer holding a whole file. A null buffer changes nothing;
    // a count above 256 or a buffer shorter than the count needs is refused with a log line.
    bool LoadMemory(const uint8_t* bytes, uint32_t length);
    // Takes count x 3 bytes of colours (count cut to 256) and the name (null: empty).
    void SetColours(const uint8_t* colours, uint32_t count, const char* name);

    // Index of the entry nearest to the colour (sum of absolute cubed channel differences).
    int NearestIndex(int red, int green, int blue) const;
    // The same for a colour value 0x00BBGGRR (red in the low byte).
    int NearestOfColour(uint32_t colour) const;

    const uint8_t* Colours() const { return m_colours; }
    uint8_t* Colours() { return m_colours; }
    const char* Name() const { return m_name; }
    uint32_t Count() const { return m_count; }

private:
    char m_name[kNameBytes + 1];  // always terminated, even when the file's name fills 32 bytes
    uint8_t m_colours[kMaxColours * 3];
    uint32_t m_count;
};
