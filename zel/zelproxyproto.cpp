#include "zel/zelproxyproto.h"

#include <cstdio>
#include <cstring>

#include "zel/zelbase64.h"

namespace {
// An HTTP response head longer than this is not a proxy's answer to CONNECT.
const size_t kMaxHttpResponse = 16384;

void AppendPort(std::string& s, uint16_t portNet)
{
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&portNet);
    s += static_cast<char>(p[0]);
    s += static_cast<char>(p[1]);
}

void AppendAddress(std::string& s, uint32_t addressNet)
{
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&addressNet);
    s.append(reinterpret_cast<const char*>(p), 4);
}

uint16_t PortFromBytes(const char* p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

uint32_t AddressFromBytes(const char* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

uint16_t HostPort(uint16_t portNet)
{
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&portNet);
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

std::string DottedAddress(uint32_t addressNet)
{
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&addressNet);
    char text[16];
    std::snprintf(text, sizeof(text), "%u.%u.%u.%u", p[0], p[1], p[2], p[3]);
    return text;
}
}  // namespace

ZelProxyHandshake::ZelProxyHandshake()
    : m_type(ZEL_PROXY_NONE), m_useCredentials(false), m_operation(ZEL_PROXYOP_NONE), m_stage(0), m_targetAddress(0),
      m_targetPort(0), m_lastError(0), m_expected(0), m_listenAddress(0), m_listenPort(0)
{
}

ZelProxyHandshake::~ZelProxyHandshake()
{
    // The password does not outlive the object in freed memory.
    for (char& c : m_password) c = 0;
}

void ZelProxyHandshake::SetCredentials(const std::string& user, const std::string& password)
{
    m_user = user;
    for (char& c : m_password) c = 0;
    m_password = password;
    m_useCredentials = true;
}

void ZelProxyHandshake::Begin(int32_t operation, uint32_t addressNet, uint16_t portNet, const std::string& name)
{
    End();
    m_operation = operation;
    m_targetAddress = addressNet;
    m_targetPort = portNet;
    m_targetName = name;
    m_listenAddress = 0;
    m_listenPort = 0;
}

void ZelProxyHandshake::End()
{
    m_operation = ZEL_PROXYOP_NONE;
    m_stage = 0;
    m_reply.clear();
    m_expected = 0;
    m_response.clear();
}

void ZelProxyHandshake::ExpectReply(int32_t bytes)
{
    m_reply.clear();
    m_expected = bytes;
}

int32_t ZelProxyHandshake::Want() const
{
    if (!Pending() || m_stage == 0) return 0;
    if (m_type == ZEL_PROXY_HTTP) return 1;  // one byte at a time: nothing after the response head is consumed
    const int32_t missing = m_expected - static_cast<int32_t>(m_reply.size());
    return missing > 0 ? missing : 0;
}

std::string ZelProxyHandshake::BuildSocks4Request() const
{
    std::string s;
    s += '\x04';
    s += static_cast<char>(m_operation == ZEL_PROXYOP_LISTEN ? 2 : 1);
    AppendPort(s, m_targetPort);
    const bool byName = m_targetAddress == 0 && m_type == ZEL_PROXY_SOCKS4A;
    if (byName) s.append("\x00\x00\x00\x01", 4);
    else AppendAddress(s, m_targetAddress);
    s += '\0';  // empty user id
    if (byName) {
        s += m_targetName;
        s += '\0';
    }
    return s;
}

std::string ZelProxyHandshake::BuildSocks5Request() const
{
    std::string s;
    s += '\x05';
    s += static_cast<char>(m_operation == ZEL_PROXYOP_LISTEN ? 2 : 1);
    s += '\0';
    if (m_targetAddress != 0 || m_targetName.empty()) {
        s += '\x01';
        AppendAddress(s, m_targetAddress);
    } else {
        s += '\x03';
        s += static_cast<char>(m_targetName.size());
        s += m_targetName;
    }
    AppendPort(s, m_targetPort);
    return s;
}

bool ZelProxyHandshake::FirstMessage(std::string& out)
{
    out.clear();
    if (!Pending() || m_stage != 0) return false;
    switch (m_type) {
    case ZEL_PROXY_SOCKS4:
    case ZEL_PROXY_SOCKS4A:
        if (m_targetAddress == 0 && (m_type == ZEL_PROXY_SOCKS4 || m_targetName.empty())) {
            Fail(ZEL_PROXYERR_UNRESOLVED);
            return false;
        }
        out = BuildSocks4Request();
        ExpectReply(8);
        break;
    case ZEL_PROXY_SOCKS5:
        if (m_targetAddress == 0 && m_targetName.size() > 255) {
            Fail(ZEL_PROXYERR_REQUEST);
            return false;
        }
        out = m_useCredentials ? std::string("\x05\x02\x02\x00", 4) : std::string("\x05\x01\x00", 3);
        ExpectReply(2);
        break;
    case ZEL_PROXY_HTTP: {
        const std::string host = m_targetName.empty() ? DottedAddress(m_targetAddress) : m_targetName;
        char line[600];
        const unsigned port = HostPort(m_targetPort);
        std::snprintf(line, sizeof(line), "CONNECT %s:%u HTTP/1.1\r\nHost: %s:%u\r\n", host.c_str(), port, host.c_str(),
                      port);
        out = line;
        if (m_useCredentials) {
            // One line each: a line break inside the credentials would end the header.
            std::string token;
            CBase64Coder coder;
            coder.Encode(m_user + ":" + m_password, token);
            out += "Authorization: Basic " + token + "\r\n";
            out += "Proxy-Authorization: Basic " + token + "\r\n";
            for (char& c : token) c = 0;
        }
        out += "\r\n";
        m_response.clear();
        break;
    }
    default: Fail(ZEL_PROXYERR_REQUEST); return false;
    }
    m_stage = 1;
    return true;
}

ZelProxyStep ZelProxyHandshake::Fail(int32_t error)
{
    m_lastError = error;
    End();
    return ZEL_PROXYSTEP_FAILED;
}

ZelProxyStep ZelProxyHandshake::FailReceive()
{
    const bool authAnswer = m_type == ZEL_PROXY_SOCKS5 && m_stage == 2;
    return Fail(authAnswer ? ZEL_PROXYERR_AUTH : ZEL_PROXYERR_REQUEST);
}

ZelProxyStep ZelProxyHandshake::Feed(const uint8_t* bytes, int32_t length, std::string& send)
{
    send.clear();
    if (!Pending()) return ZEL_PROXYSTEP_WAIT;
    if (m_stage == 0) return Fail(ZEL_PROXYERR_REQUEST);  // data before the first request
    if (m_type == ZEL_PROXY_HTTP) {
        for (int32_t i = 0; i < length; ++i) {
            const ZelProxyStep step = FeedHttp(bytes[i]);
            if (step != ZEL_PROXYSTEP_WAIT) return step;
        }
        return ZEL_PROXYSTEP_WAIT;
    }
    const int32_t take = length < Want() ? length : Want();
    if (take > 0) m_reply.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(take));
    if (static_cast<int32_t>(m_reply.size()) < m_expected) return ZEL_PROXYSTEP_WAIT;
    if (m_type == ZEL_PROXY_SOCKS4 || m_type == ZEL_PROXY_SOCKS4A) return FeedSocks4(send);
    if (m_type == ZEL_PROXY_SOCKS5) return FeedSocks5(send);
    return Fail(ZEL_PROXYERR_REQUEST);
}

ZelProxyStep ZelProxyHandshake::FeedSocks4(std::string& send)
{
    if (m_reply[0] != 0 || static_cast<uint8_t>(m_reply[1]) != 90) return Fail(ZEL_PROXYERR_REQUEST);
    if (m_operation == ZEL_PROXYOP_CONNECT) {
        End();
        return ZEL_PROXYSTEP_CONNECTED;
    }
    if (m_stage == 1) {
        m_listenPort = PortFromBytes(m_reply.data() + 2);
        m_listenAddress = AddressFromBytes(m_reply.data() + 4);
        m_stage = 2;
        ExpectReply(8);
        return ZEL_PROXYSTEP_LISTENING;
    }
    End();
    return ZEL_PROXYSTEP_ACCEPTED;
}

ZelProxyStep ZelProxyHandshake::FeedSocks5(std::string& send)
{
    const uint8_t* r = reinterpret_cast<const uint8_t*>(m_reply.data());
    switch (m_stage) {
    case 1:
        if (r[0] != 5) return Fail(ZEL_PROXYERR_VERSION);
        if (r[1] == 0) {
            send = BuildSocks5Request();
            m_stage = 3;
            ExpectReply(5);
            return ZEL_PROXYSTEP_WAIT;
        }
        if (r[1] == 2) {
            if (!m_useCredentials) return Fail(ZEL_PROXYERR_NEED_AUTH);
            const size_t userLength = m_user.size() > 255 ? 255 : m_user.size();
            const size_t passLength = m_password.size() > 255 ? 255 : m_password.size();
            send = '\x01';
            send += static_cast<char>(userLength);
            send.append(m_user, 0, userLength);
            send += static_cast<char>(passLength);
            send.append(m_password, 0, passLength);
            m_stage = 2;
            ExpectReply(2);
            return ZEL_PROXYSTEP_WAIT;
        }
        return Fail(ZEL_PROXYERR_METHOD);
    case 2:
        if (r[1] != 0) return Fail(ZEL_PROXYERR_AUTH);
        send = BuildSocks5Request();
        m_stage = 3;
        ExpectReply(5);
        return ZEL_PROXYSTEP_WAIT;
    case 3: {
        if (r[0] != 5 || r[1] != 0) return Fail(ZEL_PROXYERR_REQUEST);
        // Address type 1: IPv4 (10 bytes); 4: IPv6 (22 bytes); otherwise a name of r[4] bytes.
        const int32_t full = r[3] == 1 ? 10 : r[3] == 4 ? 22 : 7 + r[4];
        if (m_expected < full) {
            m_expected = full;
            return ZEL_PROXYSTEP_WAIT;
        }
        if (m_operation == ZEL_PROXYOP_CONNECT) {
            End();
            return ZEL_PROXYSTEP_CONNECTED;
        }
        if (r[3] == 1) {
            m_listenAddress = AddressFromBytes(m_reply.data() + 4);
            m_listenPort = PortFromBytes(m_reply.data() + 8);
        }
        m_stage = 4;
        ExpectReply(10);
        return ZEL_PROXYSTEP_LISTENING;
    }
    case 4:
        if (r[1] != 0) return Fail(ZEL_PROXYERR_REQUEST);
        End();
        return ZEL_PROXYSTEP_ACCEPTED;
    default: return Fail(ZEL_PROXYERR_REQUEST);
    }
}

ZelProxyStep ZelProxyHandshake::FeedHttp(uint8_t byte)
{
    m_response += static_cast<char>(byte);
    static const char kPrefix[] = "HTTP/";
    const size_t check = m_response.size() < 5 ? m_response.size() : 5;
    if (m_response.compare(0, check, kPrefix, check) != 0 || m_response.size() > kMaxHttpResponse)
        return Fail(ZEL_PROXYERR_REQUEST);
    const size_t lineEnd = m_response.find("\r\n");
    if (lineEnd != std::string::npos) {
        const size_t space = m_response.find(' ');
        if (space == std::string::npos || space >= lineEnd || space + 1 >= lineEnd || m_response[space + 1] != '2')
            return Fail(ZEL_PROXYERR_REQUEST);
    }
    if (m_response.size() >= 4 && m_response.compare(m_response.size() - 4, 4, "\r\n\r\n") == 0) {
        End();
        return ZEL_PROXYSTEP_CONNECTED;
    }
    return ZEL_PROXYSTEP_WAIT;
}
