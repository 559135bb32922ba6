// dovi_trivial: a windows program that starts and ends at once, built as the client is (GUI,
// static runtime). Its start-to-exit under Wine is the anchor of the client's start-up time.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    return 0;
}
