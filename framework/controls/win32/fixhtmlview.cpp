#include "framework/controls/win32/fixhtmlview.h"

#include <oleauto.h>

#include <cstring>

#include "framework/controls/hostfilter.h"
#include "framework/halllink.h"
#include "framework/win32/gameapp.h"

CFixHtmlView::CFixHtmlView() : m_bNavigateFilter(0) {}

CFixHtmlView::~CFixHtmlView() {}

void CFixHtmlView::Navigate(const char* url, DWORD flags, const char* targetFrameName, const char* headers,
                            const void* postData, DWORD postLength)
{
    if (!m_pBrowserApp) return;
    auto toBstr = [](const char* text) -> BSTR {
        if (!text) return nullptr;
        int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
        if (n <= 0) return nullptr;
        BSTR b = SysAllocStringLen(nullptr, static_cast<UINT>(n - 1));
        if (b) MultiByteToWideChar(CP_ACP, 0, text, -1, b, n);
        return b;
    };
    BSTR address = toBstr(url ? url : "");
    VARIANT vFlags, vTarget, vPost, vHeaders;
    VariantInit(&vFlags);
    VariantInit(&vTarget);
    VariantInit(&vPost);
    VariantInit(&vHeaders);
    V_VT(&vFlags) = VT_I4;
    V_I4(&vFlags) = static_cast<LONG>(flags);
    V_VT(&vTarget) = VT_BSTR;
    V_BSTR(&vTarget) = toBstr(targetFrameName);
    V_VT(&vHeaders) = VT_BSTR;
    V_BSTR(&vHeaders) = toBstr(headers);
    if (postData) {
        DWORD length = postLength ? postLength : static_cast<DWORD>(strlen(static_cast<const char*>(postData)));
        SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, length);
        void* bytes = nullptr;
        if (array && SUCCEEDED(SafeArrayAccessData(array, &bytes))) {
            if (length) memcpy(bytes, postData, length);
            SafeArrayUnaccessData(array);
            V_VT(&vPost) = VT_ARRAY | VT_UI1;
            V_ARRAY(&vPost) = array;
        } else if (array) {
            SafeArrayDestroy(array);
        }
    }
    if (address) m_pBrowserApp->Navigate(address, &vFlags, &vTarget, &vPost, &vHeaders);
    SysFreeString(address);
    VariantClear(&vFlags);
    VariantClear(&vTarget);
    VariantClear(&vPost);
    VariantClear(&vHeaders);
}

void CFixHtmlView::EnableNavigateFilter(int on)
{
    m_bNavigateFilter = on;
}

void CFixHtmlView::SetHostListFile(const char* path)
{
    m_strHostListFile = path ? path : "";
}

void CFixHtmlView::OnBeforeNavigate2(const char* url, DWORD flags, const char* targetFrameName,
                                     const std::vector<uint8_t>& postedData, const char* headers, BOOL* cancel)
{
    if (m_bNavigateFilter && !IsAllowedUrl(url)) {
        if (cancel) *cancel = TRUE;
        return;
    }
    CHtmlView::OnBeforeNavigate2(url, flags, targetFrameName, postedData, headers, cancel);
}

int CFixHtmlView::IsAllowedUrl(const char* url)
{
    ParsedUrl parsed = ParseUrlForFilter(url);
    if (parsed.kind == UrlKind::Script) return 1;
    if (parsed.kind != UrlKind::Web) return 0;
    // A fresh list for every judgement: the file may change while the program runs.
    std::vector<std::string> list;
    if (LoadHostList(list) == 0) return 0;
    return IsHostInList(parsed.host, list) ? 1 : 0;
}

int CFixHtmlView::LoadHostList(std::vector<std::string>& list)
{
    uint8_t key[kHostListKeySize];
    BuildDefaultHostListKey(key);
    CGameApp* app = GetGameApp();
    if (app) {
        char text[80] = {};
        GetPrivateProfileStringA("SECURITY", "HostListKey", "", text, sizeof text, app->GetIniPath().c_str());
        if (text[0] && !ParseKeyHex(text, key)) BuildDefaultHostListKey(key);
        SecureZeroMemory(text, sizeof text);
    }
    HANDLE file = CreateFileA(m_strHostListFile.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        SecureZeroMemory(key, sizeof key);
        return 0;
    }
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    for (;;) {
        uint8_t record[kHostListRecordSize] = {};
        DWORD got = 0;
        if (!ReadFile(file, record, sizeof record, &got, nullptr) || got < sizeof record) break;
        std::string host;
        if (!DecodeHostListRecord(key, record, &host)) break;
        list.push_back(host);
    }
    CloseHandle(file);
    SecureZeroMemory(key, sizeof key);
    return static_cast<int>(list.size());
}

CHtmlCtrl::CHtmlCtrl() {}

CHtmlCtrl::~CHtmlCtrl() {}

BOOL CHtmlCtrl::CreateFromStatic(UINT id, CWnd* parent)
{
    HWND placeholder = parent ? ::GetDlgItem(parent->m_hWnd, static_cast<int>(id)) : nullptr;
    if (!placeholder) return FALSE;
    RECT rect;
    ::GetWindowRect(placeholder, &rect);
    ::MapWindowPoints(nullptr, parent->m_hWnd, reinterpret_cast<POINT*>(&rect), 2);
    ::DestroyWindow(placeholder);
    return Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, rect, parent, id, nullptr);
}

LRESULT CHtmlCtrl::OnDestroy()
{
    return Default();
}

LRESULT CHtmlCtrl::OnMouseActivate(HWND, UINT, UINT)
{
    return Default();
}
