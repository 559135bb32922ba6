// The framework's small readers of outside input on arbitrary bytes, the first byte choosing one:
// the hall's copy-data blocks (decryption, then the sign answer), a key from the settings, the
// version check's and the random-seat leave's replies, and a colour text of the skin. Each must
// read only within what it was given and keep its results in range.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "framework/freefuncs.h"
#include "framework/fwrequests.h"
#include "framework/halllink.h"
#include "zel/zelframe.h"

namespace {

const uint32_t kHallTypes[] = {kHallDataEnter,  kHallDataLooker, kHallDataPlayerLeft, kHallDataGame7,
                               kHallDataGame13, kHallDataSignAnswer, 99};

// A heap copy of exactly the bytes, so that the sanitizer sees any read past them.
std::unique_ptr<uint8_t[]> Exact(const uint8_t* data, size_t size)
{
    std::unique_ptr<uint8_t[]> copy(new uint8_t[size ? size : 1]);
    if (size)
        std::memcpy(copy.get(), data, size);
    return copy;
}

void HallBlock(const uint8_t* data, size_t size)
{
    if (size < 1)
        return;
    const uint32_t type = kHallTypes[data[0] % (sizeof kHallTypes / sizeof kHallTypes[0])];
    ++data;
    --size;
    std::unique_ptr<uint8_t[]> block = Exact(data, size);
    std::vector<uint8_t> plain;
    // The cipher text as it came, and as a block the hall would have sealed.
    if (DecryptHallBlock(kDefaultHallKey, type, block.get(), size, plain)) {
        if (plain.size() != size || size % 16 != 0 || size < HallBlockMinimum(type))
            std::abort();
    } else if (!plain.empty()) {
        std::abort();
    }
    std::vector<uint8_t> sealed, back;
    if (!EncryptHallBlock(kDefaultHallKey, block.get(), size, sealed))
        return;
    if (DecryptHallBlock(kDefaultHallKey, type, sealed.data(), sealed.size(), back)) {
        if (std::memcmp(back.data(), data, size) != 0)
            std::abort();
        if (type == kHallDataSignAnswer) {
            SignAnswer answer;
            std::unique_ptr<uint8_t[]> exact = Exact(back.data(), back.size());
            if (!ReadSignAnswer(exact.get(), back.size(), &answer) || answer.text.size() > kSignAnswerTextMax ||
                answer.text.find('\0') != std::string::npos)
                std::abort();
        }
    }
}

void Key(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    text = text.c_str();
    uint8_t key[16];
    std::memset(key, 0xA5, sizeof key);
    if (!ParseKeyHex(text.c_str(), key)) {
        for (uint8_t b : key)
            if (b != 0xA5)
                std::abort();  // a refused text leaves the key alone
        return;
    }
    // An accepted text is 32 hexadecimal digits between blanks, and they are the key.
    const size_t first = text.find_first_not_of(' ');
    const size_t last = text.find_last_not_of(' ');
    if (first == std::string::npos || last - first + 1 != 32)
        std::abort();
    static const char kDigits[] = "0123456789abcdef";
    for (int i = 0; i < 16; ++i) {
        const char hi = static_cast<char>(std::tolower(static_cast<unsigned char>(text[first + 2 * i])));
        const char lo = static_cast<char>(std::tolower(static_cast<unsigned char>(text[first + 2 * i + 1])));
        if (hi != kDigits[key[i] >> 4] || lo != kDigits[key[i] & 15])
            std::abort();
    }
}

void VersionReply(const uint8_t* data, size_t size)
{
    if (size < 3)
        return;
    const bool ok = data[0] & 1;
    const int major = data[1] % 8, minor = data[2] % 8;
    std::unique_ptr<uint8_t[]> reply = Exact(data + 3, size - 3);
    std::string text = "unchanged";
    int requiredMajor = -1, requiredMinor = -1;
    const bool match = InterpretVersionReply(ok, size > 3 ? reply.get() : nullptr, static_cast<int32_t>(size - 3),
                                             major, minor, text, &requiredMajor, &requiredMinor);
    if (match != (ok && size - 3 >= 8 && ZelGetInt(reply.get()) == major && ZelGetInt(reply.get() + 4) == minor))
        std::abort();
    if (match != (text == "unchanged"))
        std::abort();
}

void LeaveReply(const uint8_t* data, size_t size)
{
    if (size < 1)
        return;
    static const int32_t kResults[] = {kResultLeaveWait, kResultLeaveRefused, kResultOk, kResultTimeout};
    const int32_t result = kResults[data[0] % 4];
    std::unique_ptr<uint8_t[]> reply = Exact(data + 1, size - 1);
    std::string text;
    const bool refused =
        InterpretLeaveRandomReply(result, size > 1 ? reply.get() : nullptr, static_cast<int32_t>(size - 1), text);
    if (refused != (result == kResultLeaveWait || result == kResultLeaveRefused) || refused == text.empty())
        std::abort();
}

void Colour(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    text = text.c_str();
    const uint32_t colour = ParseRgbText(text.c_str(), 0x01020304u);
    if (text.find_first_not_of(' ') == std::string::npos ? colour != 0x01020304u : colour > 0xFFFFFFu)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 64 * 1024)
        return 0;
    switch (data[0] % 5) {
    case 0: HallBlock(data + 1, size - 1); break;
    case 1: Key(data + 1, size - 1); break;
    case 2: VersionReply(data + 1, size - 1); break;
    case 3: LeaveReply(data + 1, size - 1); break;
    default: Colour(data + 1, size - 1); break;
    }
    return 0;
}
