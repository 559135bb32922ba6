// The hall's command-line record on arbitrary bytes: the parse never leaves a field unterminated,
// never splits a double-byte character, and a record that was accepted comes back field for field
// from the line a relaunch writes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/cmdline.h"
#include "framework/gbktext.h"
#include "zel/zelutil.h"

namespace {

// True when the text ends on a character boundary (no lead byte without its trail byte).
bool WholeCharacters(const char* text)
{
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p;) {
        if (IsGbkLead(*p)) {
            if (!p[1])
                return false;
            p += 2;
        } else {
            ++p;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    std::string line(reinterpret_cast<const char*>(data), size);
    line = line.c_str();  // the process command line ends at its first NUL
    GameCommandLine r;
    int fields = ParseCommandLineRecord(line.c_str(), 21422, r);
    if (fields < 1 || fields > kCmdLineMaxFields)
        std::abort();
    if (strnlen(r.serverHost, sizeof r.serverHost) >= sizeof r.serverHost ||
        strnlen(r.windowTitle, sizeof r.windowTitle) >= sizeof r.windowTitle)
        std::abort();
    if (fields < kCmdLineMinFields) {
        GameCommandLine untouched;
        if (memcmp(&r, &untouched, sizeof r) != 0)
            std::abort();
        return 0;
    }
    if (!WholeCharacters(r.serverHost) || !WholeCharacters(r.windowTitle) || r.serverPort == 0)
        std::abort();

    std::string back = FormatRelaunchRecord(r, r.serverPort);
    GameCommandLine again;
    if (ParseCommandLineRecord(back.c_str(), 21422, again) != 15)
        std::abort();
    GameCommandLine expected = r;
    expected.looker = 0;
    expected.restarted = 1;
    if (memcmp(&again, &expected, sizeof again) != 0)
        std::abort();
    return 0;
}
