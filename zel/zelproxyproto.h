// Client side of the proxy handshakes (SOCKS4, SOCKS4A, SOCKS5 with user name and password, HTTP
// CONNECT with Basic credentials) as a byte exchange. The socket class feeds it the proxy's bytes
// and sends what it returns; it holds no socket itself.
#pragma once
#include <cstdint>
#include <string>

enum ZelProxyType : int32_t {
    ZEL_PROXY_NONE = 0,
    ZEL_PROXY_SOCKS4 = 1,
    ZEL_PROXY_SOCKS4A = 2,
    ZEL_PROXY_SOCKS5 = 3,
    ZEL_PROXY_HTTP = 4,
};

// Proxy error codes (0 = none).
enum ZelProxyError : int32_t {
    ZEL_PROXYERR_NONE = 0,
    ZEL_PROXYERR_CONNECT = 1,     // the connection to the proxy failed to start
    ZEL_PROXYERR_REQUEST = 2,     // a send or receive failed, or the reply was malformed or negative
    ZEL_PROXYERR_VERSION = 3,     // SOCKS5 greeting answered with another version
    ZEL_PROXYERR_METHOD = 4,      // SOCKS5 method other than none and user name/password
    ZEL_PROXYERR_AUTH = 5,        // SOCKS5 user name and password refused or unanswered
    ZEL_PROXYERR_NEED_AUTH = 6,   // SOCKS5 asks for credentials, none set
    ZEL_PROXYERR_UNRESOLVED = 7,  // SOCKS4 with a target name that does not resolve locally
};

enum ZelProxyOperation : int32_t { ZEL_PROXYOP_NONE = 0, ZEL_PROXYOP_CONNECT = 1, ZEL_PROXYOP_LISTEN = 2 };

// What the caller does after feeding bytes.
enum ZelProxyStep : int32_t {
    ZEL_PROXYSTEP_WAIT = 0,       // read more (Want() bytes); `send` may hold a message to send first
    ZEL_PROXYSTEP_CONNECTED = 1,  // tunnel open
    ZEL_PROXYSTEP_LISTENING = 2,  // bind: the proxy listens at ListenAddress()/ListenPort()
    ZEL_PROXYSTEP_ACCEPTED = 3,   // bind: the proxy has the incoming connection
    ZEL_PROXYSTEP_FAILED = -1,    // LastError() says why
};

class ZelProxyHandshake {
public:
    ZelProxyHandshake();
    ~ZelProxyHandshake();

    void SetProxy(int32_t type)
    {
        m_type = type;
        m_useCredentials = false;
    }
    void SetCredentials(const std::string& user, const std::string& password);
    int32_t Type() const { return m_type; }
    bool UsesCredentials() const { return m_useCredentials; }

    // Starts a handshake for a target given by address (network order, 0 when only the name is
    // known) and port (network order).
    void Begin(int32_t operation, uint32_t addressNet, uint16_t portNet, const std::string& name);
    // The first message, once the connection to the proxy is up. Afterwards the stage is 1.
    // Returns false (error set) when no message can be built.
    bool FirstMessage(std::string& out);
    // Bytes to ask the socket for next (at least 1 while a reply is expected).
    int32_t Want() const;
    // Feeds received bytes (at most Want()). `send` receives a message to send now, if any.
    ZelProxyStep Feed(const uint8_t* bytes, int32_t length, std::string& send);
    // A failed receive or send: sets the error that belongs to the current stage and ends.
    ZelProxyStep Fail(int32_t error);
    // A receive failure at the current stage (error 5 at the SOCKS5 authentication answer).
    ZelProxyStep FailReceive();
    void End();  // stage and operation 0, buffers freed

    bool Pending() const { return m_operation != ZEL_PROXYOP_NONE; }
    int32_t Stage() const { return m_stage; }
    int32_t Operation() const { return m_operation; }
    int32_t LastError() const { return m_lastError; }
    void SetLastError(int32_t e) { m_lastError = e; }
    uint32_t ListenAddress() const { return m_listenAddress; }  // network order
    uint16_t ListenPort() const { return m_listenPort; }        // network order
    const std::string& TargetName() const { return m_targetName; }

private:
    std::string BuildSocks4Request() const;
    std::string BuildSocks5Request() const;
    void ExpectReply(int32_t bytes);
    ZelProxyStep FeedSocks4(std::string& send);
    ZelProxyStep FeedSocks5(std::string& send);
    ZelProxyStep FeedHttp(uint8_t byte);

    int32_t m_type;
    bool m_useCredentials;
    std::string m_user;
    std::string m_password;

    int32_t m_operation;
    int32_t m_stage;
    uint32_t m_targetAddress;  // network order
    uint16_t m_targetPort;     // network order
    std::string m_targetName;
    int32_t m_lastError;

    std::string m_reply;     // handshake buffer: the reply being received
    int32_t m_expected;      // bytes of the current reply
    std::string m_response;  // HTTP response so far
    uint32_t m_listenAddress;
    uint16_t m_listenPort;
};
