// The web views with the system's browser control in a real window. This Wine has no HTML engine,
// so no page renders; what it has is tested: the control created in place of a static control,
// Navigate with post data and headers (seen by the before-navigate event and, on an allowed host,
// arriving at a listening socket on 127.0.0.1), and the navigation filter cancelling what the host
// list does not allow before any connection is made.
#include <gtest/gtest.h>

#include <winsock2.h>
#include <windows.h>

#include <string>
#include <vector>

#include "controls_gui_util.h"
#include "tests/common/win32/loopback.h"
#include "framework/controls/hostfilter.h"
#include "framework/controls/win32/fixhtmlview.h"
#include "framework/controls/win32/interfaceholder.h"

using namespace controlstest;

namespace {

struct Seen {
    std::string url, headers;
    std::vector<uint8_t> post;
};

class ProbeCtrl : public CHtmlCtrl {
public:
    std::vector<Seen> seen;
    int baseCalls = 0;
    int listReads = 0;
    void OnBeforeNavigate2(const char* url, DWORD flags, const char* frame, const std::vector<uint8_t>& post,
                           const char* headers, BOOL* cancel) override
    {
        seen.push_back({url, headers, post});
        CFixHtmlView::OnBeforeNavigate2(url, flags, frame, post, headers, cancel);
        if (!*cancel) ++baseCalls;
    }
    int LoadHostList(std::vector<std::string>& list) override
    {
        ++listReads;
        return CFixHtmlView::LoadHostList(list);
    }
};

// A listening socket on 127.0.0.1 that takes what a client sends.
class Listener {
public:
    Listener()
    {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
        m_socket = testnet::BindLoopback(&m_port);
        u_long on = 1;
        ioctlsocket(m_socket, FIONBIO, &on);
    }
    ~Listener()
    {
        if (m_client != INVALID_SOCKET) closesocket(m_client);
        closesocket(m_socket);
    }
    int Port() const { return m_port; }
    // Pumps messages while waiting for a connection and its request; what arrived.
    std::string Wait(int ms)
    {
        DWORD end = GetTickCount() + static_cast<DWORD>(ms);
        while (static_cast<int>(end - GetTickCount()) > 0) {
            if (m_client == INVALID_SOCKET) m_client = accept(m_socket, nullptr, nullptr);
            if (m_client != INVALID_SOCKET) {
                char buf[4096];
                int got = recv(m_client, buf, sizeof buf, 0);
                if (got > 0) m_received.append(buf, static_cast<size_t>(got));
                if (m_received.find("\r\n\r\n") != std::string::npos && HasBody()) break;
            }
            Pump(10);
        }
        return m_received;
    }
    bool Connected() const { return m_client != INVALID_SOCKET; }

private:
    bool HasBody() const
    {
        size_t at = m_received.find("Content-Length:");
        if (at == std::string::npos) return true;
        size_t length = static_cast<size_t>(atoi(m_received.c_str() + at + 15));
        size_t body = m_received.find("\r\n\r\n") + 4;
        return m_received.size() >= body + length;
    }
    SOCKET m_socket = INVALID_SOCKET;
    SOCKET m_client = INVALID_SOCKET;
    int m_port = 0;
    std::string m_received;
};

std::string WriteHostList(const std::vector<std::string>& hosts)
{
    std::string path = TempFolder("dovi_hostlist") + "domain.dat";
    uint8_t key[kHostListKeySize];
    BuildDefaultHostListKey(key);
    FILE* f = std::fopen(path.c_str(), "wb");
    for (const std::string& h : hosts) {
        uint8_t record[kHostListRecordSize];
        EncodeHostListRecord(key, h, record);
        std::fwrite(record, 1, sizeof record, f);
    }
    std::fclose(f);
    return path;
}

class WebViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_parent.Create(40, 40, 420, 320));
        m_static = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 10, 20, 300, 200, m_parent.m_hWnd,
                                   reinterpret_cast<HMENU>(135), GetModuleHandleA(nullptr), nullptr);
        ASSERT_TRUE(m_static);
        ASSERT_TRUE(m_ctrl.CreateFromStatic(135, &m_parent));
        ASSERT_NE(m_ctrl.m_pBrowserApp, nullptr);
    }
    void TearDown() override { m_parent.DestroyWindow(); }
    TestParent m_parent;
    HWND m_static = nullptr;
    ProbeCtrl m_ctrl;
};

}  // namespace

TEST_F(WebViewTest, TheBrowserTakesTheStaticControlsPlace)
{
    EXPECT_FALSE(IsWindow(m_static));
    HWND view = GetDlgItem(m_parent.m_hWnd, 135);
    EXPECT_EQ(view, m_ctrl.m_hWnd);
    RECT r;
    GetWindowRect(view, &r);
    MapWindowPoints(nullptr, m_parent.m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.right, 310);
    EXPECT_EQ(r.bottom, 220);
    EXPECT_EQ(GetWindowLongA(view, GWL_STYLE) & (WS_CHILD | WS_VISIBLE), static_cast<LONG>(WS_CHILD | WS_VISIBLE));
    ProbeCtrl other;
    EXPECT_FALSE(other.CreateFromStatic(999, &m_parent));  // no such static: nothing made
    EXPECT_EQ(other.m_hWnd, nullptr);
    // The window goes, the object stays (it belongs to its pane) and lets the browser go.
    m_ctrl.DestroyWindow();
    EXPECT_EQ(m_ctrl.m_hWnd, nullptr);
    EXPECT_EQ(m_ctrl.m_pBrowserApp, nullptr);
}

TEST_F(WebViewTest, PostDataAndHeadersReachTheEventAndTheWire)
{
    Listener server;
    const std::string url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/result.asp";
    m_ctrl.Navigate(url.c_str(), 0, nullptr, "X-Test: 1\r\nContent-Type: application/x-www-form-urlencoded\r\n",
                    "a=1&b=2", 0);
    ASSERT_GE(m_ctrl.seen.size(), 1u);
    EXPECT_EQ(m_ctrl.seen[0].url, url);
    EXPECT_NE(m_ctrl.seen[0].headers.find("X-Test: 1"), std::string::npos);
    // (This Wine hands the event the post data array's own header instead of its bytes, so the
    // bytes are checked where they matter: on the wire.)
    EXPECT_EQ(m_ctrl.seen[0].post.size(), 7u);
    std::string request = server.Wait(5000);
    EXPECT_EQ(request.substr(0, 5), "POST ");
    EXPECT_NE(request.find("X-Test: 1"), std::string::npos);
    EXPECT_NE(request.find("Content-Length: 7"), std::string::npos);  // length 0: the text's length
    EXPECT_EQ(request.substr(request.size() - 7), "a=1&b=2");
    EXPECT_EQ(m_ctrl.listReads, 0);  // filter off: the list is never read

    // An explicit length sends exactly that many bytes, a zero byte among them.
    Listener second;
    const char bytes[] = {'a', 'b', 0, 'c', 'd', 'e', 'f'};
    m_ctrl.Navigate(("http://127.0.0.1:" + std::to_string(second.Port()) + "/").c_str(), 0, nullptr, nullptr, bytes, 5);
    std::string exact = second.Wait(5000);
    EXPECT_NE(exact.find("Content-Length: 5"), std::string::npos);
    EXPECT_EQ(exact.substr(exact.size() - 5), std::string("ab\0cd", 5));
}

TEST_F(WebViewTest, TheFilterCancelsBeforeAnyConnection)
{
    Listener allowed, refused;
    const std::string good = "127.0.0.1:" + std::to_string(allowed.Port());
    m_ctrl.SetHostListFile(WriteHostList({good, "game.cn"}).c_str());
    m_ctrl.EnableNavigateFilter(1);

    // A host that is not on the list, however the address is dressed up: cancelled, no connection.
    for (std::string url : {"http://127.0.0.1:" + std::to_string(refused.Port()) + "/",
                            "http://" + good + "@127.0.0.1:" + std::to_string(refused.Port()) + "/",
                            "http://127.0.0.1:" + std::to_string(refused.Port()) + "\\@" + good + "/"}) {
        size_t before = m_ctrl.seen.size();
        m_ctrl.Navigate(url.c_str());
        EXPECT_EQ(m_ctrl.seen.size(), before + 1) << url;
        EXPECT_EQ(m_ctrl.baseCalls, 0) << url;
    }
    refused.Wait(1000);
    EXPECT_FALSE(refused.Connected());

    // A host on the list goes on (the list is read for that judgement).
    int reads = m_ctrl.listReads;
    m_ctrl.Navigate(("http://" + good + "/page").c_str());
    EXPECT_EQ(m_ctrl.baseCalls, 1);
    EXPECT_EQ(m_ctrl.listReads, reads + 1);
    std::string request = allowed.Wait(5000);
    EXPECT_EQ(request.substr(0, 4), "GET ");

    // "javascript:" needs no list; without a list file nothing else passes.
    reads = m_ctrl.listReads;
    EXPECT_EQ(m_ctrl.IsAllowedUrl("JavaScript:void(0)"), 1);
    EXPECT_EQ(m_ctrl.listReads, reads);
    m_ctrl.SetHostListFile("C:\\no\\such\\domain.dat");
    EXPECT_EQ(m_ctrl.IsAllowedUrl(("http://" + good + "/").c_str()), 0);
    EXPECT_EQ(m_ctrl.IsAllowedUrl("https://www.game.cn/"), 0);
}

TEST(InterfaceHolder, ReleasesWhatItHolds)
{
    struct Counted : IUnknown {
        LONG refs = 1;
        STDMETHODIMP QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
        STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++refs); }
        STDMETHODIMP_(ULONG) Release() override { return static_cast<ULONG>(--refs); }
    } object;
    {
        CInterfaceHolder holder;
        EXPECT_EQ(holder.m_pInterface, nullptr);
        EXPECT_EQ(holder.m_dwData[0] | holder.m_dwData[1] | holder.m_dwData[2] | holder.m_dwExtra, 0u);
        object.AddRef();
        holder.m_pInterface = &object;
        holder.m_dwData[1] = 7;
        holder.m_dwExtra = 9;
        holder.Release();
        EXPECT_EQ(object.refs, 1);
        EXPECT_EQ(holder.m_pInterface, nullptr);
        EXPECT_EQ(holder.m_dwData[1], 0u);
        EXPECT_EQ(holder.m_dwExtra, 9u);
        object.AddRef();
        holder.m_pInterface = &object;
    }
    EXPECT_EQ(object.refs, 1);
    {
        CInterfaceHolder empty;
    }  // nothing to release
}
