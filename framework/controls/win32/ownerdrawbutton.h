// The framework's push button that draws itself: an icon (or a bitmap with its mask) beside or
// instead of the caption, six colours by state (hovered or pressed, normal, focused), a flat look
// that lights up under the mouse, a tooltip, a pressed shift of image and caption, and a
// check-box mode. Every GDI object it makes for a drawing is released before the drawing ends;
// its icons, bitmaps, masks, cursor and menu are its own and go with it.
#pragma once
#include <windows.h>

#include <cstdint>

#include "winlib/ctrls.h"

// Indexes of the state colours.
enum ButtonStateColor : uint8_t {
    BTNST_COLOR_BK_IN = 0,
    BTNST_COLOR_FG_IN = 1,
    BTNST_COLOR_BK_OUT = 2,
    BTNST_COLOR_FG_OUT = 3,
    BTNST_COLOR_BK_FOCUS = 4,
    BTNST_COLOR_FG_FOCUS = 5,
};

class COwnerDrawButton : public CButton {
public:
    // The second icon that stands for a grey copy of the first.
    static HICON GrayIcon() { return reinterpret_cast<HICON>(static_cast<INT_PTR>(-2)); }

    COwnerDrawButton();
    ~COwnerDrawButton() override;

    // Result codes: 0 done, 1 unreadable icon, 3 colour index out of range, 5 offset out of range,
    // 6 unknown pressed style.
    int SetIconsFromResources(UINT iconId, int secondIconId);
    int SetIcons(HICON icon, HICON second);
    int SetStateColor(uint8_t index, COLORREF color, bool repaint = true);
    int ShiftStateColor(uint8_t index, int16_t offset, bool repaint = true);
    void SetTipText(const char* text, bool activate = true);
    int SetPressedShift(int style, bool repaint = true);
    int SetCheckState(int check, bool repaint = true);
    int ResetColors(bool repaint = true);
    int SetWebAddress(const char* address);
    void FreeImages(bool destroy = true);

    // What the client leaves at its construction values.
    void SetFlat(bool flat, bool repaint = true);
    // Bitmaps drawn through masks made from their transparent colours (taken over).
    int SetBitmaps(HBITMAP bitmap, COLORREF transparent, HBITMAP second = nullptr, COLORREF transparent2 = 0);
    // A popup menu (its first sub-menu is shown under the button; the chosen command is posted to
    // the owner window). The menu is taken over.
    void SetMenu(HMENU menu, HWND owner);
    void SetMenuCallback(HWND window, UINT message, LPARAM parameter);
    void SetOwnCursor(HCURSOR cursor);
    void SetSound(const char* name, HMODULE module, bool click);
    void SetParentBackground(bool on);

    void PreSubclassWindow() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    virtual void DrawItem(DRAWITEMSTRUCT* item);

    int m_bGrayBitmapWhenDisabled;
    POINT m_ptImageGap;
    POINT m_ptPressedShift;
    int m_bFlat;
    int m_bHover;
    int m_bParentBackground;
    int m_bPressed;
    int m_bFocused;
    int m_bDisabled;
    int m_bDefault;
    int m_bToggles;
    uint8_t m_byImagePlacement;
    int m_bBorderHook;
    int m_bFocusWhenFlat;
    COLORREF m_colors[6];
    HWND m_hMenuOwner;
    int m_bMenuShown;
    HMENU m_hMenu;
    HCURSOR m_hCursor;
    CToolTipCtrl m_tip;
    HDC m_dcBackground;
    HBITMAP m_bmpBackground;
    HGDIOBJ m_bmpBackgroundOld;
    int m_bHoverAnyTime;
    int m_nChecked;
    char m_szWebAddress[260];
    struct IconRecord {
        HICON icon;
        int width, height;
    } m_icons[2];
    struct BitmapRecord {
        HBITMAP bitmap;
        int width, height;
        HBITMAP mask;
        COLORREF transparent;
    } m_bitmaps[2];
    struct MenuCallback {
        HWND window;
        UINT message;
        LPARAM parameter;
    } m_menuCallback;
    struct SoundRecord {
        char name[260];
        const char* pointer;
        HMODULE module;
        DWORD flags;
    } m_sounds[2];

protected:
    virtual void DrawBackground(HDC dc, const RECT& rect);
    virtual int DrawBorder(HDC dc, const RECT& rect);
    virtual void DrawIconImage(HDC dc, bool hasCaption, const RECT& item, RECT* caption, bool pressed, bool disabled);
    virtual void DrawBitmapImage(HDC dc, bool hasCaption, const RECT& item, RECT* caption, bool pressed, bool disabled);
    virtual void DrawCaption(HDC dc, const char* text, const RECT& item, RECT* caption, bool pressed, bool disabled);

    void CancelHover();
    void OnMouseMove(WPARAM keys, int x, int y);
    void OnClicked();
    void PaintParentBackground(HDC dc, const RECT& rect);
    // A grey copy of the icon (non-black pixels turned to their grey level), or null.
    HICON MakeGrayIcon(HICON icon);

private:
    void Repaint(bool repaint);
    void DropBackgroundCache();
    void EnsureToolTip();
    RECT PlaceImage(const RECT& item, int width, int height, bool hasCaption, RECT* caption, bool pressed) const;
};
