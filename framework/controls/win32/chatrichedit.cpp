#include "framework/controls/win32/chatrichedit.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "framework/controls/chattags.h"
#include "framework/controls/win32/bitmapdataobject.h"
#include "zel/zelutil.h"

namespace {

CRichEdit20Module g_richEdit20;

struct StreamSource {
    const uint8_t* data;
    size_t size;
    size_t at;
};

DWORD CALLBACK ReadStream(DWORD_PTR cookie, LPBYTE buffer, LONG wanted, LONG* got)
{
    StreamSource* s = reinterpret_cast<StreamSource*>(cookie);
    size_t n = s->size - s->at;
    if (n > static_cast<size_t>(wanted)) n = static_cast<size_t>(wanted);
    std::memcpy(buffer, s->data + s->at, n);
    s->at += n;
    *got = static_cast<LONG>(n);
    return 0;
}

}  // namespace

CRichEdit20Module::~CRichEdit20Module()
{
    if (m_hModule) FreeLibrary(m_hModule);
}

bool InitRichEdit()
{
    // Version 1 first, as the class library's own initialisation does; it stays loaded.
    static HMODULE version1 = LoadLibraryA("RICHED32.DLL");
    if (!version1) return false;
    if (!g_richEdit20.m_hModule) g_richEdit20.m_hModule = LoadLibraryA("RICHED20.DLL");
    return g_richEdit20.m_hModule != nullptr;
}

CChatRichEdit::CChatRichEdit() : m_nMaxTextSize(2000), m_font(nullptr), m_bLinkEnabled(1) {}

CChatRichEdit::~CChatRichEdit()
{
    m_mapLinks.clear();
    if (m_hWnd && ::IsWindow(m_hWnd)) DestroyWindow();
    if (m_font) DeleteObject(m_font);
}

void CChatRichEdit::EnableAutoUrlDetect(bool on)
{
    SendMessage(EM_AUTOURLDETECT, on ? TRUE : FALSE, 0);
}

bool CChatRichEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    if (!InitRichEdit()) return false;
    return CreateControl("RichEdit20A", "", style, rect, parent, id) != FALSE;
}

void CChatRichEdit::SetDefaultFont()
{
    HFONT font = CreateFontA(-12, 0, 0, 0, 400, FALSE, FALSE, FALSE, 134, 3, 2, 1, 2, "宋体");
    if (!font) return;
    if (m_font) DeleteObject(m_font);
    m_font = font;
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_font), TRUE);
}

void CChatRichEdit::AppendTaggedText(const std::string& text)
{
    m_Scrollback.Check(TextLength());
    if (const int64_t front = m_Scrollback.TakeTrim()) RemoveFront(static_cast<LONG>(front));
    const LONG start = TextLength();
    LRESULT before = SendMessage(EM_GETLINECOUNT);
    for (const std::string& piece : SplitChatPieces(text)) AppendTagged(piece);
    m_Scrollback.Appended(TextLength() - start);
    LRESULT after = SendMessage(EM_GETLINECOUNT);
    uint32_t flags = 0;
    if (GetWindowsVersionFlags(&flags) && flags < 16) SendMessage(EM_LINESCROLL, 0, after - before);
    else SendMessage(WM_VSCROLL, SB_BOTTOM, 0);
}

LONG CChatRichEdit::TextLength()
{
    GETTEXTLENGTHEX query = {GTL_NUMCHARS | GTL_PRECISE, 1200};
    return static_cast<LONG>(SendMessage(EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&query), 0));
}

void CChatRichEdit::MoveCaretToEnd()
{
    LONG end = TextLength();
    CHARRANGE range = {end, end};
    SendMessage(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
}

void CChatRichEdit::RemoveFront(LONG characters)
{
    // The chat is read-only to the user; the control takes the change only with that lifted.
    const bool readOnly = (::GetWindowLongA(m_hWnd, GWL_STYLE) & ES_READONLY) != 0;
    if (readOnly) SendMessage(EM_SETREADONLY, FALSE);
    CHARRANGE front = {0, characters};
    SendMessage(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&front));
    SendMessage(EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(""));
    if (readOnly) SendMessage(EM_SETREADONLY, TRUE);
}

void CChatRichEdit::InsertPlainText(const std::string& text)
{
    int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (n <= 0) return;
    std::vector<wchar_t> wide(static_cast<size_t>(n));
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
    StreamSource source = {reinterpret_cast<const uint8_t*>(wide.data()), wide.size() * sizeof(wchar_t), 0};
    EDITSTREAM stream = {};
    stream.dwCookie = reinterpret_cast<DWORD_PTR>(&source);
    stream.pfnCallback = &ReadStream;
    SendMessage(EM_STREAMIN, SF_TEXT | SF_UNICODE | SFF_SELECTION, reinterpret_cast<LPARAM>(&stream));
}

void CChatRichEdit::AppendTagged(const std::string& piece)
{
    if (piece.empty()) return;
    ChatLinkRecord record;
    std::memset(&record, 0, sizeof record);
    record.format.cbSize = sizeof record.format;
    SendMessage(EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&record.format));
    record.format.cbSize = sizeof record.format;
    record.format.dwMask =
        CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_LINK | CFM_CHARSET | CFM_FACE | CFM_COLOR | CFM_SIZE;
    record.format.dwEffects &= ~static_cast<DWORD>(CFE_BOLD | CFE_ITALIC | CFE_UNDERLINE | CFE_LINK | CFE_AUTOCOLOR);
    record.format.bCharSet = 134;

    std::string tag, text;
    if (SplitChatTag(piece, &tag, &text)) ParseTag(tag, record);

    MoveCaretToEnd();
    CHARRANGE range = {};
    SendMessage(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&range));
    const LONG start = range.cpMax;
    InsertPlainText(text);
    if (record.format.dwEffects & CFE_LINK) m_mapLinks[text] = record;
    MoveCaretToEnd();
    SendMessage(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&range));
    CHARRANGE inserted = {start, range.cpMax};
    SendMessage(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&inserted));
    SendMessage(EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&record.format));
    SendMessage(EM_HIDESELECTION, TRUE, 0);
}

void CChatRichEdit::ParseTag(const std::string& tag, ChatLinkRecord& record)
{
    ChatTagFormat f;
    ParseChatTag(tag, m_nMaxTextSize, m_bLinkEnabled != 0, &f);
    record.format.yHeight = f.height;
    record.format.crTextColor = f.color;
    static_assert(sizeof f.face == sizeof record.format.szFaceName, "face names of 32 bytes");
    std::memcpy(record.format.szFaceName, f.face, sizeof f.face);
    std::memcpy(record.target, f.link, sizeof record.target);
    record.signedOpen = f.signedOpen;
    if (f.effects & kChatUnderline) record.format.dwEffects |= CFE_UNDERLINE;
    if (f.effects & kChatBold) record.format.dwEffects |= CFE_BOLD;
    if (f.effects & kChatItalic) record.format.dwEffects |= CFE_ITALIC;
    if (f.effects & kChatLink) record.format.dwEffects |= CFE_LINK;
    if (f.faceNumber != kChatNoFace) InsertFace(f.faceNumber);
}

void CChatRichEdit::InsertFace(int number)
{
    char name[MAX_PATH + 16];
    std::snprintf(name, sizeof name, "%s%d.bmp", m_strFaceFolder.c_str(), number);
    DWORD attributes = GetFileAttributesA(name);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return;
    HBITMAP bitmap = static_cast<HBITMAP>(LoadImageA(nullptr, name, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    if (!bitmap) return;
    MoveCaretToEnd();
    IRichEditOle* ole = GetIRichEditOle();
    InsertBitmapObject(ole, bitmap);
    if (ole) ole->Release();
}

std::string CChatRichEdit::FindLink(const std::string& linkText, int* extra) const
{
    auto it = m_mapLinks.find(linkText);
    if (it == m_mapLinks.end()) return std::string();
    if (extra) *extra = it->second.signedOpen;
    return std::string(it->second.target, strnlen(it->second.target, sizeof it->second.target));
}
