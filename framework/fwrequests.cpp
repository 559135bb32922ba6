/*
 * Builds the fixed-layout records of the framework's requests and turns replies into texts for the
 * player. Each builder clears its whole record and then writes fields at fixed byte offsets, so
 * the caller's buffer must hold the full record size and unwritten bytes are zero. RequestStats
 * gathers durations between reports, and building a report starts a new period.
 */
#include "framework/fwrequests.h"

#include <cstdio>
#include <cstring>

#include "framework/gbktext.h"
#include "zel/zelframe.h"

const char kServerGreeting[] = "Hello! Deve Zavaziv.";
// sizeof counts the terminating zero, so changing the greeting's length without the constant stops
// the build.
static_assert(sizeof kServerGreeting == kServerGreetingLength, "greeting of 20 characters and its zero");

int GetFrameworkRequestTimeout(int32_t code)
{
    switch (code) {
    case kReqEnterGame: return 30;
    case kReqCheckVersion: return 15;
    case kReqLeaveRandomTable:
    case kReqIsGameRunning: return 5;
    default: return 10;
    }
}

bool GetFrameworkResultText(int32_t code, std::string& text)
{
    const char* t = nullptr;
    switch (code) {
    case 1000: t = "对象不存在。"; break;
    case 1001: t = "对象已存在。"; break;
    case 1010: t = "请求处理失败。"; break;
    case 10000: t = "不支持的请求。"; break;
    case 210008: t = "用户认证失败。"; break;
    case 210010: t = "游戏还没有准备好,请稍候再旁观。"; break;
    case 210020: t = "没有空余的旁观位置。"; break;
    case 210060:
    case 210070:
    case 210078: t = "进入游戏失败，请重新开始。"; break;
    // An unknown code leaves the text unchanged, so the caller can keep one of its own.
    default: return false;
    }
    text = t;
    return true;
}

void PutRequestHeader(uint8_t* p, const RequestHeader& h)
{
    ZelPutInt(p + 0, h.userId);
    ZelPutInt(p + 4, h.roomId);
    ZelPutInt(p + 8, h.tableNo);
    ZelPutInt(p + 12, h.chair);
}

static void PutMachineId(uint8_t* p, const char* machineId)
{
    memset(p, 0, kMachineIdSize);
    // At most kMachineIdSize - 1 bytes are copied into the cleared field, so it always ends in a
    // zero. A null identifier leaves it all zero.
    if (machineId) memcpy(p, machineId, strnlen(machineId, kMachineIdSize - 1));
}

void BuildEnterHeader(uint8_t* p, const GameUserInfo& own, const EnterValues& v)
{
    // Offsets 60 to 71 and 76 to 87 get no value below and stay zero from this clearing.
    memset(p, 0, kEnterHeaderSize);
    ZelPutInt(p + 0, own.userId);
    ZelPutInt(p + 4, own.status);
    ZelPutInt(p + 8, v.gameId);
    ZelPutInt(p + 12, v.roomId);
    ZelPutInt(p + 16, v.tableNo);
    ZelPutInt(p + 20, v.chair);
    PutMachineId(p + 24, v.machineId);
    ZelPutInt(p + 56, v.looker);
    ZelPutInt(p + 72, v.enterParam);
    ZelPutInt(p + 88, v.hallEnterValue);
}

void BuildLeaveRecord(uint8_t* p, const RequestHeader& leaver, int32_t ownChair, int32_t ownUserId,
                      const char* machineId)
{
    memset(p, 0, kLeaveRecordSize);
    PutRequestHeader(p, leaver);
    // The leaver may be another player than the one reporting: this flag is 1 when the user ids
    // differ, and offsets 24 and 28 name the reporting side.
    ZelPutInt(p + 16, leaver.userId != ownUserId ? 1 : 0);
    ZelPutInt(p + 20, leaver.tableNo);
    ZelPutInt(p + 24, ownChair);
    ZelPutInt(p + 28, ownUserId);
    PutMachineId(p + 32, machineId);
}

void BuildChatRecord(uint8_t* p, const RequestHeader& h, const char* machineId, const char* text)
{
    memset(p, 0, kChatRecordSize);
    PutRequestHeader(p, h);
    PutMachineId(p + 16, machineId);
    // The size passed includes the zero, and a null text is sent as an empty one.
    CopyGbkText(reinterpret_cast<char*>(p + 48), kChatTextMax + 1, text ? text : "");
}

void BuildCallRecord(uint8_t* p, const RequestHeader& h, int32_t target, int32_t targetChair)
{
    memset(p, 0, kCallRecordSize);
    PutRequestHeader(p, h);
    ZelPutInt(p + 16, target);
    ZelPutInt(p + 20, targetChair);
}

void Build201180Record(uint8_t* p, const RequestHeader& h, int32_t value)
{
    memset(p, 0, k201180RecordSize);
    PutRequestHeader(p, h);
    ZelPutInt(p + 16, value);
}

void RequestStats::Add(uint32_t ms)
{
    total += ms;
    ++count;
    if (ms > longest) longest = ms;
}

void RequestStats::BuildReport(uint8_t* p, int32_t userId)
{
    // With no requests counted the average is 0, which also avoids dividing by zero.
    uint32_t average = count ? total / count : 0;
    if (average > 60000) average = 60000;
    // Average and longest are capped separately, after the division. Times of 100, 300 and 80000
    // give an average of 26800 and a longest of 60000.
    uint32_t top = longest > 60000 ? 60000 : longest;
    // Reset only after both figures have been taken, so the next report covers just the requests
    // added from here on.
    total = count = longest = 0;
    memset(p, 0, kNetStatsRecordSize);
    ZelPutInt(p + 0, userId);
    ZelPutInt(p + 4, static_cast<int32_t>(average));
    ZelPutInt(p + 8, static_cast<int32_t>(top));
}

bool InterpretVersionReply(bool requestOk, const void* data, int32_t length, int clientMajor, int clientMinor,
                           std::string& text, int* requiredMajor, int* requiredMinor)
{
    if (!requestOk || !data || length < kVersionReplyMinimum) {
        text = "服务器繁忙，请稍候再试。";
        return false;
    }
    const uint8_t* p = static_cast<const uint8_t*>(data);
    int32_t major = ZelGetInt(p);
    int32_t minor = ZelGetInt(p + 4);
    // Only an exact match passes; text and both required numbers are then left untouched.
    if (major == clientMajor && minor == clientMinor) return true;
    // The major number decides before the minor one is looked at. For a client at 3.5, a reply of
    // 4.0 sets only requiredMajor and 3.7 sets only requiredMinor. Replies of 2.9 or 3.4 are older
    // than the client and give the text about the service being updated, with neither number set.
    if (major > clientMajor) {
        text = "您的游戏程序太旧了,必须下载新的程序才能玩游戏。";
        if (requiredMajor) *requiredMajor = major;
    } else if (major < clientMajor) {
        text = "服务正在更新中，请稍候再试。";
    } else if (minor > clientMinor) {
        text = "您的游戏程序需要更新。";
        if (requiredMinor) *requiredMinor = minor;
    } else {
        text = "服务正在更新中，请稍候再试。";
    }
    return false;
}

// True means that text now holds a message to show; for other results it is false and text is
// unchanged.
bool InterpretLeaveRandomReply(int32_t result, const void* data, int32_t length, std::string& text)
{
    if (result == kResultLeaveRefused) {
        text = "生命不息，战斗不止，请继续游戏。\r\n(如果有玩家长时间不活动，请您等待2分钟后再退出)";
        return true;
    }
    if (result == kResultLeaveWait) {
        // A reply too short to hold the number shows 0 seconds instead of reading past its end.
        int32_t seconds = data && length >= 4 ? ZelGetInt(static_cast<const uint8_t*>(data)) : 0;
        char line[256];
        snprintf(line, sizeof line, "系统已经为您分配了随机桌位，\r\n\r\n必须再等 %d 秒钟才能离开。", seconds);
        text = line;
        return true;
    }
    return false;
}
