/*
 * Draws a strip of tabs with scroll buttons in a child window and turns mouse, timer and edit
 * messages into changes of m_model, which holds the tabs and computes their layout. Layout and
 * drawing work in strip coordinates, where x runs along the strip; ToStrip and ToWindow convert
 * for vertical strips. An operation first calls SyncGeometry to feed the model the window's
 * current size, style and font, then changes the model, then calls AfterLayout to rebuild hit
 * regions and tooltips. m_nPressed and m_model.dropTarget carry a press or drag between messages.
 * The parent learns of events through WM_NOTIFY, and its answer can hold a rename open.
 */
#include "framework/controls/win32/tabstripctrl.h"

#include <algorithm>
#include <cstring>

#include "winlib/sizeparent.h"

namespace {

const char kTabStripClass[] = "DoviTabStrip";
// Timer identifiers on the strip's own window: kRepeatTimer drives scrolling while a button is
// held, kDragTimer first delays and then follows a drag. OnTimer tells them apart by these values.
const UINT_PTR kRepeatTimer = 1;
const UINT_PTR kDragTimer = 2;
const UINT kRenameEditId = 1;
const COLORREF kStripBack = RGB(91, 144, 93);
const COLORREF kTabFace = RGB(90, 104, 72);
const COLORREF kTabFaceSelected = RGB(67, 104, 72);
// Where a one-bit source is 0 the brush paints, elsewhere the target stays (PSDPxax).
const DWORD kPaintWhereZero = 0x00B8074A;

// Registers the window class once per process. A class that already exists counts as success;
// after another failure done stays false, so the next Create tries again.
void RegisterStripClass()
{
    static bool done = false;
    if (done) return;
    WNDCLASSA wc = {};
    // Without CS_DBLCLKS Windows would send a second WM_LBUTTONDOWN instead of WM_LBUTTONDBLCLK,
    // and OnLButtonDblClk would never start a rename.
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = ::DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = kTabStripClass;
    done = RegisterClassA(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// The built-in glyphs: first, previous, next, last and the two of the extra button.
HBITMAP MakeDefaultGlyphs()
{
    static const char* const kRows[6][7] = {
        {"#....#..", "#...##..", "#..###..", "#.####..", "#..###..", "#...##..", "#....#.."},
        {".....#..", "....##..", "...###..", "..####..", "...###..", "....##..", ".....#.."},
        {"..#.....", "..##....", "..###...", "..####..", "..###...", "..##....", "..#....."},
        {"..#....#", "..##...#", "..###..#", "..####.#", "..###..#", "..##...#", "..#....#"},
        {"........", "#######.", ".#####..", "..###...", "...#....", "........", "........"},
        {"........", "...#....", "..###...", ".#####..", "#######.", "........", "........"},
    };
    // One bit per pixel: seven rows of six bytes, one byte per 8-pixel glyph. Six bytes is an even
    // row length, as CreateBitmap needs for its word-aligned rows. All bits start at 1, which
    // DrawGlyph leaves unpainted.
    uint8_t bits[7][6];
    std::memset(bits, 0xFF, sizeof bits);
    // A '#' clears its bit, counted from the left. The row "#....#.." has marks at x = 0 and 5, so
    // its byte becomes 0xFF & ~0x84 = 0x7B.
    for (int g = 0; g < 6; ++g)
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 8; ++x)
                if (kRows[g][y][x] == '#') bits[y][g] = static_cast<uint8_t>(bits[y][g] & ~(0x80 >> x));
    return CreateBitmap(48, 7, 1, 1, bits);
}

// Fills by drawing an empty string with ETO_OPAQUE, which paints the rectangle in the background
// colour without creating a brush. The old background colour is put back because DrawGlyph and
// others share the DC.
void Fill(HDC dc, const RECT& r, COLORREF c)
{
    COLORREF old = SetBkColor(dc, c);
    ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
    SetBkColor(dc, old);
}

// Maps a scroll button to the layout step it triggers. Any other code, including kTabHitExtra,
// gives kTabLayoutKeep.
int KindOfButton(int code)
{
    switch (code) {
    case kTabHitFirst: return kTabLayoutFirst;
    case kTabHitPrevious: return kTabLayoutPrevious;
    case kTabHitNext: return kTabLayoutNext;
    case kTabHitLast: return kTabLayoutLast;
    default: return kTabLayoutKeep;
    }
}

}  // namespace

CTabStripCtrl::CTabStripCtrl()
    : m_hMoveCursor(nullptr), m_hCopyCursor(nullptr), m_fontNormal(nullptr), m_fontBold(nullptr),
      m_nPressed(kTabHitNothing), m_dwLastStep(0), m_crGlyph{0, 0, 0, 0}, m_hGlyphs(nullptr), m_hFaceA(nullptr),
      m_hFaceB(nullptr), m_bFramesSideBySideA(1), m_bFramesSideBySideB(1), m_rcMarginsA(), m_rcMarginsB(),
      m_bToolTips(0), m_nToolTabs(0)
{
}

// Windows go first, then the GDI objects they draw with. The fonts, glyph strip and face images
// belong to the strip once handed over through the setters; the two cursors are not deleted here
// and stay with the caller.
CTabStripCtrl::~CTabStripCtrl()
{
    m_wndTip.DestroyWindow();
    if (m_wndEdit.m_hWnd) m_wndEdit.DestroyWindow();
    if (m_hWnd && ::IsWindow(m_hWnd)) DestroyWindow();
    for (HRGN r : m_regions) DeleteObject(r);
    for (HGDIOBJ o : {static_cast<HGDIOBJ>(m_fontNormal), static_cast<HGDIOBJ>(m_fontBold),
                      static_cast<HGDIOBJ>(m_hGlyphs), static_cast<HGDIOBJ>(m_hFaceA), static_cast<HGDIOBJ>(m_hFaceB)})
        if (o) DeleteObject(o);
}

BOOL CTabStripCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id, DWORD exStyle)
{
    RegisterStripClass();
    // For a child window the menu argument carries the control identifier, which Notify later
    // reads back with GetDlgCtrlID.
    if (!CreateEx(exStyle, kTabStripClass, "", style | WS_CHILD, rect.left, rect.top, rect.right - rect.left,
                  rect.bottom - rect.top, parent ? parent->m_hWnd : nullptr,
                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id))))
        return FALSE;
    // The stock font is copied through its LOGFONT, because SetFonts and the destructor delete the
    // fonts they hold and so need handles of their own.
    LOGFONTA lf = {};
    GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
    HFONT normal = CreateFontIndirectA(&lf);
    lf.lfWeight = FW_BOLD;
    SetFonts(normal, CreateFontIndirectA(&lf));
    SetGlyphs(MakeDefaultGlyphs());
    COLORREF text = GetSysColor(COLOR_BTNTEXT);
    SetGlyphColors(text, text, text, text);
    RecalcLayout(kTabLayoutFit, m_model.selected);
    return TRUE;
}

void CTabStripCtrl::SetCursors(HCURSOR move, HCURSOR copy)
{
    m_hMoveCursor = move;
    m_hCopyCursor = copy;
}

// Takes ownership of both fonts. An old font is deleted unless the same handle is passed again, so
// a caller can replace one font and keep the other. The layout is redone at once because tab
// widths are measured with the bold font.
void CTabStripCtrl::SetFonts(HFONT normal, HFONT bold)
{
    if (m_fontNormal && m_fontNormal != normal) DeleteObject(m_fontNormal);
    if (m_fontBold && m_fontBold != bold) DeleteObject(m_fontBold);
    m_fontNormal = normal;
    m_fontBold = bold;
    if (m_hWnd) RecalcLayout(kTabLayoutFit, m_model.selected);
}

// Takes ownership of a one-bit strip of 8 by 7 pixel glyphs. It does not redraw; the new glyphs
// show at the next paint.
void CTabStripCtrl::SetGlyphs(HBITMAP strip)
{
    if (m_hGlyphs && m_hGlyphs != strip) DeleteObject(m_hGlyphs);
    m_hGlyphs = strip;
}

void CTabStripCtrl::SetGlyphColors(COLORREF normal, COLORREF hot, COLORREF pressed, COLORREF fourth)
{
    m_crGlyph[0] = normal;
    m_crGlyph[1] = hot;
    m_crGlyph[2] = pressed;
    m_crGlyph[3] = fourth;
}

// Takes ownership of both images. Each holds four button frames, side by side or stacked, and
// margins that mark the parts DrawButtonFace must not stretch. Null is allowed: OnPaint then uses
// the other image, or a standard push button if both are null.
void CTabStripCtrl::SetFaceImages(HBITMAP a, bool aSideBySide, const RECT& aMargins, HBITMAP b, bool bSideBySide,
                                  const RECT& bMargins)
{
    if (m_hFaceA && m_hFaceA != a) DeleteObject(m_hFaceA);
    if (m_hFaceB && m_hFaceB != b) DeleteObject(m_hFaceB);
    m_hFaceA = a;
    m_hFaceB = b;
    m_bFramesSideBySideA = aSideBySide;
    m_bFramesSideBySideB = bSideBySide;
    m_rcMarginsA = aMargins;
    m_rcMarginsB = bMargins;
    Redraw();
}

// Creates or destroys the tooltip window. Asking for it a second time, or before the strip has a
// window, creates nothing.
void CTabStripCtrl::EnableToolTips(bool on)
{
    if (on && !m_wndTip.m_hWnd && m_hWnd) {
        m_wndTip.Create(m_hWnd, 0);
        // The button codes run downwards from kTabHitFirst to kTabHitExtra and are negative. Cast
        // to UINT_PTR they become very large identifiers, so they do not collide with the tab
        // tools, which are numbered from 1. The callback text makes the tooltip ask the strip, and
        // WindowProc passes the question to the parent.
        for (int code = kTabHitFirst; code >= kTabHitExtra; --code)
            m_wndTip.AddTool(m_hWnd, LPSTR_TEXTCALLBACKA, nullptr, static_cast<UINT_PTR>(code), TTF_SUBCLASS);
    } else if (!on) {
        m_wndTip.DestroyWindow();
        // The tools vanished with the window. The count must go back to 0, or AfterLayout would
        // add too few tools after tooltips are switched on again.
        m_nToolTabs = 0;
    }
    m_bToolTips = m_wndTip.m_hWnd != nullptr;
    // Adds the tools for the tabs and places the tools of the buttons.
    AfterLayout();
}

// Returns null for an index out of range, including the negative hit codes, so callers can pass a
// hit or the selected index unchecked. The pointer belongs to the model.
const TabStripItem* CTabStripCtrl::GetTab(int index) const
{
    return index >= 0 && index < m_model.Count() ? m_model.tabs[static_cast<size_t>(index)].get() : nullptr;
}

// ---- geometry ------------------------------------------------------------------------------------

POINT CTabStripCtrl::ToStrip(POINT w) const
{
    if (!Vertical()) return w;
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    // Strip x counts up from the window's bottom edge. In a client area 24 wide and 200 high, the
    // window point (5, 180) becomes the strip point (20, 5).
    return {client.bottom - w.y, w.x};
}

RECT CTabStripCtrl::ToWindow(const TabRect& r) const
{
    if (!Vertical()) return {r.left, r.top, r.right, r.bottom};
    // The left and right ends swap roles because strip x runs upwards in the window. With length
    // 200, a strip rectangle of x 20 to 60 and y 2 to 22 becomes left 2, top 140, right 22, bottom
    // 180. It relies on m_model.length, so SyncGeometry must have run since the last size change.
    return {r.top, m_model.length - r.right, r.bottom, m_model.length - r.left};
}

// Copies what the model needs from the window: the low 16 style bits, which hold the control's own
// styles, the size along and across the strip, and the font metrics. It must run before a layout,
// or the model would work with an old size or font.
void CTabStripCtrl::SyncGeometry()
{
    RECT client = {};
    if (m_hWnd) ::GetClientRect(m_hWnd, &client);
    const bool vertical = m_hWnd && Vertical();
    m_model.style = m_hWnd ? static_cast<uint32_t>(GetWindowLongA(m_hWnd, GWL_STYLE) & 0xFFFF) : 0;
    m_model.length = vertical ? client.bottom : client.right;
    m_model.thickness = vertical ? client.right : client.bottom;
    HWND window = m_hWnd;
    HFONT bold = m_fontBold;
    // The lambda keeps copies of the window and font handles. After SetFonts deletes the bold font
    // the old lambda would select a dead handle, so it has to be replaced by another SyncGeometry
    // before the model measures again.
    m_model.measure = [window, bold](const std::string& text) {
        HDC dc = ::GetDC(window);
        // Texts are measured in bold even for tabs drawn in the normal font, so a tab's measured
        // width does not depend on whether it is selected. With no bold font yet, the DC's default
        // font is used.
        HGDIOBJ old = bold ? SelectObject(dc, bold) : nullptr;
        SIZE size = {};
        GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
        if (old) SelectObject(dc, old);
        ::ReleaseDC(window, dc);
        return static_cast<int32_t>(size.cx);
    };
    HDC dc = ::GetDC(window);
    HGDIOBJ old = bold ? SelectObject(dc, bold) : nullptr;
    TEXTMETRICA tm = {};
    GetTextMetricsA(dc, &tm);
    if (old) SelectObject(dc, old);
    ::ReleaseDC(window, dc);
    m_model.textHeight = tm.tmHeight;
}

// Brings the hit regions and tooltip tools in line with the model. It must follow a change of the
// tabs or their layout, since HitTest looks tabs up in m_regions by index.
void CTabStripCtrl::AfterLayout()
{
    for (HRGN r : m_regions) DeleteObject(r);
    m_regions.clear();
    for (const auto& tab : m_model.tabs) {
        HRGN region = nullptr;
        if (tab->outline.size() >= 3) {
            std::vector<POINT> points;
            for (const TabPoint& p : tab->outline) points.push_back({p.x, p.y});
            region = CreatePolygonRgn(points.data(), static_cast<int>(points.size()), WINDING);
        }
        // A null region is stored for a tab without a polygon, so that m_regions[i] keeps
        // belonging to tabs[i].
        m_regions.push_back(region);
    }
    if (!m_wndTip.m_hWnd) return;
    // One tool per tab (identifier index + 1) and one per button.
    while (m_nToolTabs < m_model.Count()) {
        ++m_nToolTabs;
        m_wndTip.AddTool(m_hWnd, "", nullptr, static_cast<UINT_PTR>(m_nToolTabs), TTF_SUBCLASS);
    }
    // Tools are added and removed at the high end, so the identifiers in use stay 1 to Count().
    // Going from 5 tabs to 3 removes tools 5 and 4; the loop below then refreshes the texts and
    // places of 1 to 3.
    while (m_nToolTabs > m_model.Count()) {
        m_wndTip.DelTool(m_hWnd, static_cast<UINT_PTR>(m_nToolTabs));
        --m_nToolTabs;
    }
    for (int i = 0; i < m_model.Count(); ++i) {
        m_wndTip.UpdateTipText(m_model.tabs[static_cast<size_t>(i)]->text.c_str(), m_hWnd,
                               static_cast<UINT_PTR>(i + 1));
        // The model's rectangles are in strip coordinates, while the tooltip expects client
        // coordinates.
        m_wndTip.SetToolRect(m_hWnd, static_cast<UINT_PTR>(i + 1), ToWindow(m_model.TabToolRect(i)));
    }
    for (int code = kTabHitFirst; code >= kTabHitExtra; --code)
        m_wndTip.SetToolRect(m_hWnd, static_cast<UINT_PTR>(code), ToWindow(m_model.ButtonRect(code)));
}

void CTabStripCtrl::Redraw()
{
    if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

// ---- operations ----------------------------------------------------------------------------------

void CTabStripCtrl::RecalcLayout(int kind, int index)
{
    // Runs one layout step of the given kind and then updates regions and tools. It does not
    // invalidate the window, so a caller that needs the change shown also calls Redraw. In an edit
    // layout the open edit window is moved to the rectangle the model has computed for it.
    SyncGeometry();
    m_model.RecalcLayout(kind, index);
    AfterLayout();
    if (kind == kTabLayoutEdit && m_wndEdit.m_hWnd && m_model.editOpen) {
        RECT r = ToWindow(m_model.editRect);
        ::MoveWindow(m_wndEdit.m_hWnd, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    }
}

int CTabStripCtrl::InsertTab(int index, const char* text, int32_t data)
{
    SyncGeometry();
    int r = m_model.InsertTab(index, text ? text : "", data);
    AfterLayout();
    Redraw();
    return r;
}

// Returns the model's result. A negative result or an unchanged position ends here, without a
// redraw or a notification, so dropping a tab where it already stands is silent.
int CTabStripCtrl::MoveTab(int from, int to, bool notify)
{
    SyncGeometry();
    int r = m_model.MoveTab(from, to);
    if (r < 0 || r == from) return r;
    AfterLayout();
    Redraw();
    if (notify) Notify(kTabNotifyMoved, r, {0, 0});
    return r;
}

int CTabStripCtrl::CopyTab(int from, int to, bool notify)
{
    SyncGeometry();
    int r = m_model.CopyTab(from, to);
    AfterLayout();
    Redraw();
    if (notify) {
        // A result of -1 is reported to the parent as lack of memory; other negative results are
        // only returned.
        if (r == -1) Notify(NM_OUTOFMEMORY, kTabHitNothing, {0, 0});
        else if (r >= 0) Notify(kTabNotifyCopied, r, {0, 0});
    }
    return r;
}

// Sends no notification itself. PressAt compares the selected index before and after the call to
// decide whether the parent hears of a change.
int CTabStripCtrl::SelectTab(int index, bool scroll, bool ctrl)
{
    SyncGeometry();
    int r = m_model.SelectTab(index, scroll, ctrl);
    AfterLayout();
    Redraw();
    return r;
}

int CTabStripCtrl::UpdateMarks(int index, bool notify, bool ctrl)
{
    SyncGeometry();
    int r = m_model.UpdateMarks(index, notify, ctrl);
    AfterLayout();
    Redraw();
    return r;
}

// Takes client coordinates and returns a button code, a tab index or kTabHitNothing. Buttons are
// tested first, so a button wins over a tab lying beneath it; where tab outlines overlap, the
// lowest index wins.
int CTabStripCtrl::HitTest(int x, int y) const
{
    POINT p = ToStrip({x, y});
    int button = m_model.HitButton(p.x, p.y);
    if (button != kTabHitNothing) return button;
    for (int i = 0; i < m_model.Count() && i < static_cast<int>(m_regions.size()); ++i) {
        uint8_t shape = m_model.tabs[static_cast<size_t>(i)]->shape;
        if (shape >= 1 && shape <= 4 && m_regions[static_cast<size_t>(i)] &&
            PtInRegion(m_regions[static_cast<size_t>(i)], p.x, p.y))
            return i;
    }
    return kTabHitNothing;
}

// Sends one WM_NOTIFY to the parent and returns its answer, which BeginRename uses as a veto. The
// structure is freed as soon as SendMessage returns, so the parent must copy what it wants to
// keep. For an index that is no tab, the text, data and state fields stay zero.
LRESULT CTabStripCtrl::Notify(int code, int index, POINT p)
{
    TabStripNotify* n = new TabStripNotify;
    std::memset(n, 0, sizeof *n);
    n->hdr.hwndFrom = m_hWnd;
    n->hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(m_hWnd));
    n->hdr.code = static_cast<UINT>(code);
    n->index = index;
    n->x = p.x;
    n->y = p.y;
    if (const TabStripItem* tab = GetTab(index)) {
        // Copies at most one byte less than the field holds. The structure was zeroed, so a longer
        // text is cut but still ends in a null.
        strncpy(n->text, tab->text.c_str(), sizeof n->text - 1);
        n->data = tab->data;
        n->textRect = ToWindow(tab->textRect);
        n->selected = tab->selected;
        n->marked = tab->marked;
    }
    LRESULT r = ::SendMessageA(::GetParent(m_hWnd), WM_NOTIFY, n->hdr.idFrom, reinterpret_cast<LPARAM>(n));
    delete n;
    return r;
}

void CTabStripCtrl::NotifyMarks()
{
    for (int i = 0; i < m_model.Count(); ++i)
        if (m_model.tabs[static_cast<size_t>(i)]->markChanged) Notify(kTabNotifyMarked, i, {0, 0});
}

// ---- painting ------------------------------------------------------------------------------------

void CTabStripCtrl::DrawGlyph(HDC dc, const RECT& r, int glyph, COLORREF color)
{
    if (!m_hGlyphs) return;
    // Centres the 8 by 7 glyph. In a button 16 wide and 15 high the offset is 4 in both
    // directions.
    const int x = r.left + (r.right - r.left - 8) / 2, y = r.top + (r.bottom - r.top - 7) / 2;
    HDC src = CreateCompatibleDC(dc);
    HGDIOBJ oldSrc = SelectObject(src, m_hGlyphs);
    HBRUSH brush = CreateSolidBrush(color);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    // When a one-bit bitmap is copied to a colour DC, its 0 bits take the text colour and its 1
    // bits the background colour. Black and white keep them as pure 0 and 1, which the raster
    // operation needs to choose between the brush and the target.
    COLORREF oldText = SetTextColor(dc, RGB(0, 0, 0)), oldBk = SetBkColor(dc, RGB(255, 255, 255));
    BitBlt(dc, x, y, 8, 7, src, 8 * glyph, 0, kPaintWhereZero);
    SetTextColor(dc, oldText);
    SetBkColor(dc, oldBk);
    SelectObject(dc, oldBrush);
    DeleteObject(brush);
    SelectObject(src, oldSrc);
    DeleteDC(src);
}

// Draws one of the four frames of a face image into r, keeping the corners at their own size. Does
// nothing if the image is null or cannot be read.
void CTabStripCtrl::DrawButtonFace(HDC dc, const RECT& r, HBITMAP face, bool sideBySide, const RECT& m, int frame)
{
    BITMAP bm = {};
    if (!face || !GetObjectA(face, sizeof bm, &bm)) return;
    // A side-by-side bitmap of 64 by 20 has frames of 16 by 20, and frame 2 starts at x = 32.
    const int fw = sideBySide ? bm.bmWidth / 4 : bm.bmWidth, fh = sideBySide ? bm.bmHeight : bm.bmHeight / 4;
    const int sx = sideBySide ? frame * fw : 0, sy = sideBySide ? 0 : frame * fh;
    HDC src = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(src, face);
    int oldMode = SetStretchBltMode(dc, COLORONCOLOR);
    // Nine slices: corners as they are, edges and centre stretched.
    const int xs[4] = {0, m.left, fw - m.right, fw}, ys[4] = {0, m.top, fh - m.bottom, fh};
    const int xd[4] = {r.left, r.left + m.left, r.right - m.right, r.right};
    const int yd[4] = {r.top, r.top + m.top, r.bottom - m.bottom, r.bottom};
    // Slices without extent are skipped, such as the borders of a zero margin or the centre when
    // the button is smaller than its margins. StretchBlt would mirror the picture for a negative
    // size.
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            if (xs[i + 1] > xs[i] && ys[j + 1] > ys[j] && xd[i + 1] > xd[i] && yd[j + 1] > yd[j])
                StretchBlt(dc, xd[i], yd[j], xd[i + 1] - xd[i], yd[j + 1] - yd[j], src, sx + xs[i], sy + ys[j],
                           xs[i + 1] - xs[i], ys[j + 1] - ys[j], SRCCOPY);
    SetStretchBltMode(dc, oldMode);
    SelectObject(src, old);
    DeleteDC(src);
}

// Draws one tab in strip coordinates. Shapes 3 and 4 get their whole outline and a text; shapes 1
// and 2 are slivers and get only an edge. The test for three points also covers the fixed indexes
// used for the slivers.
void CTabStripCtrl::DrawTab(HDC dc, const TabStripItem& tab, int)
{
    const COLORREF line = GetSysColor(COLOR_BTNTEXT);
    if (tab.outline.size() < 3) return;
    std::vector<POINT> p;
    for (const TabPoint& t : tab.outline) p.push_back({t.x, t.y});
    HRGN region = CreatePolygonRgn(p.data(), static_cast<int>(p.size()), WINDING);
    HBRUSH face = CreateSolidBrush((tab.selected || tab.marked) ? kTabFaceSelected : kTabFace);
    FillRgn(dc, region, face);
    DeleteObject(face);
    DeleteObject(region);
    HPEN pen = CreatePen(PS_SOLID, 1, line);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    if (tab.shape >= 3) {
        // Polyline does not join the last point to the first, so that side of the outline stays
        // open.
        Polyline(dc, p.data(), static_cast<int>(p.size()));
    } else {
        // A sliver: its slanted side, doubled one pixel to the left unless it is the selected tab.
        const POINT* side = tab.shape == 1 ? &p[1] : &p[0];
        const int count = tab.shape == 1 ? 2 : 3;
        Polyline(dc, side, count);
        if (!tab.selected) {
            std::vector<POINT> left(side, side + count);
            for (POINT& q : left) --q.x;
            Polyline(dc, left.data(), count);
        }
    }
    SelectObject(dc, oldPen);
    DeleteObject(pen);
    if (tab.shape < 3) return;
    const int h = tab.box.bottom - tab.box.top;
    // The text is inset by half the tab's height on both sides. A box from x 100 to 180 with
    // height 20 leaves x 110 to 170 for the text.
    RECT text = {tab.box.left + h / 2, tab.box.top + 2, tab.box.right - h / 2, tab.box.bottom - 2};
    const bool strong = tab.selected || tab.marked;
    HGDIOBJ oldFont = SelectObject(dc, strong ? m_fontBold : m_fontNormal);
    SetTextColor(dc, GetSysColor(strong ? COLOR_WINDOWTEXT : COLOR_BTNTEXT));
    SetBkMode(dc, TRANSPARENT);
    ::DrawTextA(dc, tab.text.c_str(), -1, &text,
                DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX | (RightToLeft() ? DT_RTLREADING : 0));
    SelectObject(dc, oldFont);
}

// Paints the strip in an off-screen bitmap, always as if it were horizontal, then copies it to the
// window, turned if the strip is vertical. The later steps cover the earlier ones: unselected
// tabs, selected tab, buttons, base line, drop marker.
void CTabStripCtrl::OnPaint()
{
    PAINTSTRUCT ps;
    HDC target = ::BeginPaint(m_hWnd, &ps);
    SyncGeometry();
    const int L = m_model.length, H = m_model.thickness;
    if (L <= 0 || H <= 0) {
        ::EndPaint(m_hWnd, &ps);
        return;
    }
    // Without face image A the glyphs follow the system text colour at every paint, which replaces
    // colours given to SetGlyphColors.
    if (!m_hFaceA) {
        COLORREF text = GetSysColor(COLOR_BTNTEXT);
        SetGlyphColors(text, text, text, text);
    }
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = L;
    // A negative height makes row 0 the top row, which the turning loop below relies on when it
    // indexes the pixels.
    bi.bmiHeader.biHeight = -H;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP strip = CreateDIBSection(target, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC dc = CreateCompatibleDC(target);
    HGDIOBJ oldBitmap = SelectObject(dc, strip);
    Fill(dc, {0, 0, L, H}, kStripBack);
    const COLORREF line = GetSysColor(COLOR_BTNTEXT);

    // The selected tab is left for last so that it lies over its neighbours where the outlines
    // overlap.
    for (int i = 0; i < m_model.Count(); ++i) {
        const TabStripItem& t = *m_model.tabs[static_cast<size_t>(i)];
        if (t.shape >= 1 && t.shape <= 4 && !t.selected) DrawTab(dc, t, i);
    }
    if (const TabStripItem* s = GetTab(m_model.selected))
        if (s->shape >= 1 && s->shape <= 4) DrawTab(dc, *s, m_model.selected);

    if (m_model.ButtonCount() > 0) {
        TabRect g = m_model.GroupRect();
        HBRUSH frame = CreateSolidBrush(line);
        RECT gr = {g.left, g.top, g.right, g.bottom};
        FrameRect(dc, &gr, frame);
        DeleteObject(frame);
    }
    const bool rtl = RightToLeft();
    const bool atEnd = (m_model.style & kTabStripButtonsAtEnd) != 0;
    const int codes[5] = {kTabHitFirst, kTabHitPrevious, kTabHitNext, kTabHitLast, kTabHitExtra};
    const int glyphs[5] = {0, 1, 2, 3, 4}, glyphsRtl[5] = {2, 3, 4, 5, 1};
    for (int k = 0; k < 5; ++k) {
        int state = m_model.StateOf(codes[k]);
        if (state == kTabButtonAbsent) continue;
        TabRect b = m_model.ButtonRect(codes[k]);
        RECT r = {b.left, b.top, b.right, b.bottom};
        // Image B serves the next and last buttons, and the extra button when the buttons stand at
        // the end; right-to-left reading swaps the two images.
        bool useB;
        if (codes[k] == kTabHitExtra) useB = atEnd != rtl;
        else useB = (codes[k] == kTabHitNext || codes[k] == kTabHitLast) != rtl;
        HBITMAP face = useB ? m_hFaceB : m_hFaceA;
        if (!face) face = useB ? m_hFaceA : m_hFaceB;
        if (face) {
            // Margins and frame direction must come from the image really used, which may be the
            // fallback. The frame number is the button state minus 1.
            bool a = face == m_hFaceA;
            DrawButtonFace(dc, r, face, a ? m_bFramesSideBySideA : m_bFramesSideBySideB,
                           a ? m_rcMarginsA : m_rcMarginsB, state - 1);
        } else {
            DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | (state == kTabButtonPressed ? DFCS_PUSHED : 0));
        }
        DrawGlyph(dc, r, rtl ? glyphsRtl[k] : glyphs[k], m_crGlyph[std::min(std::max(state - 1, 0), 3)]);
    }

    // The base line on the document side, open under the selected tab.
    if (!m_model.tabs.empty()) {
        const int y = m_model.AtTop() ? H - 2 : 1;
        // The line starts after the buttons when they lead the strip and ends at the last tab.
        // With a start of 40, a selected tab from 100 to 160 and a last edge of 300, it covers 40
        // to 100 and 160 to 300. The std::max calls turn a reversed piece into an empty one.
        const int from = atEnd ? 0 : m_model.GroupWidth();
        const int to = m_model.tabs.back()->box.right;
        const TabStripItem* s = GetTab(m_model.selected);
        if (s && s->shape >= 1 && s->shape <= 4) {
            Fill(dc, {from, y, std::max(from, s->box.left), y + 1}, line);
            Fill(dc, {s->box.right, y, std::max(s->box.right, to), y + 1}, line);
        } else {
            Fill(dc, {from, y, std::max(from, to), y + 1}, line);
        }
    }
    // The drop marker while a tab is dragged.
    HCURSOR cursor = GetCursor();
    // The current cursor doubles as the sign that a drag is active: OnTimer sets the move or copy
    // cursor, and no marker appears under another one.
    if (m_nPressed >= 0 && m_model.dropTarget != kTabHitNothing && cursor &&
        (cursor == m_hMoveCursor || cursor == m_hCopyCursor)) {
        const int x = m_model.DropMarkerX();
        // Four rows 8, 6, 4 and 2 pixels wide form a triangle pointing down.
        for (int row = 0; row < 4; ++row) Fill(dc, {x + row, 1 + row, x + 8 - row, 2 + row}, line);
    }
    // GDI may batch its drawing. It must be finished before the loop below reads the bitmap's
    // memory directly.
    GdiFlush();
    if (!Vertical()) {
        BitBlt(target, 0, 0, L, H, dc, 0, 0, SRCCOPY);
    } else {
        // A quarter turn counter-clockwise: the strip's start at the window's bottom.
        BITMAPINFO wi = bi;
        wi.bmiHeader.biWidth = H;
        wi.bmiHeader.biHeight = -L;
        void* wbits = nullptr;
        HBITMAP turned = CreateDIBSection(target, &wi, DIB_RGB_COLORS, &wbits, nullptr, 0);
        if (turned && wbits && bits) {
            const uint32_t* s = static_cast<const uint32_t*>(bits);
            uint32_t* w = static_cast<uint32_t*>(wbits);
            // Source column sx becomes row L - 1 - sx, and source row sy becomes column sy. With L
            // = 200 and H = 24, the pixel (0, 5) goes to row 199, column 5, index 199 * 24 + 5 =
            // 4781. At 32 bits per pixel the rows have no padding, so the width serves as the row
            // length.
            for (int sy = 0; sy < H; ++sy)
                for (int sx = 0; sx < L; ++sx)
                    w[static_cast<size_t>(L - 1 - sx) * H + sy] = s[static_cast<size_t>(sy) * L + sx];
            HDC wdc = CreateCompatibleDC(target);
            HGDIOBJ old = SelectObject(wdc, turned);
            BitBlt(target, 0, 0, H, L, wdc, 0, 0, SRCCOPY);
            SelectObject(wdc, old);
            DeleteDC(wdc);
        }
        if (turned) DeleteObject(turned);
    }
    SelectObject(dc, oldBitmap);
    DeleteDC(dc);
    DeleteObject(strip);
    ::EndPaint(m_hWnd, &ps);
}

// ---- input ---------------------------------------------------------------------------------------

void CTabStripCtrl::PressAt(int hit, WPARAM keys, POINT)
{
    ::SetCapture(m_hWnd);
    // The capture taken above makes the button-up message arrive here even if the pointer has left
    // the window; OnLButtonUp releases it. From here on m_nPressed is a button code, a tab that
    // may be dragged, or kTabHitNothing.
    if (hit == kTabHitNothing) {
        m_nPressed = kTabHitNothing;
        return;
    }
    if (hit == kTabHitExtra) {
        m_nPressed = hit;
        m_model.SetState(hit, kTabButtonPressed);
        RecalcLayout(kTabLayoutKeep, m_model.selected);
        Redraw();
        return;
    }
    if (hit < 0) {
        m_nPressed = hit;
        m_model.SetState(hit, kTabButtonPressed);
        RecalcLayout(KindOfButton(hit), m_model.selected);
        Redraw();
        // The first step has just been made. The timer ticks about every 100 ms, but OnTimer waits
        // until 250 ms have passed since the last step, so the first repeat comes at about the
        // third tick.
        m_dwLastStep = GetTickCount();
        SetTimer(kRepeatTimer, 100);
        return;
    }
    const bool ctrl = (keys & MK_CONTROL) != 0;
    const uint32_t style = m_model.style;
    // A drag needs both the style and a cursor: plain for moving, with Ctrl for copying. At this
    // point the tab is only a candidate; dropTarget stays kTabHitNothing until the button has been
    // held for 300 ms, so a short click never moves a tab.
    if (((style & kTabStripDragMove) && !ctrl && m_hMoveCursor) ||
        ((style & kTabStripDragCopy) && ctrl && m_hCopyCursor)) {
        m_nPressed = hit;
        m_model.dropTarget = kTabHitNothing;
        SetTimer(kDragTimer, 300);
    } else {
        m_nPressed = kTabHitNothing;
    }
    // With multiple marking, Ctrl changes marks and sends no selection notice from here. Otherwise
    // the parent is told only if the selected index really changed, and before any notice about
    // marks.
    if ((style & kTabStripMultiMark) && ctrl) {
        UpdateMarks(hit, true, true);
    } else {
        int old = m_model.selected;
        SelectTab(hit, true, ctrl);
        if (m_model.selected != old) Notify(kTabNotifySelected, m_model.selected, {0, 0});
    }
    NotifyMarks();
}

void CTabStripCtrl::OnLButtonDown(WPARAM keys, POINT p)
{
    int hit = HitTest(p.x, p.y);
    // The parent hears of the click before PressAt changes the selection, so the notification
    // still describes the old state.
    Notify(NM_CLICK, hit, p);
    PressAt(hit, keys, p);
    Default();
}

void CTabStripCtrl::OnLButtonDblClk(WPARAM keys, POINT p)
{
    int hit = HitTest(p.x, p.y);
    PressAt(hit, keys, p);
    // PressAt may have begun a drag; it is cancelled because the second click is meant for
    // renaming.
    if (hit >= 0) {
        KillTimer(kDragTimer);
        m_nPressed = kTabHitNothing;
        m_model.dropTarget = kTabHitNothing;
        POINT now;
        GetCursorPos(&now);
        ::ScreenToClient(m_hWnd, &now);
        // Selecting the tab may have scrolled it, so the pointer is tested again and the rename
        // starts only if it is still over the same tab. BeginRename returns after the edit has
        // closed, so NM_DBLCLK follows the whole rename.
        if (HitTest(now.x, now.y) == hit) BeginRename(hit, true);
    }
    Notify(NM_DBLCLK, hit, p);
    Default();
}

void CTabStripCtrl::OnMouseMove(WPARAM keys, POINT p)
{
    // A leave request is used up once WM_MOUSELEAVE has been sent, so it is renewed at each move.
    TRACKMOUSEEVENT track = {sizeof track, TME_LEAVE, m_hWnd, 0};
    TrackMouseEvent(&track);
    POINT s = ToStrip(p);
    const int under = m_model.HitButton(s.x, s.y);
    bool changed = false;
    for (int code = kTabHitFirst; code >= kTabHitExtra; --code) {
        int state = m_model.StateOf(code);
        if (state == kTabButtonAbsent) continue;
        // A pressed button looks pressed only while the pointer is over it, which also pauses its
        // repeat, since OnTimer checks this state. A button becomes hot only when nothing is
        // pressed and the left button is up.
        int next = (m_nPressed == code && under == code)                                     ? kTabButtonPressed
                   : (under == code && m_nPressed == kTabHitNothing && !(keys & MK_LBUTTON)) ? kTabButtonHot
                                                                                             : kTabButtonNormal;
        if (next != state) {
            m_model.SetState(code, next);
            changed = true;
        }
    }
    // True only once the drag timer has set a drop target. Only the position along the strip
    // counts, so the pointer may stray above or below it.
    if (m_nPressed >= 0 && m_model.dropTarget != kTabHitNothing) {
        SyncGeometry();
        m_model.DragTo(s.x);
        AfterLayout();
        changed = true;
    }
    if (changed) Redraw();
}

void CTabStripCtrl::OnMouseLeave()
{
    for (int code = kTabHitFirst; code >= kTabHitExtra; --code) {
        int state = m_model.StateOf(code);
        // Other states are left as they are.
        if (state == kTabButtonPressed || state == kTabButtonHot) m_model.SetState(code, kTabButtonNormal);
    }
    KillTimer(kRepeatTimer);
    Redraw();
}

void CTabStripCtrl::OnLButtonUp(POINT)
{
    // Puts the buttons back to normal and stops the repeat timer, which a release needs just as a
    // leaving pointer does.
    OnMouseLeave();
    KillTimer(kDragTimer);
    if (m_nPressed >= 0 && m_model.dropTarget != kTabHitNothing) {
        HCURSOR cursor = GetCursor();
        const bool ctrl = GetKeyState(VK_CONTROL) < 0;
        // Both values are saved and cleared before the tab moves, because CopyTab and MoveTab
        // notify the parent, and messages handled meanwhile must not find a drag still running.
        const int from = m_nPressed, to = m_model.dropTarget;
        m_nPressed = m_model.dropTarget = kTabHitNothing;
        // The cursor and the Ctrl key must agree. If Ctrl changed after the last timer tick set
        // the cursor, nothing is moved or copied.
        if (cursor && cursor == m_hCopyCursor && ctrl) CopyTab(from, to, true);
        else if (cursor && cursor == m_hMoveCursor && !ctrl) MoveTab(from, to, true);
    }
    m_nPressed = m_model.dropTarget = kTabHitNothing;
    if (GetCapture() == m_hWnd) ReleaseCapture();
    Redraw();
}

void CTabStripCtrl::OnTimer(UINT_PTR id)
{
    if (id == kRepeatTimer) {
        for (int code : {kTabHitFirst, kTabHitPrevious, kTabHitNext, kTabHitLast}) {
            // A tick is ignored unless the button still looks pressed and 250 ms have passed. The
            // unsigned subtraction stays right when the tick count wraps to zero.
            if (m_model.StateOf(code) != kTabButtonPressed || GetTickCount() - m_dwLastStep < 250) continue;
            RecalcLayout(KindOfButton(code), m_model.selected);
            Redraw();
            m_dwLastStep = GetTickCount();
            break;
        }
        return;
    }
    if (id == kDragTimer) {
        KillTimer(kDragTimer);
        if (m_nPressed >= 0) {
            // The first tick, 300 ms after the press, turns the press into a drag with the tab's
            // own place as target. Later ticks keep the target that OnMouseMove has set.
            if (m_model.dropTarget == kTabHitNothing) m_model.dropTarget = m_nPressed;
            // From now on the timer runs quickly, so the cursor follows the Ctrl key even while
            // the mouse stands still.
            SetTimer(kDragTimer, 10);
            const bool ctrl = GetKeyState(VK_CONTROL) < 0;
            if ((m_model.style & kTabStripDragCopy) && ctrl && m_hCopyCursor) ::SetCursor(m_hCopyCursor);
            else if ((m_model.style & kTabStripDragMove) && !ctrl && m_hMoveCursor) ::SetCursor(m_hMoveCursor);
        } else {
            m_nPressed = kTabHitNothing;
            if (GetCapture() == m_hWnd) ReleaseCapture();
        }
        Redraw();
        return;
    }
    Default();
}

void CTabStripCtrl::OnSize(int width, int height)
{
    Default();
    // A size of zero, as when the frame is minimised, is skipped so that the tabs are not fitted
    // into nothing.
    if (width && height) RecalcLayout(kTabLayoutFit, m_model.selected);
}

// Takes part in the frame's WM_SIZEPARENT round: the strip keeps its thickness, takes one edge of
// the free rectangle and shrinks that rectangle for the next window. With top 0 and thickness 24,
// a strip at the top takes 0 to 24 and leaves top at 24.
LRESULT CTabStripCtrl::OnSizeParent(LPARAM lParam)
{
    AFX_SIZEPARENTPARAMS* p = RegisteredSizeParent(lParam);
    if (!p) return 0;
    RECT mine;
    ::GetWindowRect(m_hWnd, &mine);
    const uint32_t style = static_cast<uint32_t>(GetWindowLongA(m_hWnd, GWL_STYLE));
    const bool first = (style & kTabStripTopOrLeft) != 0;
    RECT r = p->rect;
    if (style & kTabStripVertical) {
        const int t = mine.right - mine.left;
        if (first) {
            r.right = r.left + t;
            p->rect.left += t;
        } else {
            r.left = r.right - t;
            p->rect.right -= t;
        }
    } else {
        const int t = mine.bottom - mine.top;
        if (first) {
            r.bottom = r.top + t;
            p->rect.top += t;
        } else {
            r.top = r.bottom - t;
            p->rect.bottom -= t;
        }
    }
    // DeferWindowPos may return a different handle, so the result must be stored for the windows
    // that follow. Without a batch the strip is placed at once.
    if (p->hDWP)
        p->hDWP = ::DeferWindowPos(p->hDWP, m_hWnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                                   SWP_NOZORDER | SWP_NOACTIVATE);
    else
        ::SetWindowPos(m_hWnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                       SWP_NOZORDER | SWP_NOACTIVATE);
    return 0;
}

// ---- renaming in place ---------------------------------------------------------------------------

void CTabStripCtrl::EndRename(bool commit)
{
    // Closes the edit and keeps or drops the new text; without an open edit it does nothing. The
    // edited tab is the selected one, since BeginRename accepts no other.
    if (!m_wndEdit.m_hWnd) return;
    TabStripItem* tab = m_model.selected >= 0 && m_model.selected < m_model.Count()
                            ? m_model.tabs[static_cast<size_t>(m_model.selected)].get()
                            : nullptr;
    if (tab) {
        if (commit) {
            char text[64] = {};
            ::GetWindowTextA(m_wndEdit.m_hWnd, text, sizeof text);
            tab->text = text;
        } else {
            // OnEditUpdate has written each change into the tab already, so cancelling must
            // restore the saved text.
            tab->text = m_strRenameOld;
        }
    }
    m_model.editOpen = false;
    // Clearing the edit's handle also ends the loop in BeginRename. The layout comes afterwards,
    // so the tab is fitted to its final text with no edit open.
    m_wndEdit.DestroyWindow();
    RecalcLayout(kTabLayoutFit, m_model.selected);
    Redraw();
}

// Runs on EN_UPDATE, after the text has changed but before the edit shows it. The tab takes the
// text at once, so the edit layout can resize the tab and the edit with it while the user types.
void CTabStripCtrl::OnEditUpdate()
{
    if (!m_wndEdit.m_hWnd || m_model.selected < 0 || m_model.selected >= m_model.Count()) return;
    char text[64] = {};
    ::GetWindowTextA(m_wndEdit.m_hWnd, text, sizeof text);
    m_model.tabs[static_cast<size_t>(m_model.selected)]->text = text;
    RecalcLayout(kTabLayoutEdit, m_model.selected);
    DWORD start = 0, end = 0;
    ::SendMessageA(m_wndEdit.m_hWnd, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    const DWORD length = static_cast<DWORD>(::GetWindowTextLengthA(m_wndEdit.m_hWnd));
    // Done only when the caret is at the end with nothing selected; otherwise moving the selection
    // would disturb editing in the middle of the text.
    if (start == end && end == length) {
        // Bring the whole text back into view after the edit grew.
        ::SendMessageA(m_wndEdit.m_hWnd, EM_SETSEL, 0, 0);
        ::SendMessageA(m_wndEdit.m_hWnd, EM_SCROLLCARET, 0, 0);
        ::SendMessageA(m_wndEdit.m_hWnd, EM_SETSEL, length, length);
        ::SendMessageA(m_wndEdit.m_hWnd, EM_SCROLLCARET, 0, 0);
    }
    Redraw();
}

// Edits the selected tab's text in place and returns when the edit has closed: 0 whether the text
// was kept or dropped, or a negative code if the rename could not start. It runs its own message
// loop, so the caller waits while other windows of the thread still get messages.
int CTabStripCtrl::BeginRename(int index, bool byMouse)
{
    if (index < 0 || index >= m_model.Count()) return -2;
    if (!(m_model.style & kTabStripRename)) return -3;
    if (index != m_model.selected) return -5;
    if (m_wndEdit.m_hWnd) return -6;
    if (Vertical()) return -10;
    TabStripItem& tab = *m_model.tabs[static_cast<size_t>(index)];
    RECT r = ToWindow(tab.textRect);
    const int height = m_model.textHeight;
    // Centres an edit of one text line in the tab. With a text rectangle 20 high and a text height
    // of 13, top moves down by 3 and bottom is 13 below it.
    if (height < r.bottom - r.top) {
        r.top += (r.bottom - r.top - height) / 2;
        r.bottom = r.top + height;
    }
    r.left += 2;
    if (!m_wndEdit.Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, r, this, kRenameEditId)) {
        if (byMouse) Notify(NM_OUTOFMEMORY, index, {0, 0});
        return -1;
    }
    ::SendMessageA(m_wndEdit.m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(m_fontBold), TRUE);
    ::SendMessageA(m_wndEdit.m_hWnd, EM_LIMITTEXT, 30, 0);
    // Saved before the edit is filled, because setting its text can raise EN_UPDATE, and
    // OnEditUpdate then writes to tab.text.
    m_strRenameOld = tab.text;
    ::SetWindowTextA(m_wndEdit.m_hWnd, tab.text.c_str());
    ::SetFocus(m_wndEdit.m_hWnd);
    ::SendMessageA(m_wndEdit.m_hWnd, EM_SETSEL, 0, -1);
    m_model.editOpen = true;
    // The press that led here captured the mouse for the strip; while that lasts, clicks would not
    // reach the edit.
    if (byMouse && GetCapture() == m_hWnd) ReleaseCapture();

    const HWND edit = m_wndEdit.m_hWnd;
    MSG msg;
    while (m_wndEdit.m_hWnd) {
        BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        if (got == 0) {
            // The thread is ending: the outer loop must see the quit message too.
            EndRename(false);
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (got == -1) break;
        if (msg.message == WM_KEYDOWN && msg.hwnd == edit && msg.wParam == VK_ESCAPE) {
            EndRename(false);
            break;
        }
        if (msg.message == WM_KEYDOWN && msg.hwnd == edit && msg.wParam == VK_RETURN) {
            // A non-zero answer from the parent refuses the new text: the edit stays open and the
            // key is dropped.
            if (Notify(kTabNotifyRename, m_model.selected, {0, 0})) continue;
            EndRename(true);
            break;
        }
        // Bit 29 is set while Alt is down, so Alt+F4 is swallowed and cannot close the window
        // during the rename.
        if (msg.message == WM_SYSKEYDOWN && msg.wParam == VK_F4 && (msg.lParam & (1 << 29))) continue;
        if (msg.message == WM_LBUTTONDOWN || msg.message == WM_NCLBUTTONDOWN) {
            if (msg.hwnd == edit) {
                DispatchMessageA(&msg);
                continue;
            }
            const bool onStrip = msg.hwnd == m_hWnd && msg.message == WM_LBUTTONDOWN;
            if (onStrip) {
                POINT p = {static_cast<short>(LOWORD(msg.lParam)), static_cast<short>(HIWORD(msg.lParam))};
                // A press on the tab being renamed, outside its edit, is ignored and editing goes
                // on.
                if (HitTest(p.x, p.y) == m_model.selected) continue;
            }
            if (Notify(kTabNotifyRename, m_model.selected, {0, 0})) continue;
            EndRename(true);
            // A press on the strip elsewhere and one in a non-client area go on; one anywhere
            // else only ended the rename.
            if (onStrip || msg.message == WM_NCLBUTTONDOWN) DispatchMessageA(&msg);
            break;
        }
        // Releases outside the edit are dropped, such as the one that ends the double click which
        // started the rename.
        if (msg.message == WM_LBUTTONUP) {
            if (msg.hwnd == edit) DispatchMessageA(&msg);
            continue;
        }
        if (msg.message == WM_LBUTTONDBLCLK || msg.message == WM_RBUTTONDOWN || msg.message == WM_RBUTTONUP) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return 0;
}

// ---- messages ------------------------------------------------------------------------------------

LRESULT CTabStripCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The casts to short keep the sign: with the mouse captured, coordinates left of or above the
    // window are negative.
    POINT p = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    switch (message) {
    case WM_PAINT: OnPaint(); return 0;
    // OnPaint covers the whole client area from its bitmap, so erasing first would only cause
    // flicker.
    case WM_ERASEBKGND: return 1;
    case WM_SIZE: OnSize(LOWORD(lParam), HIWORD(lParam)); return 0;
    case WM_SIZEPARENT: return OnSizeParent(lParam);
    case WM_LBUTTONDOWN: OnLButtonDown(wParam, p); return 0;
    case WM_LBUTTONDBLCLK: OnLButtonDblClk(wParam, p); return 0;
    case WM_LBUTTONUP: OnLButtonUp(p); return 0;
    case WM_MOUSEMOVE: OnMouseMove(wParam, p); return 0;
    case WM_MOUSELEAVE: OnMouseLeave(); return 0;
    case WM_RBUTTONDOWN: Notify(NM_RCLICK, HitTest(p.x, p.y), p); return Default();
    case WM_RBUTTONDBLCLK: Notify(NM_RDBLCLK, HitTest(p.x, p.y), p); return Default();
    case WM_TIMER: OnTimer(wParam); return 0;
    case WM_COMMAND:
        if (LOWORD(wParam) == kRenameEditId && HIWORD(wParam) == EN_UPDATE &&
            reinterpret_cast<HWND>(lParam) == m_wndEdit.m_hWnd)
            OnEditUpdate();
        return 0;
    case WM_NOTIFY: {
        // The tooltips ask the parent for the buttons' texts; only our own tooltip, on this thread.
        const NMHDR* h = reinterpret_cast<const NMHDR*>(lParam);
        // InSendMessage is false for a message sent from the same thread. The lParam is passed on
        // unchanged, so the parent fills in the text directly in the tooltip's structure.
        if (!::InSendMessage() && h && m_wndTip.m_hWnd && h->hwndFrom == m_wndTip.m_hWnd)
            return ::SendMessageA(::GetParent(m_hWnd), WM_NOTIFY, wParam, lParam);
        return 0;
    }
    default: return CWnd::WindowProc(message, wParam, lParam);
    }
}
