// The framework connection and its requests against a loopback peer in the test process.
#include <gtest/gtest.h>

#include <cstring>

#include "framework/fwrequests.h"
#include "framework/win32/gameapp.h"
#include "framework/win32/gameconnection.h"
#include "tests/common/win32/loopback.h"
#include "tests/zel/win32/loopback_peer.h"
#include "winlib/asyncsocket.h"
#include "zel/zelframe.h"

using zeltest::LoopbackPeer;
using zeltest::PeerRequest;

namespace {

class TestApp : public CGameApp {
public:
    TestApp() : CGameApp("dovitest", 21422, 3, 4) {}
    void* GetGameDataBuffer(int32_t* size) override
    {
        *size = sizeof data;
        return data;
    }
    uint8_t data[16] = {};
};
TestApp g_app;

class TestConnection : public CGameConnection {
public:
    TestConnection() : CGameConnection(nullptr, 0, 0, 0) {}
    int GetRequestTimeout(int32_t code) override
    {
        return timeoutSeconds >= 0 ? timeoutSeconds : CGameConnection::GetRequestTimeout(code);
    }
    int timeoutSeconds = -1;
};

struct Fixture : ::testing::Test {
    static void SetUpTestSuite()
    {
        AfxSocketInit();
        RegisterSocketWindowClass();
        ASSERT_TRUE(g_app.ParseCommandLineText("\"7|127.0.0.1|12|0|5|1001|3|2|0|0|T|0|0|0|0\""));
    }
    void SetUp() override
    {
        memset(g_app.data, 0, sizeof g_app.data);
        GameUserInfo own;
        memset(&own, 0, sizeof own);
        own.userId = 1001;
        own.chair = 2;
        own.status = 0x1000;
        g_app.Users().Player(2) = own;
    }
    bool Open(LoopbackPeer& peer)
    {
        c.InitSecurity(zeltest::kTestKey);
        int proxyFailed = 0;
        return c.ConnectServer("", "127.0.0.1", peer.port, &proxyFailed) && peer.WaitConnected();
    }
    TestConnection c;
    std::vector<PeerRequest> got;
};

}  // namespace

TEST_F(Fixture, VersionCheckAndNoReplyRequest)
{
    std::string answer;
    LoopbackPeer peer([&](LoopbackPeer& p, const PeerRequest& q) {
        got.push_back(q);
        if (q.code == kReqCheckVersion) p.Reply(q, 0, answer);
    });
    ASSERT_TRUE(Open(peer));
    EXPECT_EQ(peer.Greeting(), std::string("Hello! Deve Zavaziv.", 21));
    uint8_t v[28] = {};
    ZelPutInt(v, 3);
    ZelPutInt(v + 4, 5);
    answer.assign(reinterpret_cast<char*>(v), 28);
    std::string text;
    int major = 0, minor = 0;
    EXPECT_FALSE(c.CheckVersion(text, &major, &minor));
    EXPECT_EQ(text, "您的游戏程序需要更新。");
    EXPECT_EQ(minor, 5);
    answer.assign(reinterpret_cast<char*>(v), 7);
    EXPECT_FALSE(c.CheckVersion(text, &major, &minor));
    EXPECT_EQ(text, "服务器繁忙，请稍候再试。");
    EXPECT_EQ(c.Stats().count, 2u);

    // A request that wants no reply: at once, length 0, result 0, not counted.
    std::string t = "before";
    int32_t length = 5, result = 77;
    void* reply = reinterpret_cast<void*>(1);
    EXPECT_TRUE(c.Request(t, 201160, &length, "abcde", &result, &reply, 0));
    EXPECT_EQ(length, 0);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(reply, nullptr);
    EXPECT_EQ(c.Stats().count, 2u);
    std::string chat(70, 'c');
    EXPECT_TRUE(c.SendChat(chat.c_str()));
    for (int i = 0; i < 6000 && got.size() < 4; ++i) Sleep(10);  // the limit only catches a hang
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[3].code, kReqChat);
    ASSERT_EQ(got[3].data.size(), 128u);
    EXPECT_EQ(strlen(got[3].data.c_str() + 48), 61u);
    c.Disconnect();
    // With the connection gone the check fails as against a busy server.
    EXPECT_FALSE(c.CheckVersion(text, &major, &minor));
    EXPECT_EQ(text, "服务器繁忙，请稍候再试。");
}

TEST_F(Fixture, EnterRecordsAndGameData)
{
    LoopbackPeer peer([&](LoopbackPeer& p, const PeerRequest& q) {
        got.push_back(q);
        if (q.code == kReqEnterGame) p.Reply(q, kResultEntered, std::string(40, 'g'));
        if (q.code == kReqIsGameRunning) {
            uint8_t flags[4];
            ZelPutInt(flags, 0x4000);
            p.Reply(q, kResultGameRunning, std::string(reinterpret_cast<char*>(flags), 4));
        }
    });
    ASSERT_TRUE(Open(peer));
    std::string text;
    ASSERT_TRUE(c.EnterGame(text));
    ASSERT_EQ(got.size(), 1u);
    ASSERT_EQ(got[0].data.size(), 108u);
    const uint8_t* r = reinterpret_cast<const uint8_t*>(got[0].data.data());
    EXPECT_EQ(ZelGetInt(r), 1001);
    EXPECT_EQ(ZelGetInt(r + 4), 0x1000);
    EXPECT_EQ(ZelGetInt(r + 8), 7);
    EXPECT_EQ(ZelGetInt(r + 20), 2);
    EXPECT_TRUE(g_app.IsResumingGame());
    EXPECT_EQ(g_app.data[15], 'g');  // 40 bytes into a 16-byte buffer: cut, nothing overrun

    EXPECT_TRUE(c.IsGameRunning());
    EXPECT_TRUE(g_app.IsLeaveInGameForbidden());

    // Random-seat room: the own record follows the header.
    ASSERT_TRUE(g_app.ParseCommandLineText("\"7|127.0.0.1|12|0|5|1001|3|2|0|0|T|0|0|64|0\""));
    ASSERT_TRUE(g_app.IsRandomSeatRoom());
    ASSERT_TRUE(c.EnterGame(text));
    ASSERT_EQ(got.back().data.size(), 244u);
    EXPECT_EQ(ZelGetInt(reinterpret_cast<const uint8_t*>(got.back().data.data()) + 108), 1001);
    ASSERT_TRUE(g_app.ParseCommandLineText("\"7|127.0.0.1|12|0|5|1001|3|2|0|0|T|0|0|0|0\""));

    // Without an own record nothing is sent.
    g_app.Users().Player(2).userId = 0;
    size_t before = got.size();
    EXPECT_FALSE(c.EnterGame(text));
    EXPECT_EQ(text, "对象不存在。");
    EXPECT_EQ(got.size(), before);
    c.Disconnect();
}

TEST_F(Fixture, FailuresTimeOutsAndLeaveAnswers)
{
    int32_t leaveResult = 0;
    LoopbackPeer peer([&](LoopbackPeer& p, const PeerRequest& q) {
        if (q.code == kReqLeaveRandomTable) {
            uint8_t seconds[4];
            ZelPutInt(seconds, 42);
            p.Reply(q, leaveResult, std::string(reinterpret_cast<char*>(seconds), 4));
        }
        if (q.code == kReqFetchGameData) p.Reply(q, 210060, "");
        // 201130 is never answered.
    });
    ASSERT_TRUE(Open(peer));
    std::string text;
    leaveResult = kResultLeaveWait;
    EXPECT_TRUE(c.LeaveRandomTable(text, 1001, 2));
    EXPECT_NE(text.find("必须再等 42 秒钟才能离开。"), std::string::npos);
    leaveResult = kResultLeaveRefused;
    EXPECT_TRUE(c.LeaveRandomTable(text, 1001, 2));
    leaveResult = 10;
    EXPECT_FALSE(c.LeaveRandomTable(text, 1001, 2));

    int32_t length = 0, result = 0;
    void* reply = nullptr;
    EXPECT_TRUE(c.Request(text = "kept", kReqFetchGameData, &length, nullptr, &result, &reply, 1));
    EXPECT_EQ(result, 210060);
    EXPECT_EQ(text, "进入游戏失败，请重新开始。");
    EXPECT_EQ(reply, nullptr);

    c.timeoutSeconds = 0;
    result = 0;
    EXPECT_FALSE(c.Request(text, kReqIsGameRunning, &length, nullptr, &result, &reply, 1));
    EXPECT_EQ(result, kResultTimeout);
    EXPECT_EQ(text, "请求处理超时。");

    c.Disconnect();
    result = 0;
    EXPECT_FALSE(c.Request(text, kReqIsGameRunning, &length, nullptr, &result, &reply, 1));
    EXPECT_EQ(result, kResultNotConnected);
    EXPECT_EQ(text, "与服务器连接断开。");
}

TEST_F(Fixture, UnreachableProxyIsAProxyFailure)
{
    char dir[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    std::string ini = std::string(dir) + "dovi_fw_proxy.ini";
    const int closedPort = testnet::ClosedLoopbackPort();
    WritePrivateProfileStringA("PROXY", "Need", "1", ini.c_str());
    WritePrivateProfileStringA("PROXY", "Port", std::to_string(closedPort).c_str(), ini.c_str());
    WritePrivateProfileStringA("PROXY", "Host", "127.0.0.1", ini.c_str());
    c.LoadProxySettings(ini.c_str());
    EXPECT_EQ(c.ProxyKind(), 3);  // the default
    int proxyFailed = 0;
    EXPECT_FALSE(c.ConnectServer("", "127.0.0.1", 1, &proxyFailed));
    EXPECT_EQ(proxyFailed, 1);
    EXPECT_EQ(c.GetProxyHost(), "127.0.0.1");
    DeleteFileA(ini.c_str());
}
