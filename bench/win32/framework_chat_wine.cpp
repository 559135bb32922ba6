// Time per line of appending tagged chat lines to the chat rich edit, as the chat pane does (the
// control in a visible window, size bound 300, its font, links off, scrolled to the end after each
// line), beside two anchors measured in the same run: the same lines only split and tag-parsed
// into a plain C++ string, and appended as plain text to a plain edit control.
// Usage (from a windows build): bench/chat_wine.sh [windows build folder]; the program
// (dovi_bench_chat.exe [lines], default 1000) prints its report on standard output.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/controls/chattags.h"
#include "framework/controls/win32/chatrichedit.h"
#include "winlib/wnd.h"

namespace {

double Now()
{
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return static_cast<double>(t.QuadPart) / static_cast<double>(frequency.QuadPart);
}

void Pump()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

std::string Line(int i)
{
    return "<c=16711680,s=180>玩家" + std::to_string(i % 4) + "<c=0> 说：<c=255,e=b>第" + std::to_string(i) +
           "行</c=0> 大家好，这局打得不错！<e=u,l=http://www.game.cn/p" + std::to_string(i) + ">看看\r\n";
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int)
{
    const int lines = commandLine && *commandLine ? std::max(1, atoi(commandLine)) : 1000;
    std::vector<std::string> text;
    for (int i = 0; i < lines; ++i) text.push_back(Line(i));

    CWnd window;
    window.CreateEx(0, nullptr, "chat bench", WS_POPUP | WS_VISIBLE, 0, 0, 420, 520, nullptr, nullptr);
    CChatRichEdit chat;
    RECT r = {0, 0, 400, 250};
    if (!chat.Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_READONLY | WS_VSCROLL, r, &window, 100)) {
        std::printf("the rich edit could not be made\n");
        return 1;
    }
    chat.SetMaxTextSize(300);
    chat.SetDefaultFont();
    chat.SetLinkEnabled(0);
    HWND edit = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_READONLY | WS_VSCROLL, 0, 260,
                                400, 250, window.m_hWnd, nullptr, GetModuleHandleA(nullptr), nullptr);
    Pump();

    double t0 = Now();
    for (const std::string& line : text) {
        chat.AppendTaggedText(line);
        Pump();
    }
    const double chatSeconds = Now() - t0;

    t0 = Now();
    std::string plain;
    for (const std::string& line : text)
        for (const std::string& piece : SplitChatPieces(line)) {
            std::string tag, rest;
            ChatTagFormat f;
            if (SplitChatTag(piece, &tag, &rest)) ParseChatTag(tag, 300, false, &f);
            plain += rest;
        }
    const double parseSeconds = Now() - t0;

    t0 = Now();
    for (const std::string& line : text) {
        int end = GetWindowTextLengthA(edit);
        SendMessageA(edit, EM_SETSEL, end, end);
        SendMessageA(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(line.c_str()));
        Pump();
    }
    const double editSeconds = Now() - t0;

    char report[512];
    std::snprintf(report, sizeof report,
                  "chat rich edit: %d tagged lines, %.1f us per line (%.3f s)\n"
                  "anchor, split and tag-parse into a C++ string: %.2f us per line (%zu bytes)\n"
                  "anchor, plain edit control append: %.1f us per line\n",
                  lines, chatSeconds * 1e6 / lines, chatSeconds, parseSeconds * 1e6 / lines, plain.size(),
                  editSeconds * 1e6 / lines);
    std::fputs(report, stdout);
    std::fflush(stdout);
    DestroyWindow(edit);
    chat.DestroyWindow();
    window.DestroyWindow();
    return 0;
}
