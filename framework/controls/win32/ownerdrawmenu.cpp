/*
 * Builds menus whose items the program draws itself, with a heap record per item for its text,
 * flags, id and optional image. The record's address is handed to Windows as the item's data, so
 * measuring gets it back from the system. The records are held in menu order, and a position in
 * the menu serves as an index into them, so adding and removing must change both together. Popups
 * are objects of the same class, owned by the menu that holds them and found again through their
 * handles. Loading from a resource creates the whole tree; commands are then sought through it
 * depth first.
 */
#include "framework/controls/win32/ownerdrawmenu.h"

#include <algorithm>
#include <cstring>

#include "framework/controls/menulayout.h"
#include "winlib/winthread.h"
#include "winlib/wnd.h"

namespace {

// Converts from the system ANSI code page; null, empty or unconvertible text gives an empty
// string.
std::wstring Wide(const char* text)
{
    if (!text || !*text) return std::wstring();
    // The length includes the terminating null, so "abc" gives 4 and the string is made 3 long;
    // the second call then writes its null onto the string's own terminator.
    int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (n <= 1) return std::wstring();
    std::wstring w(static_cast<size_t>(n - 1), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, &w[0], n);
    return w;
}

// The device context that menus are measured with: the main window's, or the screen's.
HWND MeasuringWindow()
{
    CWinThread* thread = AfxGetThread();
    return thread && thread->m_pMainWnd ? thread->m_pMainWnd->m_hWnd : nullptr;
}

// The index of a command in a toolbar resource (its buttons without the separators), or -1.
int ToolbarIndexOf(int resource, UINT_PTR id)
{
    HMODULE module = GetModuleHandleA(nullptr);
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(resource), MAKEINTRESOURCEA(241));
    HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
    const uint8_t* data = loaded ? static_cast<const uint8_t*>(LockResource(loaded)) : nullptr;
    DWORD size = found ? SizeofResource(module, found) : 0;
    if (!data || size < 8) return -1;
    // Joins two bytes, low one first, so the data needs no alignment.
    auto word = [data](size_t at) { return static_cast<UINT>(data[at] | (data[at + 1] << 8)); };
    UINT count = word(6);
    int index = 0;
    // The bound asks that both bytes of the entry lie inside the resource, whatever count it
    // claims: with 12 bytes, entries 0 (bytes 8 and 9) and 1 (bytes 10 and 11) are read and entry
    // 2 is not.
    for (UINT i = 0; i < count && 8 + 2 * i + 1 < size; ++i) {
        UINT item = word(8 + 2 * i);
        // A zero entry is a separator and has no picture in the bitmap, so it doesn't advance the
        // index: for entries 100, 0, 101 the command 101 has index 1.
        if (item == 0) continue;
        if (item == id) return index;
        ++index;
    }
    return -1;
}

}  // namespace

// Returns 0 for Win32s, 1 for the Windows 95 line, 2 for NT before version 4 and 3 for NT from
// version 4 on. A failed query counts as 2. The answer is worked out once and kept.
int QueryWindowsFamily()
{
    static const int family = [] {
        OSVERSIONINFOA v = {};
        v.dwOSVersionInfoSize = sizeof v;
        if (!GetVersionExA(&v)) return 2;
        if (v.dwPlatformId == VER_PLATFORM_WIN32s) return 0;
        if (v.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS) return 1;
        return v.dwMajorVersion < 4 ? 2 : 3;
    }();
    return family;
}

bool IsModernShell()
{
    int f = QueryWindowsFamily();
    return f == 1 || f == 3;
}

COwnerDrawMenu::COwnerDrawMenu()
    : m_nImageWidth(16), m_nImageHeight(15), m_crBitmapBack(RGB(192, 192, 192)), m_bUseBitmapBack(0), m_bGrayImages(0),
      m_pCheckImages(nullptr), m_bCheckImagesShared(0), m_nCheckedImage(-1), m_nUncheckedImage(-1), m_bIconHandles(0),
      m_nBoldItem(0), m_crDisabledText(RGB(128, 128, 128))
{
}

COwnerDrawMenu::~COwnerDrawMenu()
{
    DestroyAll();
}

// Deletes the popups' objects, the records and the check images, then the menu itself. Popups that
// are not of this class fail the cast, and deleting null does nothing. The pointers and lists are
// cleared as it goes, so the destructor can run this again after an explicit call.
BOOL COwnerDrawMenu::DestroyAll()
{
    for (auto it = m_popups.rbegin(); it != m_popups.rend(); ++it)
        delete dynamic_cast<COwnerDrawMenu*>(CMenu::FromHandle(*it));
    m_popups.clear();
    for (COwnerDrawMenuItem* record : m_items) delete record;
    m_items.clear();
    // Popups loaded from a resource borrow their parent's list and are marked as sharing it;
    // without the mark the same list would be deleted several times.
    if (m_pCheckImages && !m_bCheckImagesShared) delete m_pCheckImages;
    m_pCheckImages = nullptr;
    return DestroyMenu();
}

BOOL COwnerDrawMenu::LoadFromResource(UINT id)
{
    return LoadFromResource(MAKEINTRESOURCEA(static_cast<WORD>(id)));
}

// Builds the menu tree from a menu template. It fails if the object already has a menu, if the
// resource is absent or if the template can't be parsed.
BOOL COwnerDrawMenu::LoadFromResource(const char* name)
{
    HMODULE module = GetModuleHandleA(nullptr);
    HRSRC found = FindResourceA(module, name, MAKEINTRESOURCEA(4));
    HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
    const uint8_t* data = loaded ? static_cast<const uint8_t*>(LockResource(loaded)) : nullptr;
    if (!data || m_hMenu) return FALSE;
    std::vector<MenuTemplateItem> items;
    if (!ParseMenuTemplate(data, SizeofResource(module, found), items) || !CreateMenu()) return FALSE;
    struct Level {
        COwnerDrawMenu* menu;
        bool end;
    };
    // The stack holds the open menus from the bar down to the popup being filled. The end mark of
    // a level says that its last item has been read.
    std::vector<Level> levels = {{this, false}};
    for (const MenuTemplateItem& item : items) {
        if (levels.empty()) break;
        const UINT flags = item.flags & ~static_cast<UINT>(kMenuFlagEnd);
        const bool end = (item.flags & kMenuFlagEnd) != 0;
        std::wstring text(item.text.begin(), item.text.end());
        COwnerDrawMenu* current = levels.back().menu;
        if (flags & MF_POPUP) {
            // A popup that is the last item of its level marks that level now, before its own
            // items are read. If the bar holds a single popup with Open and Exit, the bar is
            // marked here, Exit marks the popup, and the loop below then closes both.
            if (end) levels.back().end = true;
            COwnerDrawMenu* child = new COwnerDrawMenu;
            child->m_pCheckImages = m_pCheckImages;
            child->m_nCheckedImage = m_nCheckedImage;
            child->m_nUncheckedImage = m_nUncheckedImage;
            child->m_bCheckImagesShared = 1;
            // The popup's handle must exist before the item is appended, because it serves as the
            // item's id, and an id of zero would make a separator.
            child->CreatePopupMenu();
            current->AppendItemW(flags, reinterpret_cast<UINT_PTR>(child->m_hMenu), text, -1);
            levels.push_back({child, false});
            continue;
        }
        current->AppendItemW(flags, item.id, text, -1);
        if (end) levels.back().end = true;
        // One item can close several levels at once. A level's shortcuts are aligned when it
        // closes, since that needs the texts of all its items.
        while (!levels.empty() && levels.back().end) {
            levels.back().menu->AlignShortcuts();
            levels.pop_back();
        }
    }
    // The bar itself shows plain texts; only the popups' items are drawn by the program.
    for (size_t i = 0; i < m_items.size(); ++i) {
        // The records of the bar stay in place after the switch to plain text, so positions still
        // match; their flags lose the owner-draw bit along with the menu items.
        COwnerDrawMenuItem* r = m_items[i];
        UINT flags = (r->m_nFlags & MF_POPUP) ? (MF_BYPOSITION | MF_POPUP) : (MF_BYPOSITION | MF_STRING);
        ModifyMenuW(m_hMenu, static_cast<UINT>(i), flags, r->m_nId, r->m_strText.c_str());
        r->m_nFlags = flags;
    }
    return TRUE;
}

COwnerDrawMenu* COwnerDrawMenu::GetSubMenuObject(int position) const
{
    HMENU sub = m_hMenu ? ::GetSubMenu(m_hMenu, position) : nullptr;
    return sub ? dynamic_cast<COwnerDrawMenu*>(CMenu::FromHandle(sub)) : nullptr;
}

// Gives the record an image list of its own. The source is an icon handle when m_bIconHandles is
// set, otherwise the id shared by a toolbar resource and its bitmap. The record is first marked as
// having no image, so each early return leaves it that way.
void COwnerDrawMenu::GiveImage(COwnerDrawMenuItem* record, UINT_PTR id, int imageSource)
{
    record->m_nImageSource = -1;
    record->m_nImageIndex = -1;
    if (imageSource < 0) return;
    // An icon makes a list of one image, hence index 0. For a toolbar the whole bitmap strip goes
    // into the list and the button's index picks the picture; a command that isn't on the toolbar
    // gets no image.
    int index = m_bIconHandles ? 0 : ToolbarIndexOf(imageSource, id);
    if (index < 0) return;
    if (!record->m_imageList.Create(m_nImageWidth, m_nImageHeight, ILC_COLOR24 | ILC_MASK, 1, 1)) return;
    int added = -1;
    if (m_bIconHandles) {
        added = ImageList_AddIcon(record->m_imageList, reinterpret_cast<HICON>(static_cast<INT_PTR>(imageSource)));
    } else {
        HBITMAP bitmap = static_cast<HBITMAP>(
            LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(imageSource), IMAGE_BITMAP, 0, 0, 0));
        BITMAP bm = {};
        // Bitmaps of 16 colours or fewer are loaded again with their greys mapped to the system's
        // 3D colours, so that they match the user's colour scheme.
        if (bitmap && GetObjectA(bitmap, sizeof bm, &bm) && bm.bmBitsPixel <= 4) {
            DeleteObject(bitmap);
            bitmap = static_cast<HBITMAP>(LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(imageSource),
                                                     IMAGE_BITMAP, 0, 0, LR_LOADMAP3DCOLORS));
        }
        if (bitmap) {
            COLORREF mask = m_bUseBitmapBack ? m_crBitmapBack : GetSysColor(COLOR_BTNFACE);
            added = ImageList_AddMasked(record->m_imageList, bitmap, mask);
            // The image list keeps its own copy of the pixels, so the bitmap can go.
            DeleteObject(bitmap);
        }
    }
    // The strip may hold fewer pictures than the toolbar has buttons: 80 pixels at a width of 16
    // make 5 images, so index 5 is refused and the list dropped.
    if (added < 0 || index >= ImageList_GetImageCount(record->m_imageList)) {
        record->m_imageList.DeleteImageList();
        return;
    }
    record->m_nImageIndex = index;
    record->m_nImageSource = imageSource;
}

BOOL COwnerDrawMenu::AppendItem(UINT flags, UINT_PTR id, const char* text, int imageSource)
{
    return AppendItemW(flags, id, Wide(text), imageSource);
}

// An id of zero makes a separator whatever flags were passed. For a popup the id is its menu
// handle, which is also noted in m_popups so that DestroyAll can delete its object.
BOOL COwnerDrawMenu::AppendItemW(UINT flags, UINT_PTR id, const std::wstring& text, int imageSource)
{
    if (!m_hMenu) return FALSE;
    if (id == 0) flags = MF_SEPARATOR | MF_OWNERDRAW | (flags & MF_BYPOSITION);
    else flags |= MF_OWNERDRAW;
    if (flags & MF_POPUP) m_popups.push_back(reinterpret_cast<HMENU>(id));
    COwnerDrawMenuItem* record = new COwnerDrawMenuItem;
    record->m_strText = text;
    m_items.push_back(record);
    GiveImage(record, id, imageSource);
    record->m_nFlags = flags;
    record->m_nId = id;
    // With the owner-draw flag Windows stores this pointer as item data instead of reading it as
    // text, so the record must live as long as the item.
    return AppendMenuW(m_hMenu, flags, id, reinterpret_cast<LPCWSTR>(record));
}

BOOL COwnerDrawMenu::InsertItem(UINT positionOrId, UINT flags, UINT_PTR newId, const char* text, int imageSource)
{
    // By command, the new item goes in front of the item found, in whichever popup holds it; the
    // call is passed on to that popup with a position.
    if (!(flags & MF_BYPOSITION)) {
        int position = -1;
        COwnerDrawMenu* holder = FindCommand(positionOrId, &position);
        if (!holder) return FALSE;
        return holder->InsertItemW(position, flags | MF_BYPOSITION, newId, Wide(text), imageSource);
    }
    return InsertItemW(static_cast<int>(positionOrId), flags, newId, Wide(text), imageSource);
}

BOOL COwnerDrawMenu::InsertItemW(int position, UINT flags, UINT_PTR newId, const std::wstring& text, int imageSource)
{
    if (!m_hMenu) return FALSE;
    if (newId == 0) flags = MF_BYPOSITION | MF_SEPARATOR | MF_OWNERDRAW;
    else flags |= MF_OWNERDRAW | MF_BYPOSITION;
    const int count = static_cast<int>(m_items.size());
    // A position out of range means the end: with 4 items, -1 and 9 both become 4.
    if (position < 0 || position > count) position = count;
    if (flags & MF_POPUP) {
        // The position counts all items but m_popups holds popups alone, so it is capped:
        // inserting at position 5 with two popups noted puts the handle at index 2.
        size_t at = std::min(m_popups.size(), static_cast<size_t>(position));
        m_popups.insert(m_popups.begin() + static_cast<long>(at), reinterpret_cast<HMENU>(newId));
    }
    COwnerDrawMenuItem* record = new COwnerDrawMenuItem;
    record->m_strText = text;
    m_items.insert(m_items.begin() + position, record);
    GiveImage(record, newId, imageSource);
    record->m_nFlags = flags;
    record->m_nId = newId;
    return InsertMenuW(m_hMenu, static_cast<UINT>(position), flags, newId, reinterpret_cast<LPCWSTR>(record));
}

void COwnerDrawMenu::RemoveAllItems()
{
    if (!m_hMenu) return;
    // Runs from the last item to the first, so a removal doesn't shift the positions still to be
    // visited.
    for (int i = ::GetMenuItemCount(m_hMenu) - 1; i >= 0; --i) RemoveItem(static_cast<UINT>(i), MF_BYPOSITION);
}

// Removes an item with its record and, for a popup, the popup's object and contents. By command it
// first finds the menu that holds the item and repeats the call there by position.
BOOL COwnerDrawMenu::RemoveItem(UINT positionOrId, UINT flags)
{
    if (!m_hMenu) return FALSE;
    if (!(flags & MF_BYPOSITION)) {
        int position = -1;
        COwnerDrawMenu* holder = FindCommand(positionOrId, &position);
        if (holder) return holder->RemoveItem(static_cast<UINT>(position), MF_BYPOSITION);
        return ::RemoveMenu(m_hMenu, positionOrId, MF_BYCOMMAND);
    }
    const int position = static_cast<int>(positionOrId);
    UINT state = ::GetMenuState(m_hMenu, positionOrId, MF_BYPOSITION);
    if (state == static_cast<UINT>(-1)) return FALSE;
    HMENU sub = ::GetSubMenu(m_hMenu, position);
    COwnerDrawMenu* child = nullptr;
    // Popups must be tested before the separator flag. For a popup GetMenuState puts the item
    // count in the high byte, so one with 8 items gives 0x800, the same bit as MF_SEPARATOR.
    if (sub) {
        m_popups.erase(std::remove(m_popups.begin(), m_popups.end(), sub), m_popups.end());
        child = dynamic_cast<COwnerDrawMenu*>(CMenu::FromHandle(sub));
        if (child) child->RemoveAllItems();
        for (auto it = m_items.rbegin(); it != m_items.rend(); ++it) {
            if ((*it)->m_nId == reinterpret_cast<UINT_PTR>(sub)) {
                delete *it;
                // Turns the reverse iterator into a forward one for the same element; its plain
                // base() would point one past it.
                m_items.erase(std::next(it).base());
                break;
            }
        }
    } else if (!(state & MF_SEPARATOR)) {
        UINT id = ::GetMenuItemID(m_hMenu, position);
        for (auto it = m_items.begin(); it != m_items.end(); ++it) {
            if ((*it)->m_nId == id) {
                delete *it;
                m_items.erase(it);
                break;
            }
        }
    } else if (position < static_cast<int>(m_items.size())) {
        delete m_items[static_cast<size_t>(position)];
        m_items.erase(m_items.begin() + position);
    }
    // Out of the menu first, so that no item refers to a popup that is gone.
    BOOL removed = ::RemoveMenu(m_hMenu, positionOrId, MF_BYPOSITION);
    // RemoveMenu detaches a popup without destroying it; the object's destructor does that. For a
    // command or separator this is null.
    delete child;
    return removed;
}

// Changes the text in the record alone; the menu item keeps pointing to the same record. By
// command, the first match in the tree is changed.
BOOL COwnerDrawMenu::SetItemText(UINT positionOrId, const char* text, UINT flags)
{
    if (flags & MF_BYPOSITION) {
        if (positionOrId >= m_items.size()) return FALSE;
        m_items[positionOrId]->m_strText = Wide(text);
        return TRUE;
    }
    int position = -1;
    COwnerDrawMenu* holder = FindCommand(positionOrId, &position);
    if (!holder || position < 0 || position >= static_cast<int>(holder->m_items.size())) return FALSE;
    holder->m_items[static_cast<size_t>(position)]->m_strText = Wide(text);
    return TRUE;
}

// Gives a new image, and a new text unless it is null, to the records found under the command
// throughout the tree. Null images take the picture away.
BOOL COwnerDrawMenu::SetItemImage(const char* text, UINT id, HIMAGELIST images, int index)
{
    if (!m_hMenu) return FALSE;
    std::vector<std::pair<HMENU, int>> done;
    COwnerDrawMenuItem* last = nullptr;
    int position = -1;
    for (COwnerDrawMenu* holder = FindCommand(id, &position); holder; holder = FindNextCommand(id, &position, done)) {
        // Notes the place just handled so that the next search skips it; otherwise the same first
        // match would come back without end.
        done.push_back({holder->m_hMenu, position});
        if (position >= static_cast<int>(holder->m_items.size())) continue;
        COwnerDrawMenuItem* r = holder->m_items[static_cast<size_t>(position)];
        if (text) r->m_strText = Wide(text);
        r->m_imageList.DeleteImageList();
        r->m_nImageIndex = r->m_nImageSource = -1;
        if (images) {
            int cx = 0, cy = 0;
            ImageList_GetIconSize(images, &cx, &cy);
            // The picture is copied by way of a temporary icon into a list of one image, so the
            // record doesn't depend on the caller's list and its index is 0.
            HICON icon = ImageList_GetIcon(images, index, ILD_NORMAL);
            if (icon && r->m_imageList.Create(cx, cy, ILC_COLOR32 | ILC_MASK, 1, 0) &&
                ImageList_AddIcon(r->m_imageList, icon) >= 0) {
                r->m_nImageIndex = 0;
                r->m_nImageSource = 0;
            }
            if (icon) DestroyIcon(icon);
        }
        // The position flag is dropped because the flags are combined with MF_BYCOMMAND in the
        // call at the end.
        r->m_nFlags = (r->m_nFlags & ~static_cast<UINT>(MF_BYPOSITION)) | MF_OWNERDRAW;
        r->m_nId = id;
        last = r;
    }
    if (!last) {
        last = new COwnerDrawMenuItem;
        last->m_strText = Wide(text);
        last->m_nFlags = MF_OWNERDRAW;
        last->m_nId = id;
        m_items.push_back(last);
    }
    return ModifyMenuW(m_hMenu, id, MF_BYCOMMAND | last->m_nFlags, id, reinterpret_cast<LPCWSTR>(last));
}

// Searches depth first in menu order and returns the menu that holds the command, with its
// position there. Popups are searched but don't match themselves. Places listed in done are passed
// over; position is written on a hit alone.
COwnerDrawMenu* COwnerDrawMenu::FindIn(UINT id, int* position, const std::vector<std::pair<HMENU, int>>* done)
{
    if (!m_hMenu) return nullptr;
    const int n = ::GetMenuItemCount(m_hMenu);
    for (int i = 0; i < n; ++i) {
        HMENU sub = ::GetSubMenu(m_hMenu, i);
        if (sub) {
            COwnerDrawMenu* child = dynamic_cast<COwnerDrawMenu*>(CMenu::FromHandle(sub));
            COwnerDrawMenu* found = child ? child->FindIn(id, position, done) : nullptr;
            if (found) return found;
            continue;
        }
        if (::GetMenuItemID(m_hMenu, i) != id) continue;
        if (done && std::find(done->begin(), done->end(), std::make_pair(m_hMenu, i)) != done->end()) continue;
        *position = i;
        return this;
    }
    return nullptr;
}

COwnerDrawMenu* COwnerDrawMenu::FindCommand(UINT id, int* position)
{
    int p = -1;
    COwnerDrawMenu* found = FindIn(id, &p, nullptr);
    if (position) *position = found ? p : -1;
    return found;
}

COwnerDrawMenu* COwnerDrawMenu::FindNextCommand(UINT id, int* position, const std::vector<std::pair<HMENU, int>>& done)
{
    int p = -1;
    COwnerDrawMenu* found = FindIn(id, &p, &done);
    if (position) *position = found ? p : -1;
    return found;
}

// Rewrites the texts of this level so that their shortcuts line up, measuring with the menu font
// that MeasureItem uses on the newer shells.
void COwnerDrawMenu::AlignShortcuts()
{
    HWND window = MeasuringWindow();
    HDC dc = ::GetDC(window);
    HFONT font = CreateMenuFont(false);
    HGDIOBJ old = SelectObject(dc, font);
    std::vector<std::u16string> texts;
    for (COwnerDrawMenuItem* r : m_items) texts.push_back(std::u16string(r->m_strText.begin(), r->m_strText.end()));
    AlignShortcutTexts(texts, [dc](const std::u16string& t) {
        SIZE size = {};
        // The cast holds because wchar_t has 16 bits on Windows, as char16_t does.
        GetTextExtentPoint32W(dc, reinterpret_cast<const wchar_t*>(t.c_str()), static_cast<int>(t.size()), &size);
        return static_cast<int32_t>(size.cx);
    });
    for (size_t i = 0; i < m_items.size(); ++i) m_items[i]->m_strText.assign(texts[i].begin(), texts[i].end());
    // The font has to be out of the device context before it can be deleted.
    SelectObject(dc, old);
    DeleteObject(font);
    ::ReleaseDC(window, dc);
}

// Answers Windows' question for an item's size. The item data is the record passed when the item
// was added; a null record is measured as a separator.
void COwnerDrawMenu::MeasureItem(MEASUREITEMSTRUCT* m)
{
    const COwnerDrawMenuItem* r = reinterpret_cast<const COwnerDrawMenuItem*>(m->itemData);
    const int menuHeight = GetSystemMetrics(SM_CYMENU);
    if (!r || (r->m_nFlags & MF_SEPARATOR)) {
        MenuSize s = MeasureMenuItem(true, 0, m_nImageWidth, m_nImageHeight, menuHeight);
        m->itemWidth = static_cast<UINT>(s.width);
        m->itemHeight = static_cast<UINT>(s.height);
        return;
    }
    HWND window = MeasuringWindow();
    HDC dc = ::GetDC(window);
    HFONT font = nullptr;
    HGDIOBJ old = nullptr;
    // On the older families no font is selected, and the text is measured with the one the device
    // context already has.
    if (IsModernShell()) {
        font = CreateMenuFont(false);
        old = SelectObject(dc, font);
    }
    SIZE size = {};
    GetTextExtentPoint32W(dc, r->m_strText.c_str(), static_cast<int>(r->m_strText.size()), &size);
    if (font) {
        SelectObject(dc, old);
        DeleteObject(font);
    }
    ::ReleaseDC(window, dc);
    MenuSize s = MeasureMenuItem(false, size.cx, m_nImageWidth, m_nImageHeight, menuHeight);
    m->itemWidth = static_cast<UINT>(s.width);
    m->itemHeight = static_cast<UINT>(s.height);
}
