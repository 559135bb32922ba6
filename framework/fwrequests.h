// The framework's requests to the game server: codes, time-outs, result texts, the fixed records
// and the interpretation of their replies. The connection (framework/win32/gameconnection.h)
// sends them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/machineid.h"
#include "framework/userinfo.h"

enum : int32_t {
    kReqCheckVersion = 201001,
    kReqNetStats = 201020,
    kReqEnterGame = 200110,
    kReqLeaveTable = 201120,
    kReqLeaveRandomTable = 201125,
    kReqIsGameRunning = 201130,
    kReqFetchGameData = 201140,
    kReqStartGame = 201160,
    kReq201180 = 201180,
    kReqCallPlayer = 201200,
    kReqChat = 201210,
    kReqRelayedChat = 201211,

    kResultOk = 10,
    kResultEntered = 200500,
    kResultGameRunning = 210030,
    kResultLeaveWait = 210085,
    kResultLeaveRefused = 210086,
    kResultTimeout = 1030,
    kResultNotConnected = 1031,
};

constexpr int kEnterHeaderSize = 108;
constexpr int kEnterRecordRandomSize = kEnterHeaderSize + kUserWireSize;  // 244
constexpr int kHeaderRecordSize = 32;
constexpr int kLeaveRecordSize = 96;
constexpr int kChatRecordSize = 128;
constexpr int kChatTextMax = 61;
constexpr int kCallRecordSize = 40;
constexpr int k201180RecordSize = 36;
constexpr int kNetStatsRecordSize = 16;
constexpr int kVersionReplyMinimum = 8;

// What CGameConnection::Request waits for (its last argument).
constexpr int kNoReply = 0;    // the request is sent, no reply is awaited
constexpr int kWaitReply = 1;  // waits for the reply, and counts its time in the request statistics

// The greeting, sent with its terminating zero (21 bytes).
extern const char kServerGreeting[];
constexpr int kServerGreetingLength = 21;

// Seconds a request waits for its reply.
int GetFrameworkRequestTimeout(int32_t code);
// Writes the text of a result code; false (text unchanged) for a code without a text.
bool GetFrameworkResultText(int32_t code, std::string& text);

struct RequestHeader {
    int32_t userId, roomId, tableNo, chair;
};
void PutRequestHeader(uint8_t* record, const RequestHeader& header);

// Enter header (108 bytes) from the own record and the command line.
struct EnterValues {
    int32_t gameId, roomId, tableNo, chair, looker, enterParam, hallEnterValue;
    const char* machineId;
};
void BuildEnterHeader(uint8_t* record, const GameUserInfo& own, const EnterValues& values);

// Leave record (96 bytes).
void BuildLeaveRecord(uint8_t* record, const RequestHeader& leaver, int32_t ownChair, int32_t ownUserId,
                      const char* machineId);
// Chat record (128 bytes): the text cut to 61 bytes on a character boundary.
void BuildChatRecord(uint8_t* record, const RequestHeader& header, const char* machineId, const char* text);
void BuildCallRecord(uint8_t* record, const RequestHeader& header, int32_t target, int32_t targetChair);
void Build201180Record(uint8_t* record, const RequestHeader& header, int32_t value);

// Timing of the requests that waited for a reply.
struct RequestStats {
    uint32_t total = 0, count = 0, longest = 0;
    void Add(uint32_t ms);
    // Average and longest (each at most 60000) into the 16-byte record; the statistics restart.
    void BuildReport(uint8_t* record, int32_t userId);
};

// The version check's reply: true when both versions match. Otherwise the text and, for an old
// client, the required major or minor version.
bool InterpretVersionReply(bool requestOk, const void* data, int32_t length, int clientMajor, int clientMinor,
                           std::string& text, int* requiredMajor, int* requiredMinor);

// The random-seat leave's reply: true when leaving is refused (the text says why).
bool InterpretLeaveRandomReply(int32_t result, const void* data, int32_t length, std::string& text);
