// Holder of one COM interface pointer, released with its owner.
#pragma once
#include <windows.h>
#include <unknwn.h>

class CInterfaceHolder {
public:
    CInterfaceHolder() : m_pInterface(nullptr), m_Words{0, 0, 0} {}
    ~CInterfaceHolder() { Release(); }
    CInterfaceHolder(const CInterfaceHolder&) = delete;
    CInterfaceHolder& operator=(const CInterfaceHolder&) = delete;

    // Takes over a reference to the interface (the previous one is released).
    void Hold(IUnknown* unknown)
    {
        Release();
        m_pInterface = unknown;
    }
    void Release()
    {
        if (m_pInterface) m_pInterface->Release();
        m_pInterface = nullptr;
        m_Words[0] = m_Words[1] = m_Words[2] = 0;
    }
    IUnknown* Get() const { return m_pInterface; }

private:
    IUnknown* m_pInterface;
    DWORD m_Words[3];
};
