// The owner of one COM interface pointer embedded in every form pane: built empty, it releases
// the interface it holds when it goes.
#pragma once
#include <windows.h>
#include <unknwn.h>

#include <cstdint>

class CInterfaceHolder {
public:
    CInterfaceHolder() : m_pInterface(nullptr), m_dwData{0, 0, 0}, m_dwExtra(0) {}
    virtual ~CInterfaceHolder() { Release(); }
    // Releases the interface when one is held and clears it and the three data words (the extra
    // word stays).
    void Release()
    {
        if (m_pInterface) {
            m_pInterface->Release();
            m_pInterface = nullptr;
            m_dwData[0] = m_dwData[1] = m_dwData[2] = 0;
        }
    }
    CInterfaceHolder(const CInterfaceHolder&) = delete;
    CInterfaceHolder& operator=(const CInterfaceHolder&) = delete;

    IUnknown* m_pInterface;
    uint32_t m_dwData[3];
    uint32_t m_dwExtra;
};
