// The settlement: the 胡 or drawn-round effect, every hand and the rest of the pile shown face
// up, and the settlement box with a row per chair (its melds, the winning pattern, the banker,
// the round's points and silver).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/controls/image_button.h"
#include "engine/core/engine_core.h"
#include "engine/render/item_kinds.h"
#include "engine/util/gamelog.h"
#include "game/scene/cardgamescene.h"
#include "game/scene/scene_round_internal.h"
#include "game/scene/sceneapp.h"
#include "game/scene/sceneevents.h"
#include "game/scene/seatpanel.h"
#include "rules/tablerecords.h"

using namespace sceneround;

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kWinnerOrange = 0x00A8FF;  // a COLORREF: blue 0, green 0xA8, red 0xFF

// A row of the box: its meld slots show the top 34 rows of a card (its index). A pattern picture,
// of two or of four characters, is 63 x 88: higher, it would reach into the rows above and below
// (a row's frame is 107 high, the next starts 8 below it); wider, over the fifth meld's card.
constexpr int32_t kMeldSlotHeight = 34;
constexpr int32_t kPatternWidth = 63;
constexpr int32_t kPatternHeight = 88;
// The figures start at x 396 and their units stand at 436, or further right, all in one column,
// when the widest figure of the box would reach them ("-51200两").
constexpr int32_t kFigureX = 396;
constexpr int32_t kUnitX = 436;
constexpr int32_t kUnitGap = 5;

// The hu pattern flags of a chair's result, as the settlement reads them: pattern p's word, or
// the plain 对胡 (the win that completes no group).
bool Pattern(const GamePlayerRecord& p, int32_t pattern)
{
    return p.m_Scores[HuPatternWord(pattern) - 4] != 0;
}
bool PlainHu(const GamePlayerRecord& p)
{
    return p.m_Scores[0] != 0;
}

// The picture of the first pattern a winner's result names, in the order the box gives them;
// null when it names none.
const char* PatternPicture(const GamePlayerRecord& p)
{
    static const struct {
        int32_t pattern;
        const char* name;
    } kOrder[] = {
        {kPatternSevenPairs, "七对"},
        {kPatternSevenPairsTwoFours, "双龙七对"},
        {kPatternSevenPairsThreeFours, "三龙七对"},
        {kPatternShuangLong, "双龙"},
        {kPatternTianhu, "天胡"},
        {kPatternDihu, "地胡"},
        {kPatternSanDa, "三大连胡"},
        {kPatternSiQing, "四清连胡"},
        {kPatternWuFuMelds, "五福连胡"},
        {kPatternWuFu, "五福连胡"},
        {kPatternShun, "顺胡"},
        {kPatternPeng, "碰胡"},
        {kPatternSao, "扫胡"},
        {kPatternPaoQi, "跑起连胡"},
        {kPatternTiLong, "提龙连胡"},
    };
    for (const auto& o : kOrder) {
        if (Pattern(p, o.pattern)) return o.name;
    }
    return PlainHu(p) ? "对胡" : nullptr;
}

const char* MeldSmallPicture(int32_t kind)
{
    switch (kind) {
    case kMeldTypePeng: return "碰小";
    case kMeldTypeKan: return "坎小";
    case kMeldTypeSao: return "扫小";
    case kMeldTypeLong: return "龙小";
    case kMeldTypePaoOnPeng:
    case kMeldTypePao: return "跑小";
    case kMeldTypeTi: return "提小";
    default: return nullptr;
    }
}

// Where the units of the box's figures stand: at 436, or a gap after the widest figure of the box
// when that is wider than the 40 pixels before it. The box's texts advance by half their size for
// each digit or sign.
int32_t UnitColumn(CanvasItem* box, const TableResultRecord& result)
{
    const int32_t advance = box->Record() ? box->Record()->style.charWidth / 2 : 7;
    int32_t widest = 0;
    for (int32_t c = 0; c < 4; ++c) {
        for (int32_t value : {result.m_ScoreChanges[c], result.m_SilverChanges[c], result.m_Amounts[c]}) {
            char text[16];
            const int32_t n = std::snprintf(text, sizeof text, "%d", value);
            widest = std::max(widest, n * advance);
        }
    }
    return std::max(kUnitX, kFigureX + widest + kUnitGap);
}

// The accelerated glide's speeds: the first speed, no limits or addend, and the chain of factors.
constexpr float kHuGlide[9] = {0.7f, 0.0f, 0.0f, 0.0f, 1.005f, 1.003f, 1.001f, 0.0f, 0.0f};

}  // namespace

void CCardGameScene::ShowHuEffect()
{
    const GameStateBlock& state = Store(this).m_State;
    const int32_t winner = state.m_Settlement.m_FirstWinner;
    const int32_t endMode = state.m_Settlement.m_Cards.m_Table.m_EndMode;
    CSeatPanel* seat = IsChair(winner) ? m_Seats[winner] : nullptr;
    int32_t loser = -1;
    if (seat) seat->PlayVoice("胡牌.wav");
    if ((endMode & kHuOnPlayedCard) && !(endMode & kHuOnOwnCard)) {
        GetCore()->GetSoundPlayer()->PlaySound("点炮.wav");
        if (IsChair(state.m_Settlement.m_Loser)) loser = state.m_Settlement.m_Loser;
    }
    auto pointOf = [this](int32_t chair) {
        CSeatPanel* s = m_Seats[chair];
        if (s->m_ViewSeat == 3) return s->GetHuPosition();
        SeatPoint p = s->GetEffectPosition();
        if (s->m_ViewSeat != 1) p.y += 85;
        return p;
    };
    const int32_t event = BeginEvent();
    if (seat) {
        const SeatPoint p = pointOf(winner);
        PictureItem* hu[2] = {};
        for (int32_t i = 0; i < 2; ++i) {
            hu[i] = CreatePicture(4, p.x + (i ? 200 : -200), p.y, m_Images.m_HuImage, 0, 0, 0, 0, 0, "胡", kNoColour);
            if (!hu[i]) continue;
            hu[i]->BringToFront(1);
            hu[i]->SetAlpha(0.001);
            hu[i]->Show();
            hu[i]->Refresh();
        }
        PictureItem* fire = nullptr;
        if (loser >= 0 && m_Seats[loser]) {
            const SeatPoint d = pointOf(loser);
            fire = CreatePicture(4, d.x, d.y, m_Images.m_FireImage, 0, 0, 0, 0, 0, "放炮效果", kNoColour);
            if (fire) {
                fire->SetAlpha(0.0);
                fire->BringToFront(1);
                fire->Show();
                fire->Refresh();
            }
        }
        for (PictureItem* h : hu) {
            if (!h) continue;
            ApplyFade(h, 0.01, 1.0, 0, 0, 0, nullptr, 0, 0);
            ApplyAcceleratedMove(h, 0, p.x, p.y, kHuGlide);
        }
        if (fire) ApplyFade(fire, 1.0, 1.0, 0, 0, 0, nullptr, 0, 0);
        NextEvent();
        for (PictureItem* h : hu) {
            if (h) ApplyDelete(h, 0, 0, 0, nullptr);
        }
        NextEvent();
        ApplyWait(1, kEvShowBigCards, nullptr, 0, 0);
        NextEvent();
        ApplyWait(1000, kEvSettlementBox, nullptr, 0, 0);
        if (fire) {
            NextEvent();
            ApplyDelete(fire, 0, 0, 0, nullptr);
        }
    } else {
        // A win without a winner of the table: the hands and the box all the same.
        ApplyWait(1, kEvShowBigCards, nullptr, 0, 0);
        NextEvent();
        ApplyWait(1000, kEvSettlementBox, nullptr, 0, 0);
    }
    EndEvent();
    RunEvent(event);
}

void CCardGameScene::ShowDrawRound()
{
    StopCountdown();
    if (m_App) m_App->ShowSettlementScores();
    // The drawn round's picture fades in over the table (the next round's start hides it).
    if (m_DrawPicture) {
        m_DrawPicture->SetAlpha(0.0);
        m_DrawPicture->Show();
        m_DrawPicture->BringToFront(1);
        m_DrawPicture->Refresh();
        ApplyFade(m_DrawPicture, 0.05, 1.0, 0, 0, 0, nullptr, 0, 0);
    }
    ApplyWait(100, kEvShowBigCards, nullptr, 0, 0);
    ApplyWait(1000, kEvSettlementBox, nullptr, 0, 0);
}

void CCardGameScene::ShowBigCards()
{
    GetCore()->GetSoundPlayer()->PlaySound("翻牌.wav");
    const GameStateBlock& state = Store(this).m_State;
    const int32_t own = OwnChair(this);
    const bool seesOwn = CanSeeOwnCards(own);
    for (int32_t c = 0; c < 4; ++c) {
        CSeatPanel* seat = m_Seats[c];
        if (!seat) continue;
        seat->ShowAllMelds();
        if (c == own && seesOwn) continue;
        int32_t ids[kBigHandIds];
        int32_t n = 0;
        const int32_t count = Clamp(state.m_HandCounts[c], kBigHandIds);
        for (int32_t i = 0; i < count; ++i) {
            if (IsCard(state.m_Hands[c][i])) ids[n++] = state.m_Hands[c][i];
        }
        seat->ShowHandAtEnd(ids, n);
        seat->ArrangeShownHand();
        seat->SnapShownLayout();
    }
    // The cards left in the pile, face up in rows of five.
    const int32_t n = Clamp(state.m_RestCount, kBigRestIds);
    const int32_t m = n < 5 ? n : 5;
    const int32_t rows = n / 5 + (n % 5 ? 1 : 0);
    const int32_t W = GetScreenWidth(), H = GetScreenHeight();
    for (int32_t k = 0; k < n; ++k) {
        const int32_t id = state.m_RestCards[k];
        if (!IsCard(id)) continue;
        CCardSprite* card = TakeFreeCard();
        if (!card || !card->GetPicture()) break;
        card->m_State = kCardShown;
        card->SetCardId(id);
        card->m_FaceUp = 1;
        card->Redraw();
        const int32_t j = k % 5, r = k / 5;
        GraphicItem* item = card->GetPicture();
        item->SetAngle(0.0);
        item->MoveTo((32 - 32 * m) / 2 + 32 * j + W / 2, H / 3 + 30 * r - 30 * rows + 180);
        item->SetZ(9000 + k);
        item->Show();
        item->Refresh();
    }
    for (CSeatPanel* seat : m_Seats) {
        if (seat && seat->BoundItem()) seat->BoundItem()->Refresh();
    }
}

void CCardGameScene::ShowSettlementBox()
{
    StopCountdown();
    if (m_App) m_App->ShowSettlementScores();
    SetCursorByName("标准");
    if (!m_SettlementBox) return;
    CanvasItem* box = m_SettlementBox;
    box->Clear();
    ImageFrame back{};
    GetImageFrame(&back, m_Images.m_SettlementImage, 0);
    if (back.imageId) box->DrawImageAt(0, 0, back, back.width, back.height, 0.0, 1.0, kNoColour);
    box->SetFont(14, 400, "宋体");
    box->SetTextColour(kWhite);

    const GameDataBlocks& store = Store(this);
    const GameStateBlock& state = store.m_State;
    static const TableResultRecord kNone{};
    const TableResultRecord* settled = m_App ? m_App->GetLastSettlement() : nullptr;
    const TableResultRecord& result = settled ? *settled : kNone;
    const bool drawn = (result.m_EndMode & kGameEndDrawn) != 0;
    const int32_t banker = result.m_CurrentChair;
    const int32_t winner = state.m_Settlement.m_FirstWinner;
    const bool onPlayed = (state.m_Settlement.m_Cards.m_Table.m_EndMode & kHuOnPlayedCard) != 0;
    const int32_t loser = state.m_Settlement.m_Loser;
    ImageFrame mask{};
    GetImageFrameByName(&mask, "蒙皮", 0);
    const CCardSprite* faces = m_Cards[0];
    auto draw = [this, box](const char* name, int32_t x, int32_t y, int32_t w, int32_t h) {
        ImageFrame f{};
        GetImageFrameByName(&f, name, 0);
        if (f.imageId) box->DrawImage(x, y, f, w, h, 0.0, 1.0, kNoColour);
    };
    const int32_t unitX = UnitColumn(box, result);
    for (int32_t c = 0; c < 4; ++c) {
        const int32_t g = 73 + 115 * c;
        const GamePlayerRecord& player = store.m_Players[c];
        // Melds: the big ones (not 吃), none for a 天胡.
        if (!Pattern(player, kPatternTianhu)) {
            int32_t x = 56;
            for (int32_t k = 0; k < 5; ++k) {
                const int32_t kind = player.m_Groups[k].m_Kind;
                const int32_t value = player.m_Groups[k].m_Members[0];
                if (value <= 0 || value > 20 || kind == 0 || kind == kMeldTypeChi) continue;
                ImageFrame face = faces ? faces->GetValueFrame(value) : ImageFrame{};
                if (kind == kMeldTypePao && mask.imageId)
                    face = ImageFrame{mask.imageId, (value - 1) * kCardWidth, 0, kCardWidth, kCardHeight, nullptr};
                // The card's index, the top of its face as a column shows it, at its own size: the
                // whole face squeezed into the slot would leave nothing of its character readable.
                face.height = kMeldSlotHeight;
                if (face.imageId) box->DrawImage(x, g - 13, face, kCardWidth, kMeldSlotHeight, 0.0, 1.0, kNoColour);
                if (const char* small = MeldSmallPicture(kind)) draw(small, x, g + 32, 32, 32);
                x += 40;
            }
        }
        // The pattern, the drawn round's mark, the chair that let the win.
        if (drawn) {
            if (c == banker) draw("臭牌", 260, g, 88, 59);
        } else if (c == winner) {
            if (const char* name = PatternPicture(player)) draw(name, 265, g, kPatternWidth, kPatternHeight);
        }
        if (onPlayed && c == loser) draw("放炮效果", 265, g, 49, 61);
        box->SetTextColour(!drawn && c == winner ? kWinnerOrange : kWhite);
        char text[96];
        std::snprintf(text, sizeof text, c == banker ? "%s(庄)" : "%s", ChairName(c).c_str());
        box->DrawText(375, g - 44, text);
        std::snprintf(text, sizeof text, "%d", result.m_ScoreChanges[c]);
        box->DrawText(kFigureX, g - 20, text);
        std::snprintf(text, sizeof text, "%d", result.m_SilverChanges[c]);
        box->DrawText(kFigureX, g + 5, text);
        std::snprintf(text, sizeof text, "%d", result.m_Amounts[c]);
        box->DrawText(kFigureX, g + 31, text);
        box->SetTextColour(kWhite);
        box->DrawText(unitX, g - 19, "分");
        box->DrawText(unitX, g + 6, "两");
        box->DrawText(unitX, g + 32, "胡点");
        WriteGameLog("结算:%d %s %d分 %d两 %d", c, ChairName(c).c_str(), result.m_ScoreChanges[c],
                     result.m_SilverChanges[c], result.m_Amounts[c]);
    }
    box->SetAlpha(0.0);
    box->MoveTo(GetScreenWidth() / 2, GetScreenHeight() / 2);
    ShowItem(box, 1);
    box->Refresh();
    ApplyFade(box, 0.03, 1.0, 0, 0, 0, nullptr, 0, 0);
    // The drawn round's picture came up over the table; the box lies over it, to be read whole.
    if (m_DrawPicture && m_DrawPicture->visible) {
        m_DrawPicture->SetZ(box->GetZ() - 1);
        m_DrawPicture->Refresh();
    }
    KeepChatBubblesClear();
    if (m_HoldAfterSettlement == 0) ApplyWait(30000, kEvStart, nullptr, 0, 0);
}
