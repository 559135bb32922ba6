// Documents and the single-document template: the template makes the one document, the frame
// window and, through the frame, its view from their run-time classes, then runs the initial
// update.
#pragma once
#include <windows.h>

#include <vector>

#include "winlib/object.h"

class CDocTemplate;
class CFrameWnd;
class CView;

class CDocument : public CObject {
    DECLARE_DYNAMIC(CDocument)
public:
    CDocument();
    ~CDocument() override;

    // A new, empty document; false refuses it.
    virtual BOOL OnNewDocument() { return TRUE; }
    void AddView(CView* view);
    void RemoveView(CView* view);
    const std::vector<CView*>& Views() const { return m_views; }
    CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }

    CDocTemplate* m_pDocTemplate;

private:
    std::vector<CView*> m_views;
};

// What a frame needs to make its panes: the view class and the document they show.
struct CCreateContext {
    const CRuntimeClass* m_pNewViewClass = nullptr;
    CDocument* m_pCurrentDoc = nullptr;
    CDocTemplate* m_pNewDocTemplate = nullptr;
    CView* m_pLastView = nullptr;
    CFrameWnd* m_pCurrentFrame = nullptr;
};

class CDocTemplate : public CObject {
public:
    CDocTemplate(UINT resourceId, const CRuntimeClass* docClass, const CRuntimeClass* frameClass,
                 const CRuntimeClass* viewClass);
    // Makes a document (or, with a path, would open one) with its frame and view; null on failure.
    virtual CDocument* OpenDocumentFile(const char* path, BOOL makeVisible = TRUE) = 0;

    UINT m_nIDResource;
    const CRuntimeClass* m_pDocClass;
    const CRuntimeClass* m_pFrameClass;
    const CRuntimeClass* m_pViewClass;
};

// One document at a time; it belongs to the template, the frame and views to their windows.
class CSingleDocTemplate : public CDocTemplate {
public:
    CSingleDocTemplate(UINT resourceId, const CRuntimeClass* docClass, const CRuntimeClass* frameClass,
                       const CRuntimeClass* viewClass);
    ~CSingleDocTemplate() override;
    // Only a new document (path null): the document, the frame (the application's main window
    // when it has none) and its view, then the frame's initial update.
    CDocument* OpenDocumentFile(const char* path, BOOL makeVisible = TRUE) override;
    CDocument* GetDocument() const { return m_pOnlyDoc; }

private:
    CDocument* m_pOnlyDoc;
};
