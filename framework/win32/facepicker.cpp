#include "framework/win32/facepicker.h"

#include "zel/zellog.h"

namespace {

const char kPickerClass[] = "DoviFacePicker";

void RegisterPickerClass()
{
    WNDCLASSA wc = {};
    if (GetClassInfoA(GetModuleHandleA(nullptr), kPickerClass, &wc)) return;
    // No cursor, brush or icon of its own: the buttons cover the picker.
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = kPickerClass;
    RegisterClassA(&wc);
}

}  // namespace

CFacePicker::CFacePicker() : m_Owner(nullptr), m_FaceCount(0) {}

CFacePicker::~CFacePicker()
{
    for (auto& button : m_Buttons) button.reset();
}

BOOL CFacePicker::CreatePicker(CWnd* parent)
{
    RegisterPickerClass();
    if (!CreateEx(WS_EX_TOOLWINDOW, kPickerClass, "", WS_POPUP | WS_BORDER, 0, 0, 0, 0,
                  parent ? parent->m_hWnd : nullptr, nullptr))
        return FALSE;
    m_Images.Create(20, 20, ILC_COLOR24 | ILC_MASK, 50, 1);
    LoadFaces();
    return TRUE;
}

int CFacePicker::LoadFaces()
{
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((m_FaceFolder + "*.bmp").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return m_FaceCount;
    do {
        if (fd.dwFileAttributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) continue;
        int number = FaceNumberOfFileName(fd.cFileName);
        if (number <= 0) continue;
        // The picker has 256 buttons: further files are left out.
        if (m_FaceCount >= kMaxFaces) {
            ZelLog::Printf("face picker: more than %d faces, %s left out", kMaxFaces, fd.cFileName);
            continue;
        }
        HBITMAP bitmap = static_cast<HBITMAP>(
            LoadImageA(nullptr, (m_FaceFolder + fd.cFileName).c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
        if (bitmap) AddFace(number, bitmap);
    } while (FindNextFileA(h, &fd));
    FindClose(h);
    return m_FaceCount;
}

void CFacePicker::AddFace(int number, HBITMAP bitmap)
{
    int k = m_FaceCount;
    char remark[254] = {};
    char key[16];
    wsprintfA(key, "%d", number);
    GetPrivateProfileStringA("Remark", key, "", remark, sizeof remark, (m_FaceFolder + "face.ini").c_str());
    int image = ImageList_AddMasked(m_Images, bitmap, RGB(255, 255, 255));
    DeleteObject(bitmap);
    if (image < 0) return;
    PaneRect cell = FaceCellRect(k);
    auto button = std::make_unique<COwnerDrawButton>();
    RECT r = {cell.x, cell.y, cell.x + cell.width, cell.y + cell.height};
    if (!button->Create("", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, r, this, static_cast<UINT>(number))) return;
    button->SetIcons(ImageList_GetIcon(m_Images, image, ILD_NORMAL), nullptr);
    if (remark[0]) button->SetTipText(remark);
    button->SetStateColor(BTNST_COLOR_BK_IN, RGB(255, 255, 255), false);
    button->SetStateColor(BTNST_COLOR_BK_OUT, RGB(255, 255, 255), false);
    button->ShiftStateColor(BTNST_COLOR_BK_IN, -255, false);
    m_Buttons[k] = std::move(button);
    ++m_FaceCount;
}

SIZE CFacePicker::PickerSize() const
{
    PaneRect size = FacePickerSize(m_FaceCount);
    return SIZE{size.width, size.height};
}

LRESULT CFacePicker::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_KILLFOCUS:
    case WM_ACTIVATE: {
        if (message == WM_ACTIVATE && LOWORD(wParam) != WA_INACTIVE) break;
        LRESULT r = CWnd::WindowProc(message, wParam, lParam);
        POINT cursor;
        RECT window;
        GetCursorPos(&cursor);
        ::GetWindowRect(m_hWnd, &window);
        if (!PtInRect(&window, cursor)) ShowWindow(SW_HIDE);
        return r;
    }
    case WM_COMMAND: {
        // The button sees its click first (reflected), then the picker answers it.
        LRESULT r = CWnd::WindowProc(message, wParam, lParam);
        int id = LOWORD(wParam);
        if (HIWORD(wParam) == BN_CLICKED && id >= 1 && id <= kMaxFaces) {
            ShowWindow(SW_HIDE);
            if (m_Owner && m_Owner->m_hWnd) m_Owner->SendMessage(WM_CHAT_FACE_PICKED, static_cast<WPARAM>(id), 0);
        }
        return r;
    }
    }
    return CWnd::WindowProc(message, wParam, lParam);
}
