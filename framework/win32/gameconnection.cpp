#include "framework/win32/gameconnection.h"

#include <cstdlib>
#include <cstring>

#include "framework/gbktext.h"
#include "framework/halllink.h"
#include "framework/win32/gameapp.h"
#include "winlib/waitcursor.h"
#include "zel/zellayers.h"
#include "zel/zellog.h"

namespace {

// The connect steps of the server connection.
constexpr int kConnectSeconds = 10;       // a direct connect
constexpr int kProxyIdleSeconds = 10;     // the proxy handshake, counted from the last message
constexpr int kProxyUnusedArgument = 1;   // the blocking connect's ninth argument has no effect
constexpr int kTunnelConnectSeconds = 5;  // the tunnel is connected already; given for Attach
constexpr int kGreetingWaitMs = 10000;    // only used when the peer's greeting is awaited

}  // namespace

CGameConnection::CGameConnection(const uint8_t* key, int32_t keyBits, int32_t encryptFlags, int32_t compressFlags)
    : CZelConnection(key, keyBits, encryptFlags, compressFlags, 1, 4000), m_port(0), m_name(), m_host(), m_proxyNeed(0),
      m_proxyPort(0), m_proxyKind(0), m_proxyHost(), m_proxyUser(), m_proxyPassword(), m_notifyThreadId(0)
{
}

CGameConnection::~CGameConnection()
{
    SecureZeroMemory(m_proxyPassword, sizeof m_proxyPassword);
}

void CGameConnection::InitSecurity(const uint8_t packetKey[16])
{
    SetSecurity(packetKey, 128, ZEL_ENCRYPT_AES, 0);
}

void CGameConnection::Disconnect()
{
    m_proxySocket.Close();
    Close();
}

std::string CGameConnection::GetProxyHost()
{
    return m_proxyHost;
}

void CGameConnection::SetNotifyThreadId(DWORD threadId)
{
    m_notifyThreadId = threadId;
}

void CGameConnection::LoadProxySettings(const char* file)
{
    m_proxyNeed = GetPrivateProfileIntA("PROXY", "Need", 0, file);
    m_proxyPort = GetPrivateProfileIntA("PROXY", "Port", 1080, file);
    m_proxyKind = GetPrivateProfileIntA("PROXY", "Sock", 3, file);
    char text[260];
    GetPrivateProfileStringA("PROXY", "Host", "", text, sizeof text, file);
    CopyGbkText(m_proxyHost, sizeof m_proxyHost, text);
    GetPrivateProfileStringA("PROXY", "User", "", text, sizeof text, file);
    CopyGbkText(m_proxyUser, sizeof m_proxyUser, text);
    GetPrivateProfileStringA("PROXY", "pwd", "", text, sizeof text, file);
    CopyGbkText(m_proxyPassword, sizeof m_proxyPassword, text);
    SecureZeroMemory(text, sizeof text);
}

bool CGameConnection::ConnectServer(const char* name, const char* host, int port, int* proxyFailed)
{
    CWaitCursor cursor;
    Close();
    int ok;
    if (m_proxyNeed) {
        ZelLog::Printf("connecting to %s:%d through proxy kind %d at %s:%d", host, port, m_proxyKind, m_proxyHost,
                       m_proxyPort);
        if (!m_proxySocket.ConnectBlocking(host, port, m_proxyKind, m_proxyHost, m_proxyPort, m_proxyUser,
                                           m_proxyPassword, kProxyIdleSeconds, kProxyUnusedArgument)) {
            if (proxyFailed) *proxyFailed = 1;
            return false;
        }
        ok = Attach(m_proxySocket.Detach(), nullptr, m_notifyThreadId, kZelSendGreeting, kServerGreeting,
                    kServerGreetingLength, kGreetingWaitMs, kZelFirstPeer, 0, kTunnelConnectSeconds);
    } else {
        ZelLog::Printf("connecting to %s:%d", host, port);
        ok = Connect(host, port, kConnectSeconds, nullptr, m_notifyThreadId, kZelSendGreeting, kServerGreeting,
                     kServerGreetingLength, kGreetingWaitMs, kZelStreamSocket);
    }
    if (ok) {
        m_port = port;
        CopyGbkText(m_name, sizeof m_name, name);
        CopyGbkText(m_host, sizeof m_host, host);
    }
    return ok != 0;
}

int CGameConnection::GetRequestTimeout(int32_t code)
{
    return GetFrameworkRequestTimeout(code);
}

void CGameConnection::GetResultText(int32_t code, std::string& text)
{
    GetFrameworkResultText(code, text);
}

CGameApp* CGameConnection::GetApp()
{
    return GetGameApp();
}

bool CGameConnection::Request(std::string& text, int32_t code, int32_t* length, const void* data, int32_t* result,
                              void** replyData, int wantReply)
{
    CWaitCursor cursor;
    if (replyData) *replyData = nullptr;
    if (!IsConnected()) {
        *result = kResultNotConnected;
        text = "与服务器连接断开。";
        return false;
    }
    const int32_t context[6] = {static_cast<int32_t>(GetSocket()), 0, wantReply, 0, 0, 0};
    ZelRequest request = {};
    request.header[1] = code;
    request.length = data ? *length : 0;
    request.data = const_cast<char*>(static_cast<const char*>(data));
    ZelRequest reply = {};
    int timedOut = 0;
    DWORD start = GetTickCount();
    int sent = SendRequest(context, &request, &reply, &timedOut, GetRequestTimeout(code) * 1000, kZelConnectionFlags,
                           kZelConnectionFlags, kZelFrameCrc, kZelFirstPeer, 0);
    if (!sent) {
        if (PeerClosed()) {
            // The server closed the connection: the wait ended at once, and says so.
            *result = kResultNotConnected;
            text = "与服务器连接断开。";
        } else if (timedOut) {
            *result = kResultTimeout;
            text = "请求处理超时。";
        } else {
            text = "请求发送失败。";
        }
        return false;
    }
    if (wantReply == kWaitReply) m_stats.Add(GetTickCount() - start);
    if (wantReply) {
        *length = reply.length;
        *result = reply.header[1];
        if (replyData) *replyData = reply.data;
        else FreeZelRequestData(&reply);
    } else {
        *length = 0;
        *result = 0;
    }
    GetResultText(*result, text);
    return true;
}

RequestHeader CGameConnection::MakeHeader()
{
    CGameApp* app = GetApp();
    return RequestHeader{app->GetUserId(), app->GetRoomId(), app->GetTableNo(), app->GetChairNo()};
}

bool CGameConnection::SendHeaderRecord(int32_t code, int wantReply, std::string& text, int32_t* result, void** reply,
                                       int32_t* replyLength)
{
    uint8_t record[kHeaderRecordSize] = {};
    PutRequestHeader(record, MakeHeader());
    int32_t length = kHeaderRecordSize;
    bool ok = Request(text, code, &length, record, result, reply, wantReply);
    if (replyLength) *replyLength = length;
    return ok;
}

bool CGameConnection::CheckVersion(std::string& text, int* requiredMajor, int* requiredMinor)
{
    int32_t length = 0, result = 0;
    void* data = nullptr;
    // A failed request, a closed connection included, is reported as a busy server.
    bool ok = Request(text, kReqCheckVersion, &length, nullptr, &result, &data, kWaitReply);
    CGameApp* app = GetApp();
    bool match = InterpretVersionReply(ok, data, ok ? length : 0, app->GetVersionMajor(), app->GetVersionMinor(), text,
                                       requiredMajor, requiredMinor);
    free(data);
    return match;
}

bool CGameConnection::FillEnterHeader(uint8_t* header)
{
    CGameApp* app = GetApp();
    const GameUserInfo* own = app->FindUser(app->GetUserId());
    if (!own) return false;
    EnterValues v = {app->GetGameId(), app->GetRoomId(),     app->GetTableNo(),        app->GetChairNo(),
                     app->IsLooker(),  app->GetEnterParam(), app->GetHallEnterValue(), app->GetMachineId()};
    BuildEnterHeader(header, *own, v);
    return true;
}

bool CGameConnection::FillOwnUserRecord(uint8_t* wire)
{
    CGameApp* app = GetApp();
    const GameUserInfo* own = app->FindUser(app->GetUserId());
    if (!own) return false;
    UserInfoToWire(wire, *own);
    return true;
}

void CGameConnection::StoreGameData(const void* data, int32_t length)
{
    int32_t size = 0;
    void* buffer = GetApp()->GetGameDataBuffer(&size);
    if (!buffer || !data || length <= 0 || size <= 0) return;
    memcpy(buffer, data, static_cast<size_t>(length < size ? length : size));
}

bool CGameConnection::EnterGame(std::string& text)
{
    uint8_t record[kEnterRecordRandomSize] = {};
    FillEnterHeader(record);
    FillOwnUserRecord(record + kEnterHeaderSize);
    if (ZelGetInt(record) == 0) {
        text = "对象不存在。";
        return false;
    }
    CGameApp* app = GetApp();
    int32_t length = app->IsRandomSeatRoom() ? kEnterRecordRandomSize : kEnterHeaderSize;
    int32_t result = 0;
    void* data = nullptr;
    if (!Request(text, kReqEnterGame, &length, record, &result, &data, kWaitReply)) return false;
    if (result != kResultEntered) {
        free(data);
        return false;
    }
    if (data && length > 0) {
        app->SetResumingGame(app->IsLooker() ? 0 : 1);
        StoreGameData(data, length);
    } else {
        app->SetResumingGame(0);
    }
    free(data);
    return true;
}

bool CGameConnection::IsGameRunning()
{
    std::string text;
    int32_t result = 0, length = 0;
    void* data = nullptr;
    if (!SendHeaderRecord(kReqIsGameRunning, kWaitReply, text, &result, &data, &length)) return false;
    if (data && length >= 4) GetApp()->SetRoomFlagsA(ZelGetInt(static_cast<uint8_t*>(data)));
    free(data);
    return result == kResultGameRunning;
}

bool CGameConnection::FetchGameData()
{
    std::string text;
    int32_t result = 0, length = 0;
    void* data = nullptr;
    bool ok = SendHeaderRecord(kReqFetchGameData, kWaitReply, text, &result, &data, &length);
    bool done = ok && data && result == kResultOk;
    if (done) StoreGameData(data, length);
    free(data);
    return done;
}

bool CGameConnection::SendStartGame(std::string& text)
{
    text.clear();
    int32_t result = 0;
    return SendHeaderRecord(kReqStartGame, kNoReply, text, &result, nullptr, nullptr);
}

bool CGameConnection::LeaveTable(int32_t userId, int32_t chair)
{
    CGameApp* app = GetApp();
    uint8_t record[kLeaveRecordSize];
    BuildLeaveRecord(record, RequestHeader{userId, app->GetRoomId(), app->GetTableNo(), chair}, app->GetChairNo(),
                     app->GetUserId(), app->GetMachineId());
    std::string text;
    int32_t length = kLeaveRecordSize, result = 0;
    return Request(text, kReqLeaveTable, &length, record, &result, nullptr, kNoReply);
}

bool CGameConnection::LeaveRandomTable(std::string& text, int32_t userId, int32_t chair)
{
    CGameApp* app = GetApp();
    uint8_t record[kLeaveRecordSize];
    BuildLeaveRecord(record, RequestHeader{userId, app->GetRoomId(), app->GetTableNo(), chair}, app->GetChairNo(),
                     app->GetUserId(), app->GetMachineId());
    int32_t length = kLeaveRecordSize, result = 0;
    void* data = nullptr;
    bool ok = Request(text, kReqLeaveRandomTable, &length, record, &result, &data, kWaitReply);
    bool refused = ok && InterpretLeaveRandomReply(result, data, length, text);
    free(data);
    return refused;
}

bool CGameConnection::SendChat(const char* text)
{
    uint8_t record[kChatRecordSize];
    BuildChatRecord(record, MakeHeader(), GetApp()->GetMachineId(), text);
    std::string t;
    int32_t length = kChatRecordSize, result = 0;
    return Request(t, kReqChat, &length, record, &result, nullptr, kNoReply);
}

bool CGameConnection::SendRelayedChat(const char* text)
{
    uint8_t record[kChatRecordSize];
    BuildChatRecord(record, MakeHeader(), GetApp()->GetMachineId(), text);
    std::string t;
    int32_t length = kChatRecordSize, result = 0;
    return Request(t, kReqRelayedChat, &length, record, &result, nullptr, kNoReply);
}

bool CGameConnection::CallPlayer(int32_t target)
{
    uint8_t record[kCallRecordSize];
    BuildCallRecord(record, MakeHeader(), target, GetApp()->GetUserChair(target));
    std::string t;
    int32_t length = kCallRecordSize, result = 0;
    return Request(t, kReqCallPlayer, &length, record, &result, nullptr, kNoReply);
}

bool CGameConnection::Send201180(int32_t value)
{
    uint8_t record[k201180RecordSize];
    Build201180Record(record, MakeHeader(), value);
    std::string t;
    int32_t length = k201180RecordSize, result = 0;
    return Request(t, kReq201180, &length, record, &result, nullptr, kNoReply);
}

bool CGameConnection::ReportNetStats()
{
    uint8_t record[kNetStatsRecordSize];
    m_stats.BuildReport(record, GetApp()->GetUserId());
    std::string t;
    int32_t length = kNetStatsRecordSize, result = 0;
    return Request(t, kReqNetStats, &length, record, &result, nullptr, kNoReply);
}
