// Probe of the browser control under Wine.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "framework/controls/win32/fixhtmlview.h"

namespace {

void Pump(int ms)
{
    DWORD end = GetTickCount() + static_cast<DWORD>(ms);
    do {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        Sleep(5);
    } while (static_cast<int>(end - GetTickCount()) > 0);
}

struct Seen {
    std::string url, headers, frame;
    std::vector<uint8_t> post;
    DWORD flags;
    int count = 0;
};

class ProbeCtrl : public CHtmlCtrl {
public:
    Seen seen;
    int completes = 0, errors = 0;
    void OnBeforeNavigate2(const char* url, DWORD flags, const char* frame, const std::vector<uint8_t>& post,
                           const char* headers, BOOL* cancel) override
    {
        ++seen.count;
        seen.url = url;
        seen.headers = headers;
        seen.frame = frame;
        seen.post = post;
        seen.flags = flags;
        std::printf("before %s post %u headers [%s]\n", url, (unsigned)post.size(), headers);
        CHtmlCtrl::OnBeforeNavigate2(url, flags, frame, post, headers, cancel);
    }
    void OnNavigateComplete2(const char* url) override { ++completes; std::printf("complete %s\n", url); }
    void OnNavigateError(const char* url, const char*, DWORD status, BOOL*) override { ++errors; std::printf("error %s %lu\n", url, status); }
};

}  // namespace

TEST(Probe, Browser)
{
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "probe", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr));
    HWND st = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 10, 20, 300, 200, parent.m_hWnd,
                              reinterpret_cast<HMENU>(135), GetModuleHandleA(nullptr), nullptr);
    ASSERT_TRUE(st);
    ProbeCtrl ctrl;
    EXPECT_FALSE(ctrl.CreateFromStatic(999, &parent));
    BOOL ok = ctrl.CreateFromStatic(135, &parent);
    std::printf("created %d browser %p\n", ok, (void*)ctrl.m_pBrowserApp);
    ctrl.Navigate("http://127.0.0.1:9/x", 0, nullptr, "X-Test: 1\r\n", "a=1&b=2", 0);
    Pump(1500);
    std::printf("count %d completes %d errors %d\n", ctrl.seen.count, ctrl.completes, ctrl.errors);
    parent.DestroyWindow();
}
