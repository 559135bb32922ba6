#include "testbed/hall/panes.h"

#include <commctrl.h>
#include <richedit.h>

#include <vector>

namespace hallpanes {

namespace {

struct Found {
    HWND chatText = nullptr, chatInput = nullptr, list = nullptr;
};

BOOL CALLBACK FindChild(HWND h, LPARAM p)
{
    Found* f = reinterpret_cast<Found*>(p);
    char cls[64] = {};
    GetClassNameA(h, cls, sizeof cls);
    int id = GetDlgCtrlID(h);
    if (id == 1005 && !lstrcmpiA(cls, "RichEdit20A")) f->chatText = h;
    if (id == 1 && !lstrcmpiA(cls, "ComboBox")) f->chatInput = h;
    if (id == 1 && !lstrcmpiA(cls, WC_LISTVIEWA)) f->list = h;
    return TRUE;
}

Found FindPanes(HWND frame)
{
    Found f;
    if (frame) EnumChildWindows(frame, FindChild, reinterpret_cast<LPARAM>(&f));
    return f;
}

// A block of memory in the client's process for the list's records.
class Remote {
public:
    Remote(HANDLE process, size_t size) : m_process(process), m_size(size)
    {
        m_at = VirtualAllocEx(process, nullptr, size, MEM_COMMIT, PAGE_READWRITE);
    }
    ~Remote()
    {
        if (m_at) VirtualFreeEx(m_process, m_at, 0, MEM_RELEASE);
    }
    bool Ok() const { return m_at != nullptr; }
    char* At(size_t offset) const { return static_cast<char*>(m_at) + offset; }
    bool Put(size_t offset, const void* data, size_t n)
    {
        SIZE_T done = 0;
        return m_at && offset + n <= m_size && WriteProcessMemory(m_process, At(offset), data, n, &done) && done == n;
    }
    bool Get(size_t offset, void* data, size_t n)
    {
        SIZE_T done = 0;
        return m_at && offset + n <= m_size && ReadProcessMemory(m_process, At(offset), data, n, &done) && done == n;
    }

private:
    HANDLE m_process;
    size_t m_size;
    void* m_at;
};

LRESULT Send(HWND h, UINT m, WPARAM w, LPARAM l)
{
    DWORD_PTR r = 0;
    SendMessageTimeoutA(h, m, w, l, SMTO_NORMAL, 5000, &r);
    return static_cast<LRESULT>(r);
}

std::string CellText(HANDLE process, HWND list, int row, int column)
{
    Remote block(process, sizeof(LVITEMA) + 260);
    if (!block.Ok()) return std::string();
    LVITEMA item = {};
    item.iSubItem = column;
    item.pszText = block.At(sizeof item);
    item.cchTextMax = 260;
    char text[260] = {};
    if (!block.Put(0, &item, sizeof item)) return std::string();
    Send(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(block.At(0)));
    block.Get(sizeof item, text, sizeof text - 1);
    return text;
}

struct MenuSearch {
    DWORD pid;
    HWND menu;
};

BOOL CALLBACK FindMenu(HWND h, LPARAM p)
{
    MenuSearch* s = reinterpret_cast<MenuSearch*>(p);
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    char cls[16] = {};
    GetClassNameA(h, cls, sizeof cls);
    if (pid == s->pid && !strcmp(cls, "#32768") && IsWindowVisible(h)) s->menu = h;
    return TRUE;
}

}  // namespace

bool SendChat(HWND frame, const std::string& text)
{
    Found f = FindPanes(frame);
    if (!f.chatInput) return false;
    Send(f.chatInput, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    // Handled before the next line's text replaces this one's (a click left in the queue would
    // send whatever the input holds by then).
    Send(GetParent(f.chatInput), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(f.chatInput));
    return true;
}

std::string CallPlayer(HANDLE process, DWORD pid, HWND frame, int32_t userId)
{
    return PickPlayerMenuItem(process, pid, frame, userId, 1, "call");
}

std::string PickPlayerMenuItem(HANDLE process, DWORD pid, HWND frame, int32_t userId, int fromEnd, const char* what)
{
    Found f = FindPanes(frame);
    if (!f.list) return "no player list";
    Remote block(process, sizeof(LVFINDINFOA) + sizeof(RECT));
    if (!block.Ok()) return "no memory in the client";
    LVFINDINFOA find = {};
    find.flags = LVFI_PARAM;
    find.lParam = static_cast<LPARAM>(userId);
    block.Put(0, &find, sizeof find);
    int row =
        static_cast<int>(Send(f.list, LVM_FINDITEMA, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(block.At(0))));
    if (row < 0) return "no row of the user";
    RECT r = {LVIR_BOUNDS, 0, 0, 0};
    block.Put(sizeof find, &r, sizeof r);
    Send(f.list, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(block.At(sizeof find)));
    block.Get(sizeof find, &r, sizeof r);
    POINT p = {r.left + 20, (r.top + r.bottom) / 2};
    ClientToScreen(f.list, &p);
    PostMessageA(GetParent(f.list), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(f.list), MAKELPARAM(p.x, p.y));
    MenuSearch s = {pid, nullptr};
    for (int i = 0; i < 100 && !s.menu; ++i) {
        Sleep(20);
        EnumWindows(FindMenu, reinterpret_cast<LPARAM>(&s));
    }
    if (!s.menu) return "row " + std::to_string(row) + ", no menu";
    // Counted from the menu's end: Up from the top wraps round to the last item.
    for (int i = 0; i < fromEnd; ++i) PostMessageA(s.menu, WM_KEYDOWN, VK_UP, 0);
    PostMessageA(s.menu, WM_KEYDOWN, VK_RETURN, 0);
    return "row " + std::to_string(row) + ", menu shown, " + what + " picked";
}

std::string ReadPanes(HANDLE process, HWND frame)
{
    Found f = FindPanes(frame);
    std::string out;
    if (f.chatText) {
        // The rich text's own call, with its records and the text in the client's memory (the
        // system carries no rich text message across processes); the text in the ANSI code page.
        Remote block(process, sizeof(GETTEXTLENGTHEX) + sizeof(GETTEXTEX) + 65536);
        GETTEXTLENGTHEX length = {GTL_NUMBYTES | GTL_PRECISE, CP_ACP};
        GETTEXTEX get = {65535, GT_DEFAULT, CP_ACP, nullptr, nullptr};
        if (block.Put(0, &length, sizeof length) && block.Put(sizeof length, &get, sizeof get)) {
            Send(f.chatText, EM_GETTEXTEX, reinterpret_cast<WPARAM>(block.At(sizeof length)),
                 reinterpret_cast<LPARAM>(block.At(sizeof length + sizeof get)));
            std::vector<char> text(65536, '\0');
            block.Get(sizeof length + sizeof get, text.data(), text.size() - 1);
            for (const char* c = text.data(); *c; ++c) out += *c == '\r' ? '\n' : *c;
            if (!out.empty() && out.back() != '\n') out += '\n';
        }
        // Where the text is scrolled to: the chat's lines begin at its left edge.
        POINT scroll = {-1, -1};
        Remote at(process, sizeof scroll);
        if (at.Put(0, &scroll, sizeof scroll)) {
            Send(f.chatText, EM_GETSCROLLPOS, 0, reinterpret_cast<LPARAM>(at.At(0)));
            at.Get(0, &scroll, sizeof scroll);
        }
        out += "chat scrolled: " + std::to_string(scroll.x) + "\n";
    }
    if (f.list) {
        int rows = static_cast<int>(Send(f.list, LVM_GETITEMCOUNT, 0, 0));
        for (int row = 0; row < rows; ++row) {
            std::string line = "row:";
            for (int column = 0; column < 5; ++column) line += " " + CellText(process, f.list, row, column) + " |";
            out += line + "\n";
        }
    }
    return out;
}

}  // namespace hallpanes
