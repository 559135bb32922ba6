// An in-place container for one OLE control inside a window: the client site, in-place site and
// frame the control asks for, and a sink for the control's event interface. The site is a COM
// object of its own (reference counted), so a control that keeps a reference a little longer
// never calls into a host that has gone; the host detaches it first.
#pragma once
#include <windows.h>
#include <ole2.h>
#include <ocidl.h>

// Initialises OLE on the calling thread once (the thread keeps it until it ends); false when it
// cannot be initialised.
bool WinlibOleInit();

// Receives the events of the control's outgoing interface.
class COleEventHandler {
public:
    virtual ~COleEventHandler() {}
    // dispid and the arguments in the order the control gives them (last argument first).
    virtual void OnControlEvent(DISPID dispid, DISPPARAMS* params) = 0;
};

class COleControlSite;

// The host's handle on the control.
class COleControlHost {
public:
    COleControlHost();
    ~COleControlHost();
    COleControlHost(const COleControlHost&) = delete;
    COleControlHost& operator=(const COleControlHost&) = delete;

    // Creates the control, gives it this site and activates it in place in the window over the
    // rectangle (the window's client coordinates). False, with nothing left behind, when any step
    // fails.
    bool Create(REFCLSID clsid, HWND window, const RECT& rect);
    // Connects the handler to the control's outgoing interface `events`.
    bool Advise(REFIID events, COleEventHandler* handler);
    // Deactivates and closes the control and drops every reference to it.
    void Destroy();
    void Move(const RECT& rect);
    // The control's interface, with one more reference (the caller releases it); null without a
    // control or when it does not answer the interface.
    HRESULT QueryControl(REFIID iid, void** out) const;
    bool IsCreated() const { return m_object != nullptr; }
    // The control's own window once it is in place (may be null).
    HWND ControlWindow() const;

private:
    COleControlSite* m_site;
    IOleObject* m_object;
    IConnectionPoint* m_point;
    IDispatch* m_sink;
    DWORD m_cookie;
};
