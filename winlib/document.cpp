#include "winlib/document.h"

#include <algorithm>

#include "winlib/frame.h"
#include "winlib/view.h"
#include "winlib/winthread.h"

IMPLEMENT_DYNAMIC(CDocument, CObject)

CDocument::CDocument() : m_pDocTemplate(nullptr) {}

CDocument::~CDocument()
{
    for (CView* v : m_views) v->m_pDocument = nullptr;
}

void CDocument::AddView(CView* view)
{
    if (view && std::find(m_views.begin(), m_views.end(), view) == m_views.end()) {
        m_views.push_back(view);
        view->m_pDocument = this;
    }
}

void CDocument::RemoveView(CView* view)
{
    auto it = std::find(m_views.begin(), m_views.end(), view);
    if (it != m_views.end()) {
        m_views.erase(it);
        view->m_pDocument = nullptr;
    }
}

CDocTemplate::CDocTemplate(UINT resourceId, const CRuntimeClass* docClass, const CRuntimeClass* frameClass,
                           const CRuntimeClass* viewClass)
    : m_nIDResource(resourceId), m_pDocClass(docClass), m_pFrameClass(frameClass), m_pViewClass(viewClass)
{
}

CSingleDocTemplate::CSingleDocTemplate(UINT resourceId, const CRuntimeClass* docClass, const CRuntimeClass* frameClass,
                                       const CRuntimeClass* viewClass)
    : CDocTemplate(resourceId, docClass, frameClass, viewClass), m_pOnlyDoc(nullptr)
{
}

CSingleDocTemplate::~CSingleDocTemplate()
{
    delete m_pOnlyDoc;
}

CDocument* CSingleDocTemplate::OpenDocumentFile(const char* path, BOOL makeVisible)
{
    if (path || m_pOnlyDoc || !m_pDocClass || !m_pFrameClass) return nullptr;
    CDocument* doc = dynamic_cast<CDocument*>(m_pDocClass->CreateObject());
    if (!doc) return nullptr;
    doc->m_pDocTemplate = this;
    if (!doc->OnNewDocument()) {
        delete doc;
        return nullptr;
    }
    CObject* made = m_pFrameClass->CreateObject();
    CFrameWnd* frame = dynamic_cast<CFrameWnd*>(made);
    if (!frame) {
        delete made;
        delete doc;
        return nullptr;
    }
    m_pOnlyDoc = doc;
    CCreateContext context;
    context.m_pNewViewClass = m_pViewClass;
    context.m_pCurrentDoc = doc;
    context.m_pNewDocTemplate = this;
    context.m_pCurrentFrame = frame;
    CWinThread* thread = AfxGetThread();
    // A frame that fails is gone afterwards (LoadFrame says so): it is not touched again.
    if (!frame->LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, &context)) {
        m_pOnlyDoc = nullptr;
        delete doc;
        return nullptr;
    }
    if (thread && !thread->m_pMainWnd) thread->m_pMainWnd = frame;
    frame->InitialUpdateFrame(doc, makeVisible);
    return doc;
}
