// Drawing of one owner-drawn menu item in the classic and the flat look. Every brush, pen, font,
// bitmap and device context made for a drawing is released before it returns.
#include <windows.h>

#include "framework/controls/menulayout.h"
#include "framework/controls/win32/memorydc.h"
#include "framework/controls/win32/ownerdrawmenu.h"

namespace {

// ExtTextOutA with ETO_OPAQUE and no characters paints just the rectangle in the background
// colour, so a solid fill needs no brush to create and delete. The old background colour goes back
// because callers may hand in a context they do not own.
void Fill(HDC dc, const RECT& r, COLORREF c)
{
    COLORREF old = SetBkColor(dc, c);
    ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
    SetBkColor(dc, old);
}

// The four strips are derived from single edges, so an empty or inverted rectangle would still
// leave stray pixels; it is rejected first.
void Frame(HDC dc, const RECT& r, COLORREF c)
{
    if (r.right <= r.left || r.bottom <= r.top) return;
    Fill(dc, {r.left, r.top, r.right, r.top + 1}, c);
    Fill(dc, {r.left, r.bottom - 1, r.right, r.bottom}, c);
    Fill(dc, {r.left, r.top, r.left + 1, r.bottom}, c);
    Fill(dc, {r.right - 1, r.top, r.right, r.bottom}, c);
}

// One-pixel 3-D frame: topLeft on the top and left edges, bottomRight on the others.
void Frame3d(HDC dc, const RECT& r, COLORREF topLeft, COLORREF bottomRight)
{
    // The light strips stop one pixel short, which leaves the top-right and bottom-left corners to
    // bottomRight. For 0,0,10,10 the top strip covers x 0 to 8 and the right strip owns x 9.
    Fill(dc, {r.left, r.top, r.right - 1, r.top + 1}, topLeft);
    Fill(dc, {r.left, r.top, r.left + 1, r.bottom - 1}, topLeft);
    Fill(dc, {r.right - 1, r.top, r.right, r.bottom}, bottomRight);
    Fill(dc, {r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
}

RECT ToRect(const MenuRect& r)
{
    return {r.left, r.top, r.right, r.bottom};
}

// Outside the modern shells this equals COLOR_MENU, so the comparison in DrawItem fails there and
// the classic look is used.
COLORREF FaceColor()
{
    return GetSysColor(IsModernShell() ? COLOR_3DFACE : COLOR_MENU);
}

// All three conditions must hold before the image list is used; an item that fails one is drawn
// like a plain item and may get a check box instead.
bool HasImage(const COwnerDrawMenuItem* r)
{
    return r->m_nImageSource != -1 && r->m_imageList.m_hImageList && r->m_nImageIndex >= 0;
}

}  // namespace

HFONT CreateMenuFont(bool bold)
{
    NONCLIENTMETRICSA metrics = {};
    metrics.cbSize = sizeof metrics;
    // When the metrics cannot be read, the stock GUI font supplies the description, so a usable
    // LOGFONT reaches CreateFontIndirectA either way.
    LOGFONTA lf = {};
    if (SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) lf = metrics.lfMenuFont;
    else GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
    if (bold) lf.lfWeight = FW_BOLD;
    return CreateFontIndirectA(&lf);
}

void COwnerDrawMenu::PaintTick(HDC dc, int x, int y, COLORREF color)
{
    // The tick is seven one-pixel columns, each three pixels high, and kMenuTickTops gives the top
    // of each. The table therefore needs at least seven entries.
    for (int i = 0; i < 7; ++i) Fill(dc, {x + i, y + kMenuTickTops[i], x + i + 1, y + kMenuTickTops[i] + 3}, color);
}

void COwnerDrawMenu::PaintRadioMark(HDC dc, int x, int y, COLORREF color)
{
    HBRUSH brush = CreateSolidBrush(color);
    HPEN pen = CreatePen(PS_SOLID, 1, color);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    Ellipse(dc, x, y, x + 6, y + 6);
    // Both old objects are selected back before the deletions, because GDI does not delete a pen
    // or brush that is still selected into a context.
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
}

void COwnerDrawMenu::PaintCheckBoxClassic(HDC dc, const RECT& rect, bool selected, bool radio)
{
    const bool modern = IsModernShell();
    // A selected box, or one on an older shell, takes the plain menu colour; an unselected one on
    // a modern shell is lighter. The fill comes first since the edge and the mark lie on top of
    // it.
    Fill(dc, rect, GetSysColor(selected || !modern ? COLOR_MENU : COLOR_3DLIGHT));
    if (modern) {
        RECT r = rect;
        DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
    }
    if (radio) PaintRadioMark(dc, rect.left + 5, rect.top + 4, GetSysColor(COLOR_MENUTEXT));
    else PaintTick(dc, rect.left + 4, rect.top + 4, GetSysColor(COLOR_MENUTEXT));
}

void COwnerDrawMenu::PaintCheckBoxFlat(HDC dc, const RECT& rect, bool radio, COLORREF highlight)
{
    // The fill covers the whole rectangle, border pixels included, so the frame has to follow it.
    Fill(dc, rect, LightenColor(highlight, 0.85));
    Frame(dc, rect, highlight);
    if (radio) PaintRadioMark(dc, rect.left + 5, rect.top + 4, GetSysColor(COLOR_MENUTEXT));
    else PaintTick(dc, rect.left + 5, rect.top + 4, GetSysColor(COLOR_MENUTEXT));
}

void COwnerDrawMenu::ImageToBitmap(HDC dc, HIMAGELIST images, int index, HBITMAP* bitmap)
{
    *bitmap = CreateCompatibleBitmap(dc, m_nImageWidth, m_nImageHeight);
    // The caller owns the bitmap and must test for null. It is created from the target context
    // because a fresh memory context holds a one-bit bitmap and would yield a monochrome one.
    if (!*bitmap) return;
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, *bitmap);
    // Transparent parts of the image keep this menu colour, and both gray painters rely on it to
    // tell background from figure.
    Fill(mem, {0, 0, m_nImageWidth, m_nImageHeight}, GetSysColor(COLOR_MENU));
    // ImageList_GetIcon makes a new icon that must be destroyed here. If it fails, the bitmap
    // stays plain menu colour and the gray painters find no figure in it.
    HICON icon = ImageList_GetIcon(images, index, ILD_NORMAL);
    if (icon) {
        DrawIconEx(mem, 0, 0, icon, m_nImageWidth, m_nImageHeight, 0, nullptr, DI_NORMAL);
        DestroyIcon(icon);
    }
    // A bitmap can be selected into one memory context at a time, so it is released here before
    // the gray painters select it into their own.
    SelectObject(mem, old);
    DeleteDC(mem);
}

namespace {

// Paints the figure of a one-bit mask (0 = figure) over the background: in the highlight colour
// one pixel down and right, then in the shadow colour in place.
void EmbossFigure(HDC dc, int x, int y, int width, int height, HDC mask, COLORREF background)
{
    Fill(dc, {x, y, x + width, y + height}, background);
    // Copying a one-bit bitmap to a colour context turns 0 bits into the text colour and 1 bits
    // into the background colour. Black and white give the raster operation pure all-zero and
    // all-one source pixels.
    COLORREF oldText = SetTextColor(dc, RGB(0, 0, 0));
    COLORREF oldBk = SetBkColor(dc, RGB(255, 255, 255));
    // Where the mask is 0 the brush paints, elsewhere the target stays (PSDPxax).
    const DWORD kPaintWhereZero = 0x00B8074A;
    HBRUSH highlight = CreateSolidBrush(GetSysColor(COLOR_BTNHIGHLIGHT));
    HGDIOBJ oldBrush = SelectObject(dc, highlight);
    // The size shrinks by one so that the shifted copy stays inside the rectangle. A figure pixel
    // at (3,3) lights (4,4); if (4,4) is figure too, the shadow pass below covers it, so the order
    // of the two passes matters.
    BitBlt(dc, x + 1, y + 1, width - 1, height - 1, mask, 0, 0, kPaintWhereZero);
    HBRUSH shadow = CreateSolidBrush(GetSysColor(COLOR_BTNSHADOW));
    SelectObject(dc, shadow);
    BitBlt(dc, x, y, width, height, mask, 0, 0, kPaintWhereZero);
    SelectObject(dc, oldBrush);
    DeleteObject(shadow);
    DeleteObject(highlight);
    SetBkColor(dc, oldBk);
    SetTextColor(dc, oldText);
}

}  // namespace

void COwnerDrawMenu::PaintGrayImageEmbossed(HDC dc, int x, int y, int width, int height, HBITMAP bitmap, int sx, int sy,
                                            COLORREF background)
{
    // The mask: 1 where the picture shows its background (the menu, face or highlight colour),
    // 0 where the figure is.
    HDC src = CreateCompatibleDC(dc);
    HDC maskDc = CreateCompatibleDC(dc);
    HBITMAP mask = CreateBitmap(width, height, 1, 1, nullptr);
    HGDIOBJ oldSrc = SelectObject(src, bitmap);
    HGDIOBJ oldMask = SelectObject(maskDc, mask);
    // A bitmap created without bits has undefined contents. Starting from all ones means that the
    // loop has to mark just the figure pixels.
    PatBlt(maskDc, 0, 0, width, height, WHITENESS);
    const COLORREF face = GetSysColor(COLOR_BTNFACE), light = GetSysColor(COLOR_BTNHIGHLIGHT),
                   menu = GetSysColor(COLOR_MENU);
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i) {
            // The comparison is exact, so parts of the picture that use one of the three system
            // colours vanish into the background. Reading pixel by pixel costs 256 GetPixel calls
            // for a 16 by 16 image.
            COLORREF c = GetPixel(src, sx + i, sy + j);
            if (c != face && c != light && c != menu) SetPixel(maskDc, i, j, RGB(0, 0, 0));
        }
    EmbossFigure(dc, x, y, width, height, maskDc, background);
    SelectObject(maskDc, oldMask);
    SelectObject(src, oldSrc);
    DeleteObject(mask);
    DeleteDC(maskDc);
    DeleteDC(src);
}

void COwnerDrawMenu::PaintGrayImageMono(HDC dc, int x, int y, int width, int height, HBITMAP bitmap, int sx, int sy,
                                        COLORREF background)
{
    // The same emboss through a one-bit copy, whose background is the menu colour.
    HDC src = CreateCompatibleDC(dc);
    HDC maskDc = CreateCompatibleDC(dc);
    HBITMAP mask = CreateBitmap(width, height, 1, 1, nullptr);
    HGDIOBJ oldSrc = SelectObject(src, bitmap);
    HGDIOBJ oldMask = SelectObject(maskDc, mask);
    // In a colour to one-bit copy, source pixels equal to the source context's background colour
    // become 1 and the rest 0, so this must be set before the BitBlt. Unlike the pixel scan, face
    // and highlight coloured pixels remain part of the figure.
    COLORREF oldSrcBk = SetBkColor(src, GetSysColor(COLOR_MENU));
    BitBlt(maskDc, 0, 0, width, height, src, sx, sy, SRCCOPY);
    SetBkColor(src, oldSrcBk);
    EmbossFigure(dc, x, y, width, height, maskDc, background);
    SelectObject(maskDc, oldMask);
    SelectObject(src, oldSrc);
    DeleteObject(mask);
    DeleteDC(maskDc);
    DeleteDC(src);
}

void COwnerDrawMenu::DrawGrayImage(HDC dc, const COwnerDrawMenuItem* r, int x, int y, COLORREF background)
{
    // The image is first rendered at full size into a temporary bitmap, hence the zero source
    // offsets below. If no bitmap can be made, the item simply shows no image.
    HBITMAP bitmap = nullptr;
    ImageToBitmap(dc, r->m_imageList, r->m_nImageIndex, &bitmap);
    if (!bitmap) return;
    if (m_bGrayImages) PaintGrayImageMono(dc, x, y, m_nImageWidth, m_nImageHeight, bitmap, 0, 0, background);
    else PaintGrayImageEmbossed(dc, x, y, m_nImageWidth, m_nImageHeight, bitmap, 0, 0, background);
    DeleteObject(bitmap);
}

// An item counts as radio when a checked bitmap is attached to it. The lookup is by command id,
// not position; a null menu or a failed lookup gives false, and so a tick.
bool COwnerDrawMenu::IsRadioItem(HMENU menu, UINT id) const
{
    MENUITEMINFOA info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_CHECKMARKS;
    return menu && GetMenuItemInfoA(menu, id, FALSE, &info) && info.hbmpChecked != nullptr;
}

void COwnerDrawMenu::DrawText(HDC dc, const COwnerDrawMenuItem* r, const RECT& item, COLORREF color)
{
    if (r->m_strText.empty()) return;
    // The text position comes wholly from the rectangle passed in, so a caller moves the text by
    // shifting that rectangle, as the embossed classic text does.
    MenuItemGeometry g =
        ComputeMenuItemGeometry({item.left, item.top, item.right, item.bottom}, m_nImageWidth, m_nImageHeight);
    // Zero means that no bold item is set; without the second test, items whose id is 0 would turn
    // bold.
    HFONT font = CreateMenuFont(r->m_nId == m_nBoldItem && m_nBoldItem != 0);
    HGDIOBJ old = SelectObject(dc, font);
    // Transparent mode keeps the selection bar visible behind the letters, and lets the second
    // pass of embossed text leave the first one standing.
    int oldMode = SetBkMode(dc, TRANSPARENT);
    COLORREF oldColor = SetTextColor(dc, color);
    const std::wstring& t = r->m_strText;
    size_t first = t.find(L'\t');
    RECT text = ToRect(g.textRect);
    if (first == std::wstring::npos) {
        ::DrawTextW(dc, t.c_str(), static_cast<int>(t.size()), &text, DT_SINGLELINE | DT_VCENTER);
    } else {
        ::DrawTextW(dc, t.c_str(), static_cast<int>(first), &text, DT_SINGLELINE | DT_VCENTER);
        // The left text ends at the first tab and the shortcut starts after the last, so padding
        // tabs between them are not drawn. "Open\t\tCtrl+O" has tabs at 4 and 5: four characters
        // go left and the six from index 6 go right.
        size_t last = t.rfind(L'\t');
        RECT shortcut = ToRect(g.shortcutRect);
        ::DrawTextW(dc, t.c_str() + last + 1, static_cast<int>(t.size() - last - 1), &shortcut,
                    DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
    }
    SetTextColor(dc, oldColor);
    SetBkMode(dc, oldMode);
    SelectObject(dc, old);
    DeleteObject(font);
}

void COwnerDrawMenu::DrawItem(DRAWITEMSTRUCT* d)
{
    // Items without a record carry nothing to draw and are skipped before either look dereferences
    // the data.
    if (!d || !d->itemData) return;
    const bool palette = (GetDeviceCaps(d->hDC, RASTERCAPS) & RC_PALETTE) != 0;
    // The flat look needs an image column that stands out from the menu, so equal face and menu
    // colours select the classic look, as does a palette device.
    if (!palette && FaceColor() != GetSysColor(COLOR_MENU)) DrawItemFlat(d);
    else DrawItemClassic(d);
}

void COwnerDrawMenu::DrawItemClassic(DRAWITEMSTRUCT* d)
{
    const COwnerDrawMenuItem* r = reinterpret_cast<const COwnerDrawMenuItem*>(d->itemData);
    HDC dc = d->hDC;
    const RECT item = d->rcItem;
    const COLORREF face = FaceColor();
    const bool modern = IsModernShell();
    if (r->m_nFlags & MF_SEPARATOR) {
        Fill(dc, item, face);
        RECT line = item;
        // BF_TOP draws along the top edge, so the top is moved to the middle: an item from 0 to 9
        // gets its line at 4.
        line.top += (line.bottom - line.top) / 2;
        DrawEdge(dc, &line, EDGE_ETCHED, BF_TOP);
        return;
    }
    const bool selected = (d->itemState & ODS_SELECTED) != 0;
    const bool grayed = (d->itemState & ODS_GRAYED) != 0;
    const bool checked = (d->itemState & ODS_CHECKED) != 0;
    const bool image = HasImage(r);
    MenuItemGeometry g =
        ComputeMenuItemGeometry({item.left, item.top, item.right, item.bottom}, m_nImageWidth, m_nImageHeight);
    COLORREF textColor = GetSysColor(COLOR_MENUTEXT);
    if (selected) {
        RECT fill = item;
        // The bar leaves the image column out: with 16-pixel images it starts 21 pixels in. The
        // column is then painted just by the image and check branches below.
        if (image || checked) fill.left = item.left + m_nImageWidth + 5;
        Fill(dc, fill, GetSysColor(COLOR_HIGHLIGHT));
        textColor = GetSysColor(COLOR_HIGHLIGHTTEXT);
    } else {
        Fill(dc, item, face);
        Frame(dc, item, face);
    }
    const RECT box = ToRect(g.imageBox);
    if (image) {
        // Clears the one-pixel edge that an earlier state may have left on the box; for a selected
        // item nothing above has repainted it.
        Frame(dc, box, face);
        if (grayed) {
            DrawGrayImage(dc, r, g.classicImageX, g.imageY, face);
        } else {
            if (selected) {
                Fill(dc, box, face);
                if (modern) {
                    // Shadow on the top and left makes the box look pressed in, for a checked
                    // item; the swapped colours below make it look raised.
                    if (checked) Frame3d(dc, box, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
                    else Frame3d(dc, box, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
                }
            } else if (checked) {
                Fill(dc, box, GetSysColor(COLOR_3DLIGHT));
                if (modern) Frame3d(dc, box, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
            } else {
                Fill(dc, box, face);
                Frame(dc, box, face);
            }
            ImageList_Draw(r->m_imageList, r->m_nImageIndex, dc, g.classicImageX, g.imageY, ILD_TRANSPARENT);
        }
    } else if (checked) {
        RECT check = {item.left + 1, item.top + g.dy + 2, item.left + m_nImageWidth + 1,
                      item.top + g.dy + m_nImageHeight + 2};
        // For a menu item, hwndItem holds the menu handle rather than a window.
        PaintCheckBoxClassic(dc, check, selected, IsRadioItem(reinterpret_cast<HMENU>(d->hwndItem), d->itemID));
    }
    if (!grayed) {
        DrawText(dc, r, item, textColor);
    } else if (!selected) {
        // Disabled text is embossed: a highlight copy one pixel down and right, then the disabled
        // colour in place. The reverse order would let the highlight cover the letters.
        RECT shifted = item;
        OffsetRect(&shifted, 1, 1);
        DrawText(dc, r, shifted, GetSysColor(COLOR_3DHILIGHT));
        DrawText(dc, r, item, m_crDisabledText);
    } else {
        // On the selection bar the emboss is dropped and the face colour alone marks the item as
        // disabled.
        DrawText(dc, r, item, face);
    }
}

void COwnerDrawMenu::DrawItemFlat(DRAWITEMSTRUCT* d)
{
    const COwnerDrawMenuItem* r = reinterpret_cast<const COwnerDrawMenuItem*>(d->itemData);
    const RECT item = d->rcItem;
    const bool grayed = (d->itemState & ODS_GRAYED) != 0;
    // A disabled item never looks selected.
    const bool selected = (d->itemState & ODS_SELECTED) != 0 && !grayed;
    const bool checked = (d->itemState & ODS_CHECKED) != 0;
    const bool image = HasImage(r);
    const COLORREF background = GetSysColor(COLOR_MENU), column = FaceColor(), highlight = GetSysColor(COLOR_HIGHLIGHT);
    const COLORREF selection = LightenColor(highlight, 0.7);
    CDC target;
    target.Attach(d->hDC);
    {
        // Drawn off the screen and copied in one step (a printer gets the drawing directly).
        CMemoryDC memory(&target, item);
        HDC dc = memory.m_hDC;
        MenuItemGeometry g =
            ComputeMenuItemGeometry({item.left, item.top, item.right, item.bottom}, m_nImageWidth, m_nImageHeight);
        const RECT columnRect = {item.left, item.top, item.left + m_nImageWidth + 5, item.bottom};
        if (r->m_nFlags & MF_SEPARATOR) {
            Fill(dc, item, background);
            Fill(dc, columnRect, column);
            Frame(dc, columnRect, column);
            // With 16-pixel images and the item at 0, the column ends at 21 and the line starts at
            // 25, clear of the column.
            RECT line = {columnRect.right + 4, item.top + (item.bottom - item.top) / 2, item.right, item.bottom};
            DrawEdge(dc, &line, EDGE_ETCHED, BF_TOP);
        } else {
            if (selected) {
                Fill(dc, item, selection);
                Frame(dc, item, highlight);
            } else {
                Fill(dc, item, background);
                Fill(dc, columnRect, column);
                // This frame also crosses the outer pixels of the image column, so the column's
                // own frame has to come after it.
                Frame(dc, item, background);
                Frame(dc, columnRect, column);
            }
            const RECT box = ToRect(g.imageBox);
            const RECT imageFrame = {item.left, item.top + g.dy, item.left + m_nImageWidth + 4,
                                     item.top + g.dy + m_nImageHeight + 4};
            if (image) {
                Frame(dc, box, column);
                if (grayed) {
                    DrawGrayImage(dc, r, item.left + 2, g.imageY, column);
                    Frame(dc, imageFrame, column);
                } else {
                    if (selected) {
                        Fill(dc, box, selection);
                        // The selection fill hides the checked tint, so an outline around the
                        // column keeps a checked item recognisable.
                        if (IsModernShell() && checked)
                            Frame(dc, {item.left, item.top, item.left + m_nImageWidth + 4, item.bottom}, highlight);
                    } else if (checked) {
                        RECT mark = {item.left + 1, item.top, item.left + m_nImageWidth + 4, item.bottom - 1};
                        Fill(dc, mark, LightenColor(highlight, 0.85));
                        Frame(dc, mark, highlight);
                    } else {
                        Fill(dc, box, column);
                        Frame(dc, imageFrame, column);
                    }
                    ImageList_Draw(r->m_imageList, r->m_nImageIndex, dc, g.flatImageX, g.imageY, ILD_TRANSPARENT);
                }
            } else if (checked) {
                RECT check = {item.left + 2, item.top + g.dy + 2, item.left + m_nImageWidth + 2,
                              item.top + g.dy + m_nImageHeight + 3};
                PaintCheckBoxFlat(dc, check, IsRadioItem(reinterpret_cast<HMENU>(d->hwndItem), d->itemID), highlight);
            }
            // Disabled text gets one pass in a single colour here, without the classic emboss.
            DrawText(dc, r, item, grayed ? m_crDisabledText : GetSysColor(COLOR_MENUTEXT));
        }
    }
    // The memory context has left its scope by now, while the target still held the handle it
    // copies to. Detaching gives up the menu's context, which this function does not own.
    target.Detach();
}
