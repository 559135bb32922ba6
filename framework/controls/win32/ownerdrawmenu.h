// Popup menus whose items the program draws itself: an image column on the left, check marks, a
// bold default item and right-aligned shortcut texts, built from the program's menu resources.
// Every item of a popup is an owner-drawn Windows menu item whose item data is its
// COwnerDrawMenuItem, so the records live as long as the menu handle. Each use builds a fresh
// menu: construct, load, take a popup, change its items, track it, DestroyAll.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <utility>
#include <vector>

#include "winlib/ctrls.h"
#include "winlib/menu.h"

// The Windows family, found once: 0 Win32s, 1 Windows 95/98/Me, 2 NT 3.x (also when the version
// cannot be read), 3 NT 4.0 or later.
int QueryWindowsFamily();
// The shells with 3-D menus and edges (families 1 and 3).
bool IsModernShell();
// The system menu font (weight 700 when bold); the caller deletes it.
HFONT CreateMenuFont(bool bold);

struct COwnerDrawMenuItem {
    std::wstring m_strText;
    int m_nImageIndex = -1;
    int m_nImageSource = -1;
    UINT m_nFlags = 0;
    UINT_PTR m_nId = 0;
    CImageList m_imageList;
    // Images drawn after the text; the client attaches none.
    HIMAGELIST m_hAfterImages = nullptr;
    int m_nAfterMargin = 4;
    int m_nAfterGap = 4;
};

class COwnerDrawMenu : public CMenu {
public:
    COwnerDrawMenu();
    ~COwnerDrawMenu() override;

    // Frees every item record and popup object and destroys the menu; the result of destroying
    // the handle.
    virtual BOOL DestroyAll();
    virtual BOOL LoadFromResource(UINT id);
    virtual BOOL LoadFromResource(const char* name);

    COwnerDrawMenu* GetSubMenuObject(int position) const;
    BOOL AppendItem(UINT flags, UINT_PTR id, const char* text, int imageSource);
    BOOL InsertItem(UINT positionOrId, UINT flags, UINT_PTR newId, const char* text, int imageSource);
    BOOL RemoveItem(UINT positionOrId, UINT flags);
    BOOL SetItemText(UINT positionOrId, const char* text, UINT flags);
    BOOL SetItemImage(const char* text, UINT id, HIMAGELIST images, int index);
    void SetBoldItem(UINT id) { m_nBoldItem = id; }
    // The menu object that holds the command, depth first, with its position; null and -1 when
    // no item carries it.
    COwnerDrawMenu* FindCommand(UINT id, int* position);
    // The next holder of the command after the (menu, position) pairs already done.
    COwnerDrawMenu* FindNextCommand(UINT id, int* position, const std::vector<std::pair<HMENU, int>>& done);

    void MeasureItem(MEASUREITEMSTRUCT* item) override;
    void DrawItem(DRAWITEMSTRUCT* item) override;
    void DrawItemClassic(DRAWITEMSTRUCT* item);
    void DrawItemFlat(DRAWITEMSTRUCT* item);
    // Pads the texts before the shortcuts of this popup to one width.
    void AlignShortcuts();

    std::vector<COwnerDrawMenuItem*> m_items;
    std::vector<HMENU> m_popups;
    int m_nImageWidth;
    int m_nImageHeight;
    COLORREF m_crBitmapBack;
    int m_bUseBitmapBack;
    int m_bGrayImages;
    CImageList* m_pCheckImages;
    int m_bCheckImagesShared;
    int m_nCheckedImage;
    int m_nUncheckedImage;
    int m_bIconHandles;
    UINT m_nBoldItem;
    COLORREF m_crDisabledText;

    // Drawing pieces.
    static void PaintTick(HDC dc, int x, int y, COLORREF color);
    static void PaintRadioMark(HDC dc, int x, int y, COLORREF color);
    void PaintCheckBoxClassic(HDC dc, const RECT& rect, bool selected, bool radio);
    void PaintCheckBoxFlat(HDC dc, const RECT& rect, bool radio, COLORREF highlight);
    void ImageToBitmap(HDC dc, HIMAGELIST images, int index, HBITMAP* bitmap);
    void PaintGrayImageEmbossed(HDC dc, int x, int y, int width, int height, HBITMAP bitmap, int sx, int sy,
                                COLORREF background);
    void PaintGrayImageMono(HDC dc, int x, int y, int width, int height, HBITMAP bitmap, int sx, int sy,
                            COLORREF background);

private:
    BOOL AppendItemW(UINT flags, UINT_PTR id, const std::wstring& text, int imageSource);
    BOOL InsertItemW(int position, UINT flags, UINT_PTR newId, const std::wstring& text, int imageSource);
    void GiveImage(COwnerDrawMenuItem* record, UINT_PTR id, int imageSource);
    void RemoveAllItems();
    COwnerDrawMenu* FindIn(UINT id, int* position, const std::vector<std::pair<HMENU, int>>* done);
    void DrawText(HDC dc, const COwnerDrawMenuItem* record, const RECT& item, COLORREF color);
    void DrawGrayImage(HDC dc, const COwnerDrawMenuItem* record, int x, int y, COLORREF background);
    bool IsRadioItem(HMENU menu, UINT id) const;
};
