// Documents, frames and views of the class library: run-time classes, the single-document
// template, the frame's creation (its object sees WM_CREATE), the view over the client area, the
// initial update, the focus, form views from a dialog template, and frames that fail.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "winlib/document.h"
#include "winlib/frame.h"
#include "winlib/view.h"
#include "winlib/winthread.h"

namespace {

std::vector<std::string> g_events;

class TestDoc : public CDocument {
    DECLARE_DYNCREATE(TestDoc)
public:
    BOOL OnNewDocument() override
    {
        g_events.push_back("doc new");
        return TRUE;
    }
};
IMPLEMENT_DYNCREATE(TestDoc, CDocument)

class TestView : public CView {
    DECLARE_DYNCREATE(TestView)
public:
    void OnInitialUpdate() override
    {
        g_events.push_back("view update");
        CView::OnInitialUpdate();
    }
    void OnDraw(CDC* dc) override { ++draws; }
    LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override
    {
        if (m == WM_CREATE) g_events.push_back("view create");
        if (m == WM_KEYDOWN) ++keys;
        return CView::WindowProc(m, w, l);
    }
    ~TestView() override { g_events.push_back("view deleted"); }
    int draws = 0;
    int keys = 0;
};
IMPLEMENT_DYNCREATE(TestView, CView)

class TestForm : public CFormView {
    DECLARE_DYNCREATE(TestForm)
public:
    TestForm() : CFormView(140) {}
    void OnInitialUpdate() override
    {
        g_events.push_back("form update");
        CFormView::OnInitialUpdate();
    }
    LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override
    {
        if (m == WM_SIZE) lastWidth = LOWORD(l);
        if (m == WM_ERASEBKGND) ++erases;
        return CFormView::WindowProc(m, w, l);
    }
    int lastWidth = 0;
    int erases = 0;
};
IMPLEMENT_DYNCREATE(TestForm, CFormView)

class TestFrame : public CFrameWnd {
    DECLARE_DYNCREATE(TestFrame)
public:
    static bool failCreate;
    BOOL PreCreateWindow(CREATESTRUCTA& cs) override
    {
        cs.style &= ~FWS_ADDTOTITLE;
        cs.lpszName = "test frame";
        return CFrameWnd::PreCreateWindow(cs);
    }
    LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override
    {
        if (m == WM_NCCREATE) g_events.push_back("frame nccreate");
        return CFrameWnd::WindowProc(m, w, l);
    }
    ~TestFrame() override { g_events.push_back("frame deleted"); }

protected:
    int OnCreate(CREATESTRUCTA* cs) override
    {
        g_events.push_back("frame create");
        if (failCreate) return -1;
        return CFrameWnd::OnCreate(cs);
    }
};
IMPLEMENT_DYNCREATE(TestFrame, CFrameWnd)
bool TestFrame::failCreate = false;

bool Has(const char* event)
{
    for (const std::string& e : g_events)
        if (e == event) return true;
    return false;
}

void Pump()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (!CWnd::WalkPreTranslateTree(&msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
}

}  // namespace

TEST(DocView, RuntimeClasses)
{
    EXPECT_STREQ(RUNTIME_CLASS(TestView)->m_lpszClassName, "TestView");
    EXPECT_TRUE(RUNTIME_CLASS(TestForm)->IsDerivedFrom(RUNTIME_CLASS(CView)));
    EXPECT_TRUE(RUNTIME_CLASS(TestForm)->IsDerivedFrom(RUNTIME_CLASS(CWnd)));
    EXPECT_FALSE(RUNTIME_CLASS(TestView)->IsDerivedFrom(RUNTIME_CLASS(CFormView)));
    EXPECT_EQ(RUNTIME_CLASS(CView)->CreateObject(), nullptr);  // not creatable
    CObject* o = RUNTIME_CLASS(TestDoc)->CreateObject();
    ASSERT_NE(o, nullptr);
    EXPECT_TRUE(o->IsKindOf(RUNTIME_CLASS(CDocument)));
    EXPECT_FALSE(o->IsKindOf(RUNTIME_CLASS(CWnd)));
    delete o;
}

TEST(DocView, TemplateMakesDocumentFrameAndView)
{
    g_events.clear();
    CWinThread* thread = AfxGetThread();
    CWinApp app("docview");
    CSingleDocTemplate* t =
        new CSingleDocTemplate(151, RUNTIME_CLASS(TestDoc), RUNTIME_CLASS(TestFrame), RUNTIME_CLASS(TestView));
    CDocument* doc = t->OpenDocumentFile(nullptr, FALSE);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(t->OpenDocumentFile(nullptr), nullptr);  // one document only
    ASSERT_EQ(doc->Views().size(), 1u);
    TestView* view = dynamic_cast<TestView*>(doc->Views()[0]);
    ASSERT_NE(view, nullptr);
    CFrameWnd* frame = view->GetParentFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetActiveView(), view);
    // The frame's object saw its window from the first message on, and made its view in WM_CREATE.
    std::vector<std::string> want = {"doc new", "frame nccreate", "frame create", "view create", "view update"};
    EXPECT_EQ(g_events, want);
    EXPECT_EQ(GetWindowLongA(frame->m_hWnd, GWL_STYLE) & FWS_ADDTOTITLE, 0);
    EXPECT_EQ(GetDlgCtrlID(view->m_hWnd), static_cast<int>(AFX_IDW_PANE_FIRST));

    // The view covers the client area, also after a resize.
    frame->ShowWindow(SW_SHOW);
    MoveWindow(frame->m_hWnd, 10, 10, 400, 300, TRUE);
    RECT client, pane;
    frame->GetClientRect(&client);
    view->GetClientRect(&pane);
    EXPECT_EQ(pane.right, client.right);
    EXPECT_EQ(pane.bottom, client.bottom);
    // The frame hands the focus to its view.
    SetFocus(frame->m_hWnd);
    EXPECT_EQ(GetFocus(), view->m_hWnd);
    PostMessageA(view->m_hWnd, WM_KEYDOWN, 'A', 1);
    Pump();
    EXPECT_EQ(view->keys, 1);  // once

    frame->DestroyWindow();
    EXPECT_TRUE(Has("view deleted"));
    EXPECT_TRUE(Has("frame deleted"));
    EXPECT_TRUE(doc->Views().empty());
    delete t;
    (void)thread;
}

TEST(DocView, FormViewFromADialogTemplate)
{
    g_events.clear();
    CSingleDocTemplate t(151, RUNTIME_CLASS(TestDoc), RUNTIME_CLASS(TestFrame), RUNTIME_CLASS(TestForm));
    CDocument* doc = t.OpenDocumentFile(nullptr, FALSE);
    ASSERT_NE(doc, nullptr);
    TestForm* form = dynamic_cast<TestForm*>(doc->Views()[0]);
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(Has("form update"));
    char cls[32] = {};
    GetClassNameA(form->m_hWnd, cls, sizeof cls);
    EXPECT_STREQ(cls, "#32770");  // a real dialog
    LONG style = GetWindowLongA(form->m_hWnd, GWL_STYLE);
    EXPECT_TRUE(style & WS_CHILD);
    EXPECT_FALSE(style & WS_CAPTION);
    CFrameWnd* frame = form->GetParentFrame();
    ASSERT_NE(frame, nullptr);
    frame->ShowWindow(SW_SHOW);
    MoveWindow(frame->m_hWnd, 0, 0, 500, 400, TRUE);
    RECT client;
    frame->GetClientRect(&client);
    EXPECT_EQ(form->lastWidth, client.right);  // its object sees the frame's layout
    SIZE zero = {0, 0};
    form->SetScrollSizes(MM_TEXT, zero);
    EXPECT_EQ(form->GetTotalSize().cx, 0);
    EXPECT_FALSE(GetWindowLongA(form->m_hWnd, GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL));
    frame->DestroyWindow();
    EXPECT_TRUE(doc->Views().empty());
}

TEST(DocView, AFrameThatFailsIsGone)
{
    g_events.clear();
    TestFrame::failCreate = true;
    CSingleDocTemplate t(151, RUNTIME_CLASS(TestDoc), RUNTIME_CLASS(TestFrame), RUNTIME_CLASS(TestView));
    EXPECT_EQ(t.OpenDocumentFile(nullptr), nullptr);
    TestFrame::failCreate = false;
    EXPECT_TRUE(Has("frame create"));
    EXPECT_TRUE(Has("frame deleted"));  // deleted once, by its window's end
    EXPECT_FALSE(Has("view create"));
    EXPECT_EQ(t.GetDocument(), nullptr);
    // A template without a frame class makes nothing.
    CSingleDocTemplate none(151, RUNTIME_CLASS(TestDoc), nullptr, RUNTIME_CLASS(TestView));
    EXPECT_EQ(none.OpenDocumentFile(nullptr), nullptr);
}
