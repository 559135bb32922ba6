// The table pane in which the engine draws the scene. The main frame attaches the game's scene
// (an engine system object); from then on the view sets up the engine's screen, runs the frame
// loop on a 1 ms window timer once the table is entered (0x85B1), keeps the hover timer, forwards
// mouse and key input, paints the engine's picture and ends the engine when its window goes.
//
// Decisions of this view:
// - A key reaches the engine once: a key message for the view itself goes its ordinary way; only
//   key messages for a child window of the view are also sent to the view.
// - An engine that refuses to be attached (CanAttach 0) is not kept: nothing of the view ever
//   calls it, not even at the end.
// - Input reaches the scene only while the engine is ready and its loop runs (after 0x85B1).
// - A drawn frame invalidates only the parts of the device rectangle it changed (the whole
//   rectangle when the frame was drawn whole); the paint copies the update region.
#pragma once
#include <vector>

#include "engine/render/render_geometry.h"
#include "framework/win32/formview.h"
#include "winlib/view.h"

class KestrixSystem;

const UINT IDD_TABLE_VIEW_TEMPLATE = 140;

class CQZGameTableView : public CGameTableView {
    DECLARE_DYNCREATE(CQZGameTableView)
public:
    explicit CQZGameTableView(UINT templateId = IDD_TABLE_VIEW_TEMPLATE);
    ~CQZGameTableView() override;

    // 1: set the engine's screen up at the initial update; 0: at the start of the loop. Only
    // while the loop does not run.
    void SetEarlyScreenInit(int flag);
    // Attaches the scene (CanAttach, InitGameSet, CustomizeGameSet, InitSystem); false when the
    // scene refuses, and then the view keeps no engine.
    bool AttachEngine(KestrixSystem* scene);
    // Stops the frame and hover timers (the engine asks for it as it ends).
    void KillEngineTimers();

    KestrixSystem* GetEngine() const { return m_pEngine; }
    bool IsRunning() const { return m_Running != 0; }
    UINT_PTR GetHoverTimerId() const { return m_HoverTimerId; }
    unsigned FrameTicks() const { return m_FrameTicks; }

    void OnInitialUpdate() override;
    void OnDraw(CDC* dc) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void SetUpScreen();
    void StartEngine();
    void FrameStep();
    void HoverStep();
    bool InputOpen() const;
    void StoreWindowOrigin();

    KestrixSystem* m_pEngine;
    int m_MouseInside;
    UINT_PTR m_FrameTimerId;  // always 0: the frame timer uses id 0 on the view's window
    UINT_PTR m_HoverTimerId;
    int m_Running;
    int m_EarlyScreenInit;
    bool m_ScreenSetUp;
    bool m_CleanedUp;
    bool m_FramePending;  // a drawn frame waits for its paint
    bool m_FirstPainted;
    unsigned m_FrameTicks;
    std::vector<RectI> m_ChangedRects;  // of the last drawn frame, invalidated in the window
};
