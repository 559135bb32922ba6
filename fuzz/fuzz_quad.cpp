// The .quad reader on arbitrary bytes: refused, or a palette of at most 256 colours whose
// nearest-colour search stays inside it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/resource/quad_palette.h"
#include "engine/util/gamelog.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    SetGameLogFolder("/dev/null/");  // refused inputs log; the lines are dropped
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0xffffffffu) return 0;
    QuadPalette p;
    if (!p.LoadMemory(data, static_cast<uint32_t>(size))) {
        if (p.Count() != 0 || p.Name()[0] != 0) std::abort();
        return 0;
    }
    if (p.Count() > 256 || std::strlen(p.Name()) > 32) std::abort();
    if (34 + 3 * uint64_t(p.Count()) > size) std::abort();
    if (std::memcmp(p.Colours(), data + 34, 3 * p.Count()) != 0) std::abort();
    int index = p.NearestOfColour(size >= 37 ? uint32_t(data[34] | (data[35] << 8) | (data[36] << 16)) : 0);
    if (index < 0 || (p.Count() && uint32_t(index) >= p.Count()) || (!p.Count() && index != 0))
        std::abort();
    return 0;
}
