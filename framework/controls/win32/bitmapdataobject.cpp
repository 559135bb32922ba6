#include "framework/controls/win32/bitmapdataobject.h"

#include <cstring>

#include "winlib/olecontrol.h"

CBitmapDataObject::CBitmapDataObject() : m_refs(1)
{
    std::memset(&m_format, 0, sizeof m_format);
    std::memset(&m_medium, 0, sizeof m_medium);
}

CBitmapDataObject::~CBitmapDataObject()
{
    // The bitmap was handed over with the object: it goes with it.
    if (m_medium.tymed == TYMED_GDI && m_medium.hBitmap) ReleaseStgMedium(&m_medium);
}

STDMETHODIMP CBitmapDataObject::QueryInterface(REFIID iid, void** out)
{
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid != IID_IUnknown && iid != IID_IDataObject) return E_NOINTERFACE;
    *out = static_cast<IDataObject*>(this);
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) CBitmapDataObject::AddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&m_refs));
}

STDMETHODIMP_(ULONG) CBitmapDataObject::Release()
{
    LONG n = InterlockedDecrement(&m_refs);
    if (n == 0) delete this;
    return static_cast<ULONG>(n);
}

STDMETHODIMP CBitmapDataObject::GetData(FORMATETC*, STGMEDIUM* medium)
{
    if (!medium) return E_POINTER;
    HANDLE copy = OleDuplicateData(m_medium.hBitmap, CF_BITMAP, 0);
    if (!copy) return E_HANDLE;
    medium->tymed = TYMED_GDI;
    medium->hBitmap = static_cast<HBITMAP>(copy);
    medium->pUnkForRelease = nullptr;
    return S_OK;
}

STDMETHODIMP CBitmapDataObject::SetData(FORMATETC* format, STGMEDIUM* medium, BOOL)
{
    if (!format || !medium) return E_POINTER;
    if (m_medium.tymed == TYMED_GDI && m_medium.hBitmap) ReleaseStgMedium(&m_medium);
    m_format = *format;
    m_medium = *medium;
    return S_OK;
}

bool InsertBitmapObject(IRichEditOle* ole, HBITMAP bitmap)
{
    if (!bitmap) return false;
    if (!ole || !WinlibOleInit()) {
        DeleteObject(bitmap);
        return false;
    }
    CBitmapDataObject* data = new CBitmapDataObject;
    FORMATETC format = {CF_BITMAP, nullptr, DVASPECT_CONTENT, -1, TYMED_GDI};
    STGMEDIUM medium = {};
    medium.tymed = TYMED_GDI;
    medium.hBitmap = bitmap;
    data->SetData(&format, &medium, TRUE);

    bool ok = false;
    IOleClientSite* site = nullptr;
    ILockBytes* bytes = nullptr;
    IStorage* storage = nullptr;
    IOleObject* object = nullptr;
    if (SUCCEEDED(ole->GetClientSite(&site)) && site && SUCCEEDED(CreateILockBytesOnHGlobal(nullptr, TRUE, &bytes)) &&
        bytes &&
        SUCCEEDED(
            StgCreateDocfileOnILockBytes(bytes, STGM_SHARE_EXCLUSIVE | STGM_CREATE | STGM_READWRITE, 0, &storage)) &&
        storage &&
        SUCCEEDED(OleCreateStaticFromData(data, IID_IOleObject, OLERENDER_FORMAT, &format, site, storage,
                                          reinterpret_cast<void**>(&object))) &&
        object) {
        OleSetContainedObject(object, TRUE);
        REOBJECT reobject;
        std::memset(&reobject, 0, sizeof reobject);
        reobject.cbStruct = sizeof reobject;
        reobject.cp = REO_CP_SELECTION;
        reobject.dvaspect = DVASPECT_CONTENT;
        reobject.poleobj = object;
        reobject.pstg = storage;
        reobject.polesite = site;
        if (SUCCEEDED(object->GetUserClassID(&reobject.clsid))) ok = SUCCEEDED(ole->InsertObject(&reobject));
    }
    if (object) object->Release();
    if (storage) storage->Release();
    if (bytes) bytes->Release();
    if (site) site->Release();
    data->Release();
    return ok;
}
