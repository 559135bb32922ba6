// A robot player of the referee's table.
#include "testbed/server/referee/robot.h"

#include <algorithm>
#include <cstring>

#include "framework/fwrequests.h"
#include "game/gamedata_layout.h"
#include "game/gamerequests.h"
#include "game/gamewire_layout.h"
#include "rules/chicombo.h"

namespace {

// Folds a card id into a table index, so all copies of a card share one slot: class 0 fills 1 to
// 10 and class 1 fills 11 to 20. Class 1, value 3 gives 13, and i + 10 is the same value in the
// other class, which GroupPoints relies on.
int32_t IndexOf(CardId id)
{
    return GetBigCardClass(id, 0) * 10 + GetBigCardValue(id, 0);
}

// Reads one word of a message; a field that lies even partly outside it reads as 0, so callers
// need no length check of their own.
int32_t Word(const uint8_t* data, int32_t length, int32_t offset)
{
    if (offset < 0 || offset + 4 > length) return 0;
    int32_t v;
    std::memcpy(&v, data + offset, 4);
    return v;
}

void Put(uint8_t* p, int32_t offset, int32_t v)
{
    std::memcpy(p + offset, &v, 4);
}

// The most points the cards of a table make: a triplet or combination 3, a pair 1.
int32_t GroupPoints(int32_t* t)
{
    // Each level settles only the lowest card left, in a group or loose, and leaves the rest to
    // the recursion. Nothing below i remains, so every group can be written from its lowest index.
    // An empty table ends the recursion with 0.
    int32_t i = 1;
    while (i <= 20 && t[i] == 0) ++i;
    if (i > 20) return 0;
    int32_t best = 0;
    // Takes one group out, scores what remains and puts the group back, so t is unchanged for the
    // next trial and for the caller. Repeats inside the group are counted first: {i, i, i + 10}
    // needs t[i] to be at least 2.
    auto tryTake = [&](std::initializer_list<int32_t> take, int32_t points) {
        for (int32_t k : take) {
            int32_t times = 0;
            for (int32_t j : take) times += j == k;
            if (k > 20 || t[k] < times) return;
        }
        for (int32_t k : take) --t[k];
        best = std::max(best, points + GroupPoints(t));
        for (int32_t k : take) ++t[k];
    };
    tryTake({i, i, i}, 3);
    tryTake({i, i}, 1);
    // A run must stay inside one class, so it may start at 8 or 18 at the latest; 9, 10, 11 would
    // cross from one class into the other.
    if ((i >= 1 && i <= 8) || (i >= 11 && i <= 18)) tryTake({i, i + 1, i + 2}, 3);
    // The one group with gaps is 2, 7, 10, or 12, 17, 20 in the other class.
    if (i == 2 || i == 12) tryTake({i, i + 5, i + 8}, 3);
    if (i <= 10) {
        tryTake({i, i, i + 10}, 3);
        tryTake({i, i + 10, i + 10}, 3);
    }
    // The card stays loose.
    --t[i];
    best = std::max(best, GroupPoints(t));
    ++t[i];
    return best;
}

// A chi must also lay down every free copy of the claimed card still in the hand, each in a
// combination with two other free cards. Takes the first copy, tries each pair for it and recurses
// on the remainder; true leaves the chosen triples appended to out, false leaves out as it was.
bool ChiRest(std::vector<CardId>& free, std::vector<CardId>& copies, std::vector<CardId>& out)
{
    if (copies.empty()) return true;
    const CardId copy = copies.front();
    for (size_t a = 0; a < free.size(); ++a)
        for (size_t b = a + 1; b < free.size(); ++b) {
            const CardId x = free[a], y = free[b];
            if (x == copy || y == copy) continue;
            const CardId three[3] = {copy, x, y};
            if (!IsChiCombination(three)) continue;
            std::vector<CardId> rest;
            for (CardId id : free)
                if (id != x && id != y && id != copy) rest.push_back(id);
            // The copy just placed is done, and copies used up as x or y of its combination need
            // no group of their own either.
            std::vector<CardId> left(copies.begin() + 1, copies.end());
            left.erase(std::remove(left.begin(), left.end(), x), left.end());
            left.erase(std::remove(left.begin(), left.end(), y), left.end());
            // If the remaining copies cannot be placed, out is cut back to this mark so that the
            // failed triple does not stay in the answer.
            const size_t mark = out.size();
            out.insert(out.end(), {copy, x, y});
            if (ChiRest(rest, left, out)) return true;
            out.resize(mark);
        }
    return false;
}

}  // namespace

// Multiplying the seed by four before adding the chair gives chairs 0 to 3 separate random
// sequences even for neighbouring seeds: seed 1 uses 4 to 7, seed 2 uses 8 to 11.
RobotPlayer::RobotPlayer(int32_t chair, int32_t userId, int32_t room, int32_t table, uint32_t seed, RobotOutput& out)
    : m_Chair(chair), m_UserId(userId), m_Room(room), m_Table(table), m_Out(out),
      m_Random(static_cast<uint64_t>(seed) * 4 + static_cast<uint64_t>(chair))
{
}

void RobotPlayer::Header(uint8_t* record) const
{
    Put(record, 0, m_UserId);
    Put(record, 4, m_Room);
    Put(record, 8, m_Table);
    Put(record, 12, m_Chair);
}

void RobotPlayer::Send(int32_t code, const void* data, int32_t length, bool wantReply)
{
    if (!m_Silent) m_Out.Request(code, data, length, wantReply);
}

void RobotPlayer::Start()
{
    // Even a silent robot is ready for the next game: only its play is left to the referee.
    uint8_t record[kHeaderRecordSize] = {};
    Header(record);
    m_Out.Request(kReqStartGame, record, sizeof record, false);
}

void RobotPlayer::SendSignal(int32_t subCode)
{
    uint8_t record[kSignalHeaderBytes + 2] = {};
    Header(record);
    Put(record, 16, -1);
    Put(record, 24, subCode);
    Send(kGameReqSignalTable, record, sizeof record, false);
}

bool RobotPlayer::Holds(CardId id) const
{
    return std::find(m_Hand.begin(), m_Hand.end(), id) != m_Hand.end();
}

// A card that is not held, -1 included, is simply ignored, so notices can be applied without
// checking which of their slots are filled.
void RobotPlayer::Remove(CardId id)
{
    auto it = std::find(m_Hand.begin(), m_Hand.end(), id);
    if (it != m_Hand.end()) m_Hand.erase(it);
}

// Tries giving up one card of each index and keeps the choice that leaves the most group points.
// Returns -1 for an empty hand or one made up only of threes and fours, since those are not broken
// up.
CardId RobotPlayer::ChooseDiscard(const std::vector<CardId>& hand, RulesRandom& random)
{
    CardCountTable t = {};
    for (CardId id : hand) ++t[IndexOf(id)];
    int32_t best = -1, bestIndex = -1, ties = 0;
    for (int32_t i = 1; i <= 20; ++i) {
        if (t[i] == 0 || t[i] >= 3) continue;
        // The points are doubled so that the bonus for a single only breaks ties. With indexes 1,
        // 2, 3 and 15 in the hand, giving up 15 leaves the run and scores 3 * 2 + 1 = 7, while
        // giving up 1 scores 0 * 2 + 1 = 1.
        --t[i];
        // A single is given up before a card of a pair of equal worth.
        const int32_t points = GroupPoints(t) * 2 + (t[i] == 0 ? 1 : 0);
        ++t[i];
        if (points > best) {
            best = points;
            bestIndex = i;
            // The n-th equal candidate replaces the current one with chance 1 in n, which gives
            // all tied cards the same chance without collecting them first.
            ties = 1;
        } else if (points == best && random.Below(++ties) == 0) {
            bestIndex = i;
        }
    }
    if (bestIndex < 0) return -1;
    for (CardId id : hand)
        if (IndexOf(id) == bestIndex) return id;
    return -1;
}

// The result starts with the two hand cards that join the claimed card, followed by three ids for
// each further combination that its copies need. It is empty when no choice places all the copies.
// The first full solution is taken, not the best one.
std::vector<CardId> RobotPlayer::ChooseChi(CardId card, const std::vector<CardId>& hand)
{
    CardCountTable t = {};
    for (CardId id : hand) ++t[IndexOf(id)];
    std::vector<CardId> free, copies;
    for (CardId id : hand) {
        // Cards held three or four times are not free for a chi. At most two copies of the claimed
        // card can therefore remain, so the result never exceeds 2 + 2 * 3 = 8 ids.
        if (t[IndexOf(id)] >= 3) continue;
        free.push_back(id);
        if (IndexOf(id) == IndexOf(card)) copies.push_back(id);
    }
    std::vector<CardId> out;
    for (size_t a = 0; a < free.size(); ++a)
        for (size_t b = a + 1; b < free.size(); ++b) {
            const CardId x = free[a], y = free[b];
            const CardId three[3] = {card, x, y};
            if (!IsChiCombination(three)) continue;
            std::vector<CardId> rest, left;
            for (CardId id : free)
                if (id != x && id != y) rest.push_back(id);
            for (CardId id : copies)
                if (id != x && id != y) left.push_back(id);
            out = {x, y};
            if (ChiRest(rest, left, out)) return out;
        }
    return {};
}

// Sends the discard but keeps the card in m_Hand; it leaves the hand only when the discard notice
// names this chair, so a refused play does not put the hand out of step.
void RobotPlayer::Play()
{
    const CardId card = ChooseDiscard(m_Hand, m_Random);
    // Without a card it may play, the robot leaves the play to the referee's time-out.
    if (card < 0) return;
    uint8_t record[kDiscardRequestBytes + 4] = {};
    Header(record);
    Put(record, 20, m_Table);
    Put(record, 24, m_Chair);
    Put(record, 28, m_UserId);
    std::memcpy(record + 32, "robot", 5);
    Put(record, 80, 1);
    Put(record, 100, 1);
    Put(record, 104, card);
    Send(kGameReqDiscard, record, sizeof record, true);
}

// Takes the best offer in a fixed order: hu, pao, peng, chi, and otherwise a pass. Exactly one
// request is sent for a non-zero option word, and nothing for 0, which means that no answer is
// awaited.
void RobotPlayer::Answer(int32_t shower, CardId card, int32_t options)
{
    if (options == 0) return;
    BigCardRequest q;
    std::memset(&q, 0, sizeof q);
    Header(reinterpret_cast<uint8_t*>(&q));
    q.m_FromChair = shower;
    q.m_Card = card;
    if (options & kBigOptHu) {
        Send(kGameReqHu, &q, static_cast<int32_t>(sizeof(HuRequest)), true);
        return;
    }
    if (options & kBigOptPao) {
        FillMinusOne(q.m_Own, 3);
        int32_t n = 0;
        for (CardId id : m_Hand)
            if (n < 3 && IndexOf(id) == IndexOf(card)) q.m_Own[n++] = id;
        Send(kGameReqPao, &q, kPaoRequestBytes, true);
        return;
    }
    if (options & kBigOptPeng) {
        int32_t n = 0;
        for (CardId id : m_Hand)
            if (n < 2 && IndexOf(id) == IndexOf(card)) q.m_Own[n++] = id;
        q.m_Own[2] = -1;
        Send(kGameReqPeng, &q, kPengRequestBytes, true);
        return;
    }
    if (options & kBigOptChi) {
        // A chi can be offered although ChooseChi finds no complete choice; control then falls
        // through to the pass below, so the table still gets an answer.
        const std::vector<CardId> chi = ChooseChi(card, m_Hand);
        if (chi.size() >= 2) {
            q.m_Own[0] = chi[0];
            q.m_Own[1] = chi[1];
            q.m_Own[2] = card;
            FillMinusOne(q.m_Words36, 3);
            FillMinusOne(q.m_Words48, 3);
            for (size_t k = 2; k < chi.size() && k < 8; ++k) {
                // Ids 2 to 4 go to m_Words36 and ids 5 to 7 to m_Words48: k = 6 gives group 1,
                // place 1. Five ids in all make (5 - 2) / 3 = 1 further combination.
                const size_t group = (k - 2) / 3, place = (k - 2) % 3;
                (group == 0 ? q.m_Words36 : q.m_Words48)[place] = chi[k];
            }
            q.m_Combinations = static_cast<int32_t>((chi.size() - 2) / 3);
            Send(kGameReqChi, &q, kChiRequestBytes, true);
            return;
        }
    }
    PassRequest pass = {};
    Header(reinterpret_cast<uint8_t*>(&pass));
    pass.m_FromChair = shower;
    pass.m_Card = card;
    Send(kGameReqPass, &pass, sizeof pass, false);
}

void RobotPlayer::OnNotify(int32_t code, const uint8_t* data, int32_t length)
{
    switch (code) {
    case kGameReqLeave: {
        // Another player asks to leave the running game: a robot lets it go.
        uint8_t answer[kLeaveAnswerRecordSize] = {};
        Header(answer);
        Put(answer, 16, Word(data, length, 0));
        Put(answer, 20, 1);
        Send(kGameReqLeaveAnswer, answer, sizeof answer, false);
        return;
    }
    case kGameNoteRoundStart: {
        // Anything shorter than the part that is read is dropped; a longer or shorter accepted
        // message is copied only as far as both sides reach, over a zeroed record.
        if (length < kRoundStartReadBytes) return;
        RoundStartRecord deal;
        std::memset(&deal, 0, sizeof deal);
        std::memcpy(&deal, data, std::min<size_t>(sizeof deal, static_cast<size_t>(length)));
        m_Hand.clear();
        for (CardId id : deal.m_Hand)
            if (id >= 0 && id < 80) m_Hand.push_back(id);
        m_Banker = deal.m_Status.m_Tile.m_CurrentChair;
        // One marked chair anywhere stops the normal opening: the marked chair declares its hu and
        // echoes its mark, and the banker must not send its play signal.
        bool natural = false;
        for (int32_t c = 0; c < kBigSeats; ++c)
            if (deal.m_NaturalHu[c] & kNaturalHuMark) {
                natural = true;
                if (c == m_Chair) {
                    HuRequest q = {};
                    Header(reinterpret_cast<uint8_t*>(&q));
                    q.m_FromChair = c;
                    q.m_Card = -1;
                    q.m_Natural = deal.m_NaturalHu[c];
                    Send(kGameReqHu, &q, sizeof q, true);
                }
            }
        if (!natural && m_Banker == m_Chair) SendSignal(kSignalPlay);
        return;
    }
    case kGameNoteSignal: {
        const int32_t sub = Word(data, length, 24);
        if (sub == kSignalPlay) {
            // The opening melds leave the hands: each chair's long, then up to four kans.
            for (int32_t k = 0; k < 4; ++k) Remove(Word(data, length, kSignalHeaderBytes + 4 * (1 + 4 * m_Chair + k)));
            // The words after the signal header are one leading word, 4 per chair, then 12 per
            // chair. Chair 2 therefore reads words 9 to 12 and 41 to 52. These cards must be gone
            // before the banker chooses its discard.
            for (int32_t k = 0; k < 12; ++k)
                Remove(Word(data, length, kSignalHeaderBytes + 4 * (17 + 12 * m_Chair + k)));
            // The table is open: the banker plays the first card.
            if (m_Banker == m_Chair) Play();
        } else if (sub == kSignalNoPlay && Word(data, length, kSignalHeaderBytes) == m_Chair) {
            SendSignal(kSignalPlay);
        }
        return;
    }
    case kGameNoteDiscard: {
        if (length < static_cast<int32_t>(sizeof(DiscardNotice))) return;
        DiscardNotice n;
        std::memcpy(&n, data, sizeof n);
        // The played card must leave the hand before Answer looks through the hand for cards to
        // claim with.
        if (n.m_Chair == m_Chair) Remove(n.m_Card);
        if (m_Chair >= 0 && m_Chair < 4) Answer(n.m_Chair, n.m_Card, n.m_Options[m_Chair]);
        return;
    }
    case kGameNoteCardTurnedUp: {
        if (length < 44) return;
        CardTurnedUpNotice n;
        std::memset(&n, 0, sizeof n);
        std::memcpy(&n, data, std::min<size_t>(sizeof n, static_cast<size_t>(length)));
        const int32_t options = n.m_Options[m_Chair];
        // A filled first join means that the card was melded at once by the chair that turned it
        // up, so there is nothing to claim and only that chair acts. Its two joined cards come out
        // of the hand only when the kind is negative.
        if (n.m_Joins[0] >= 0) {
            if (n.m_Chair != m_Chair) return;
            if (n.m_Kind < 0) {
                Remove(n.m_Joins[0]);
                Remove(n.m_Joins[1]);
            }
            if (options & kBigOptHu) {
                HuRequest q = {};
                Header(reinterpret_cast<uint8_t*>(&q));
                q.m_FromChair = m_Chair;
                q.m_Card = -1;
                Send(kGameReqHu, &q, sizeof q, true);
            } else if (!(options & kBigOptTurnPasses)) {
                Play();
            }
            return;
        }
        Answer(n.m_Chair, n.m_Card, options);
        return;
    }
    case kGameNotePeng:
    case kGameNoteChi:
    case kGameNotePao: {
        BigCardRequest q;
        std::memset(&q, 0, sizeof q);
        // The notice has the layout of the claim request, with the maker's chair in its header, so
        // the fields are read back just as Answer filled them.
        std::memcpy(&q, data, std::min<size_t>(sizeof q, static_cast<size_t>(std::max(0, length))));
        if (q.Chair() != m_Chair) return;
        bool plays = true;
        if (code == kGameNotePeng) {
            Remove(q.m_Own[0]);
            Remove(q.m_Own[1]);
            // Each kind of notice reports a passed turn in a different field, because the words a
            // peng or pao can spare hold card ids in a chi. Playing after a passed turn would be
            // out of turn.
            plays = q.m_Words48[0] == 0;
        } else if (code == kGameNoteChi) {
            Remove(q.m_Own[0]);
            Remove(q.m_Own[1]);
            // Only the groups counted in m_Combinations are read. m_Own[2] is left alone because
            // it is the claimed card, which was never in the hand.
            for (int32_t k = 0; k < 3 && q.m_Combinations >= 1; ++k) Remove(q.m_Words36[k]);
            for (int32_t k = 0; k < 3 && q.m_Combinations >= 2; ++k) Remove(q.m_Words48[k]);
            plays = q.m_TurnPasses == 0;
        } else {
            for (CardId id : q.m_Own) Remove(id);
            plays = !(q.m_Words36[0] & kBigOptTurnPasses);
        }
        if (plays) Play();
        return;
    }
    case kGameNoteRoundEnd:
        m_Hand.clear();
        if (!m_StandIn) Start();
        return;
    default: return;
    }
}

// -- the think time ---------------------------------------------------------------------------------------

void ThinkingOutput::Request(int32_t code, const void* data, int32_t length, bool wantReply)
{
    const uint32_t now = m_Tick();
    uint32_t due = now + m_ThinkMs;
    // Ticks are compared through the sign of their difference, which stays right when the 32-bit
    // counter wraps round to 0.
    if (m_Dealt && static_cast<int32_t>(m_Earliest - due) > 0) due = m_Earliest;
    // Requests keep their order and stay a full think time apart. With a think time of 500, a
    // request made at 1000 behind one due at 1300 is due at 1800, not 1500. Flush depends on this
    // order when it stops at the first entry not yet due.
    if (!m_Held.empty() && static_cast<int32_t>(m_Held.back().due + m_ThinkMs - due) > 0)
        due = m_Held.back().due + m_ThinkMs;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    // The bytes are copied because callers build their records on the stack, and those are gone by
    // the time a held request is sent.
    m_Held.push_back({due, code, wantReply, std::vector<uint8_t>(p, p + std::max(0, length))});
    Flush();
}

void ThinkingOutput::Flush()
{
    const uint32_t now = m_Tick();
    size_t sent = 0;
    while (sent < m_Held.size() && static_cast<int32_t>(now - m_Held[sent].due) >= 0) ++sent;
    if (!sent) return;
    // The due entries leave m_Held before any is sent. Should a send lead back into Request or
    // Flush, the queue is already consistent and nothing goes out twice.
    std::vector<Held> due(m_Held.begin(), m_Held.begin() + static_cast<std::ptrdiff_t>(sent));
    m_Held.erase(m_Held.begin(), m_Held.begin() + static_cast<std::ptrdiff_t>(sent));
    for (const Held& h : due) m_Out.Request(h.code, h.bytes.data(), static_cast<int32_t>(h.bytes.size()), h.wantReply);
}
