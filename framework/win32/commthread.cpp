/*
 * A separate thread relays connection deliveries to the frame window and shows a skinned wait
 * dialog with an animated bar. Deliveries that arrive before the frame has registered are held in
 * a list and forwarded in order once it has. A hidden window serves as the thread's main window,
 * and destroying it ends the message loop. Pointers in messages are accepted only if they were
 * registered in this process, and whoever takes such a block must free it or pass it on.
 */
#include "framework/win32/commthread.h"

#include <cstdlib>
#include <cstring>

#include "framework/freefuncs.h"
#include "framework/halllink.h"
#include "framework/win32/gameapp.h"
#include "zel/zelposted.h"
#include "winlib/dc.h"
#include "zel/win32/zelconnection.h"
#include "zel/zelframe.h"
#include "zel/zellog.h"
#include "zel/zelutil.h"

namespace {
const UINT_PTR kHideTimer = 100;
const char kHiddenClass[] = "DoviCommThreadWnd";
}  // namespace

// ---- wait dialog ---------------------------------------------------------------------------------

CCommWaitDlg::CCommWaitDlg() : m_hideTimer(0), m_background(nullptr) {}

CCommWaitDlg::~CCommWaitDlg()
{
    if (m_background) DeleteObject(m_background);
}

BOOL CCommWaitDlg::OnInitDialog()
{
    m_bar.SubclassDlgItem(IDC_WAIT_BAR, this);
    m_bar.StartAnimation(200);
    CGameApp* app = GetGameApp();
    std::string path = app ? app->GetSkinPathSetting() : std::string();
    // The block is zeroed and at most 259 of its 260 bytes are filled, so the copy is always
    // terminated. The WM_WAIT_SKIN_PATH handler takes and frees it, so it must not be touched
    // after the send. Without memory the dialog simply keeps its unskinned look.
    char* copy = static_cast<char*>(calloc(260, 1));
    if (copy) {
        strncpy(copy, path.c_str(), 259);
        RegisterPostedBlock(copy);
        SendMessage(WM_WAIT_SKIN_PATH, reinterpret_cast<WPARAM>(copy), 0);
    }
    return TRUE;
}

void CCommWaitDlg::ShowText(const char* text, int seconds)
{
    // The text control draws transparently and does not erase its old text, so the dialog behind
    // it has to be repainted when the text changes.
    Invalidate();
    SetDlgItemTextA(m_hWnd, IDC_WAIT_TEXT, text);
    SetForegroundWindow(m_hWnd);
    ShowWindow(SW_SHOWNORMAL);
    if (seconds) {
        // The old timer is stopped so that the time counts from the newest text: 5 seconds gives a
        // fresh 5000 ms. With 0 no timer is started here.
        if (m_hideTimer) KillTimer(m_hideTimer);
        m_hideTimer = SetTimer(kHideTimer, static_cast<UINT>(seconds) * 1000u);
    }
}

void CCommWaitDlg::LoadSkinResources()
{
    const char* ini = m_skinIni.c_str();
    char name[259] = {};
    GetPrivateProfileStringA("BitmapResource", "CommDlgBK", "", name, 258, ini);
    // The old picture goes even if the new skin names none or its file fails to load;
    // DrawBackground then fills with the button colour.
    if (m_background) {
        DeleteObject(m_background);
        m_background = nullptr;
    }
    if (name[0] && !m_skinIni.empty()) {
        char folder[MAX_PATH];
        GetPathParts(ini, kPathDrive | kPathDir, folder, sizeof folder);
        // The bitmap name is taken relative to the folder of the skin's ini file. No separator is
        // added, so the folder part has to end in one.
        std::string file = std::string(folder) + name;
        m_background = static_cast<HBITMAP>(LoadImageA(nullptr, file.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    }
    char colour[64] = {};
    GetPrivateProfileStringA("CommColors", "WaitBarfg", "", colour, sizeof colour, ini);
    COLORREF fg = ParseRgbText(colour, RGB(46, 70, 26));
    GetPrivateProfileStringA("CommColors", "WaitBarbg", "", colour, sizeof colour, ini);
    COLORREF bg = ParseRgbText(colour, RGB(115, 148, 66));
    m_bar.SetColors(fg, bg);
}

void CCommWaitDlg::DrawBackground(HDC dc)
{
    RECT client;
    GetClientRect(&client);
    if (!m_background) {
        FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
        return;
    }
    BITMAP info = {};
    GetObjectA(m_background, sizeof info, &info);
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, m_background);
    // The whole bitmap is stretched to the client area whatever its size; this mode drops surplus
    // rows and columns instead of blending their colours.
    SetStretchBltMode(dc, COLORONCOLOR);
    StretchBlt(dc, 0, 0, client.right, client.bottom, mem, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
    // The bitmap must leave the memory DC before that is deleted, because a bitmap still selected
    // into a DC cannot be deleted later when the skin changes.
    SelectObject(mem, old);
    DeleteDC(mem);
}

LRESULT CCommWaitDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SHOWWINDOW:
        if (wParam) m_bar.StartAnimation(200);
        else m_bar.StopAnimation();
        return Default();
    case WM_ERASEBKGND:
        // With a picture the erase step already draws it, so no plain background flashes up before
        // WM_PAINT.
        if (m_background) {
            DrawBackground(reinterpret_cast<HDC>(wParam));
            return TRUE;
        }
        return Default();
    case WM_PAINT: {
        // Constructing the paint DC also validates the window; without that Windows would keep
        // sending WM_PAINT.
        CPaintDC dc(this);
        DrawBackground(dc);
        return 0;
    }
    case WM_TIMER:
        if (wParam == kHideTimer) {
            ShowWindow(SW_HIDE);
            KillTimer(kHideTimer);
            m_hideTimer = 0;
        }
        return Default();
    case WM_DESTROY:
        if (m_background) {
            DeleteObject(m_background);
            // Cleared so that the destructor does not delete the same bitmap again.
            m_background = nullptr;
        }
        if (m_hideTimer) {
            KillTimer(m_hideTimer);
            m_hideTimer = 0;
        }
        return Default();
    case WM_CTLCOLORSTATIC:
        SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
        return reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
    case WM_WAIT_SKIN_PATH: {
        char* path = reinterpret_cast<char*>(wParam);
        // A null path is allowed: it keeps the ini file named last and reads its settings again.
        if (path) {
            if (!TakePostedBlock(path)) {
                ZelLog::Printf("skin path message with a foreign block dropped");
                return 0;
            }
            m_skinIni.assign(path, strnlen(path, 259));
            free(path);
        }
        LoadSkinResources();
        Invalidate();
        // Taken: a sender that sees 0 takes its block back and frees it, which after this free
        // would be a block another thread may have been given meanwhile.
        return 1;
    }
    case WM_COPYDATA: {
        const COPYDATASTRUCT* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        CGameApp* app = GetGameApp();
        // Other copy-data messages go to the default handling. The answer is used only after it
        // has been decrypted, and the plain bytes live just for the duration of the call.
        if (!cds || cds->dwData != kHallDataSignAnswer || !app) return Default();
        std::vector<uint8_t> plain;
        if (app->DecryptHallCopyData(reinterpret_cast<HWND>(wParam), cds, plain))
            app->OnHallSignAnswer(plain.data(), plain.size());
        return Default();
    }
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

// ---- thread --------------------------------------------------------------------------------------

CGameCommThread::CGameCommThread() : m_frame(nullptr)
{
    // The hidden window and the wait dialog are made on the thread while the application goes on
    // to connect, as the class library's threads start; what is posted to it before then waits
    // in its queue.
    m_bWaitForInitInstance = FALSE;
}

namespace {
const size_t kMaxEarlyDeliveries = 256;
}  // namespace

// Deliveries still waiting for a frame at the end are owned by this list, so they are freed here.
CGameCommThread::~CGameCommThread()
{
    for (auto& d : m_early)
        FreeZelDelivery(reinterpret_cast<ZelConnHeader*>(d.first), reinterpret_cast<ZelRequest*>(d.second));
}

// Ownership leaves this function in one of two ways: the frame gets the pair, or it is freed here.
// The header is registered before the post because the frame's thread may handle the message
// before PostMessageA returns. After a failed post the registration is withdrawn first, so that no
// freed address stays in the register.
void CGameCommThread::ForwardDelivery(WPARAM wParam, LPARAM lParam)
{
    ZelConnHeader* header = reinterpret_cast<ZelConnHeader*>(wParam);
    ZelRequest* record = reinterpret_cast<ZelRequest*>(lParam);
    if (m_frame && IsWindow(m_frame)) {
        RegisterPostedBlock(header);
        if (PostMessageA(m_frame, ZEL_WM_DELIVERY, wParam, lParam)) return;
        TakePostedBlock(header);
    }
    FreeZelDelivery(header, record);
}

BOOL CGameCommThread::InitInstance()
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = kHiddenClass;
    // The result is not checked: if the class is already registered, the call fails but the window
    // can still be created, and that creation is the real test.
    RegisterClassA(&wc);
    if (!m_hidden.CreateEx(0, kHiddenClass, "", 0, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr,
                           nullptr))
        return FALSE;
    m_pMainWnd = &m_hidden;
    // A missing dialog does not stop the thread. Deliveries are still relayed, and the wait text
    // handler checks the dialog's window before using it.
    if (!m_dialog.Create(IDD_COMM_WAIT, &m_hidden)) ZelLog::Printf("wait dialog could not be created");
    return TRUE;
}

BOOL CGameCommThread::OnThreadMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMM_REGISTER_FRAME: {
        // Any process can post this: only a window of this process outside this thread is taken.
        HWND frame = reinterpret_cast<HWND>(wParam);
        DWORD pid = 0;
        DWORD thread = frame && IsWindow(frame) ? GetWindowThreadProcessId(frame, &pid) : 0;
        if (!thread || pid != GetCurrentProcessId() || thread == GetCurrentThreadId()) {
            ZelLog::Printf("frame registration for a window that is not the frame dropped");
            return TRUE;
        }
        m_frame = frame;
        std::vector<std::pair<WPARAM, LPARAM>> early;
        // The list is emptied by the swap before anything is forwarded, and the deliveries go out
        // in the order they came. The frame has to be set first, or ForwardDelivery would free
        // them all.
        early.swap(m_early);
        for (auto& d : early) ForwardDelivery(d.first, d.second);
        return TRUE;
    }
    case WM_COMM_STOP:
        // The application clears the thread pointer before it asks the thread to stop.
        if (GetGameApp() && GetGameApp()->GetCommThread() == this) {
            ZelLog::Printf("stop message not from the application dropped");
            return TRUE;
        }
        // Both windows are destroyed here because a window can be destroyed only by the thread
        // that created it.
        m_dialog.DestroyWindow();
        m_hidden.DestroyWindow();  // the thread's main window: its end ends the loop
        return TRUE;
    case ZEL_WM_DELIVERY: {
        ZelConnHeader* header = reinterpret_cast<ZelConnHeader*>(wParam);
        ZelRequest* record = reinterpret_cast<ZelRequest*>(lParam);
        // Only the header is registered; the record travels with it and is accepted on the
        // strength of that check.
        if (!TakePostedBlock(header)) {
            ZelLog::Printf("notification message not from the connection dropped");
            return TRUE;
        }
        if (!m_frame) {
            // Up to 256 deliveries wait, and the next one is logged and freed. While waiting they
            // are unregistered; ForwardDelivery registers the header again when it posts.
            if (m_early.size() < kMaxEarlyDeliveries) {
                m_early.emplace_back(wParam, lParam);
                return TRUE;
            }
            ZelLog::Printf("notification %d before the frame dropped: too many waiting",
                           record ? record->header[1] : 0);
            FreeZelDelivery(header, record);
            return TRUE;
        }
        ForwardDelivery(wParam, lParam);
        return TRUE;
    }
    case WM_COMM_WAIT_TEXT: {
        char* text = reinterpret_cast<char*>(wParam);
        // A null text is the request to hide the dialog; otherwise lParam gives the seconds it
        // stays up.
        if (!text) {
            if (m_dialog.m_hWnd) m_dialog.ShowWindow(SW_HIDE);
            return TRUE;
        }
        if (!TakePostedBlock(text)) {
            ZelLog::Printf("wait text message with a foreign block dropped");
            return TRUE;
        }
        // The text is copied and its block freed at once, so it is released even when there is no
        // dialog to show it.
        std::string copy(text);
        free(text);
        if (m_dialog.m_hWnd) m_dialog.ShowText(copy.c_str(), static_cast<int>(lParam));
        return TRUE;
    }
    }
    return FALSE;
}
