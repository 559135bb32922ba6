// The chat's read-only rich text: each line arrives as tagged text (pieces introduced by tags in
// angle brackets); every piece is appended at the end in the format its tag gives, face pictures
// go in as static OLE pictures, and link texts are remembered with their targets. Text is always
// appended as plain data: no piece is ever read as rich text format.
#pragma once
#include <windows.h>
#include <richedit.h>

#include <cstdint>
#include <map>
#include <string>

#include "framework/chatlines.h"
#include "winlib/richeditctrl.h"

// Loads the rich edit libraries once per process (RICHED20.DLL stays loaded until the program
// ends); true when version 2 is available.
bool InitRichEdit();

// Holds the RICHED20.DLL handle and frees the library at program exit.
class CRichEdit20Module {
public:
    CRichEdit20Module() : m_hModule(nullptr) {}
    virtual ~CRichEdit20Module();
    HMODULE m_hModule;
};

// The format of one appended piece, kept for each link text.
struct ChatLinkRecord {
    CHARFORMATA format;
    char target[256];
    int32_t signedOpen;
};
#if defined(_WIN32) && !defined(_WIN64)
static_assert(sizeof(ChatLinkRecord) == 320, "a link record of 320 bytes");
#endif

class CChatRichEdit : public CRichEditCtrl {
public:
    CChatRichEdit();
    ~CChatRichEdit() override;

    virtual void EnableAutoUrlDetect(bool on);
    // Creates the window of class "RichEdit20A"; false (and no window) when the library is missing.
    virtual bool Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    void SetMaxTextSize(int twips) { m_nMaxTextSize = twips; }
    void SetFaceFolder(const char* folder) { m_strFaceFolder = folder ? folder : ""; }
    void SetLinkEnabled(int on) { m_bLinkEnabled = on; }
    // "宋体", 12 pixels, GB2312.
    void SetDefaultFont();

    // Appends a whole tagged text and scrolls to the new end. The oldest texts go once the chat
    // holds too many (ChatScrollback).
    void AppendTaggedText(const std::string& text);
    // Appends one piece: plain text, or a tag followed by its text.
    void AppendTagged(const std::string& piece);
    // Fills the record from a tag and inserts the face picture that the tag asks for.
    void ParseTag(const std::string& tag, ChatLinkRecord& record);
    // Inserts face picture `number` (face folder + number + ".bmp") at the end.
    void InsertFace(int number);
    // The target stored for a link text (empty when the text is no link); *extra receives the
    // link's signed-open flag when found.
    std::string FindLink(const std::string& linkText, int* extra) const;

    int m_nMaxTextSize;
    HFONT m_font;
    std::string m_strFaceFolder;
    int m_bLinkEnabled;
    std::map<std::string, ChatLinkRecord> m_mapLinks;
    ChatScrollback m_Scrollback;

private:
    // The characters the control holds (a line end counts one).
    LONG TextLength();
    void MoveCaretToEnd();
    // Takes the first `characters` characters out, as no step the user could undo.
    void RemoveFront(LONG characters);
    // Inserts the text at the selection as plain text (never as rich text format).
    void InsertPlainText(const std::string& text);
};
