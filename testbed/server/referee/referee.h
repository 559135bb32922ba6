// The referee of the stand-in server: one table of four chairs that plays whole games by the game's
// rules class (CBigCardRules) and composes every reply and notification the client reads. It is
// transport-free: requests come in by chair, replies and notifications go out through a
// RefereeOutput, and time passes when Tick is called (the wire mode of refereeserver.h, the soak
// test and the benchmark all drive the same table).
//
// One explicit state machine. The phases and, in each, the order of the rule calls:
//
//   Idle      waits for a ready (201160) from every chair; then the start:
//             StartGame (dice, settings, shuffle, banker, deal, OnCardsDealt), then per chair
//             FillPlayerRecord -> 211040. A chair marked with a natural hand -> Natural, else the
//             banker is asked to play -> Opening.
//   Natural   a hu request naming the marked chair (every client sends one; 229080 {chair, -1,
//             0x8000}): CheckRequest -> ApplyResult -> End. Time-out: the referee declares it.
//   Opening   the asked chair answers 19840339 (play) or 19840340 (no play; the banker then covers
//             a card). Play: every chair's long and kans are laid out (ApplyMeldType32, then
//             ApplyMeldType80000, chair by chair, as the client lays them) -> 229500 19840339 with
//             the ids; the opened flag 0x2000 is set; -> Play(banker), or the banker's covered card
//             is played at once (the play below). No play: 229500 19840340 {next chair, card}, the
//             next chair in turn is asked; when the ask comes round to the banker the game is
//             drawn. A banker that said no and sends 19840339 before it covers a card plays after
//             all. Time-out: the asked chair plays (and the banker covers FillAutoDiscard's card).
//             The server's own signals (19840339, 19840340, 19840341, 19840324/25, 19840337)
//             carry chair -1 in their header; the relayed ones the sender's chair.
//   Play(c)   chair c plays a card (221080): CanThrowCard -> TakeCardsFromHand (options, dead
//             cards) -> OnCardThrown (response window) -> ReactivateChair (the next chair in turn
//             is active: the chi chairs are it and the shower) -> 221170 -> Claims. A chair whose
//             sao or ti offered a hu may declare it (229080 {c, -1}): CheckRequest -> ApplyResult
//             -> End. Time-out (IsWaitTimedOut): FillAutoDiscard's card is played.
//   Claims    the seats answer the card in play: a pass (229005) -> MarkClaimOptions; a claim
//             (229025 peng, 229030 chi, 229045 pao, 229080 hu) -> its check (CheckPengRequest,
//             CheckChiRequestFull, CheckQuadRequest, CheckRequest) -> its window (CheckPengWindow,
//             CheckChiAgainstOthers, CheckQuadWindow, CheckHuWindow): a claim that must wait for a
//             better one is answered 210050 and kept; one that may go ahead is applied at once.
//             When the passes decide the claims (MarkClaimOptions = 1) the registered winner is
//             applied: its kept request, or the pao a seat could not pass. Applied: ApplyPeng,
//             ApplyChiCombinations, ApplyQuad -> 229185 / 229190 / 229195, then Play(maker) or,
//             when the applier passed the turn, Advance. A hu: ApplyResult -> End. A seat whose
//             kept claim lost hears the winner's notice and nothing else: its client takes the
//             passed-over notice (229165) as its cue to send the awaited claim again, which the
//             table could only refuse (so the referee, keeping the claim, never sends it).
//             Nobody claims -> Advance. Time-out (IsClaimTimeUp): every seat that has not
//             answered passes.
//   Advance   the turn goes on to the active chair: on its turn pass (229000 from that chair or
//             for it), or after the pace. (After a ti that passes the turn the maker may still
//             declare the hu its ti offered.)
//   Turn(c)   DrawCard(c) (-1: the wall is empty -> a drawn game -> End) -> ApplyDrawnCardMelds:
//             a sao or ti -> 229160 with the cards it joined -> Play(c), or Advance when the ti
//             passed the turn; none -> OfferCardToSeats -> EnterTurnState -> ReactivateChair ->
//             229160 with the options -> Claims.
//   End       UpdateEndFlags (a win) or SetDrawEnd (a drawn game) -> SettleGame (the game-state
//             record and the player results, 3288 bytes) -> 211080 -> EndGame (next banker, bout,
//             the end-of-game reset) -> Idle.
//
// A request's reply goes out before the notifications it caused reach the chair that asked (its
// client takes its own discard as shown once the reply says so).
//
// Outside the phases: the enter request (200110) and the state request (201140) get the whole
// store (game-start record for the chair + the last game-state record and player results), chat
// is relayed, scene signals are relayed with the data the server fills in (19840327, 19840335-38,
// 19840341), a leave request (400006) and its answers (400007) go to the other chairs in the
// sender's name (robots let the player go), a chair that leaves is played by the referee's own
// robot.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "rules/bigcardrules.h"

class RobotPlayer;
class RobotOutput;

// Where the referee's answers go: a chair's connection, or the test's robots.
class RefereeOutput {
public:
    virtual ~RefereeOutput() {}
    virtual void Reply(int32_t chair, int32_t sequence, int32_t result, const void* data, int32_t length) = 0;
    virtual void Notify(int32_t chair, int32_t code, const void* data, int32_t length) = 0;
};

struct RefereeOptions {
    uint32_t seed = 1;
    int32_t table = 3;
    int32_t room = 5;
    int32_t gameId = 7;
    int32_t paceMs = 0;            // pause before the referee turns the next card up itself
    int32_t silverBase = 10;       // the silver stake's base
    int32_t startSilver = 100000;  // every player's deposit
    bool check = false;            // check the table and the records after every step
    int32_t games = 0;             // games to play (0: no end)
    std::string settingsFile;      // the rules settings file (leastbout, throwwait, pgchwait)
};

// What the referee has seen, for the summary and the tests.
struct RefereeStats {
    int32_t games = 0, wins = 0, draws = 0, naturals = 0, claims = 0, refused = 0, timeouts = 0;
    int64_t turns = 0;
    uint64_t digest = 1469598103934665603ull;  // of every settlement: equal seeds give equal digests
    std::string firstFault;                    // the first broken invariant, empty when none
};

// The referee's clock: the rules read their seconds from it (one value a game, from the seed, so
// a seed deals alike every time) and their ticks (the system's, or the test's).
void SetRefereeTickSource(uint32_t (*tick)());
// Where the referee's log lines go (one line each, without the newline); none by default.
void SetRefereeLog(void (*log)(const char* line));

class RefereeTable {
public:
    enum class Phase { Idle, Natural, Opening, Cover, Play, Claims, Advance };

    RefereeTable(RefereeOutput& out, const RefereeOptions& options);
    ~RefereeTable();

    // A person or a robot takes a chair (false when it is taken by someone else).
    bool Seat(int32_t chair, int32_t userId, const std::string& name, bool robot);
    // The chair's connection is gone: the referee plays it from now on.
    void Leave(int32_t chair);
    bool IsSeated(int32_t chair) const;
    // A request of a chair (the framework's and the game's).
    void OnRequest(int32_t chair, int32_t code, int32_t sequence, int32_t wantReply, const uint8_t* data,
                   int32_t length);
    // Time-outs, the pace and the chairs the referee plays.
    void Tick();

    Phase GetPhase() const { return m_Phase; }
    // The games it was asked to play are played.
    bool Finished() const { return m_Options.games > 0 && m_Stats.games >= m_Options.games; }
    const RefereeStats& GetStats() const { return m_Stats; }
    CBigCardRules& Rules() { return *m_Rules; }
    // The whole store for a chair (what the enter and state replies carry).
    std::vector<uint8_t> BuildStore(int32_t chair);
    // Every card in one place, the counts in step with the held cards, points zero-sum: empty, or
    // what is wrong.
    std::string CheckTable();
    // The wire record of the player at a chair (the framework's 136-byte form).
    std::vector<uint8_t> PlayerWireRecord(int32_t chair) const;
    const std::string& GetName(int32_t chair) const;

private:
    struct Chair {
        int32_t userId = 0;
        std::string name;
        bool seated = false;
        bool robot = false;
        bool connected = false;
        bool ready = false;
        std::unique_ptr<RobotOutput> standInOut;
        std::unique_ptr<RobotPlayer> standIn;  // plays the chair when nobody is connected
    };
    // A message between the referee and a stand-in, queued until the step that caused it is done.
    struct Queued {
        int32_t chair, code, wantReply;
        std::vector<uint8_t> bytes;
    };
    struct Pending {
        bool kept;
        int32_t code;
        BigCardRequest request;
    };

    void Send(int32_t chair, int32_t code, const void* data, int32_t length);
    void SendAll(int32_t code, const void* data, int32_t length);
    void Answer(int32_t chair, int32_t sequence, int32_t wantReply, int32_t result, const void* data = nullptr,
                int32_t length = 0);
    // fromChair is the chair whose signal is relayed (with the data the referee fills in: the
    // opening's choices, a report, the online list), or kSignalServerChair for the signals no
    // player sends (a player back or gone). A player's signal that only the server may make is
    // never relayed: the clients cannot tell a relay from the server's own.
    void Signal(int32_t fromChair, int32_t subCode, const int32_t* data, int32_t words, int32_t toChair = -1);
    // The notifications held for the chair whose request is handled go out (after its reply).
    void ReleaseHeld();

    // A request without the step after it (the stand-ins' requests are handled inside a step).
    void Handle(int32_t chair, int32_t code, int32_t sequence, int32_t wantReply, const uint8_t* data, int32_t length);
    void OnGameRequest(int32_t chair, int32_t code, int32_t sequence, int32_t wantReply, const uint8_t* data,
                       int32_t length);
    void OnSceneSignal(int32_t chair, int32_t code, int32_t sequence, int32_t wantReply, const uint8_t* data,
                       int32_t length);
    void StartGame();
    void Opened(int32_t chair);
    void NoPlay(int32_t chair, CardId covered);
    bool PlayCard(int32_t chair, CardId card);
    // A card the chair may play (the automatic play's, else any that breaks no kan), -1 none.
    CardId PlayableCard(int32_t chair);
    bool AutoPlay(int32_t chair);
    // A chair that must play but has nothing it may play passes the turn.
    void CheckPlayable();
    void PromptStandIn(int32_t chair);
    void ShowClaims(int32_t shower, bool turnedUp, CardId card);
    void Claim(int32_t chair, int32_t code, int32_t sequence, int32_t wantReply, const BigCardRequest& q);
    void Pass(int32_t chair);
    void Resolve();
    void ApplyClaim(int32_t chair, int32_t code, const BigCardRequest& q);
    void AfterMeld(int32_t maker, bool turnPasses);
    bool Hu(const BigCardRequest& q);
    void Turn();
    void End(bool drawn);
    void EnterPhase(Phase phase);
    void Step();  // after every change: the checks, the chairs the referee plays
    void Fault(const std::string& what);
    void TimedOut();
    void Refuse(int32_t chair, int32_t code);
    uint32_t Now() const;

    RefereeOutput& m_Out;
    RefereeOptions m_Options;
    std::unique_ptr<CBigCardRules> m_Rules;
    Chair m_Chairs[kBigSeats];
    Phase m_Phase = Phase::Idle;
    uint32_t m_PhaseTick = 0;
    int32_t m_Asked = -1;   // Opening: the chair asked to play
    CardId m_Covered = -1;  // the banker's covered card
    int32_t m_Shower = -1;  // Claims: who showed the card
    bool m_TurnedUp = false;
    int32_t m_HuChair = -1;  // Advance: a chair whose ti offered a hu
    Pending m_Pending[kBigSeats];
    std::vector<uint8_t> m_LastState;  // the last game-state record and player results
    RefereeStats m_Stats;
    int32_t m_GameIndex = 0;
    bool m_InStep = false;
    std::deque<Queued> m_Notes;     // to stand-ins
    std::deque<Queued> m_Requests;  // from stand-ins
    int32_t m_Asking = -1;          // the connected chair whose request is handled now
    std::deque<Queued> m_Held;      // its notifications until its reply is sent
};
