// The referee's table: the state machine of referee.h.
#include "testbed/server/referee/referee.h"

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "framework/fwrequests.h"
#include "framework/userinfo.h"
#include "game/gamedata_layout.h"
#include "game/gamerequests.h"
#include "game/gamewire_layout.h"
#include "game/scenesignal.h"
#include "testbed/server/referee/robot.h"

namespace {

// The result given to a request that was not carried out.
constexpr int32_t kRefused = 10000;

// The count is cut to 32 bits and wraps after about 49.7 days. Waits are computed as unsigned
// differences, which stay right across the wrap.
uint32_t SystemTick()
{
    using namespace std::chrono;
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// The clock, the seconds and the log below belong to the process, so all its tables share them.
uint32_t (*g_Tick)() = SystemTick;
// Not the time of day: StartGame sets it from the seed and the game's number, so that the same
// seed deals the same cards.
int64_t g_Seconds = 0;
void (*g_Log)(const char*) = nullptr;

void RefLog(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
void RefLog(const char* format, ...)
{
    // Without a log nothing is formatted. With one, a line longer than 511 characters is cut.
    if (!g_Log) return;
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    g_Log(line);
}

int64_t RefereeSeconds()
{
    return g_Seconds;
}
uint32_t RefereeTick()
{
    return g_Tick();
}

// Reads a word at an offset that need not be aligned. A missing record or a word that does not fit
// wholly gives 0: in 40 bytes, offset 36 is the last that can be read.
int32_t Word(const uint8_t* data, int32_t length, int32_t offset)
{
    if (!data || offset < 0 || offset + 4 > length) return 0;
    int32_t v;
    std::memcpy(&v, data + offset, 4);
    return v;
}

// A request record copied into the claim layout; what the sender did not send is 0.
BigCardRequest ReadClaim(const uint8_t* data, int32_t length)
{
    BigCardRequest q;
    std::memset(&q, 0, sizeof q);
    // Copies no more than the layout holds; whatever a longer record has behind it is ignored.
    if (data && length > 0) std::memcpy(&q, data, std::min<size_t>(sizeof q, static_cast<size_t>(length)));
    return q;
}

// Folds in the value's eight bytes, lowest first. Each step depends on the digest so far, so the
// order of the calls counts too, and a change here alters the digest of every run.
uint64_t Mix(uint64_t digest, int64_t value)
{
    for (int k = 0; k < 8; ++k) {
        digest ^= static_cast<uint8_t>(value >> (8 * k));
        digest *= 1099511628211ull;
    }
    return digest;
}

}  // namespace

// Null brings the system clock back. Set the source before a table is made: a table's phase time
// is compared with later readings, which must come from the same clock.
void SetRefereeTickSource(uint32_t (*tick)())
{
    g_Tick = tick ? tick : SystemTick;
}
void SetRefereeLog(void (*log)(const char*))
{
    g_Log = log;
}

// -- the table --------------------------------------------------------------------------------------------

RefereeTable::RefereeTable(RefereeOutput& out, const RefereeOptions& options) : m_Out(out), m_Options(options)
{
    // The rules read time through these two functions. They are set before the rules are built and
    // before Now() is first used below.
    SetRulesClock(RefereeSeconds, RefereeTick);
    m_Rules.reset(new CBigCardRules(options.table, options.table, 1, kBigSeats, 0, 0, 3,
                                    CBigCardRules::GameCardParams(), CBigCardRules::GameTileParams()));
    m_Rules->SetSettingsFile(options.settingsFile);
    m_PhaseTick = Now();
}

RefereeTable::~RefereeTable() = default;

uint32_t RefereeTable::Now() const
{
    // Asks the rules' clock and not g_Tick directly, so that the referee and the rules measure by
    // the same time.
    return GetRulesTick();
}

// Doubles as the range test for chair numbers that come from outside.
bool RefereeTable::IsSeated(int32_t chair) const
{
    return chair >= 0 && chair < kBigSeats && m_Chairs[chair].seated;
}

const std::string& RefereeTable::GetName(int32_t chair) const
{
    // A lasting empty string, so that a reference can be returned for a chair outside the table.
    static const std::string kNone;
    return chair >= 0 && chair < kBigSeats ? m_Chairs[chair].name : kNone;
}

// Seats a new user or takes back one who returns. A chair held by another user id is refused, and
// so is a chair number outside the table.
bool RefereeTable::Seat(int32_t chair, int32_t userId, const std::string& name, bool robot)
{
    if (chair < 0 || chair >= kBigSeats) return false;
    Chair& c = m_Chairs[chair];
    if (c.seated && c.userId != userId) return false;
    const bool back = c.seated;
    // Only a newcomer is entered in the rules. Someone who returns keeps the silver, score and
    // place the rules already hold.
    if (!back) {
        auto user = std::make_unique<TableUser>(userId);
        user->m_Silver = m_Options.startSilver;
        user->m_Score = 1000;
        m_Rules->InsertUser(std::move(user));
        m_Rules->SeatPlayer(chair, userId);
        m_Rules->SetChairOption(chair, kOptionSilver);
    }
    c.userId = userId;
    c.name = name;
    c.seated = true;
    c.robot = robot;
    c.connected = true;
    c.standIn.reset();
    RefLog("referee seat %d user %d %s%s", static_cast<int>(chair), static_cast<int>(userId), name.c_str(),
           back ? " (back)" : "");
    if (back) {
        const int32_t data[1] = {chair};
        Signal(kSignalServerChair, kSignalBack, data, 1);
    }
    return true;
}

// Turns a connected chair over to a robot inside the table. The user stays seated in the rules, so
// a running game goes on and Seat can give the chair back. A second call does nothing.
void RefereeTable::Leave(int32_t chair)
{
    if (!IsSeated(chair) || !m_Chairs[chair].connected) return;
    Chair& c = m_Chairs[chair];
    c.connected = false;
    RefLog("referee chair %d left; the referee plays it", static_cast<int>(chair));
    const int32_t data[1] = {chair};
    Signal(kSignalServerChair, kSignalOffline, data, 1);
    // A stand-in plays the chair from what the table holds now.
    struct Inbox : RobotOutput {
        RefereeTable* table;
        int32_t chair;
        void Request(int32_t code, const void* data, int32_t length, bool wantReply) override
        {
            // Queued for Step, so the robot's answer is handled after the call that prompted it
            // and not inside it.
            table->m_Requests.push_back(
                {chair, code, wantReply ? 1 : 0,
                 std::vector<uint8_t>(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + length)});
        }
    };
    // Made before the robot, which keeps a reference to it and so must not outlive it.
    c.standInOut.reset(new Inbox);
    static_cast<Inbox*>(c.standInOut.get())->table = this;
    static_cast<Inbox*>(c.standInOut.get())->chair = chair;
    c.standIn.reset(new RobotPlayer(chair, c.userId, m_Options.room, m_Options.table,
                                    m_Options.seed + 977u * static_cast<uint32_t>(chair), *c.standInOut));
    c.standIn->SetStandIn(true);
    CardId held[kBigHandIds];
    const int32_t n = m_Rules->ListChairCards(chair, held, kBigHandIds);
    c.standIn->SetHand(std::vector<CardId>(held, held + n), m_Rules->GetCurrentChair());
    // Nobody is left to ask for the next game on this chair, so it counts as ready from now on.
    c.ready = true;
    Step();
    // What the chair had to do when it left is the stand-in's now.
    PromptStandIn(chair);
    Step();
}

// -- output ------------------------------------------------------------------------------------------------

void RefereeTable::Send(int32_t chair, int32_t code, const void* data, int32_t length)
{
    if (!IsSeated(chair)) return;
    Chair& c = m_Chairs[chair];
    if (c.connected && chair == m_Asking) {
        // The chair that asked hears what its request caused after its reply.
        const uint8_t* p = static_cast<const uint8_t*>(data);
        m_Held.push_back({chair, code, 0, p ? std::vector<uint8_t>(p, p + length) : std::vector<uint8_t>()});
    } else if (c.connected) {
        m_Out.Notify(chair, code, data, length);
    } else if (c.standIn) {
        m_Notes.push_back(
            {chair, code, 0,
             std::vector<uint8_t>(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + length)});
    }
}

void RefereeTable::SendAll(int32_t code, const void* data, int32_t length)
{
    for (int32_t c = 0; c < kBigSeats; ++c) Send(c, code, data, length);
}

// Sends the reply if one is wanted, then lets out the notes held for the asking chair. So whatever
// is sent before Answer reaches that chair after its reply.
void RefereeTable::Answer(int32_t chair, int32_t sequence, int32_t wantReply, int32_t result, const void* data,
                          int32_t length)
{
    if (!wantReply || !IsSeated(chair)) return;
    if (m_Chairs[chair].connected) m_Out.Reply(chair, sequence, result, data, length);
    else if (m_Chairs[chair].standIn) m_Chairs[chair].standIn->OnReply(result);
    if (chair == m_Asking) ReleaseHeld();
}

void RefereeTable::ReleaseHeld()
{
    // Cleared first, so that later notes to this chair go straight out, even while the same
    // request is still being handled.
    m_Asking = -1;
    std::deque<Queued> held;
    // Taken out by swapping, so the loop walks a list that no call can add to.
    held.swap(m_Held);
    for (const Queued& n : held)
        if (IsSeated(n.chair) && m_Chairs[n.chair].connected)
            m_Out.Notify(n.chair, n.code, n.bytes.data(), static_cast<int32_t>(n.bytes.size()));
}

// Builds a scene signal and sends it to one chair, or to all when toChair is negative. The words
// are those of the data, counted in int32 units.
void RefereeTable::Signal(int32_t fromChair, int32_t subCode, const int32_t* data, int32_t words, int32_t toChair)
{
    // A negative count becomes 0, and data beyond the protocol's limit is cut.
    const int32_t bytes = std::max(0, std::min(words * 4, static_cast<int32_t>(kSignalMaxData)));
    // Two zero bytes follow the data; the length field does not count them.
    std::vector<uint8_t> record(static_cast<size_t>(kSignalHeaderBytes + bytes + 2), 0);
    SignalHeader h;
    std::memset(&h, 0, sizeof h);
    if (fromChair >= 0 && fromChair < kBigSeats) {
        h.m_Header.m_UserId = m_Chairs[fromChair].userId;
        h.m_Header.m_Chair = fromChair;
    } else {
        // A sender outside the table is the server: chair -1 and user id 0.
        h.m_Header.m_Chair = -1;
    }
    h.m_Header.m_Room = m_Options.room;
    h.m_Header.m_Table = m_Options.table;
    h.m_Target = toChair;
    h.m_GameId = m_Options.gameId;
    h.m_SubCode = subCode;
    // The length goes in two bytes, low one first. The 65 words of an opening are 260 bytes,
    // stored as 4 and 1.
    h.m_Length[0] = static_cast<uint8_t>(bytes & 0xff);
    h.m_Length[1] = static_cast<uint8_t>(bytes >> 8);
    std::memcpy(record.data(), &h, kSignalHeaderBytes);
    // Skipped when there is no data, since the pointer may then be null.
    if (bytes) std::memcpy(record.data() + kSignalHeaderBytes, data, static_cast<size_t>(bytes));
    const int32_t length = static_cast<int32_t>(record.size());
    if (toChair >= 0) Send(toChair, kGameNoteSignal, record.data(), length);
    else SendAll(kGameNoteSignal, record.data(), length);
}

std::vector<uint8_t> RefereeTable::PlayerWireRecord(int32_t chair) const
{
    std::vector<uint8_t> wire(kUserWireSize, 0);
    // A chair number outside the table gives a record of zeros of the usual size.
    if (chair < 0 || chair >= kBigSeats) return wire;
    GameUserInfo info;
    std::memset(&info, 0, sizeof info);
    info.userId = m_Chairs[chair].userId;
    // The name is cut one byte short of its field, so that the zero from the memset still ends it.
    const size_t n = std::min<size_t>(m_Chairs[chair].name.size(), sizeof info.name - 1);
    std::memcpy(info.name, m_Chairs[chair].name.data(), n);
    if (const TableUser* u = m_Rules->GetPlayer(chair)) {
        info.silver = u->m_Silver;
        info.score = u->m_Score;
        info.level = u->m_Level;
    }
    info.tableNo = m_Options.table;
    info.chair = chair;
    info.portraitId = chair + 1;  // one of the stand-in hall's portraits
    UserInfoToWire(wire.data(), info);
    return wire;
}

// Lays out the game data as the client keeps it: the start block as this chair may see it now,
// then the state left by the last settlement.
std::vector<uint8_t> RefereeTable::BuildStore(int32_t chair)
{
    std::vector<uint8_t> store(sizeof(GameDataBlocks), 0);
    m_Rules->FillStartRecord(store.data(), static_cast<int32_t>(sizeof(GameStartBlock)), chair, 0);
    // Until a first game has ended m_LastState is empty and this part stays zero. The exact size
    // is demanded, so that the copy matches the blocks it fills.
    if (m_LastState.size() == sizeof(GameStateBlock) + kGameChairs * sizeof(GamePlayerRecord))
        std::memcpy(store.data() + sizeof(GameStartBlock), m_LastState.data(), m_LastState.size());
    return store;
}

// -- requests ----------------------------------------------------------------------------------------------

void RefereeTable::OnRequest(int32_t chair, int32_t code, int32_t sequence, int32_t wantReply, const uint8_t* data,
                             int32_t length)
{
    // Marks the chair whose notes are to wait for its reply; -1 when the sender is not seated and
    // connected, so that nothing is held.
    m_Asking = IsSeated(chair) && m_Chairs[chair].connected ? chair : -1;
    Handle(chair, code, sequence, wantReply, data, length);
    ReleaseHeld();
    Step();
}

void RefereeTable::Handle(int32_t chair, int32_t code, int32_t sequence, int32_t wantReply, const uint8_t* data,
                          int32_t length)
{
    if (!IsSeated(chair)) {
        RefLog("referee request %d of an empty chair %d", static_cast<int>(code), static_cast<int>(chair));
        return;
    }
    switch (code) {
    case kReqEnterGame: {
        const bool running = m_Phase != Phase::Idle;
        std::vector<uint8_t> store = BuildStore(chair);
        // The game data goes along only while a game runs; otherwise the reply is empty.
        Answer(chair, sequence, wantReply, kResultEntered, running ? store.data() : nullptr,
               running ? static_cast<int32_t>(store.size()) : 0);
        // The others learn who sat down; the newcomer who sits at the table already.
        const std::vector<uint8_t> own = PlayerWireRecord(chair);
        for (int32_t c = 0; c < kBigSeats; ++c) {
            if (c == chair || !IsSeated(c)) continue;
            Send(c, 211011, own.data(), static_cast<int32_t>(own.size()));
            const std::vector<uint8_t> other = PlayerWireRecord(c);
            Send(chair, 211011, other.data(), static_cast<int32_t>(other.size()));
        }
        break;
    }
    case kReqFetchGameData: {
        std::vector<uint8_t> store = BuildStore(chair);
        Answer(chair, sequence, wantReply, kResultOk, store.data(), static_cast<int32_t>(store.size()));
        break;
    }
    case kReqIsGameRunning: {
        const uint8_t flags[4] = {};
        Answer(chair, sequence, wantReply, m_Phase != Phase::Idle ? kResultGameRunning : kResultOk, flags, 4);
        break;
    }
    case kReqStartGame: {
        // Readiness is remembered even if the game cannot start yet. The last chair to become
        // ready starts it.
        m_Chairs[chair].ready = true;
        uint8_t record[kHeaderRecordSize] = {};
        if (data) std::memcpy(record, data, std::min<size_t>(sizeof record, static_cast<size_t>(length)));
        // Every chair hears that this one is ready, before a deal that may follow at once.
        SendAll(kReqStartGame, record, sizeof record);
        // A start needs an idle table, games left to play, and each chair both seated and ready.
        bool all = m_Phase == Phase::Idle && !Finished();
        for (const Chair& c : m_Chairs) all = all && c.seated && c.ready;
        if (all) StartGame();
        break;
    }
    case kReqLeaveTable: Leave(chair); break;
    case kReqChat:
    case kReqRelayedChat:
        // A record that is too short is dropped and a longer one cut to size. Both kinds of chat
        // go out under one code.
        if (length >= kChatRecordSize) SendAll(kReqChat, data, kChatRecordSize);
        break;
    case kReqNetStats: break;
    case kGameReqSignalChair:
    case kGameReqSignalTable: OnSceneSignal(chair, code, sequence, wantReply, data, length); break;
    default: OnGameRequest(chair, code, sequence, wantReply, data, length); break;
    }
}

void RefereeTable::OnSceneSignal(int32_t chair, int32_t code, int32_t sequence, int32_t wantReply, const uint8_t* data,
                                 int32_t length)
{
    // The header is read by fixed offsets below, so a shorter record is refused first.
    if (length < kSignalHeaderBytes) {
        Answer(chair, sequence, wantReply, kRefused);
        return;
    }
    const int32_t sub = Word(data, length, 24);
    // The sender's stated length is held to what really arrived: 300 stated with 8 bytes behind
    // the header counts as 8.
    const int32_t dataLength = std::min<int32_t>(data[36] | (data[37] << 8), length - kSignalHeaderBytes);
    // -1 stands for "no card named", which tells a plain refusal to play from a banker covering a
    // card.
    const int32_t first = dataLength >= 4 ? Word(data, length, kSignalHeaderBytes) : -1;
    switch (sub) {
    case kSignalPlay:
        // The asked chair plays; a banker that said no but covers no card in time plays after
        // all (its client sends this when its clock runs out).
        if ((m_Phase == Phase::Opening && chair == m_Asked) ||
            (m_Phase == Phase::Cover && chair == m_Rules->GetCurrentChair()))
            Opened(chair);
        // Answered as a success also when the signal came too late to matter; the table is then
        // unchanged.
        Answer(chair, sequence, wantReply, kResultOk);
        return;
    case kSignalNoPlay:
        if (m_Phase == Phase::Opening && chair == m_Asked && first < 0) {
            NoPlay(chair, -1);
            Answer(chair, sequence, wantReply, kResultOk);
        } else if (m_Phase == Phase::Cover && chair == m_Rules->GetCurrentChair() && first >= 0) {
            // The rules take a list of cards in which -1 marks an unused slot, so a single card
            // goes in slot 0.
            CardId ids[kHandListSlots], out[kHandListSlots];
            FillMinusOne(ids, kHandListSlots);
            ids[0] = first;
            const bool ok = m_Rules->IsCardHeldBy(chair, first) && m_Rules->CanThrowCard(chair, ids, 0, 0, out);
            // The card is checked as held and playable before the phase moves, so a refused card
            // leaves the banker still covering.
            if (ok) NoPlay(chair, first);
            Answer(chair, sequence, wantReply, ok ? kResultOk : kRefused);
        } else {
            Answer(chair, sequence, wantReply, kRefused);
        }
        return;
    case kSignalReport: {
        const int32_t who[1] = {chair};
        Signal(chair, kSignalReport, who, 1);
        Answer(chair, sequence, wantReply, kResultOk);
        return;
    }
    case kSignalPingList: {
        int32_t online[kBigSeats];
        for (int32_t c = 0; c < kBigSeats; ++c) online[c] = m_Chairs[c].seated && m_Chairs[c].connected ? 1 : 0;
        Signal(chair, kSignalPingList, online, kBigSeats, chair);
        Answer(chair, sequence, wantReply, kResultOk);
        return;
    }
    case kSignalTurnTimeout:
        // A client whose table waits at the opening nudges the server: the asked chair plays.
        if (m_Phase == Phase::Opening && Now() - m_PhaseTick > static_cast<uint32_t>(m_Rules->GetThrowWait()) * 1000u)
            Opened(m_Asked);
        // A nudge that comes too early gets the same answer but changes nothing. Nudges count once
        // the throw wait has passed, two seconds before Tick would act: with a wait of 10, after
        // 10 seconds against 12.
        Answer(chair, sequence, wantReply, kResultOk);
        return;
    case kSignalAutoPlay:
    case kSignalPing:
    case kSignalPingIdle:
    case kSignalPong: {
        // Relayed as it came (auto-play, presence pings and their answers): to the chair asked for,
        // or to everybody else.
        std::vector<int32_t> words(static_cast<size_t>(std::max(0, dataLength) / 4));
        // Whole words are relayed and a remainder is dropped: 10 bytes give 2 words.
        if (!words.empty()) std::memcpy(words.data(), data + kSignalHeaderBytes, words.size() * 4);
        const int32_t target = Word(data, length, 16);
        // A table signal, or a target outside the table, falls through to everybody except the
        // sender.
        if (code == kGameReqSignalChair && target >= 0 && target < kBigSeats) {
            Signal(chair, sub, words.data(), static_cast<int32_t>(words.size()), target);
        } else {
            for (int32_t c = 0; c < kBigSeats; ++c)
                if (c != chair) Signal(chair, sub, words.data(), static_cast<int32_t>(words.size()), c);
        }
        Answer(chair, sequence, wantReply, kResultOk);
        return;
    }
    default:
        // The server's own signals (a player back or gone, a meld card, a broken link) come from
        // the server only; a player's copy is not passed on.
        Refuse(chair, code);
        Answer(chair, sequence, wantReply, kRefused);
        return;
    }
}

void RefereeTable::OnGameRequest(int32_t chair, int32_t code, int32_t sequence, int32_t wantReply, const uint8_t* data,
                                 int32_t length)
{
    switch (code) {
    case kGameReqDiscard: {
        DiscardRequest d;
        std::memset(&d, 0, sizeof d);
        // A short record leaves the remaining fields 0, and a long one is cut to the structure.
        if (data && length > 0) std::memcpy(&d, data, std::min<size_t>(sizeof d, static_cast<size_t>(length)));
        // The header names the chair that plays: the sender's own, or the current chair that
        // another client plays for when its clock ran out (no card: the automatic play).
        const int32_t player = d.m_Header.m_Chair;
        const bool forSelf = player == chair;
        bool ok = false;
        // A chair may play for itself at any moment of its turn, and for another only after the
        // throw wait has run out.
        if (m_Phase == Phase::Play && player == m_Rules->GetActiveChair() &&
            (forSelf || Now() - m_PhaseTick > static_cast<uint32_t>(m_Rules->GetThrowWait()) * 1000u)) {
            // A stated card count is believed only if the record is long enough to hold a card. A
            // count of 0 asks for the automatic play.
            if (d.m_CardCount >= 1 && length >= kDiscardRequestBytes + 4) ok = PlayCard(player, d.m_Cards[0]);
            else if (d.m_CardCount == 0) ok = AutoPlay(player);
        }
        if (!ok) Refuse(chair, code);
        Answer(chair, sequence, wantReply, ok ? kResultOk : kRefused);
        return;
    }
    case kGameReqTurnPass: {
        const int32_t player = Word(data, length, 12);
        // Any client may report that the turn can go on, as long as it names the active chair and
        // the table is waiting for that.
        const bool ok = m_Phase == Phase::Advance && player == m_Rules->GetActiveChair();
        const uint8_t reply[60] = {};
        // Answered before Turn, so that the reply goes out ahead of the card it turns up.
        Answer(chair, sequence, wantReply, ok ? kResultOk : kRefused, reply, sizeof reply);
        if (ok) Turn();
        return;
    }
    case kGameReqPass:
        // The pass must name the card now shown; one meant for an earlier card is ignored, and
        // there is no reply in either case.
        if (m_Phase == Phase::Claims && Word(data, length, 20) == m_Rules->GetShownCard()) Pass(chair);
        return;
    case kGameReqPeng:
    case kGameReqChi:
    case kGameReqPao:
    case kGameReqHu: {
        BigCardRequest q = ReadClaim(data, length);
        // The claim is made for the sending chair, whatever chair the record named.
        q.m_Header.m_Chair = chair;
        if (code == kGameReqHu) {
            // These two words are not taken from the client. The first one stays, because Claim
            // looks there for the natural hu mark.
            q.m_Own[1] = q.m_Own[2] = 0;
        }
        Claim(chair, code, sequence, wantReply, q);
        return;
    }
    case kGameReqLeave:
    case kGameReqLeaveAnswer: {
        // A player asks to leave the running game, or answers another's asking: the others hear
        // it in the sender's own name, whatever the record's first words said.
        const int32_t size = code == kGameReqLeave ? kLeaveGameRecordSize : kLeaveAnswerRecordSize;
        // The common head of four words takes 16 bytes; an answer also needs the word at 20, hence
        // 24.
        const int32_t needs = code == kGameReqLeave ? 16 : 24;
        if (!data || length < needs) {
            Refuse(chair, code);
            Answer(chair, sequence, wantReply, kRefused);
            return;
        }
        // Always sent at full size: what the sender left out is zero, and what it sent beyond is
        // cut.
        std::vector<uint8_t> record(static_cast<size_t>(size), 0);
        std::memcpy(record.data(), data, static_cast<size_t>(std::min(length, size)));
        const int32_t who[4] = {m_Chairs[chair].userId, m_Options.room, m_Options.table, chair};
        // Written after the copy, so that these four words replace the sender's own.
        std::memcpy(record.data(), who, sizeof who);
        RefLog("referee chair %d %s", static_cast<int>(chair),
               code == kGameReqLeave    ? "asks to leave"
               : Word(data, length, 20) ? "lets a player leave"
                                        : "says no");
        for (int32_t c = 0; c < kBigSeats; ++c)
            if (c != chair) Send(c, code, record.data(), size);
        Answer(chair, sequence, wantReply, kResultOk);
        return;
    }
    default: Answer(chair, sequence, wantReply, kRefused); return;
    }
}

// -- the phases ------------------------------------------------------------------------------------------

void RefereeTable::EnterPhase(Phase phase)
{
    m_Phase = phase;
    // Every wait in Tick counts from here, so entering the same phase again starts its wait anew,
    // as happens when the next chair is asked at the opening.
    m_PhaseTick = Now();
    if (phase == Phase::Play) RefLog("referee chair %d to play", static_cast<int>(m_Rules->GetActiveChair()));
}

// Deals one game and tells each chair its hand, then waits in Natural or Opening. It plays nothing
// itself, so End can call it for the next game without going deeper.
void RefereeTable::StartGame()
{
    ++m_GameIndex;
    // The deal comes from the seed and the game's number: the rules' clock seconds and the first
    // chair's seed words.
    g_Seconds = static_cast<int64_t>(m_Options.seed % 1000003u) * 37 + m_GameIndex;
    // With seed 5 the third game gets 5 * 37 + 3 = 188 as its clock seconds, and 5 and 3 as these
    // two words.
    if (TableUser* first = m_Rules->GetPlayer(0)) {
        first->m_Word1 = static_cast<int32_t>(m_Options.seed % 100000u);
        first->m_Word2 = m_GameIndex;
    }
    TableStartParams p;
    p.m_SilverBase = m_Options.silverBase;
    p.m_ScoreBase = 1;
    // The limits are opened as wide as they go, so no score or number of games keeps a player out.
    p.m_MinScore = INT32_MIN;
    p.m_MaxScore = INT32_MAX;
    p.m_PlayerGamesLimit = INT32_MAX;
    p.m_TableGamesLimit = INT32_MAX;
    int32_t refusedChair = -1;
    const int32_t started = m_Rules->StartGame(&refusedChair, p);
    // The phase stays as it was and the ready marks stay set; the fault is what tells the tests.
    if (started != kStartOk) {
        Fault("the game did not start: " + std::to_string(started));
        return;
    }
    for (Chair& c : m_Chairs) c.ready = c.standIn != nullptr;
    std::memset(m_Pending, 0, sizeof m_Pending);
    m_Covered = -1;
    m_HuChair = -1;
    const int32_t banker = m_Rules->GetCurrentChair();
    RefLog("referee game %d banker %d", static_cast<int>(m_GameIndex), static_cast<int>(banker));
    for (int32_t c = 0; c < kBigSeats; ++c) {
        RoundStartRecord deal;
        m_Rules->FillPlayerRecord(&deal, sizeof deal, c, 0);
        // The record is filled a second time over 0xA5 bytes. A byte that the rules do not write
        // would keep that pattern and show up as a difference.
        if (m_Options.check) {
            std::vector<uint8_t> other(sizeof deal, 0xA5);
            m_Rules->FillPlayerRecord(other.data(), static_cast<int32_t>(other.size()), c, 0);
            if (std::memcmp(other.data(), &deal, sizeof deal) != 0) Fault("the deal record keeps stale bytes");
        }
        // Each chair gets a record made for it, and not one shared by all.
        Send(c, kGameNoteRoundStart, &deal, sizeof deal);
    }
    bool natural = false;
    for (int32_t c = 0; c < kBigSeats; ++c) natural = natural || m_Rules->GetNaturalHu(c) != 0;
    // Set also when the natural phase comes first, since the opening that follows it begins with
    // the banker.
    m_Asked = banker;
    EnterPhase(natural ? Phase::Natural : Phase::Opening);
}

// Lays out the fours and threes in all hands, tells the clients, and gives the banker the first
// turn, whichever chair chose to play.
void RefereeTable::Opened(int32_t chair)
{
    // Every chair's long and kans are laid out, in the order the client lays them.
    int32_t data[1 + 16 + 48];
    // The words are the chair, 4 per chair for a four, then 12 per chair for up to four threes;
    // unused ones stay -1. The second three of chair 2 stands at 17 + 24 + 3 = 44.
    std::fill(std::begin(data), std::end(data), -1);
    data[0] = chair;
    for (int32_t c = 0; c < kBigSeats; ++c) {
        const int32_t* counts = m_Rules->GetChairCounts(c);
        // One four per chair: the search stops at the first, since the signal has room for just
        // one.
        for (int32_t i = 1; i < kBigIndexes; ++i)
            if (counts[i] == 4) {
                m_Rules->ApplyMeldType32(m_Rules->FindHeldCardOfIndex(c, i), c);
                const MeldRecord& m = m_Rules->GetGameMelds(c).back();
                std::copy(m.m_Cards, m.m_Cards + 4, data + 1 + 4 * c);
                break;
            }
        // At most four threes, which fill the chair's 12 words exactly; the fours were laid before
        // them.
        int32_t groups = 0;
        for (int32_t i = 1; i < kBigIndexes && groups < 4; ++i)
            if (counts[i] == 3) {
                m_Rules->ApplyMeldType80000(m_Rules->FindHeldCardOfIndex(c, i), c);
                const MeldRecord& m = m_Rules->GetGameMelds(c).back();
                std::copy(m.m_Cards, m.m_Cards + 3, data + 17 + 12 * c + 3 * groups);
                ++groups;
            }
    }
    // Sent before the first card is played, so that the clients have these melds in place when the
    // play arrives.
    Signal(chair, kSignalPlay, data, 65);
    m_Rules->SetStateFlags(kGameFlagOpened);
    const int32_t banker = m_Rules->GetCurrentChair();
    m_Rules->SetActiveChair(banker);
    RefLog("referee chair %d plays; the table is open", static_cast<int>(chair));
    EnterPhase(Phase::Play);
    if (m_Covered >= 0) {
        const CardId covered = m_Covered;
        // Cleared before it is played, so the covered card is used once. If the rules no longer
        // allow it, another card is chosen.
        m_Covered = -1;
        if (!PlayCard(banker, covered)) AutoPlay(banker);
    } else {
        CheckPlayable();
    }
}

// Moves the question on after a refusal. The banker comes here twice: first without a card, which
// leads to Cover, then with the covered card, which passes the question to the next chair. When it
// would reach the banker again, the game ends drawn.
void RefereeTable::NoPlay(int32_t chair, CardId covered)
{
    const int32_t banker = m_Rules->GetCurrentChair();
    // The banker who does not play covers a card first; that card is its first play once a
    // chair plays.
    if (chair == banker && covered < 0 && m_Covered < 0) {
        EnterPhase(Phase::Cover);
        return;
    }
    if (covered >= 0) m_Covered = covered;
    const int32_t next = m_Rules->PrevChairIndex(chair);
    RefLog("referee chair %d does not play%s", static_cast<int>(chair), covered >= 0 ? " and covers a card" : "");
    if (next == banker) {
        // Nobody plays: the game is drawn. (No ask goes round to the banker: its client would
        // offer the choice again over the settlement.)
        End(true);
        return;
    }
    // Tells all chairs who is asked next, and the covered card, or -1 when the refusing chair
    // covered none.
    const int32_t data[2] = {next, covered};
    Signal(chair, kSignalNoPlay, data, 2);
    m_Asked = next;
    EnterPhase(Phase::Opening);
}

// Plays one card for the active chair and offers it to the others. On false nothing has been shown
// and the phase is unchanged, so the caller may try something else.
bool RefereeTable::PlayCard(int32_t chair, CardId card)
{
    if (m_Phase != Phase::Play || chair != m_Rules->GetActiveChair()) return false;
    CardId ids[kHandListSlots], out[kHandListSlots];
    FillMinusOne(ids, kHandListSlots);
    ids[0] = card;
    // The check comes before the card is taken, so a forbidden card stays in the hand.
    if (!m_Rules->CanThrowCard(chair, ids, 0, 0, out) || !m_Rules->TakeCardsFromHand(chair, ids)) return false;
    // The rules must know of the throw before ShowClaims asks them what each seat may do with the
    // card.
    m_Rules->OnCardThrown();
    m_Rules->ReactivateChair();
    RefLog("referee chair %d plays card %d", static_cast<int>(chair), static_cast<int>(card));
    ShowClaims(chair, false, card);
    return true;
}

// Finds a card the chair may play: the rules' own automatic choice if it passes the check, else
// the first held card that does, else -1.
CardId RefereeTable::PlayableCard(int32_t chair)
{
    DiscardRequest d;
    std::memset(&d, 0, sizeof d);
    d.m_Header.m_Chair = chair;
    m_Rules->FillAutoDiscard(&d);
    CardId ids[kHandListSlots], out[kHandListSlots];
    FillMinusOne(ids, kHandListSlots);
    ids[0] = d.m_Cards[0];
    if (ids[0] >= 0 && m_Rules->CanThrowCard(chair, ids, 0, 0, out)) return ids[0];
    CardId held[kBigHandIds];
    const int32_t n = m_Rules->ListChairCards(chair, held, kBigHandIds);
    for (int32_t k = 0; k < n; ++k) {
        ids[0] = held[k];
        if (m_Rules->CanThrowCard(chair, ids, 0, 0, out)) return held[k];
    }
    return -1;
}

// False also means that the chair holds no playable card, and the callers then choose what happens
// to the turn.
bool RefereeTable::AutoPlay(int32_t chair)
{
    const CardId card = PlayableCard(chair);
    if (card >= 0) return PlayCard(chair, card);
    return false;
}

// Called whenever a chair has just got the turn, so that the table does not wait for a play that
// cannot be made.
void RefereeTable::CheckPlayable()
{
    if (m_Phase != Phase::Play) return;
    const int32_t chair = m_Rules->GetActiveChair();
    // A chair without a playable card that may declare a hu keeps the turn, so that it can still
    // do so.
    if (PlayableCard(chair) >= 0 || (m_Rules->GetClaimMask(chair) & kBigOptHu)) return;
    // A chair that must play but holds no card it may play (only kans, or nothing after a sao)
    // passes the turn.
    RefLog("referee chair %d has no card to play; the turn passes", static_cast<int>(chair));
    m_Rules->EnterTurnState();
    m_Rules->ReactivateChair();
    EnterPhase(Phase::Advance);
}

// Shows a played or turned-up card to all with each seat's options, and opens the wait for claims.
// Claims kept for the card before are dropped.
void RefereeTable::ShowClaims(int32_t shower, bool turnedUp, CardId card)
{
    m_Shower = shower;
    m_TurnedUp = turnedUp;
    std::memset(m_Pending, 0, sizeof m_Pending);
    // Entered before anything is sent, because Resolve at the end may already move on to another
    // phase.
    EnterPhase(Phase::Claims);
    bool any = false;
    if (turnedUp) {
        CardTurnedUpNotice n;
        std::memset(&n, 0, sizeof n);
        n.m_Chair = shower;
        n.m_Card = card;
        // |= on a bool always evaluates its right side, so the options of all four seats are
        // filled even after one has been found.
        for (int32_t s = 0; s < kBigSeats; ++s) any |= (n.m_Options[s] = m_Rules->GetClaimMask(s)) != 0;
        FillMinusOne(n.m_Joins, 3);
        // -1 in the joins and the kind says that the card has joined no meld; Turn sends the same
        // notice with them filled.
        n.m_Kind = -1;
        SendAll(kGameNoteCardTurnedUp, &n, sizeof n);
    } else {
        DiscardNotice n;
        std::memset(&n, 0, sizeof n);
        n.m_Chair = shower;
        n.m_Card = card;
        for (int32_t s = 0; s < kBigSeats; ++s) any |= (n.m_Options[s] = m_Rules->GetClaimMask(s)) != 0;
        SendAll(kGameNoteDiscard, &n, sizeof n);
    }
    // What each seat may do with the card, for the log (the e2e cases wait for the user's offer).
    for (int32_t s = 0; s < kBigSeats; ++s) {
        const int32_t mask = m_Rules->GetClaimMask(s);
        if (!(mask & (kBigOptChi | kBigOptPeng | kBigOptHu | kBigOptPao))) continue;
        RefLog("referee offers chair %d%s%s%s%s on card %d", static_cast<int>(s), mask & kBigOptHu ? " hu" : "",
               mask & kBigOptPao ? " pao" : "", mask & kBigOptPeng ? " peng" : "", mask & kBigOptChi ? " chi" : "",
               static_cast<int>(card));
    }
    // With nothing to claim there is no one to wait for.
    if (!any) Resolve();
}

// Decides on a claim: refused, kept until the other seats have spoken, or applied at once. A hu
// without a shown card goes a way of its own, as it has no rivals to wait for.
void RefereeTable::Claim(int32_t chair, int32_t code, int32_t sequence, int32_t wantReply, const BigCardRequest& q)
{
    CBigCardRules& r = *m_Rules;
    // A hu without a card: the chair's sao or ti offered it, or its dealt hand wins.
    if (code == kGameReqHu && (m_Phase == Phase::Natural || q.m_Card < 0)) {
        // At the natural phase the mark is required, so an ordinary hu sent at that moment is
        // refused.
        const bool natural = m_Phase == Phase::Natural && q.m_Own[0] == kNaturalHuMark;
        // The hu must name its own chair as the source. It is open during the chair's own turn, or
        // in Advance for the chair that Turn noted in m_HuChair.
        const bool own = q.m_Card < 0 && q.m_FromChair == chair && q.m_Own[0] == 0 &&
                         ((m_Phase == Phase::Play && chair == r.GetActiveChair()) ||
                          (m_Phase == Phase::Advance && chair == m_HuChair));
        // Evaluated from left to right: Hu ends the game, so it comes last, after the rules have
        // checked the claim.
        const bool ok = (natural || own) && r.CheckRequest(q.Operation()) && Hu(q);
        if (!ok) Refuse(chair, code);
        Answer(chair, sequence, wantReply, ok ? kResultOk : kRefused);
        return;
    }
    if (m_Phase != Phase::Claims) {
        Refuse(chair, code);
        Answer(chair, sequence, wantReply, kRefused);
        return;
    }
    // check says whether the rules allow the claim; window, asked only then, is nonzero while the
    // claim must wait for other seats.
    int32_t check = 0, window = 0;
    switch (code) {
    case kGameReqPeng:
        check = r.CheckPengRequest(q.Operation());
        if (check) window = r.CheckPengWindow(q.Operation());
        break;
    case kGameReqChi:
        check = r.CheckChiRequestFull(&q);
        if (check) window = r.CheckChiAgainstOthers(q.Operation());
        break;
    case kGameReqPao:
        check = r.CheckQuadRequest(q.Operation());
        if (check) window = r.CheckQuadWindow(q.Operation());
        break;
    case kGameReqHu:
        check = r.CheckRequest(q.Operation());
        if (check) window = r.CheckHuWindow(q.Operation());
        break;
    default: break;
    }
    if (!check) {
        Refuse(chair, code);
        Answer(chair, sequence, wantReply, kRefused);
        return;
    }
    // The claim is stored whole, because Resolve applies it later without hearing from the client
    // again.
    if (window) {
        m_Pending[chair].kept = true;
        m_Pending[chair].code = code;
        m_Pending[chair].request = q;
        Answer(chair, sequence, wantReply, kGameResultClaimsAwaited);
        return;
    }
    // The reply goes first, so that the claimant's notice of the meld follows it.
    Answer(chair, sequence, wantReply, kResultOk);
    ApplyClaim(chair, code, q);
}

// Takes back whatever the seat had kept and marks it as answered. The last answer needed settles
// the card.
void RefereeTable::Pass(int32_t chair)
{
    // A repeated pass from a seat with nothing left to answer must not settle the card again.
    if (m_Rules->HasAnswered(chair) && m_Rules->GetClaimMask(chair) == 0) return;
    m_Pending[chair].kept = false;
    if (m_Rules->MarkClaimOptions(chair, m_Shower)) Resolve();
}

// Settles the shown card: the seat with the highest registered priority gets its kept claim, or a
// pao it was owed; otherwise the turn goes on.
void RefereeTable::Resolve()
{
    int32_t winner = -1;
    uint32_t best = 0;
    for (int32_t s = 0; s < kBigSeats; ++s) {
        const uint32_t p = static_cast<uint32_t>(m_Rules->GetRegisteredPriority(s));
        // Strictly greater: a seat with priority 0 cannot win, and of two equal ones the lower
        // chair does.
        if (p > best) {
            best = p;
            winner = s;
        }
    }
    if (winner >= 0 && m_Pending[winner].kept) {
        // A copy, because ApplyClaim clears m_Pending and a reference would then point to an
        // emptied claim.
        const Pending chosen = m_Pending[winner];
        ApplyClaim(winner, chosen.code, chosen.request);
        return;
    }
    if (winner >= 0 && (m_Rules->GetClaimMask(winner) & kBigOptPao)) {
        // A pao the seat could not pass: the referee lays it out.
        BigCardRequest q;
        std::memset(&q, 0, sizeof q);
        q.m_Header.m_UserId = m_Chairs[winner].userId;
        q.m_Header.m_Room = m_Options.room;
        q.m_Header.m_Table = m_Options.table;
        q.m_Header.m_Chair = winner;
        q.m_FromChair = m_Shower;
        // Built like a client's claim on the shown card, so that it takes the same path through
        // ApplyClaim.
        q.m_Card = m_Rules->GetShownCard();
        ApplyClaim(winner, kGameReqPao, q);
        return;
    }
    // Nobody takes the card: the turn goes on to the next chair.
    EnterPhase(Phase::Advance);
}

// Carries out a claim that has already been checked and chosen, tells all chairs, and sets who
// moves next. Kept claims of other seats end here.
void RefereeTable::ApplyClaim(int32_t chair, int32_t code, const BigCardRequest& q)
{
    CBigCardRules& r = *m_Rules;
    // The seats whose kept claims lost are told by the winner's notice alone (a passed-over
    // notice would have their clients send the lost claim again).
    std::memset(m_Pending, 0, sizeof m_Pending);
    ++m_Stats.claims;
    bool turnPasses = false;
    switch (code) {
    case kGameReqPeng: {
        r.ApplyPeng(q.Operation());
        // The notice is made from what the rules applied and not from the claimant's record.
        BigCardRequest n = r.GetAppliedRequest();
        SendAll(kGameNotePeng, &n, kPengRequestBytes);
        break;
    }
    case kGameReqChi: {
        r.ApplyChiCombinations(&q);
        BigCardRequest n = r.GetAppliedRequest();
        turnPasses = n.m_TurnPasses != 0;
        SendAll(kGameNoteChi, &n, kChiRequestBytes);
        break;
    }
    case kGameReqPao: {
        r.ApplyQuad(q.Operation());
        BigCardRequest n = r.GetAppliedRequest();
        // A pao reports a passing turn as an option bit, a chi in a field of its own. A peng never
        // passes it, so the claimant plays a card next.
        turnPasses = (n.m_Words36[0] & kBigOptTurnPasses) != 0;
        SendAll(kGameNotePao, &n, kPaoRequestBytes);
        break;
    }
    case kGameReqHu:
        // If the rules turn the hu down after all, the table moves on instead of staying in
        // Claims.
        if (!Hu(q)) EnterPhase(Phase::Advance);
        return;
    default: return;
    }
    RefLog("referee chair %d claims %d", static_cast<int>(chair), static_cast<int>(code));
    if (turnPasses) {
        EnterPhase(Phase::Advance);
    } else {
        EnterPhase(Phase::Play);
        CheckPlayable();
    }
}

// Applies a win and ends the game. False means the rules refused it, and then the phase and the
// counts are untouched.
bool RefereeTable::Hu(const BigCardRequest& q)
{
    if (!m_Rules->ApplyResult(q.Operation())) return false;
    // Counted before End, which changes the phase that this test depends on.
    if (m_Phase == Phase::Natural) ++m_Stats.naturals;
    RefLog("referee chair %d wins", static_cast<int>(m_Rules->GetFirstWinner()));
    End(false);
    return true;
}

// Turns up the next card for the active chair. It either joins that chair's cards at once, or is
// offered to the seats.
void RefereeTable::Turn()
{
    CBigCardRules& r = *m_Rules;
    const int32_t chair = r.GetActiveChair();
    // A hu offered with the card before lapses when a new one is turned.
    m_HuChair = -1;
    const int32_t pos = r.DrawCard(chair);
    // No card left to draw ends the game as a draw.
    if (pos < 0) {
        RefLog("referee the wall is empty");
        End(true);
        return;
    }
    ++m_Stats.turns;
    const CardId card = r.GetCardIdAt(pos);
    RefLog("referee chair %d turns up card %d", static_cast<int>(chair), static_cast<int>(card));
    if (!r.ApplyDrawnCardMelds(chair, card)) {
        // The offers are set up before ShowClaims, which reads each seat's options from the rules.
        r.OfferCardToSeats(chair, card);
        r.EnterTurnState();
        r.ReactivateChair();
        ShowClaims(chair, true, card);
        return;
    }
    // The card made a sao or ti at once.
    const int32_t mask = r.GetClaimMask(chair);
    // The cards that the new one joined: two for a sao, three for a ti.
    const CardId* meld = r.GetLastMeldCards();
    const bool ti = (mask & kBigOptTi) != 0;
    CardTurnedUpNotice n;
    std::memset(&n, 0, sizeof n);
    n.m_Chair = chair;
    n.m_Card = card;
    // Nobody else can claim a card that was melded at once, so the other seats' options stay 0.
    n.m_Options[chair] = mask;
    n.m_Joins[0] = meld[0];
    n.m_Joins[1] = meld[1];
    n.m_Joins[2] = ti ? meld[2] : -1;
    // 0 marks a ti and -1 a sao; the third join above differs in the same way.
    n.m_Kind = ti ? 0 : -1;
    SendAll(kGameNoteCardTurnedUp, &n, sizeof n);
    if (mask & kBigOptTurnPasses) {
        r.EnterTurnState();
        r.ReactivateChair();
        // Remembered because the phase is Advance and no longer Play: Claim takes this chair's hu
        // until the next Turn.
        m_HuChair = (mask & kBigOptHu) ? chair : -1;
        EnterPhase(Phase::Advance);
    } else {
        EnterPhase(Phase::Play);
        CheckPlayable();
    }
}

// Settles the game, checks the sums, sends the result, and starts the next game if every chair is
// ready for it.
void RefereeTable::End(bool drawn)
{
    CBigCardRules& r = *m_Rules;
    if (drawn) r.SetDrawEnd();
    else r.UpdateEndFlags(0);
    // While checking, the record starts as 0xA5 bytes, so that a word the settlement does not
    // write can be found below.
    std::vector<uint8_t> record(static_cast<size_t>(r.GetTableRecordSize()), m_Options.check ? 0xA5 : 0);
    TableResultRecord* result = reinterpret_cast<TableResultRecord*>(record.data());
    if (!r.SettleGame(result, 0, 0, 0, nullptr)) Fault("the settlement was refused");
    reinterpret_cast<CardRulesSettlement*>(result)->m_BoutIncrement = 1;
    BigCardTableRecord t;
    std::memcpy(&t, record.data(), sizeof t);
    const TableResultRecord& s = t.m_State.m_Settlement.m_Cards.m_Table;
    // Summed in 64 bits, so that the sums themselves cannot overflow.
    int64_t amounts = 0, scores = 0, silver = 0;
    for (int32_t c = 0; c < kBigSeats; ++c) {
        amounts += s.m_Amounts[c];
        scores += s.m_ScoreChanges[c];
        // A fee is silver that left a player without reaching another, so it is added back: +95
        // with a fee of 5 against -100 gives 0.
        silver += static_cast<int64_t>(s.m_SilverChanges[c]) + s.m_Fees[c];
    }
    if (amounts != 0 || scores != 0 || silver != 0) Fault("the settlement is not zero-sum");
    if (m_Options.check)
        for (size_t k = 0; k + 4 <= record.size(); k += 4)
            if (Word(record.data(), static_cast<int32_t>(record.size()), static_cast<int32_t>(k)) ==
                static_cast<int32_t>(0xA5A5A5A5))
                Fault("the settlement keeps a stale word at " + std::to_string(k));
    ++m_Stats.games;
    if (drawn) ++m_Stats.draws;
    else ++m_Stats.wins;
    // End mode, first winner and the four amounts go into the digest, so two runs can be compared
    // by one number.
    m_Stats.digest = Mix(m_Stats.digest, s.m_EndMode);
    m_Stats.digest = Mix(m_Stats.digest, t.m_State.m_Settlement.m_FirstWinner);
    for (int32_t c = 0; c < kBigSeats; ++c) m_Stats.digest = Mix(m_Stats.digest, s.m_Amounts[c]);
    RefLog("referee game %d ends: %s, amounts %d %d %d %d", static_cast<int>(m_GameIndex), drawn ? "drawn" : "won",
           static_cast<int>(s.m_Amounts[0]), static_cast<int>(s.m_Amounts[1]), static_cast<int>(s.m_Amounts[2]),
           static_cast<int>(s.m_Amounts[3]));
    // Kept for BuildStore, which gives it to a client that enters or fetches the game data later.
    m_LastState = record;
    // The table is idle before the result goes out and before StartGame below sets the next phase.
    EnterPhase(Phase::Idle);
    SendAll(kGameNoteRoundEnd, record.data(), static_cast<int32_t>(record.size()));
    // result still points into record, so the record must live until here.
    r.EndGame(result, 0);
    // Chairs the referee plays are ready at once.
    bool all = !Finished();
    for (const Chair& c : m_Chairs) all = all && c.seated && c.ready;
    if (all) StartGame();
}

// -- time and the chairs the referee plays -----------------------------------------------------------------

namespace {
// Without a default the compiler can warn when a phase is added and not named here.
const char* PhaseName(RefereeTable::Phase p)
{
    switch (p) {
    case RefereeTable::Phase::Idle: return "idle";
    case RefereeTable::Phase::Natural: return "natural";
    case RefereeTable::Phase::Opening: return "opening";
    case RefereeTable::Phase::Cover: return "cover";
    case RefereeTable::Phase::Play: return "play";
    case RefereeTable::Phase::Claims: return "claims";
    case RefereeTable::Phase::Advance: return "advance";
    }
    return "?";
}
}  // namespace

// Counts and logs a refusal and nothing more; the reply is the caller's task.
void RefereeTable::Refuse(int32_t chair, int32_t code)
{
    ++m_Stats.refused;
    RefLog("referee refused %d of chair %d in phase %s", static_cast<int>(code), static_cast<int>(chair),
           PhaseName(m_Phase));
}

// Called before the time-out is acted on, so that the log shows the phase and the chair that ran
// out of time.
void RefereeTable::TimedOut()
{
    ++m_Stats.timeouts;
    RefLog("referee time-out: %s, active chair %d", PhaseName(m_Phase), static_cast<int>(m_Rules->GetActiveChair()));
}

// Moves the table on when a wait has run out. It must be called regularly, since no phase ends by
// time without it.
void RefereeTable::Tick()
{
    const uint32_t waited = Now() - m_PhaseTick;
    // The rules' throw wait and two seconds more, in milliseconds, so a client's own time-out can
    // arrive first: a wait of 15 gives 17000.
    const uint32_t playWait = static_cast<uint32_t>(std::max(0, m_Rules->GetThrowWait()) + 2) * 1000u;
    CBigCardRules& r = *m_Rules;
    switch (m_Phase) {
    case Phase::Natural:
        if (waited > playWait) {
            TimedOut();
            for (int32_t c = 0; c < kBigSeats; ++c)
                if (r.GetNaturalHu(c)) {
                    BigCardRequest q;
                    std::memset(&q, 0, sizeof q);
                    q.m_Header.m_Chair = c;
                    q.m_FromChair = c;
                    q.m_Card = -1;
                    // The mark that Claim demands of a client's natural hu is set here as well,
                    // since the request goes straight to Hu.
                    q.m_Own[0] = kNaturalHuMark;
                    if (Hu(q)) break;
                }
            // Reached with the phase unchanged when no natural hu was accepted; the banker is
            // asked next.
            if (m_Phase == Phase::Natural) EnterPhase(Phase::Opening);
        }
        break;
    case Phase::Opening:
        if (waited > playWait) {
            TimedOut();
            Opened(m_Asked);
        }
        break;
    case Phase::Cover:
        if (waited > playWait) {
            TimedOut();
            const CardId card = PlayableCard(r.GetCurrentChair());
            // A card is covered for the banker if there is a playable one; otherwise the banker
            // has to play.
            if (card >= 0) NoPlay(r.GetCurrentChair(), card);
            else Opened(r.GetCurrentChair());
        }
        break;
    case Phase::Play:
        if (waited > playWait) {
            TimedOut();
            const int32_t chair = r.GetActiveChair();
            if (!AutoPlay(chair)) {
                BigCardRequest q;
                std::memset(&q, 0, sizeof q);
                q.m_Header.m_Chair = chair;
                q.m_FromChair = chair;
                q.m_Card = -1;
                // The chair had no card to play. Its hu is declared if it has one and the rules
                // accept it, else its turn passes.
                if (!(r.GetClaimMask(chair) & kBigOptHu) || !r.CheckRequest(q.Operation()) || !Hu(q)) {
                    r.EnterTurnState();
                    r.ReactivateChair();
                    EnterPhase(Phase::Advance);
                }
            }
        }
        break;
    case Phase::Claims:
        // This wait is the rules' own and not playWait.
        if (r.IsClaimTimeUp(0, nullptr)) {
            TimedOut();
            for (int32_t s = 0; s < kBigSeats; ++s)
                if (!r.HasAnswered(s) && r.GetClaimMask(s)) r.MarkClaimOptions(s, m_Shower);
            Resolve();
        }
        break;
    case Phase::Advance:
        // Goes on by itself after the set pace, even when no client reports that the turn can
        // pass.
        if (waited >= static_cast<uint32_t>(std::max(0, m_Options.paceMs))) Turn();
        break;
    case Phase::Idle: break;
    }
    Step();
}

void RefereeTable::PromptStandIn(int32_t chair)
{
    Chair& c = m_Chairs[chair];
    if (!c.standIn) return;
    // The stand-in is told what a client would have been told of its turn.
    CBigCardRules& r = *m_Rules;
    if (m_Phase == Phase::Opening && chair == m_Asked) {
        Opened(chair);
    } else if (m_Phase == Phase::Play && chair == r.GetActiveChair()) {
        AutoPlay(chair);
    } else if (m_Phase == Phase::Claims && r.GetClaimMask(chair) && !r.HasAnswered(chair)) {
        Pass(chair);
    }
}

void RefereeTable::Step()
{
    // Handling a request may lead back here; the inner call returns at once, and the outer loop
    // picks up what it queued.
    if (m_InStep) return;
    m_InStep = true;
    // The stand-ins hear what they were sent and answer; their answers are requests like others.
    while (!m_Notes.empty() || !m_Requests.empty()) {
        // Notes go first, so a robot knows the latest state of the table before another request
        // changes it.
        if (!m_Notes.empty()) {
            Queued n = std::move(m_Notes.front());
            m_Notes.pop_front();
            Chair& c = m_Chairs[n.chair];
            if (c.standIn) c.standIn->OnNotify(n.code, n.bytes.data(), static_cast<int32_t>(n.bytes.size()));
            continue;
        }
        Queued q = std::move(m_Requests.front());
        m_Requests.pop_front();
        Handle(q.chair, q.code, 0, q.wantReply, q.bytes.data(), static_cast<int32_t>(q.bytes.size()));
    }
    m_InStep = false;
    // Checked once the queues are empty, when no request is half done.
    if (m_Options.check) {
        const std::string fault = CheckTable();
        if (!fault.empty()) Fault(fault);
    }
}

// Keeps the first fault, which is the likeliest to lie near the cause; later ones go to the log
// alone. The game itself goes on.
void RefereeTable::Fault(const std::string& what)
{
    if (m_Stats.firstFault.empty()) m_Stats.firstFault = "game " + std::to_string(m_GameIndex) + ": " + what;
    RefLog("referee FAULT %s", what.c_str());
}

// Recounts the table from the deck, discards and melds and compares it with the rules' own
// tallies. Returns the first contradiction, or an empty string. Between games there is nothing to
// compare.
std::string RefereeTable::CheckTable()
{
    CBigCardRules& r = *m_Rules;
    if (m_Phase == Phase::Idle) return std::string();
    std::vector<int32_t> places(80, 0);
    for (const CardRecord& c : r.GetDeck()) {
        // Tested before the id is used as an index into places.
        if (c.m_Id < 0 || c.m_Id >= 80) return "a card id outside the deck";
        // Cards in the wall or a hand are counted from their state, the others through the discard
        // and meld lists. A card in two places or in none then stands out.
        if (c.m_State == kCardInWall || c.m_State == kCardHeld) ++places[static_cast<size_t>(c.m_Id)];
    }
    int32_t points = 0;
    for (int32_t s = 0; s < kBigSeats; ++s) {
        for (CardId id : r.GetDiscards(s)) ++places[static_cast<size_t>(id)];
        for (const MeldRecord& m : r.GetGameMelds(s))
            for (CardId id : m.m_Cards)
                if (id >= 0) ++places[static_cast<size_t>(id)];
        // Counts the held cards per index afresh, to be compared with the table that the rules
        // keep up to date move by move.
        CardCountTable held = {};
        for (const CardRecord& c : r.GetDeck())
            if (c.m_State == kCardHeld && c.m_Owner == s) ++held[r.GetIndexOf(c.m_Id)];
        if (std::memcmp(held, r.GetChairCounts(s), sizeof held) != 0)
            return "chair " + std::to_string(s) + "'s count table is out of step";
        points += r.GetMeldPoints(s);
    }
    for (CardId id = 0; id < 80; ++id)
        if (places[static_cast<size_t>(id)] != 1)
            return "card " + std::to_string(id) + " is in " + std::to_string(places[static_cast<size_t>(id)]) +
                   " places";
    if (points != 0) return "the meld points are not zero-sum";
    if (m_Options.check) {
        // Filled over two different patterns: bytes that differ afterwards were not written by the
        // rules.
        std::vector<uint8_t> a(sizeof(GameStartBlock), 0), b(sizeof(GameStartBlock), 0xA5);
        r.FillStartRecord(a.data(), static_cast<int32_t>(a.size()), 0, 0);
        r.FillStartRecord(b.data(), static_cast<int32_t>(b.size()), 0, 0);
        if (a != b) return "the game-start record keeps stale bytes";
    }
    return std::string();
}
