// Test helpers of the connection tests: a loopback peer in the test process (a thread with a
// blocking socket that speaks the protocol through the portable codec) and the wait for the
// library's 0x7E9 messages.
#pragma once
#include <winsock2.h>
#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/common/win32/loopback.h"
#include "zel/win32/zelconnection.h"
#include "zel/zelposted.h"

namespace zeltest {

const uint8_t kTestKey[16] = {0xA0, 0x01, 0xB2, 0x13, 0xC4, 0x25, 0xD6, 0x37,
                              0xE8, 0x49, 0xFA, 0x5B, 0x0C, 0x6D, 0x1E, 0x7F};
const char kGreeting[] = "Greetings, loopback.";  // 20 characters + zero byte

struct PeerRequest {
    int32_t code = 0;
    int32_t sequence = 0;
    int32_t wantReply = 0;
    std::string data;
};

// The server side of one connection: accepts, reads the greeting, then decodes requests and hands
// them to a handler that may answer.
class LoopbackPeer : public ZelFrameHooks, public ZelFrameSteps {
public:
    using Handler = std::function<void(LoopbackPeer&, const PeerRequest&)>;

    explicit LoopbackPeer(Handler handler, const uint8_t* key = kTestKey) : m_handler(std::move(handler)), m_key(key)
    {
        m_listen = testnet::BindLoopback(&port);
        m_thread = std::thread([this] { Run(); });
    }
    ~LoopbackPeer() override
    {
        closesocket(m_listen);
        Drop();
        if (m_thread.joinable()) m_thread.join();
    }

    void Drop()
    {
        SOCKET s = m_conn.exchange(INVALID_SOCKET);
        if (s != INVALID_SOCKET) {
            shutdown(s, SD_BOTH);
            closesocket(s);
        }
    }

    void SendBytes(const void* bytes, int length)
    {
        const char* p = static_cast<const char*>(bytes);
        while (length > 0) {
            int n = send(m_conn.load(), p, length, 0);
            if (n <= 0) return;
            p += n;
            length -= n;
        }
    }

    // Frames of one message of the given type (1 notification, 2 reply).
    std::vector<uint8_t> Frames(int32_t type, int32_t sequence, int32_t code, const std::string& data,
                                int32_t maxChunk = 4000)
    {
        ZelRequest r = {};
        r.header[1] = code;
        r.length = static_cast<int32_t>(data.size());
        r.data = const_cast<char*>(data.data());
        ZelBuffer chunks, wire;
        EXPECT_GE(ZelEncodeMessage(r, ZelSecurity{m_key, 128, m_key ? 0x100 : 0, 0}, maxChunk, chunks), 1);
        ZelFrameHeader h = {};
        h.type = type;
        h.sequence = sequence;
        h.context = 0x55;
        ZelBuildMessageFrames(chunks, h, m_serial, true, wire);
        return std::vector<uint8_t>(wire.GetAt(0), wire.GetAt(0) + wire.GetSize());
    }
    void Send(int32_t type, int32_t sequence, int32_t code, const std::string& data, int32_t maxChunk = 4000)
    {
        std::vector<uint8_t> f = Frames(type, sequence, code, data, maxChunk);
        SendBytes(f.data(), static_cast<int>(f.size()));
    }
    void Reply(const PeerRequest& q, int32_t result, const std::string& data, int32_t maxChunk = 4000)
    {
        Send(2, q.sequence, result, data, maxChunk);
    }
    void Notify(int32_t code, const std::string& data) { Send(1, ++m_pushSeq, code, data); }

    std::string Greeting()
    {
        std::lock_guard<std::mutex> l(m_lock);
        return m_greeting;
    }
    std::vector<PeerRequest> Requests()
    {
        std::lock_guard<std::mutex> l(m_lock);
        return m_requests;
    }
    // Every byte received after the greeting, as it came.
    std::vector<uint8_t> Received()
    {
        std::lock_guard<std::mutex> l(m_lock);
        return m_received;
    }
    bool WaitConnected(int ms = 30000)
    {
        for (int i = 0; i < ms / 10 && m_conn.load() == INVALID_SOCKET; ++i) Sleep(10);
        return m_conn.load() != INVALID_SOCKET;
    }

    int port = 0;
    std::atomic<bool> readClosed{false};

    // ZelFrameHooks / ZelFrameSteps
    void LockAssembly() override {}
    void UnlockAssembly() override {}
    void GetReplyState(int32_t* a, int32_t* c) override
    {
        *a = 0;
        *c = 0;
    }
    void ResetReply(int32_t) override {}
    void AppendChunk(ZelBuffer& buffer, const uint8_t* frame) override
    {
        ZelFrameHeader h;
        ZelLoadFrameHeader(frame, ZEL_FRAME_HEADER, h);
        if (h.chunkIndex == 1) m_wantReply = h.wantReply;
        ZelAppendChunk(buffer, frame, 0, 0);
    }
    int DeliverRequest(const uint8_t* bytes, int32_t length) override
    {
        ZelConnHeader* ch;
        ZelRequest* rec;
        if (!DecodeMessage(bytes, length, &ch, &rec, ZelSecurity{m_key, 128, 0, 0}, 4000)) return 0;
        PeerRequest q;
        q.code = rec->header[1];
        q.sequence = ch->sequence;
        q.wantReply = m_wantReply;
        q.data.assign(rec->data ? rec->data : "", rec->length);
        FreeZelDelivery(ch, rec);
        {
            std::lock_guard<std::mutex> l(m_lock);
            m_requests.push_back(q);
        }
        m_handler(*this, q);
        return 1;
    }
    int DeliverReply(const uint8_t*, int32_t) override { return 0; }
    int Validate(uint8_t* frame, int32_t n) override { return ZelValidateFrame(frame, n, 4000); }
    int Process(uint8_t* frame, int32_t n) override { return ZelProcessFrame(frame, n, m_assembly, *this); }

private:
    void Run()
    {
        SOCKET s = accept(m_listen, nullptr, nullptr);
        if (s == INVALID_SOCKET) return;
        BOOL noDelay = TRUE;  // a server answers at once, as the game server does
        setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay), sizeof(noDelay));
        m_conn = s;
        std::vector<uint8_t> pending;
        bool greeted = false;
        char buf[4096];
        for (;;) {
            int n = recv(s, buf, sizeof(buf), 0);
            if (n <= 0) break;
            if (!greeted) {
                pending.insert(pending.end(), buf, buf + n);
                if (pending.size() < 4) continue;
                int32_t len = ZelGetInt(pending.data());
                if (pending.size() < static_cast<size_t>(len) + 4) continue;
                {
                    std::lock_guard<std::mutex> l(m_lock);
                    m_greeting.assign(reinterpret_cast<char*>(pending.data()) + 4, len);
                }
                m_assembly.receive.Append(pending.data() + 4 + len, static_cast<int32_t>(pending.size() - 4 - len));
                {
                    std::lock_guard<std::mutex> l(m_lock);
                    m_received.assign(pending.begin() + 4 + len, pending.end());
                }
                greeted = true;
            } else {
                m_assembly.receive.Append(buf, n);
                std::lock_guard<std::mutex> l(m_lock);
                m_received.insert(m_received.end(), buf, buf + n);
            }
            ZelCutFrames(m_assembly.receive, *this, 4000);
        }
        readClosed = true;
    }

    Handler m_handler;
    const uint8_t* m_key;
    SOCKET m_listen = INVALID_SOCKET;
    std::atomic<SOCKET> m_conn{INVALID_SOCKET};
    std::thread m_thread;
    std::mutex m_lock;
    std::string m_greeting;
    std::vector<PeerRequest> m_requests;
    std::vector<uint8_t> m_received;
    ZelPeerAssembly m_assembly;
    int32_t m_serial = 0;
    int32_t m_pushSeq = 0;
    int32_t m_wantReply = 0;
};

struct Delivery {
    HWND hwnd = nullptr;
    ZelConnHeader header = {};
    int32_t code = 0;
    std::string data;
};

// Waits for the next 0x7E9 message of this thread (thread messages and this thread's windows).
inline bool WaitDelivery(Delivery& out, DWORD ms = 30000)
{
    const DWORD start = GetTickCount();
    for (;;) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == ZEL_WM_DELIVERY) {
                ZelConnHeader* h = reinterpret_cast<ZelConnHeader*>(msg.wParam);
                ZelRequest* r = reinterpret_cast<ZelRequest*>(msg.lParam);
                EXPECT_TRUE(TakePostedBlock(h)) << "a delivery the connection did not register";
                out.hwnd = msg.hwnd;
                out.header = *h;
                out.code = r->header[1];
                out.data.assign(r->data ? r->data : "", r->length);
                FreeZelRequestData(r);
                std::free(r);
                std::free(h);
                return true;
            }
            DispatchMessageA(&msg);
        }
        const DWORD elapsed = GetTickCount() - start;
        if (elapsed >= ms) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, ms - elapsed, QS_ALLINPUT);
    }
}

inline void DrainMessages()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == ZEL_WM_DELIVERY) {
            ZelRequest* r = reinterpret_cast<ZelRequest*>(msg.lParam);
            TakePostedBlock(reinterpret_cast<ZelConnHeader*>(msg.wParam));
            FreeZelDelivery(reinterpret_cast<ZelConnHeader*>(msg.wParam), r);
        }
    }
}

}  // namespace zeltest
