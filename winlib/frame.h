// The frame window: a top-level window that makes its view (or its panes) when it is created,
// lays the view over its client area, gives the view the focus and runs the initial update of
// every view. The object deletes itself after its window's last message.
#pragma once
#include "winlib/document.h"
#include "winlib/wnd.h"

// Frame style bit: the document's title is added to the caption (this library never adds one).
const DWORD FWS_ADDTOTITLE = 0x00008000L;
// Id of the first pane (the single view).
const UINT AFX_IDW_PANE_FIRST = 0xE900;
// Sent to every descendant by InitialUpdateFrame; views answer with OnInitialUpdate.
const UINT WM_INITIALUPDATE = 0x0364;

class CView;

class CFrameWnd : public CWnd {
    DECLARE_DYNCREATE(CFrameWnd)
public:
    CFrameWnd();
    ~CFrameWnd() override;

    virtual BOOL PreCreateWindow(CREATESTRUCTA& cs);
    // Creates the window (the caption from the frame's title, the icon of that resource id when
    // the program has one) and, in WM_CREATE, its view from the context. On failure the object is
    // gone: its window, when one was made, deleted it; otherwise LoadFrame did.
    virtual BOOL LoadFrame(UINT resourceId, DWORD style, CWnd* parent, CCreateContext* context);
    // Makes the view of the context's view class as pane AFX_IDW_PANE_FIRST.
    virtual BOOL OnCreateClient(CREATESTRUCTA* cs, CCreateContext* context);
    // Shows the frame (cmdShow -1: the show command the program was started with) and brings it
    // forward.
    virtual void ActivateFrame(int cmdShow = -1);
    // Sends WM_INITIALUPDATE to every descendant, makes the first view active, then, when asked,
    // shows the frame through ActivateFrame.
    virtual void InitialUpdateFrame(CDocument* doc, BOOL makeVisible);
    // Lays the pane AFX_IDW_PANE_FIRST over the whole client area.
    virtual void RecalcLayout();

    CView* GetActiveView() const { return m_pActiveView; }
    void SetActiveView(CView* view);
    // A view made from a context, with the given id, as a child of this frame (or of parent).
    CWnd* CreateView(CCreateContext* context, UINT id = AFX_IDW_PANE_FIRST, CWnd* parent = nullptr);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override { delete this; }

protected:
    virtual int OnCreate(CREATESTRUCTA* cs);
    virtual void OnDestroy();
    virtual void OnClose();
    virtual void OnSize(UINT type, int width, int height);

    CCreateContext* m_pCreateContext;  // during LoadFrame only

private:
    CView* m_pActiveView;
    bool* m_pDeleted;
};
