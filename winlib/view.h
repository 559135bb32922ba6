// Views: child windows that show a document inside a frame. A view paints through OnDraw, is told
// of the frame's initial update (OnInitialUpdate) and deletes itself after its window's last
// message. CFormView is a view made from a dialog template (a child dialog without frame), with
// the dialog manager's keyboard handling and no scroll bars.
#pragma once
#include "winlib/dc.h"
#include "winlib/document.h"
#include "winlib/wnd.h"

class CFrameWnd;

class CView : public CWnd {
    DECLARE_DYNAMIC(CView)
public:
    CView();
    ~CView() override;

    virtual BOOL PreCreateWindow(CREATESTRUCTA& cs);
    // Creates the view's window as a child of the parent with that id and joins the context's
    // document. On failure the object is gone (as for a frame).
    virtual BOOL Create(const char* className, const char* title, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                        CCreateContext* context);
    virtual void OnDraw(CDC* dc) {}
    virtual void OnInitialUpdate();
    CDocument* GetDocument() const { return m_pDocument; }
    // The frame window that holds this view (its nearest frame ancestor), or null.
    CFrameWnd* GetParentFrame() const;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override { delete this; }

    CDocument* m_pDocument;

protected:
    // Joins the context's document and marks the view for deletion when Create fails.
    void JoinContext(CCreateContext* context);
    void OnViewDestroyed();
    bool* m_pDeleted;
};

class CFormView : public CView {
    DECLARE_DYNAMIC(CFormView)
public:
    explicit CFormView(UINT templateId);
    ~CFormView() override;

    // Creates the dialog of the template (which must be a child dialog) in place of a plain window.
    BOOL Create(const char* className, const char* title, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                CCreateContext* context) override;
    void OnInitialUpdate() override;
    // Scroll sizes of the form; this library's forms never scroll, so they are only kept.
    void SetScrollSizes(int mapMode, SIZE total);
    SIZE GetTotalSize() const { return m_totalSize; }
    // The dialog's keyboard handling while the focus is inside the form.
    BOOL PreTranslateMessage(MSG* msg) override;
    UINT GetTemplateId() const { return m_templateId; }

protected:
    UINT m_templateId;
    int m_mapMode;
    SIZE m_totalSize;

private:
    friend INT_PTR CALLBACK WinlibFormProc(HWND, UINT, WPARAM, LPARAM);
};

INT_PTR CALLBACK WinlibFormProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
