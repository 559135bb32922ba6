/*
 * Hosts one OLE control in a window and forwards its events. COleControlHost creates the control,
 * hands it a COleControlSite to ask for its window and rectangle, and activates it; Advise then
 * connects a COleEventSink that passes each event to the handler. Site and sink are reference
 * counted and may outlive the host, so Destroy cuts their links to the window and the handler
 * before dropping its own references. Create must succeed before Advise, and the handler must stay
 * alive until Destroy.
 */
#include "winlib/olecontrol.h"

// The site the control sees: client site, in-place site and in-place frame in one object.
class COleControlSite : public IOleClientSite, public IOleInPlaceSite, public IOleInPlaceFrame {
public:
    // The count starts at 1 for the host's own reference, which Destroy releases.
    COleControlSite(HWND window, const RECT& rect) : m_refs(1), m_window(window), m_rect(rect) {}
    void Detach() { m_window = nullptr; }
    void SetRect(const RECT& rect) { m_rect = rect; }

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
    {
        if (!out) return E_POINTER;
        *out = nullptr;
        // Each of the three bases brings its own IUnknown, so one is chosen for it: COM identity
        // requires the same pointer for every IUnknown query. IOleWindow is likewise reached
        // through the in-place site.
        if (iid == IID_IUnknown || iid == IID_IOleClientSite) *out = static_cast<IOleClientSite*>(this);
        else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceSite) *out = static_cast<IOleInPlaceSite*>(this);
        else if (iid == IID_IOleInPlaceUIWindow || iid == IID_IOleInPlaceFrame)
            *out = static_cast<IOleInPlaceFrame*>(this);
        else return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_refs)); }
    STDMETHODIMP_(ULONG) Release() override
    {
        LONG n = InterlockedDecrement(&m_refs);
        // The count is kept in n because m_refs is gone after the delete.
        if (n == 0) delete this;
        return static_cast<ULONG>(n);
    }

    // IOleClientSite
    STDMETHODIMP SaveObject() override { return E_NOTIMPL; }
    STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker** out) override
    {
        // Output pointers are nulled even on failure, as COM callers expect.
        if (out) *out = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP GetContainer(IOleContainer** out) override
    {
        if (out) *out = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP ShowObject() override { return S_OK; }
    STDMETHODIMP OnShowWindow(BOOL) override { return S_OK; }
    STDMETHODIMP RequestNewObjectLayout() override { return E_NOTIMPL; }

    // IOleWindow (shared by the in-place site and frame)
    STDMETHODIMP GetWindow(HWND* out) override
    {
        if (!out) return E_POINTER;
        *out = m_window;
        // Fails once the host has detached the site, so a control that still holds it gets no
        // stale window.
        return m_window ? S_OK : E_FAIL;
    }
    STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

    // IOleInPlaceSite
    STDMETHODIMP CanInPlaceActivate() override { return m_window ? S_OK : S_FALSE; }
    STDMETHODIMP OnInPlaceActivate() override { return S_OK; }
    STDMETHODIMP OnUIActivate() override { return S_OK; }
    // Tells the control where it lives: the host window serves as the frame, and position and
    // clipping are the same rectangle, the one last stored by the constructor or SetRect.
    STDMETHODIMP GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc, LPRECT pos, LPRECT clip,
                                  LPOLEINPLACEFRAMEINFO info) override
    {
        if (frame) {
            *frame = this;
            // The control receives the frame as a counted reference and releases it itself.
            AddRef();
        }
        // A null document window tells the control that it is the same as the frame window.
        if (doc) *doc = nullptr;
        if (pos) *pos = m_rect;
        if (clip) *clip = m_rect;
        if (info) {
            info->fMDIApp = FALSE;
            info->hwndFrame = m_window;
            info->haccel = nullptr;
            info->cAccelEntries = 0;
        }
        return S_OK;
    }
    STDMETHODIMP Scroll(SIZE) override { return E_NOTIMPL; }
    STDMETHODIMP OnUIDeactivate(BOOL) override { return S_OK; }
    STDMETHODIMP OnInPlaceDeactivate() override { return S_OK; }
    STDMETHODIMP DiscardUndoState() override { return E_NOTIMPL; }
    STDMETHODIMP DeactivateAndUndo() override { return E_NOTIMPL; }
    STDMETHODIMP OnPosRectChange(LPCRECT) override { return S_OK; }

    // IOleInPlaceUIWindow and IOleInPlaceFrame: no toolbars, menus or status line to share.
    STDMETHODIMP GetBorder(LPRECT) override { return INPLACE_E_NOTOOLSPACE; }
    STDMETHODIMP RequestBorderSpace(LPCBORDERWIDTHS) override { return INPLACE_E_NOTOOLSPACE; }
    STDMETHODIMP SetBorderSpace(LPCBORDERWIDTHS) override { return S_OK; }
    STDMETHODIMP SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) override { return S_OK; }
    STDMETHODIMP InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return E_NOTIMPL; }
    STDMETHODIMP SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
    STDMETHODIMP RemoveMenus(HMENU) override { return E_NOTIMPL; }
    STDMETHODIMP SetStatusText(LPCOLESTR) override { return S_OK; }
    STDMETHODIMP EnableModeless(BOOL) override { return S_OK; }
    // S_FALSE reports the keystroke as not handled here.
    STDMETHODIMP TranslateAccelerator(LPMSG, WORD) override { return S_FALSE; }

private:
    // Private, so the object can only be destroyed through Release.
    virtual ~COleControlSite() {}
    LONG m_refs;
    // Null after Detach.
    HWND m_window;
    RECT m_rect;
};

namespace {

// The sink of the control's outgoing interface: every call of Invoke goes to the handler until
// the host detaches it.
class COleEventSink : public IDispatch {
public:
    // The event interface's id is kept because a connection point may ask the sink for exactly
    // that interface; QueryInterface answers it with the IDispatch pointer.
    COleEventSink(REFIID events, COleEventHandler* handler) : m_refs(1), m_events(events), m_handler(handler) {}
    void Detach() { m_handler = nullptr; }

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
    {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (iid != IID_IUnknown && iid != IID_IDispatch && iid != m_events) return E_NOINTERFACE;
        *out = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_refs)); }
    STDMETHODIMP_(ULONG) Release() override
    {
        LONG n = InterlockedDecrement(&m_refs);
        if (n == 0) delete this;
        return static_cast<ULONG>(n);
    }
    STDMETHODIMP GetTypeInfoCount(UINT* count) override
    {
        if (count) *count = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo** out) override
    {
        if (out) *out = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID dispid, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                        UINT*) override
    {
        if (result) VariantInit(result);
        // After Detach events are still accepted with S_OK but reach nobody. The handler runs
        // inside the control's call, so params is valid only until it returns.
        if (m_handler && params) m_handler->OnControlEvent(dispid, params);
        return S_OK;
    }

private:
    virtual ~COleEventSink() {}
    LONG m_refs;
    IID m_events;
    COleEventHandler* m_handler;
};

}  // namespace

bool WinlibOleInit()
{
    // Once per thread; the thread keeps OLE until it ends.
    static thread_local bool done = false;
    // Only success is remembered, so a failed attempt is repeated on the next call. S_FALSE,
    // meaning OLE was already initialised on this thread, counts as success.
    if (!done) {
        HRESULT hr = OleInitialize(nullptr);
        done = SUCCEEDED(hr);
    }
    return done;
}

COleControlHost::COleControlHost() : m_site(nullptr), m_object(nullptr), m_point(nullptr), m_sink(nullptr), m_cookie(0)
{
}

COleControlHost::~COleControlHost()
{
    Destroy();
}

bool COleControlHost::Create(REFCLSID clsid, HWND window, const RECT& rect)
{
    // A host holds one control at a time; call Destroy before creating another.
    if (m_object || !window || !WinlibOleInit()) return false;
    IOleObject* object = nullptr;
    if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                                reinterpret_cast<void**>(&object))) ||
        !object)
        return false;
    // Stored before the remaining steps so that Destroy can undo a half-finished creation.
    m_object = object;
    m_site = new COleControlSite(window, rect);
    // The site must be set before activation, because the control asks it for the window and
    // rectangle during DoVerb.
    if (FAILED(m_object->SetClientSite(static_cast<IOleClientSite*>(m_site)))) {
        Destroy();
        return false;
    }
    // A control that keeps persistent state is told to start with defaults, since nothing is
    // loaded into it. One without this interface is activated as it is.
    IPersistStreamInit* init = nullptr;
    if (SUCCEEDED(m_object->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&init))) && init) {
        init->InitNew();
        init->Release();
    }
    RECT r = rect;
    if (FAILED(
            m_object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, static_cast<IOleClientSite*>(m_site), 0, window, &r))) {
        Destroy();
        return false;
    }
    return true;
}

bool COleControlHost::Advise(REFIID events, COleEventHandler* handler)
{
    // One connection per control: a second call returns false while the first is in place.
    if (!m_object || m_point || !handler) return false;
    IConnectionPointContainer* container = nullptr;
    if (FAILED(m_object->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container))) ||
        !container)
        return false;
    HRESULT hr = container->FindConnectionPoint(events, &m_point);
    // The connection point has its own reference, so the container is not needed any longer.
    container->Release();
    if (FAILED(hr) || !m_point) {
        m_point = nullptr;
        return false;
    }
    // The first reference is the host's; the connection point takes its own when it accepts the
    // sink.
    m_sink = new COleEventSink(events, handler);
    if (FAILED(m_point->Advise(m_sink, &m_cookie))) {
        // Detach before Release, in case the control still holds a reference to the sink after
        // refusing it.
        static_cast<COleEventSink*>(m_sink)->Detach();
        m_sink->Release();
        m_sink = nullptr;
        m_point->Release();
        m_point = nullptr;
        return false;
    }
    return true;
}

// Undoes Create and Advise in reverse order. Each part is tested and nulled, so this can run on a
// partly built host and again from the destructor.
void COleControlHost::Destroy()
{
    // Events are disconnected first, so closing the control sends none to a handler that may
    // itself be in its destructor.
    if (m_point) {
        m_point->Unadvise(m_cookie);
        m_point->Release();
        m_point = nullptr;
    }
    if (m_sink) {
        static_cast<COleEventSink*>(m_sink)->Detach();
        m_sink->Release();
        m_sink = nullptr;
    }
    // Deactivate and close while the site is still attached, since the control calls it during
    // both; clearing the client site afterwards lets the control drop its reference.
    if (m_object) {
        IOleInPlaceObject* inPlace = nullptr;
        if (SUCCEEDED(m_object->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace))) && inPlace) {
            inPlace->InPlaceDeactivate();
            inPlace->Release();
        }
        m_object->Close(OLECLOSE_NOSAVE);
        m_object->SetClientSite(nullptr);
        m_object->Release();
        m_object = nullptr;
    }
    if (m_site) {
        // A control that kept the site now finds a null window in it.
        m_site->Detach();
        m_site->Release();
        m_site = nullptr;
    }
}

void COleControlHost::Move(const RECT& rect)
{
    // The site keeps the rectangle too, so a later GetWindowContext reports the new place.
    if (m_site) m_site->SetRect(rect);
    IOleInPlaceObject* inPlace = nullptr;
    if (m_object && SUCCEEDED(m_object->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace))) &&
        inPlace) {
        // Position and clipping rectangle are equal, so the whole control area may be drawn.
        inPlace->SetObjectRects(&rect, &rect);
        inPlace->Release();
    }
}

HRESULT COleControlHost::QueryControl(REFIID iid, void** out) const
{
    if (!out) return E_POINTER;
    *out = nullptr;
    return m_object ? m_object->QueryInterface(iid, out) : E_NOINTERFACE;
}

// The in-place object is asked on each call and nothing is cached; the window belongs to the
// control.
HWND COleControlHost::ControlWindow() const
{
    HWND h = nullptr;
    IOleInPlaceObject* inPlace = nullptr;
    if (m_object && SUCCEEDED(m_object->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace))) &&
        inPlace) {
        inPlace->GetWindow(&h);
        inPlace->Release();
    }
    return h;
}
