// A picture placed into rich text as a static OLE object: the data object that offers one bitmap
// and the insertion at the current selection.
#pragma once
#include <windows.h>
#include <ole2.h>
#include <richole.h>

// A data object with one bitmap (CF_BITMAP, content aspect, GDI medium). It owns the bitmap it
// was given and deletes it when the last reference goes; GetData hands out copies.
class CBitmapDataObject : public IDataObject {
public:
    CBitmapDataObject();

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP GetData(FORMATETC* format, STGMEDIUM* medium) override;
    STDMETHODIMP GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    STDMETHODIMP QueryGetData(FORMATETC*) override { return E_NOTIMPL; }
    STDMETHODIMP GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
    STDMETHODIMP SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) override;
    STDMETHODIMP EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    STDMETHODIMP DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP DUnadvise(DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }

private:
    virtual ~CBitmapDataObject();
    LONG m_refs;
    FORMATETC m_format;
    STGMEDIUM m_medium;
};

// Inserts the bitmap at the rich edit's selection as a static picture object; the bitmap is
// taken over (deleted once the object holds its own copy, also on failure). False when an OLE
// step fails (nothing is inserted then).
bool InsertBitmapObject(IRichEditOle* ole, HBITMAP bitmap);
