// The chat's face picker: a bordered pop-up grid of the face pictures of the face folder, ten to
// a row, one owner-drawn button per face with the face's remark as its tooltip. A click hides
// the picker and sends its owner the face number (0x85B7).
#pragma once
#include <windows.h>

#include <memory>
#include <string>

#include "framework/chatlines.h"
#include "framework/controls/win32/ownerdrawbutton.h"
#include "winlib/ctrls.h"
#include "winlib/wnd.h"

const UINT WM_CHAT_FACE_PICKED = 0x85B7;  // to the chat pane: wParam the face number

class CFacePicker : public CWnd {
public:
    CFacePicker();
    ~CFacePicker() override;

    // The pop-up window, a child of the parent's (the chat pane's) choosing: loads the faces.
    BOOL CreatePicker(CWnd* parent);
    // Loads the faces of the folder into the image list and the buttons; the count loaded.
    int LoadFaces();
    // The picker's size for the faces loaded.
    SIZE PickerSize() const;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    CWnd* m_Owner;
    std::string m_FaceFolder;
    CImageList m_Images;
    int m_FaceCount;
    std::unique_ptr<COwnerDrawButton> m_Buttons[kMaxFaces];

private:
    void AddFace(int number, HBITMAP bitmap);
};
