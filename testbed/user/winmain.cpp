// The synthetic user: acts on the client's table view as a person would, from a file of actions,
// one a line, each waiting for what came before. It runs beside the stand-in hall in the same
// Wine session, learns the client's frame from the hall's record, and acts on the largest window
// inside the frame (the table view). Every action is a line of its own log.
//
//   wait FILE TEXT... [times=N] [new] [maybe] [within=MS]
//                                  until FILE holds TEXT (UTF-8 here; a GBK file is matched in
//                                  GBK), N times when given (default once); with new, N times
//                                  more than when the wait began; with maybe, a wait that runs
//                                  out is logged and the actions go on
//   sleep MS
//   click X Y | dblclick X Y | rclick X Y     in the table view's client coordinates
//   drag X1 Y1 X2 Y2 | rdrag X1 Y1 X2 Y2      press (left or right), move in steps, release
//   move X Y                                  the pointer only
//   key VK                                    a key pressed and released in the table view
//   shot FILE                                 the table view's client area as a BMP
//   frameshot FILE                            the frame's client area (every pane) as a BMP
//   syscommand N                              chooses the frame's system-menu item N
//   menu KEY...                               once the client shows a pop-up menu, presses the
//                                             keys in it: down, up, return, escape
//   close                                     asks the client's frame to close (WM_CLOSE)
//
// A wait that runs out, or a frame that never appears, ends the program with code 1 after its
// log line; the e2e case then fails on the line.
#include <windows.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "testbed/enginehost/window_capture.h"

namespace {

FILE* g_log = nullptr;
HWND g_frame = nullptr;

void Log(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    FILE* f = g_log ? g_log : stdout;
    vfprintf(f, format, args);
    fputc('\n', f);
    fflush(f);
    va_end(args);
}

std::string ReadFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::ostringstream all;
    if (f) all << f.rdbuf();
    return all.str();
}

// UTF-8 to the ANSI code page (GBK under the tests' locale).
std::string ToAnsi(const std::string& utf8)
{
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
    if (n <= 0) return utf8;
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, &wide[0], n);
    int m = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (m <= 0) return utf8;
    std::string out(static_cast<size_t>(m), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, &out[0], m, nullptr, nullptr);
    out.resize(static_cast<size_t>(m - 1));
    return out;
}

size_t CountOf(const std::string& all, const std::string& text)
{
    size_t n = 0;
    for (size_t at = all.find(text); !text.empty() && at != std::string::npos; at = all.find(text, at + text.size()))
        ++n;
    return n;
}

// How often FILE holds TEXT (as it stands or in the ANSI code page).
size_t FileCount(const std::string& path, const std::string& text)
{
    const std::string all = ReadFile(path);
    const std::string ansi = ToAnsi(text);
    return std::max(CountOf(all, text), ansi != text ? CountOf(all, ansi) : 0);
}

// FILE holds TEXT at least `times` times.
bool FileHas(const std::string& path, const std::string& text, size_t times)
{
    return FileCount(path, text) >= times;
}

// The frame from the hall's record: "msg 0x9105 frame N".
HWND FrameFromRecord(const std::string& record)
{
    const std::string all = ReadFile(record);
    const std::string key = "msg 0x9105 frame ";
    const size_t at = all.rfind(key);
    if (at == std::string::npos) return nullptr;
    return reinterpret_cast<HWND>(static_cast<intptr_t>(strtoll(all.c_str() + at + key.size(), nullptr, 10)));
}

// The client's pop-up menu on the screen, or null.
struct MenuFinder {
    DWORD process;
    HWND menu;
};
BOOL CALLBACK FindPopupMenu(HWND window, LPARAM param)
{
    MenuFinder* f = reinterpret_cast<MenuFinder*>(param);
    char cls[16] = {};
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == f->process && IsWindowVisible(window) && GetClassNameA(window, cls, sizeof cls) &&
        strcmp(cls, "#32768") == 0) {
        f->menu = window;
        return FALSE;
    }
    return TRUE;
}

struct Largest {
    HWND window = nullptr;
    LONG area = 0;
};

BOOL CALLBACK HasVisibleChild(HWND child, LPARAM param)
{
    if (!IsWindowVisible(child)) return TRUE;
    *reinterpret_cast<bool*>(param) = true;
    return FALSE;
}

// The splitters that hold the panes are larger than any pane: only windows without visible
// windows of their own count.
BOOL CALLBACK Measure(HWND child, LPARAM param)
{
    Largest* best = reinterpret_cast<Largest*>(param);
    RECT r;
    if (!IsWindowVisible(child) || !GetClientRect(child, &r)) return TRUE;
    bool parent = false;
    EnumChildWindows(child, HasVisibleChild, reinterpret_cast<LPARAM>(&parent));
    if (parent) return TRUE;
    const LONG area = r.right * r.bottom;
    if (area > best->area) {
        best->area = area;
        best->window = child;
    }
    return TRUE;
}

// The table view: the largest visible window inside the frame that holds no other.
HWND TableView()
{
    Largest best;
    if (g_frame && IsWindow(g_frame)) EnumChildWindows(g_frame, Measure, reinterpret_cast<LPARAM>(&best));
    return best.window;
}

LPARAM Point(int x, int y)
{
    return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y));
}

// The pointer over the view's point (hover tests read the real cursor), then the message.
void Mouse(HWND view, UINT message, WPARAM keys, int x, int y)
{
    POINT p = {x, y};
    ClientToScreen(view, &p);
    SetCursorPos(p.x, p.y);
    SendMessageA(view, message, keys, Point(x, y));
}

void Click(HWND view, int x, int y, bool twice, bool right)
{
    Mouse(view, WM_MOUSEMOVE, 0, x, y);
    Sleep(60);
    if (right) {
        Mouse(view, WM_RBUTTONDOWN, MK_RBUTTON, x, y);
        Sleep(40);
        Mouse(view, WM_RBUTTONUP, 0, x, y);
        return;
    }
    Mouse(view, WM_LBUTTONDOWN, MK_LBUTTON, x, y);
    Sleep(40);
    Mouse(view, WM_LBUTTONUP, 0, x, y);
    if (twice) {
        Sleep(40);
        Mouse(view, WM_LBUTTONDBLCLK, MK_LBUTTON, x, y);
        Sleep(40);
        Mouse(view, WM_LBUTTONUP, 0, x, y);
    }
}

void Drag(HWND view, int x1, int y1, int x2, int y2, bool right)
{
    const UINT down = right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN, up = right ? WM_RBUTTONUP : WM_LBUTTONUP;
    const WPARAM held = right ? MK_RBUTTON : MK_LBUTTON;
    Mouse(view, WM_MOUSEMOVE, 0, x1, y1);
    Sleep(60);
    Mouse(view, down, held, x1, y1);
    const int steps = 12;
    for (int i = 1; i <= steps; ++i) {
        Sleep(25);
        Mouse(view, WM_MOUSEMOVE, held, x1 + (x2 - x1) * i / steps, y1 + (y2 - y1) * i / steps);
    }
    Sleep(60);
    Mouse(view, up, 0, x2, y2);
}

std::vector<std::string> Words(const std::string& line)
{
    std::vector<std::string> w;
    std::istringstream in(line);
    std::string s;
    while (in >> s) w.push_back(s);
    return w;
}

bool Run(const std::string& actions, const std::string& record)
{
    std::ifstream in(actions);
    if (!in) {
        Log("cannot read %s", actions.c_str());
        return false;
    }
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        std::vector<std::string> w = Words(line);
        if (w.empty()) continue;
        int within = 30000;
        if (w.size() > 1 && w.back().compare(0, 7, "within=") == 0) {
            within = atoi(w.back().c_str() + 7);
            w.pop_back();
        }
        // The frame, once: the hall records it when the client registers.
        for (int waited = 0; !g_frame && waited < within; waited += 50) {
            g_frame = FrameFromRecord(record);
            if (!g_frame) Sleep(50);
        }
        if (!g_frame) {
            Log("line %d: no client frame in %s", number, record.c_str());
            return false;
        }
        const std::string& op = w[0];
        HWND view = TableView();
        auto arg = [&w](size_t i) { return i < w.size() ? atoi(w[i].c_str()) : 0; };
        if (op == "wait" && w.size() >= 3) {
            size_t times = 1;
            bool maybe = false, fresh = false;
            for (bool more = true; more && w.size() > 3;) {
                more = false;
                if (w.back() == "maybe" || w.back() == "new") {
                    (w.back() == "maybe" ? maybe : fresh) = true;
                    w.pop_back();
                    more = true;
                } else if (w.back().compare(0, 6, "times=") == 0) {
                    times = static_cast<size_t>(atoi(w.back().c_str() + 6));
                    w.pop_back();
                    more = true;
                }
            }
            std::string text;
            for (size_t i = 2; i < w.size(); ++i) text += (i > 2 ? " " : "") + w[i];
            if (fresh) times += FileCount(w[1], text);
            int waited = 0;
            while (!FileHas(w[1], text, times) && waited < within) {
                Sleep(50);
                waited += 50;
            }
            if (waited >= within) {
                Log("line %d: gave up waiting for \"%s\" after %d ms", number, text.c_str(), within);
                if (maybe) continue;
                return false;
            }
            Log("line %d: saw \"%s\"", number, text.c_str());
        } else if (op == "sleep") {
            Sleep(static_cast<DWORD>(arg(1)));
        } else if (!view) {
            Log("line %d: no table view in the client's frame", number);
            return false;
        } else if (op == "click" || op == "dblclick" || op == "rclick") {
            Click(view, arg(1), arg(2), op == "dblclick", op == "rclick");
            Log("line %d: %s at %d,%d", number, op.c_str(), arg(1), arg(2));
        } else if (op == "move") {
            Mouse(view, WM_MOUSEMOVE, 0, arg(1), arg(2));
            Log("line %d: move to %d,%d", number, arg(1), arg(2));
        } else if (op == "drag" || op == "rdrag") {
            Drag(view, arg(1), arg(2), arg(3), arg(4), op == "rdrag");
            Log("line %d: %s %d,%d to %d,%d", number, op.c_str(), arg(1), arg(2), arg(3), arg(4));
        } else if (op == "key") {
            SendMessageA(view, WM_KEYDOWN, static_cast<WPARAM>(arg(1)), 1);
            Sleep(30);
            SendMessageA(view, WM_KEYUP, static_cast<WPARAM>(arg(1)), 0xC0000001);
            Log("line %d: key %d", number, arg(1));
        } else if (op == "shot" && w.size() == 2) {
            std::vector<uint32_t> pixels;
            int32_t width = 0, height = 0;
            const bool ok = enginehost::CaptureClientArea(view, true, &pixels, &width, &height) &&
                            enginehost::WriteBmp(w[1], pixels, width, height);
            Log("line %d: shot %s %s (%dx%d)", number, w[1].c_str(), ok ? "saved" : "failed", width, height);
        } else if (op == "frameshot" && w.size() == 2) {
            std::vector<uint32_t> pixels;
            int32_t width = 0, height = 0;
            const bool ok = enginehost::CaptureClientArea(g_frame, true, &pixels, &width, &height) &&
                            enginehost::WriteBmp(w[1], pixels, width, height);
            Log("line %d: frame shot %s %s (%dx%d)", number, w[1].c_str(), ok ? "saved" : "failed", width, height);
        } else if (op == "syscommand" && w.size() == 2) {
            const WPARAM command = static_cast<WPARAM>(strtoul(w[1].c_str(), nullptr, 0));
            PostMessageA(g_frame, WM_SYSCOMMAND, command, 0);
            Log("line %d: system command %s", number, w[1].c_str());
        } else if (op == "menu" && w.size() >= 2) {
            MenuFinder finder = {0, nullptr};
            GetWindowThreadProcessId(g_frame, &finder.process);
            for (int waited = 0; !finder.menu && waited < within; waited += 50) {
                EnumWindows(FindPopupMenu, reinterpret_cast<LPARAM>(&finder));
                if (!finder.menu) Sleep(50);
            }
            if (!finder.menu) {
                Log("line %d: no menu of the client within %d ms", number, within);
                return false;
            }
            Sleep(200);  // the menu takes the keys once it tracks
            for (size_t i = 1; i < w.size(); ++i) {
                const WPARAM key = w[i] == "down" ? VK_DOWN : w[i] == "up" ? VK_UP : w[i] == "return" ? VK_RETURN : VK_ESCAPE;
                PostMessageA(finder.menu, WM_KEYDOWN, key, 1);
                PostMessageA(finder.menu, WM_KEYUP, key, 0xC0000001);
                Sleep(60);
            }
            Log("line %d: keys in the menu", number);
        } else if (op == "close") {
            PostMessageA(g_frame, WM_CLOSE, 0, 0);
            Log("line %d: the client's frame asked to close", number);
        } else {
            Log("line %d: unknown action %s", number, op.c_str());
            return false;
        }
    }
    Log("actions done");
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string actions, record, log;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--actions") actions = argv[i + 1];
        else if (a == "--record") record = argv[i + 1];
        else if (a == "--log") log = argv[i + 1];
    }
    if (actions.empty() || record.empty()) {
        fprintf(stderr, "usage: dovi_standin_user --actions FILE --record HALL-RECORD [--log FILE]\n");
        return 2;
    }
    if (!log.empty()) g_log = fopen(log.c_str(), "a");
    const bool ok = Run(actions, record);
    if (g_log) fclose(g_log);
    return ok ? 0 : 1;
}
