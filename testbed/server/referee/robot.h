// A robot player: it follows the notifications a client receives and answers with the requests a
// client sends, simply and legally. It claims what it may (hu, then pao, peng, chi), plays the
// card whose loss keeps the most groups together, always chooses to play at the opening, and is
// ready for the next game when one ends. Its choices depend only on what it was told and on its
// seed, so equal seeds play equal games.
//
// The robot keeps its own view of its hand from the notifications alone, as the client does; the
// soak compares that view with the referee's after every step.
#pragma once

#include <cstdint>
#include <vector>

#include "rules/bigcardrecords.h"
#include "rules/tableutil.h"

class RobotOutput {
public:
    virtual ~RobotOutput() {}
    virtual void Request(int32_t code, const void* data, int32_t length, bool wantReply) = 0;
};

// A robot's requests held back for a think time, as a person at the table would take it: each goes
// out `thinkMs` after the one before it at the earliest, and none before `dealMs` after a deal
// (the clients show the deal first). Flush sends what is due.
class ThinkingOutput : public RobotOutput {
public:
    ThinkingOutput(RobotOutput& out, uint32_t (*tick)(), uint32_t thinkMs, uint32_t dealMs)
        : m_Out(out), m_Tick(tick), m_ThinkMs(thinkMs), m_DealMs(dealMs)
    {
    }
    void Request(int32_t code, const void* data, int32_t length, bool wantReply) override;
    // The robot was dealt a hand now.
    void OnDeal()
    {
        m_Earliest = m_Tick() + m_DealMs;
        m_Dealt = true;
    }
    void Flush();
    bool Idle() const { return m_Held.empty(); }

private:
    struct Held {
        uint32_t due;
        int32_t code;
        bool wantReply;
        std::vector<uint8_t> bytes;
    };
    RobotOutput& m_Out;
    uint32_t (*m_Tick)();
    uint32_t m_ThinkMs, m_DealMs;
    uint32_t m_Earliest = 0;
    bool m_Dealt = false;  // m_Earliest holds a time (the tick may stand anywhere on its circle)
    std::vector<Held> m_Held;
};

class RobotPlayer {
public:
    RobotPlayer(int32_t chair, int32_t userId, int32_t room, int32_t table, uint32_t seed, RobotOutput& out);

    // Ready for a game (request 201160).
    void Start();
    void OnNotify(int32_t code, const uint8_t* data, int32_t length);
    void OnReply(int32_t result) { m_LastResult = result; }
    // A silent robot answers nothing in a game (the referee's time-outs then play for it).
    void SetSilent(bool silent) { m_Silent = silent; }
    // A robot that plays for a chair whose player left: it does not ask for the next game.
    void SetStandIn(bool standIn) { m_StandIn = standIn; }
    // The hand and banker of a game already running (a stand-in starts from the table).
    void SetHand(const std::vector<CardId>& hand, int32_t banker)
    {
        m_Hand = hand;
        m_Banker = banker;
    }

    int32_t GetChair() const { return m_Chair; }
    const std::vector<CardId>& GetHand() const { return m_Hand; }
    int32_t GetLastResult() const { return m_LastResult; }

    // The card of the hand whose loss keeps the most groups (a card it may play: none of a kan);
    // -1 when the hand has none.
    static CardId ChooseDiscard(const std::vector<CardId>& hand, RulesRandom& random);
    // A chi of the card from the hand that lays out every held copy: 2 + 3 k ids (the two cards of
    // the first combination, then each further combination with its copy first); empty when none.
    static std::vector<CardId> ChooseChi(CardId card, const std::vector<CardId>& hand);

private:
    void Header(uint8_t* record) const;
    void Send(int32_t code, const void* data, int32_t length, bool wantReply);
    void SendSignal(int32_t subCode);
    void Play();
    void Answer(int32_t shower, CardId card, int32_t options);
    void Remove(CardId id);
    bool Holds(CardId id) const;

    int32_t m_Chair, m_UserId, m_Room, m_Table;
    RobotOutput& m_Out;
    RulesRandom m_Random;
    std::vector<CardId> m_Hand;
    int32_t m_Banker = -1;
    int32_t m_LastResult = 0;
    bool m_Silent = false;
    bool m_StandIn = false;
};
