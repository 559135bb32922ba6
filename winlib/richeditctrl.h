// The rich edit control (version 2, class "RichEdit20A") as a window object, and its OLE
// interface for objects inside the text.
#pragma once
#include <windows.h>
#include <richedit.h>
#include <richole.h>

#include "winlib/ctrls.h"

class CRichEditCtrl : public CControlWnd {
public:
    // The control's OLE interface with one reference (the caller releases it), or null.
    IRichEditOle* GetIRichEditOle() const
    {
        IRichEditOle* ole = nullptr;
        ::SendMessageA(m_hWnd, EM_GETOLEINTERFACE, 0, reinterpret_cast<LPARAM>(&ole));
        return ole;
    }
};
