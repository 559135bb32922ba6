/*
 * Makes notification records as raw bytes, looked up by name. BuildStandInNotice splits the name
 * at a colon, and Build picks the notification code and writes words and text at fixed offsets of
 * a zero-filled record. A "short" suffix then sets the record's length from the dispatch table's
 * row for that code. The offsets are the client's wire layout, so a changed number here changes
 * what the client reads.
 */
#include "testbed/server/notices.h"

#include <cstring>

#include "framework/notifyrecords.h"
#include "framework/userinfo.h"
#include "zel/zelframe.h"

namespace {

// The record is zero-filled at its full size, so an offset that is never written reads as 0. The
// setters return the record itself, which lets one expression fill it. The offsets are not
// compared with the size: the caller keeps at + 4, or at + the text's length, within n.
struct Rec {
    std::vector<uint8_t> b;
    explicit Rec(size_t n) : b(n, 0) {}
    Rec& Int(size_t at, int32_t v)
    {
        ZelPutInt(b.data() + at, v);
        return *this;
    }
    Rec& Text(size_t at, const char* t)
    {
        // The text's closing zero is not copied. The record's own zero fill ends the text, as long
        // as at least one byte stays free after it.
        memcpy(b.data() + at, t, strlen(t));
        return *this;
    }
};

// Fills the in-memory user structure and lets UserInfoToWire lay it out. The fields below that are
// not parameters are the same for every user, so records differ in id, place and name alone.
std::vector<uint8_t> Wire(int32_t user, int32_t table, int32_t chair, const char* name)
{
    GameUserInfo u;
    memset(&u, 0, sizeof u);
    u.userId = user;
    u.tableNo = table;
    u.chair = chair;
    u.portraitId = 3;
    u.level = 1;
    u.silver = 500;
    u.score = 10;
    // At most one byte less than the field is copied; the memset above left the last byte zero, so
    // even a name that is too long stays terminated.
    strncpy(u.name, name, sizeof u.name - 1);
    std::vector<uint8_t> w(kUserWireSize);
    UserInfoToWire(w.data(), u);
    return w;
}

// Compares the name with each branch in turn. An unknown name returns false before anything is
// written to *n.
bool Build(const std::string& name, StandInNotice* n)
{
    if (name == "chat") {
        n->code = kNotifyChat;
        // The text starts at 48 of 128 bytes, which leaves 80 for it. Three characters of three
        // UTF-8 bytes take 9, and the zeros after them end the text.
        n->record = Rec(128).Int(0, 9001).Int(8, 3).Int(12, 3).Text(48, "大家好").b;
    } else if (name == "chat-forged") {  // tags and a line break that would forge a system line
        n->code = kNotifyChat;
        n->record = Rec(128).Int(0, 9001).Text(48, "x\r\n <c=255>您已经被随机分配到第1桌").b;
    } else if (name == "chat-face") {
        n->code = kNotifyChat;
        n->record = Rec(128).Int(0, 9001).Text(48, "<><z=1>").b;
    } else if (name == "chat-long") {  // a text that runs to the record's end, with no zero
        n->code = kNotifyChat;
        Rec r(128);
        r.Int(0, 9001);
        memset(r.b.data() + 48, 'L', 80);
        n->record = r.b;
    } else if (name == "system-link") {  // the server's notice may format, never link
        n->code = kNotifySystemMessage;
        n->record = Rec(36 + 64).Int(8, 2).Text(36, "<c=255,l=http://evil.example/,e=lp>点这里\r\n").b;
    } else if (name == "call") {
        n->code = kNotifyCallPlayer;
        n->record = Rec(40).Int(0, 9001).Int(16, 1001).b;  // this user is called
    } else if (name == "call-other") {
        n->code = kNotifyCallPlayer;
        // The ids of "call" trade places: this user, 1001, is the caller and 9001 is the one
        // called.
        n->record = Rec(40).Int(0, 1001).Int(16, 9001).b;
    } else if (name == "system") {
        n->code = kNotifySystemMessage;
        n->record = Rec(36 + 32).Int(8, 2).Text(36, "<c=255>系统消息").b;
    } else if (name == "quit") {
        n->code = kNotifyPlayerQuit;
        n->record = Rec(4).b;
    } else if (name == "leave") {
        n->code = kNotifyPlayerLeave;
        // The word at 4 is the chair and the word at 28 the table, so this is 9001 leaving chair 3
        // of table 3.
        n->record = Rec(32).Int(0, 9001).Int(4, 3).Int(28, 3).b;
    } else if (name == "leave-other-table") {
        n->code = kNotifyPlayerLeave;
        // Differs from "leave" in the table word alone: the same user and chair, but table 4.
        n->record = Rec(32).Int(0, 9001).Int(4, 3).Int(28, 4).b;
    } else if (name == "leave-watched") {  // the player a looker on chair 2 watches
        n->code = kNotifyPlayerLeave;
        n->record = Rec(32).Int(0, 9000).Int(4, 2).Int(28, 3).b;
    } else if (name == "enter") {
        n->code = kNotifyPlayerEnter;
        n->record = Wire(9002, 3, 1, "新玩家");
    } else if (name == "enter-bad-chair") {
        n->code = kNotifyPlayerEnter;
        // The table is the hall's own table 3, so the chair number 9 is what sets this record
        // apart from "enter".
        n->record = Wire(9003, 3, 9, "坏椅子");
    } else if (name == "looker-leave") {
        n->code = kNotifyLookerLeave;
        n->record = Rec(4).Int(0, 7001).b;
    } else if (name == "pass") {
        n->code = kNotifyPassToHall;
        n->record = Rec(4).Int(0, 4242).b;
    } else if (name == "random") {
        n->code = kNotifyRandomTable;
        Rec r(64);
        // The count at 8 and the ids at 12 and 16 must agree with the user records appended below,
        // and the table at 4 with the table inside them.
        r.Int(4, 5).Int(8, 2).Int(12, 1001).Int(16, 9001);
        std::vector<uint8_t> a = Wire(1001, 5, 0, "自己"), b = Wire(9001, 5, 1, "对手");
        // The users follow the 64-byte head in the order of their ids: the first at 64, the second
        // at 64 + kUserWireSize, then the trailing bytes.
        r.b.insert(r.b.end(), a.begin(), a.end());
        r.b.insert(r.b.end(), b.begin(), b.end());
        r.b.insert(r.b.end(), 8, 0x5A);  // the game's data
        n->record = r.b;
    } else if (name == "random-count") {  // a player count past the table
        n->code = kNotifyRandomTable;
        // The record ends after its 64-byte head, so none of the 1000 players it announces is
        // there.
        n->record = Rec(64).Int(4, 5).Int(8, 1000).b;
    } else if (name == "score" || name == "score-count") {
        n->code = kNotifyScoreUpdate;
        Rec r(kScoreItemsOffset + 2 * kScoreItemSize);
        // Both names send the same two items. With 0x7FFFFFFF as the count, count times item size
        // no longer fits 32 bits, which tries the reader's arithmetic as well as its bounds.
        r.Int(0, name == "score" ? 2 : 0x7FFFFFFF);
        // The items lie 52 bytes apart: offsets 20, 28, 32, 36 and 40 here return as 72, 80, 84,
        // 88 and 92. The ten characters take 30 bytes in UTF-8, from 40 up to 70, and so stay
        // clear of the second item at 72.
        r.Int(20, 1001).Int(28, 120).Int(32, 900).Int(36, 2).Text(40, "学徒学徒学徒学徒学徒");
        r.Int(72, 9001).Int(80, 80).Int(84, 1100).Int(88, 3).Text(92, "高手");
        n->record = r.b;
    } else if (name == "silver") {
        n->code = kNotifySilverTooLow;
        n->record = Rec(4).Int(0, 9001).b;
    } else if (name == "score-low") {
        n->code = kNotifyScoreTooLow;
        n->record = Rec(4).Int(0, 9001).b;
    } else if (name == "score-high") {
        n->code = kNotifyScoreTooHigh;
        n->record = Rec(4).Int(0, 1001).b;
    } else if (name == "user-rounds") {
        n->code = kNotifyUserRoundLimit;
        n->record = Rec(16).Int(0, 9001).Int(12, 30).b;
    } else if (name == "table-rounds") {
        n->code = kNotifyTableRoundLimit;
        n->record = Rec(12).Int(8, 12).b;
    } else if (name == "hours") {
        n->code = kNotifyOutsideOpenHours;
        // Two periods: the starts stand from 28 and the ends from 60, so 830 pairs with 1200 and
        // 1900 with 2330. The count at 8 says how many pairs are used.
        n->record = Rec(92).Int(8, 2).Int(28, 830).Int(60, 1200).Int(32, 1900).Int(64, 2330).b;
    } else if (name == "hours-none") {
        n->code = kNotifyOutsideOpenHours;
        // A count of 0, so no period is given at all.
        n->record = Rec(92).b;
    } else if (name == "notice") {
        n->code = kNotifyServerNotice;
        n->record = Rec(8 + 40).Text(8, "%s%n%x服务器维护").b;  // a format is shown as text
    } else if (name == "results") {
        n->code = kNotifyShowResults;
        // A bar separates the caption from the target that follows it.
        n->record = Rec(32 + 64).Text(32, "本局成绩 | http://results.example/r?id=9").b;
    } else if (name == "results-program") {
        n->code = kNotifyShowResults;
        // The same form as "results", but the part after the bar names a program and not a web
        // address.
        n->record = Rec(32 + 64).Text(32, "本局成绩|calc.exe").b;
    } else {
        return false;
    }
    return true;
}

}  // namespace

bool BuildStandInNotice(const std::string& name, StandInNotice* out)
{
    size_t colon = name.find(':');
    // Without a colon find gives npos, and substr(0, npos) is the whole name.
    std::string base = name.substr(0, colon);
    if (!Build(base, out)) return false;
    if (colon != std::string::npos) {
        // "short" is the one suffix taken; "chat:" and "chat:long" are refused. By then *out is
        // already filled, so a caller must not use it after false.
        if (name.substr(colon + 1) != "short") return false;
        const NotifyRow* row = FindNotifyRow(out->code);
        // A row whose minimum is 36 gives 35 bytes. Without a row, or with a minimum of 0, the
        // record becomes empty. resize can also lengthen with zeros, so the final length depends
        // on the minimum and not on what Build made.
        size_t cut = row && row->minimum > 0 ? static_cast<size_t>(row->minimum - 1) : 0;
        out->record.resize(cut);
    }
    return true;
}

// Gives base names, without the ":short" forms. Nothing ties this list to the branches of Build,
// so a name added there must be added here to be listed.
std::vector<std::string> StandInNoticeNames()
{
    return {"chat",
            "call",
            "call-other",
            "system",
            "quit",
            "leave",
            "leave-other-table",
            "leave-watched",
            "enter",
            "enter-bad-chair",
            "looker-leave",
            "pass",
            "random",
            "random-count",
            "score",
            "score-count",
            "silver",
            "score-low",
            "score-high",
            "user-rounds",
            "table-rounds",
            "hours",
            "hours-none",
            "notice",
            "results",
            "results-program"};
}
