#include "framework/controls/win32/ownerdrawbutton.h"

#include <mmsystem.h>
#include <shellapi.h>

#include <cstring>
#include <vector>

#include "framework/controls/buttonlayout.h"
#include "winlib/reflect.h"

namespace {

// A one-pixel line through the points in the colour; the pen lives only for the line.
void Polyline2(HDC dc, COLORREF color, int x0, int y0, int x1, int y1, int x2, int y2)
{
    HPEN pen = CreatePen(PS_SOLID, 1, color);
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
    LineTo(dc, x2, y2);
    SelectObject(dc, old);
    DeleteObject(pen);
}

void FillColor(HDC dc, const RECT& r, COLORREF color)
{
    COLORREF old = SetBkColor(dc, color);
    ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
    SetBkColor(dc, old);
}

void FrameColor(HDC dc, const RECT& r, COLORREF color)
{
    RECT edge = {r.left, r.top, r.right, r.top + 1};
    FillColor(dc, edge, color);
    edge = {r.left, r.bottom - 1, r.right, r.bottom};
    FillColor(dc, edge, color);
    edge = {r.left, r.top, r.left + 1, r.bottom};
    FillColor(dc, edge, color);
    edge = {r.right - 1, r.top, r.right, r.bottom};
    FillColor(dc, edge, color);
}

bool MeasureIcon(HICON icon, int* width, int* height)
{
    ICONINFO info = {};
    if (!icon || !GetIconInfo(icon, &info)) return false;
    *width = static_cast<int>(info.xHotspot * 2);
    *height = static_cast<int>(info.yHotspot * 2);
    if (info.hbmColor) DeleteObject(info.hbmColor);
    if (info.hbmMask) DeleteObject(info.hbmMask);
    return true;
}

// A monochrome mask of the bitmap (1 where the transparent colour is); those pixels of the
// bitmap become black so that the bitmap can be laid over the mask's hole.
HBITMAP MakeMask(HBITMAP bitmap, COLORREF transparent)
{
    BITMAP bm = {};
    if (!GetObjectA(bitmap, sizeof bm, &bm)) return nullptr;
    HBITMAP mask = CreateBitmap(bm.bmWidth, bm.bmHeight, 1, 1, nullptr);
    HDC src = CreateCompatibleDC(nullptr);
    HDC dst = CreateCompatibleDC(nullptr);
    HGDIOBJ oldSrc = SelectObject(src, bitmap);
    HGDIOBJ oldDst = SelectObject(dst, mask);
    COLORREF oldBk = SetBkColor(src, transparent);
    BitBlt(dst, 0, 0, bm.bmWidth, bm.bmHeight, src, 0, 0, SRCCOPY);
    SetBkColor(src, RGB(0, 0, 0));
    SetTextColor(src, RGB(255, 255, 255));
    BitBlt(src, 0, 0, bm.bmWidth, bm.bmHeight, dst, 0, 0, SRCAND);
    SetBkColor(src, oldBk);
    SelectObject(dst, oldDst);
    SelectObject(src, oldSrc);
    DeleteDC(dst);
    DeleteDC(src);
    return mask;
}

}  // namespace

COwnerDrawButton::COwnerDrawButton()
    : m_bGrayBitmapWhenDisabled(1), m_ptImageGap{3, 3}, m_ptPressedShift{1, 1}, m_bFlat(1), m_bHover(0),
      m_bParentBackground(0), m_bPressed(0), m_bFocused(0), m_bDisabled(0), m_bDefault(0), m_bToggles(0),
      m_byImagePlacement(0), m_bBorderHook(1), m_bFocusWhenFlat(0), m_colors{}, m_hMenuOwner(nullptr), m_bMenuShown(0),
      m_hMenu(nullptr), m_hCursor(nullptr), m_dcBackground(nullptr), m_bmpBackground(nullptr),
      m_bmpBackgroundOld(nullptr), m_bHoverAnyTime(1),
      m_nChecked(0), m_szWebAddress{}, m_icons{}, m_bitmaps{}, m_menuCallback{}, m_sounds{}
{
    ResetColors(false);
    SetPressedShift(0, false);
    SetWebAddress(nullptr);
}

COwnerDrawButton::~COwnerDrawButton()
{
    FreeImages(true);
    if (m_hCursor) DestroyCursor(m_hCursor);
    if (m_hMenu) DestroyMenu(m_hMenu);
    DropBackgroundCache();
    m_tip.DestroyWindow();
    if (m_hWnd && ::IsWindow(m_hWnd)) DestroyWindow();
}

void COwnerDrawButton::Repaint(bool repaint)
{
    if (repaint && m_hWnd) ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

int COwnerDrawButton::SetIconsFromResources(UINT iconId, int secondIconId)
{
    HINSTANCE module = GetModuleHandleA(nullptr);
    HICON first = static_cast<HICON>(
        LoadImageA(module, MAKEINTRESOURCEA(static_cast<WORD>(iconId)), IMAGE_ICON, 0, 0, LR_DEFAULTCOLOR));
    HICON second = reinterpret_cast<HICON>(static_cast<INT_PTR>(secondIconId));
    if (secondIconId != 0 && secondIconId != -2)
        second = static_cast<HICON>(
            LoadImageA(module, MAKEINTRESOURCEA(static_cast<WORD>(secondIconId)), IMAGE_ICON, 0, 0, LR_DEFAULTCOLOR));
    return SetIcons(first, second);
}

int COwnerDrawButton::SetIcons(HICON icon, HICON second)
{
    FreeImages(true);
    if (!icon) {
        Repaint(true);
        return 0;
    }
    m_icons[0].icon = icon;
    if (!MeasureIcon(icon, &m_icons[0].width, &m_icons[0].height)) {
        FreeImages(true);
        return 1;
    }
    if (second) {
        HICON normal = second == GrayIcon() ? MakeGrayIcon(icon) : second;
        m_icons[1].icon = normal;
        if (!MeasureIcon(normal, &m_icons[1].width, &m_icons[1].height)) {
            FreeImages(true);
            return 1;
        }
    }
    Repaint(true);
    return 0;
}

int COwnerDrawButton::SetStateColor(uint8_t index, COLORREF color, bool repaint)
{
    if (index > 5) return 3;
    m_colors[index] = color;
    Repaint(repaint);
    return 0;
}

int COwnerDrawButton::ShiftStateColor(uint8_t index, int16_t offset, bool repaint)
{
    if (index > 5) return 3;
    if (offset < -255 || offset > 255) return 5;
    m_colors[index] = ShiftColorChannels(m_colors[index], offset);
    Repaint(repaint);
    return 0;
}

void COwnerDrawButton::EnsureToolTip()
{
    if (m_tip.m_hWnd || !m_hWnd) return;
    if (m_tip.Create(m_hWnd, 0)) {
        m_tip.Activate(FALSE);
        m_tip.SetMaxTipWidth(400);
    }
}

void COwnerDrawButton::SetTipText(const char* text, bool activate)
{
    if (!text) return;
    EnsureToolTip();
    if (m_tip.GetToolCount() == 0) {
        RECT client;
        GetClientRect(&client);
        m_tip.AddTool(m_hWnd, text, &client, 1);
    }
    m_tip.UpdateTipText(text, m_hWnd, 1);
    m_tip.Activate(activate ? TRUE : FALSE);
}

int COwnerDrawButton::SetPressedShift(int style, bool repaint)
{
    if (style == 0) m_ptPressedShift = {1, 1};
    else if (style == 1) m_ptPressedShift = {0, 2};
    else return 6;
    Repaint(repaint);
    return 0;
}

int COwnerDrawButton::SetCheckState(int check, bool repaint)
{
    if (m_bToggles) {
        m_nChecked = check ? 1 : 0;
        Repaint(repaint);
    }
    return 0;
}

int COwnerDrawButton::ResetColors(bool repaint)
{
    for (int i = 0; i < 6; ++i) m_colors[i] = GetSysColor(i % 2 == 0 ? COLOR_BTNFACE : COLOR_BTNTEXT);
    Repaint(repaint);
    return 0;
}

int COwnerDrawButton::SetWebAddress(const char* address)
{
    std::memset(m_szWebAddress, 0, sizeof m_szWebAddress);
    if (address) strncpy(m_szWebAddress, address, sizeof m_szWebAddress - 1);
    return 0;
}

void COwnerDrawButton::FreeImages(bool destroy)
{
    if (destroy) {
        for (IconRecord& r : m_icons)
            if (r.icon) DestroyIcon(r.icon);
        for (BitmapRecord& r : m_bitmaps) {
            if (r.bitmap) DeleteObject(r.bitmap);
            if (r.mask) DeleteObject(r.mask);
        }
    }
    std::memset(m_icons, 0, sizeof m_icons);
    std::memset(m_bitmaps, 0, sizeof m_bitmaps);
}

void COwnerDrawButton::SetFlat(bool flat, bool repaint)
{
    m_bFlat = flat ? 1 : 0;
    Repaint(repaint);
}

int COwnerDrawButton::SetBitmaps(HBITMAP bitmap, COLORREF transparent, HBITMAP second, COLORREF transparent2)
{
    FreeImages(true);
    HBITMAP given[2] = {bitmap, second};
    COLORREF keys[2] = {transparent, transparent2};
    for (int i = 0; i < 2; ++i) {
        if (!given[i]) continue;
        BITMAP bm = {};
        if (!GetObjectA(given[i], sizeof bm, &bm)) {
            if (i == 1) DeleteObject(given[1]);
            FreeImages(true);
            return 1;
        }
        m_bitmaps[i] = {given[i], bm.bmWidth, bm.bmHeight, MakeMask(given[i], keys[i]), keys[i]};
    }
    Repaint(true);
    return 0;
}

void COwnerDrawButton::SetMenu(HMENU menu, HWND owner)
{
    if (m_hMenu && m_hMenu != menu) DestroyMenu(m_hMenu);
    m_hMenu = menu;
    m_hMenuOwner = owner;
}

void COwnerDrawButton::SetMenuCallback(HWND window, UINT message, LPARAM parameter)
{
    m_menuCallback = {window, message, parameter};
}

void COwnerDrawButton::SetOwnCursor(HCURSOR cursor)
{
    if (m_hCursor && m_hCursor != cursor) DestroyCursor(m_hCursor);
    m_hCursor = cursor;
}

void COwnerDrawButton::SetSound(const char* name, HMODULE module, bool click)
{
    SoundRecord& s = m_sounds[click ? 1 : 0];
    std::memset(&s, 0, sizeof s);
    if (!name) return;
    strncpy(s.name, name, sizeof s.name - 1);
    s.pointer = s.name;
    s.module = module;
    s.flags = SND_ASYNC | SND_NODEFAULT | (module ? SND_RESOURCE : SND_FILENAME);
}

void COwnerDrawButton::SetParentBackground(bool on)
{
    m_bParentBackground = on ? 1 : 0;
    DropBackgroundCache();
}

void COwnerDrawButton::PreSubclassWindow()
{
    LONG style = ::GetWindowLongA(m_hWnd, GWL_STYLE);
    if ((style & 0xFF) & 2) m_bToggles = 1;
    if ((style & 0x1F) == BS_DEFPUSHBUTTON) m_bDefault = 1;
    ::SetWindowLongA(m_hWnd, GWL_STYLE, (style & ~0x1F) | BS_OWNERDRAW);
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    CButton::PreSubclassWindow();
}

BOOL COwnerDrawButton::PreTranslateMessage(MSG* msg)
{
    EnsureToolTip();
    m_tip.RelayEvent(msg);
    // A double click counts as two clicks.
    if (msg->message == WM_LBUTTONDBLCLK && msg->hwnd == m_hWnd) msg->message = WM_LBUTTONDOWN;
    return CButton::PreTranslateMessage(msg);
}

void COwnerDrawButton::CancelHover()
{
    if (m_bFlat && m_bHover) {
        m_bHover = 0;
        Repaint(true);
    }
}

void COwnerDrawButton::OnMouseMove(WPARAM keys, int x, int y)
{
    POINT p = {x, y};
    ::ClientToScreen(m_hWnd, &p);
    HWND under = ::WindowFromPoint(p);
    if ((keys & MK_LBUTTON) && !m_bHover) return;
    if (!m_bFlat) return;
    HWND tracking = m_bHoverAnyTime ? m_hWnd : ::GetActiveWindow();
    if (under == m_hWnd && tracking) {
        if (m_bHover) return;
        m_bHover = 1;
        Repaint(true);
        const SoundRecord& s = m_sounds[0];
        if (s.pointer) PlaySoundA(s.pointer, s.module, s.flags | SND_NOSTOP);
        TRACKMOUSEEVENT track = {sizeof track, TME_LEAVE, m_hWnd, 0};
        TrackMouseEvent(&track);
        return;
    }
    CancelHover();
}

void COwnerDrawButton::OnClicked()
{
    ::SetFocus(m_hWnd);
    const SoundRecord& s = m_sounds[1];
    if (s.pointer) PlaySoundA(s.pointer, s.module, s.flags);
    if (m_bToggles) {
        m_nChecked = !m_nChecked;
        Repaint(true);
        return;
    }
    if (m_hMenu) {
        RECT r;
        ::GetWindowRect(m_hWnd, &r);
        m_bMenuShown = 1;
        Repaint(true);
        ::UpdateWindow(m_hWnd);
        HMENU sub = ::GetSubMenu(m_hMenu, 0);
        if (m_menuCallback.window)
            ::SendMessageA(m_menuCallback.window, m_menuCallback.message, reinterpret_cast<WPARAM>(sub),
                           m_menuCallback.parameter);
        UINT command = sub ? static_cast<UINT>(TrackPopupMenuEx(sub, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON,
                                                                r.left, r.bottom, m_hMenuOwner, nullptr))
                           : 0;
        m_bMenuShown = 0;
        Repaint(true);
        if (command) ::PostMessageA(m_hMenuOwner, WM_COMMAND, MAKEWPARAM(LOWORD(command), 0), 0);
        return;
    }
    if (m_szWebAddress[0]) {
        SHELLEXECUTEINFOA info = {};
        info.cbSize = sizeof info;
        info.fMask = SEE_MASK_FLAG_NO_UI;
        info.lpVerb = "open";
        info.lpFile = m_szWebAddress;
        info.nShow = SW_SHOWMAXIMIZED;
        ShellExecuteExA(&info);
    }
}

void COwnerDrawButton::DropBackgroundCache()
{
    if (m_dcBackground) {
        if (m_bmpBackgroundOld) SelectObject(m_dcBackground, m_bmpBackgroundOld);
        DeleteDC(m_dcBackground);
    }
    if (m_bmpBackground) DeleteObject(m_bmpBackground);
    m_dcBackground = nullptr;
    m_bmpBackground = nullptr;
    m_bmpBackgroundOld = nullptr;
}

void COwnerDrawButton::PaintParentBackground(HDC dc, const RECT& rect)
{
    RECT client;
    GetClientRect(&client);
    if (!m_dcBackground) {
        HWND parent = ::GetParent(m_hWnd);
        HDC parentDc = ::GetDC(parent);
        RECT mine;
        ::GetWindowRect(m_hWnd, &mine);
        ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&mine), 2);
        m_dcBackground = CreateCompatibleDC(parentDc);
        m_bmpBackground = CreateCompatibleBitmap(parentDc, client.right, client.bottom);
        m_bmpBackgroundOld = SelectObject(m_dcBackground, m_bmpBackground);
        BitBlt(m_dcBackground, 0, 0, client.right, client.bottom, parentDc, mine.left, mine.top, SRCCOPY);
        ::ReleaseDC(parent, parentDc);
    }
    BitBlt(dc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, m_dcBackground, rect.left, rect.top,
           SRCCOPY);
}

void COwnerDrawButton::DrawBackground(HDC dc, const RECT& rect)
{
    COLORREF c = (m_bHover || m_bPressed) ? m_colors[BTNST_COLOR_BK_IN]
                 : m_bFocused             ? m_colors[BTNST_COLOR_BK_FOCUS]
                                          : m_colors[BTNST_COLOR_BK_OUT];
    FillColor(dc, rect, c);
}

int COwnerDrawButton::DrawBorder(HDC, const RECT&)
{
    return 0;
}

RECT COwnerDrawButton::PlaceImage(const RECT& item, int width, int height, bool hasCaption, RECT* caption,
                                  bool pressed) const
{
    CtlRect image, text = {caption->left, caption->top, caption->right, caption->bottom};
    PlaceButtonImage({item.left, item.top, item.right, item.bottom}, width, height, hasCaption, m_ptImageGap.x,
                     pressed && !m_bToggles, m_ptPressedShift.x, m_ptPressedShift.y, &image, &text);
    caption->left = text.left;
    return {image.left, image.top, image.right, image.bottom};
}

void COwnerDrawButton::DrawIconImage(HDC dc, bool hasCaption, const RECT& item, RECT* caption, bool pressed,
                                     bool disabled)
{
    bool active = m_bToggles ? pressed : (pressed || m_bHover);
    const IconRecord& r = (active || !m_icons[1].icon) ? m_icons[0] : m_icons[1];
    RECT place = PlaceImage(item, r.width, r.height, hasCaption, caption, pressed);
    DrawStateA(dc, nullptr, nullptr, reinterpret_cast<LPARAM>(r.icon), 0, place.left, place.top, r.width, r.height,
               DST_ICON | (disabled ? DSS_DISABLED : DSS_NORMAL));
}

void COwnerDrawButton::DrawBitmapImage(HDC dc, bool hasCaption, const RECT& item, RECT* caption, bool pressed,
                                       bool disabled)
{
    bool active = m_bToggles ? pressed : (pressed || m_bHover);
    const BitmapRecord& r = (active || !m_bitmaps[1].bitmap) ? m_bitmaps[0] : m_bitmaps[1];
    RECT place = PlaceImage(item, r.width, r.height, hasCaption, caption, pressed);
    // The picture over what is already drawn: the mask's hole, then the bitmap into it.
    HDC image = CreateCompatibleDC(dc);
    HDC work = CreateCompatibleDC(dc);
    HBITMAP combined = CreateCompatibleBitmap(dc, r.width, r.height);
    HGDIOBJ oldWork = SelectObject(work, combined);
    BitBlt(work, 0, 0, r.width, r.height, dc, place.left, place.top, SRCCOPY);
    HGDIOBJ oldImage = SelectObject(image, r.mask);
    SetBkColor(work, RGB(255, 255, 255));
    SetTextColor(work, RGB(0, 0, 0));
    BitBlt(work, 0, 0, r.width, r.height, image, 0, 0, SRCAND);
    SelectObject(image, r.bitmap);
    BitBlt(work, 0, 0, r.width, r.height, image, 0, 0, SRCPAINT);
    SelectObject(image, oldImage);
    SelectObject(work, oldWork);
    if (disabled && m_bGrayBitmapWhenDisabled)
        DrawStateA(dc, nullptr, nullptr, reinterpret_cast<LPARAM>(combined), 0, place.left, place.top, r.width,
                   r.height, DST_BITMAP | DSS_DISABLED);
    else {
        SelectObject(work, combined);
        BitBlt(dc, place.left, place.top, r.width, r.height, work, 0, 0, SRCCOPY);
        SelectObject(work, oldWork);
    }
    DeleteObject(combined);
    DeleteDC(work);
    DeleteDC(image);
}

void COwnerDrawButton::DrawCaption(HDC dc, const char* text, const RECT&, RECT* caption, bool pressed, bool disabled)
{
    if (pressed && !m_bToggles) OffsetRect(caption, m_ptPressedShift.x, m_ptPressedShift.y);
    RECT measured = *caption;
    DrawTextA(dc, text, -1, &measured, DT_WORDBREAK | DT_CENTER | DT_CALCRECT);
    OffsetRect(&measured,
               (caption->right - caption->left - (measured.right - measured.left)) / 2 + caption->left - measured.left,
               (caption->bottom - caption->top - (measured.bottom - measured.top)) / 2 + caption->top - measured.top);
    if (disabled) {
        OffsetRect(&measured, 1, 1);
        SetTextColor(dc, GetSysColor(COLOR_3DHILIGHT));
        DrawTextA(dc, text, -1, &measured, DT_WORDBREAK | DT_CENTER);
        OffsetRect(&measured, -1, -1);
        SetTextColor(dc, GetSysColor(COLOR_3DSHADOW));
        DrawTextA(dc, text, -1, &measured, DT_WORDBREAK | DT_CENTER);
        return;
    }
    bool active = m_bHover || m_bPressed;
    SetTextColor(dc, m_colors[active ? BTNST_COLOR_FG_IN : BTNST_COLOR_FG_OUT]);
    SetBkColor(dc, m_colors[active ? BTNST_COLOR_BK_IN : BTNST_COLOR_BK_OUT]);
    DrawTextA(dc, text, -1, &measured, DT_WORDBREAK | DT_CENTER);
}

void COwnerDrawButton::DrawItem(DRAWITEMSTRUCT* d)
{
    HDC dc = d->hDC;
    const bool selected = (d->itemState & ODS_SELECTED) != 0;
    m_bPressed = m_bToggles ? (selected || m_nChecked) : (selected || m_bMenuShown);
    m_bFocused = (d->itemState & ODS_FOCUS) != 0;
    m_bDisabled = (d->itemState & ODS_DISABLED) != 0;
    RECT work = d->rcItem;
    int savedMode = SetBkMode(dc, TRANSPARENT);
    COLORREF savedText = GetTextColor(dc), savedBk = GetBkColor(dc);

    if (!m_bFlat && (m_bFocused || m_bDefault)) {
        FrameColor(dc, work, RGB(0, 0, 0));
        InflateRect(&work, -1, -1);
    }
    if (m_bParentBackground) PaintParentBackground(dc, work);
    else DrawBackground(dc, work);

    const int L = work.left, T = work.top, R = work.right, B = work.bottom;
    if (m_bPressed) {
        if (m_bFlat) {
            if (m_bBorderHook) DrawBorder(dc, work);
        } else {
            FrameColor(dc, work, GetSysColor(COLOR_BTNSHADOW));
        }
    } else if (m_bFlat) {
        if (m_bHover && m_bBorderHook) DrawBorder(dc, work);
    } else {
        Polyline2(dc, GetSysColor(COLOR_BTNHILIGHT), L, B - 1, L, T, R, T);
        Polyline2(dc, GetSysColor(COLOR_3DLIGHT), L + 1, B - 1, L + 1, T + 1, R, T + 1);
        Polyline2(dc, GetSysColor(COLOR_3DDKSHADOW), L, B - 1, R - 1, B - 1, R - 1, T - 1);
        Polyline2(dc, GetSysColor(COLOR_BTNSHADOW), L + 1, B - 2, R - 2, B - 2, R - 2, T);
    }

    int n = ::GetWindowTextLengthA(m_hWnd);
    std::vector<char> text(static_cast<size_t>(n) + 1, '\0');
    ::GetWindowTextA(m_hWnd, text.data(), n + 1);
    const bool hasCaption = text[0] != 0;
    RECT caption = d->rcItem;
    if (m_icons[0].icon) DrawIconImage(dc, hasCaption, d->rcItem, &caption, m_bPressed != 0, m_bDisabled != 0);
    else if (m_bitmaps[0].bitmap) {
        SetBkColor(dc, RGB(255, 255, 255));
        DrawBitmapImage(dc, hasCaption, d->rcItem, &caption, m_bPressed != 0, m_bDisabled != 0);
    }
    if (hasCaption) DrawCaption(dc, text.data(), d->rcItem, &caption, m_bPressed != 0, m_bDisabled != 0);

    if (m_bFocused && (!m_bFlat || m_bFocusWhenFlat)) {
        RECT focus = work;
        InflateRect(&focus, -3, -3);
        DrawFocusRect(dc, &focus);
    }
    SetBkMode(dc, savedMode);
    SetTextColor(dc, savedText);
    SetBkColor(dc, savedBk);
}

HICON COwnerDrawButton::MakeGrayIcon(HICON icon)
{
    ICONINFO info = {};
    if (!icon || !GetIconInfo(icon, &info)) return nullptr;
    HICON result = nullptr;
    BITMAP bm = {};
    const int w = static_cast<int>(info.xHotspot * 2), h = static_cast<int>(info.yHotspot * 2);
    if (info.hbmColor && GetObjectA(info.hbmColor, sizeof bm, &bm)) {
        HBITMAP gray = CreateBitmap(w, h, bm.bmPlanes, bm.bmBitsPixel, nullptr);
        HDC src = CreateCompatibleDC(nullptr);
        HDC dst = CreateCompatibleDC(nullptr);
        if (gray && src && dst) {
            HGDIOBJ oldSrc = SelectObject(src, info.hbmColor);
            HGDIOBJ oldDst = SelectObject(dst, gray);
            BitBlt(dst, 0, 0, w, h, nullptr, 0, 0, BLACKNESS);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    COLORREF c = GetPixel(src, x, y);
                    if (c == 0 || c == CLR_INVALID) continue;
                    uint8_t g = GrayLevel(GetRValue(c), GetGValue(c), GetBValue(c));
                    SetPixel(dst, x, y, RGB(g, g, g));
                }
            SelectObject(dst, oldDst);
            SelectObject(src, oldSrc);
            ICONINFO grey = {TRUE, info.xHotspot, info.yHotspot, info.hbmMask, gray};
            result = CreateIconIndirect(&grey);
        }
        if (dst) DeleteDC(dst);
        if (src) DeleteDC(src);
        if (gray) DeleteObject(gray);
    }
    if (info.hbmColor) DeleteObject(info.hbmColor);
    if (info.hbmMask) DeleteObject(info.hbmMask);
    return result;
}

LRESULT COwnerDrawButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case OCM_DRAWITEM:
        if (!WinlibIsReflected(m_hWnd, message, wParam, lParam) || !lParam) return FALSE;
        DrawItem(reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    case OCM_COMMAND:
        if (WinlibIsReflected(m_hWnd, message, wParam, lParam) && HIWORD(wParam) == BN_CLICKED) OnClicked();
        return 0;
    case OCM_CTLCOLORBTN:
        if (!WinlibIsReflected(m_hWnd, message, wParam, lParam)) return 0;
        return reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
    case WM_SETCURSOR:
        if (m_hCursor) {
            ::SetCursor(m_hCursor);
            return TRUE;
        }
        return Default();
    case WM_KILLFOCUS: {
        LRESULT r = Default();
        CancelHover();
        return r;
    }
    case WM_MOUSEMOVE: {
        LRESULT r = Default();
        OnMouseMove(wParam, static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
        return r;
    }
    case WM_SYSCOLORCHANGE: {
        LRESULT r = Default();
        DropBackgroundCache();
        ResetColors(true);
        return r;
    }
    case WM_ACTIVATE: {
        LRESULT r = Default();
        if (LOWORD(wParam) == WA_INACTIVE) CancelHover();
        return r;
    }
    case WM_ENABLE: {
        LRESULT r = Default();
        if (!wParam) {
            HWND parent = ::GetParent(m_hWnd);
            HWND next = parent ? ::GetNextDlgTabItem(parent, m_hWnd, FALSE) : nullptr;
            ::SetFocus(next && next != m_hWnd ? next : parent);
            CancelHover();
        }
        return r;
    }
    case WM_CANCELMODE: {
        LRESULT r = Default();
        CancelHover();
        return r;
    }
    case WM_GETDLGCODE: return Default() | (m_bDefault ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
    case BM_SETSTYLE: {
        UINT type = static_cast<UINT>(wParam) & 0x1F;
        if (type == BS_DEFPUSHBUTTON) m_bDefault = 1;
        else if (type == BS_PUSHBUTTON) m_bDefault = 0;
        return DefWindowProc(message, (wParam & ~static_cast<WPARAM>(0x1F)) | BS_OWNERDRAW, lParam);
    }
    case WM_MOUSELEAVE: CancelHover(); return 0;
    case BM_SETCHECK: SetCheckState(wParam == 1 || wParam == 2, true); return 0;
    case BM_GETCHECK: return m_nChecked;
    default: return CButton::WindowProc(message, wParam, lParam);
    }
}
