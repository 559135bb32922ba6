// The framework's connection to the game server: the hall's proxy settings, the connect step
// with the greeting, one blocking request operation with per-code time-outs and result texts,
// request statistics, and the framework's own requests.
#pragma once
#include <winsock2.h>
#include <windows.h>

#include <string>

#include "framework/fwrequests.h"
#include "zel/win32/zelconnection.h"
#include "zel/win32/zelproxysocket.h"

class CGameApp;

class CGameConnection : public CZelConnection {
public:
    CGameConnection(const uint8_t* key, int32_t keyBits, int32_t encryptFlags, int32_t compressFlags);
    ~CGameConnection() override;

    // The connection's security: the 16-byte packet key (kept by the caller while the connection
    // uses it), AES-128 on every message, no compression.
    virtual void InitSecurity(const uint8_t packetKey[16]);
    virtual void Disconnect();
    virtual bool ConnectServer(const char* name, const char* host, int port, int* proxyFailed);
    virtual std::string GetProxyHost();
    virtual void SetNotifyThreadId(DWORD threadId);
    virtual void LoadProxySettings(const char* settingsFile);
    // One request: the record (data, *length) belongs to the caller; a reply's data block, when
    // returned in *replyData, is a malloc block the caller frees.
    virtual bool Request(std::string& text, int32_t code, int32_t* length, const void* data, int32_t* result,
                         void** replyData, int wantReply);
    virtual int GetRequestTimeout(int32_t code);
    virtual void GetResultText(int32_t code, std::string& text);
    virtual CGameApp* GetApp();

    virtual bool IsGameRunning();
    virtual bool FetchGameData();
    virtual bool CheckVersion(std::string& text, int* requiredMajor, int* requiredMinor);
    virtual bool EnterGame(std::string& text);
    virtual bool SendStartGame(std::string& text);
    virtual bool LeaveTable(int32_t userId, int32_t chair);
    virtual bool LeaveRandomTable(std::string& text, int32_t userId, int32_t chair);
    virtual bool SendChat(const char* text);
    virtual bool SendRelayedChat(const char* text);
    virtual bool CallPlayer(int32_t targetUserId);
    virtual bool Send201180(int32_t value);
    virtual bool ReportNetStats();
    virtual bool FillEnterHeader(uint8_t* header);
    virtual bool FillOwnUserRecord(uint8_t* wire);
    virtual void StoreGameData(const void* data, int32_t length);

    // Settings as read (for diagnostics and tests).
    int ProxyNeed() const { return m_proxyNeed; }
    int ProxyKind() const { return m_proxyKind; }
    int ProxyPort() const { return m_proxyPort; }
    const RequestStats& Stats() const { return m_stats; }

protected:
    RequestHeader MakeHeader();
    bool SendHeaderRecord(int32_t code, int wantReply, std::string& text, int32_t* result, void** reply,
                          int32_t* replyLength);

private:
    int m_port;
    char m_name[32];
    char m_host[32];
    int m_proxyNeed;
    int m_proxyPort;
    int m_proxyKind;
    char m_proxyHost[32];
    char m_proxyUser[32];
    char m_proxyPassword[32];
    DWORD m_notifyThreadId;
    CBlockingProxySocket m_proxySocket;
    RequestStats m_stats;
};
