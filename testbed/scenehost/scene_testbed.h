// Test infrastructure of the table scene: an application with fixed answers (the scene's view of
// the game application, until the game's own application stands behind it) and a dealt table
// (hands, melds, discards and a card in play at every seat) laid out at once. Portable: the
// native tests and benchmarks use it headless, the scene host program and the Wine tests in a
// real window.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/render/item_kinds.h"
#include "engine/resource/image_record.h"
#include "engine/resource/resource_manager.h"
#include "framework/userinfo.h"
#include "game/gamedata_layout.h"
#include "game/scene/cardgamescene.h"
#include "game/scene/cardsprite.h"
#include "game/scene/sceneapp.h"
#include "game/scene/seatpanel.h"

namespace scenetest {

class TestSceneApp : public CSceneApp {
public:
    TestSceneApp()
    {
        for (int32_t chair = 0; chair < 4; ++chair) {
            GameUserInfo& user = users[chair];
            std::memset(&user, 0, sizeof user);
            user.userId = 1001 + chair;
            user.chair = chair;
            user.voiceFlag = chair % 2;
            static const char* const kNames[4] = {"东风一号", "南山客", "西河老王", "北斗七星"};
            std::snprintf(user.name, sizeof user.name, "%s", kNames[chair]);
        }
    }
    int32_t IsSmallScreen() override { return smallScreen; }
    int32_t IsLooker() override { return looker; }
    int32_t GetChairNo() override { return chair; }
    int32_t IsResumingGame() override { return resuming; }
    int32_t IsAutoStartRoom() override { return autoStart; }
    int32_t IsRestarted() override { return restarted; }
    std::string GetExeDir() override { return exeDir; }
    void GetDisplaySize(int32_t* width, int32_t* height) override
    {
        *width = displayWidth;
        *height = displayHeight;
    }
    const GameUserInfo* GetChairUser(int32_t c) override { return c >= 0 && c < 4 ? &users[c] : nullptr; }
    int32_t ReadGameSetInt(const char* key, int32_t defaultValue) override
    {
        auto it = settings.find(key);
        return it == settings.end() ? defaultValue : it->second;
    }
    void WriteGameSetInt(const char* key, int32_t value) override { settings[key] = value; }
    void ApplySoundSetting() override { ++soundSettingsApplied; }
    int32_t IsRoundRunning() override { return roundRunning; }
    int32_t GetCurrentChair() override { return currentChair; }
    int32_t GetBankerDealCount() override { return bankerDeals; }
    int32_t GetBankerWinCount() override { return bankerWins; }
    void ClearCardViewPermission() override { ++permissionsCleared; }

    // ---- the round's play: a store of the test's own; requests, chat and windows recorded ----
    GameDataBlocks* GetStoreBlocks() override { return &store; }
    int32_t HasCardViewPermission() override { return viewPermission; }
    const TableResultRecord* GetLastSettlement() override { return &lastSettlement; }
    void ShowSettlementScores() override { ++settlementScoresShown; }
    int32_t IsTableClosed() override { return tableClosed; }
    int32_t IsTableClockRunning() override { return tableClockRunning; }
    void StartTableClock() override
    {
        tableClockRunning = 1;
        ++tableClockStarts;
    }
    void StopTableClock() override { tableClockRunning = 0; }
    void ResyncGame(int32_t announce) override { resyncs.push_back(announce); }
    int32_t RequestDiscard(std::string&, const int32_t* cards, int32_t count) override
    {
        return Sent("discard", count > 0 && cards ? cards[0] : -1, 1, -1, 0, Ids(cards, count));
    }
    int32_t PostDiscardFor(std::string&, int32_t actor) override { return Sent("discard-for", actor, 0); }
    int32_t RequestTurnPass(std::string&) override { return Sent("turn-pass", -1, 1) == 10 ? 1 : 0; }
    int32_t PostTurnPassFor(std::string&, int32_t actor) override { return Sent("turn-pass-for", actor, 0); }
    int32_t PostPass(std::string&, int32_t from, int32_t card) override { return Sent("pass", card, 0, from); }
    int32_t RequestPeng(std::string&, int32_t* result, int32_t from, int32_t card, const int32_t* own) override
    {
        *result = Sent("peng", card, 1, from, 0, Ids(own, 2));
        return *result == 10 || *result == 210050;
    }
    int32_t RequestChi(std::string&, int32_t* result, int32_t from, int32_t card, const int32_t* groups) override
    {
        *result = Sent("chi", card, 1, from, 0, Ids(groups, 9));
        return *result == 10 || *result == 210050;
    }
    int32_t RequestPao(std::string&, int32_t* result, int32_t from, int32_t card, const int32_t* own) override
    {
        *result = Sent("pao", card, 1, from, 0, Ids(own, 3));
        return *result == 10;
    }
    int32_t RequestHu(std::string&, int32_t chair, int32_t card, int32_t value) override
    {
        return Sent("hu", card, 1, chair, value);
    }
    int32_t PostViewCardsRequest() override { return Sent("view-cards", -1, 0) >= 0; }
    int32_t SendSceneSignalToChair(int32_t target, int32_t subCode, int32_t length, const void* data,
                                   int32_t wait) override
    {
        std::vector<int32_t> words(length > 0 && data ? static_cast<size_t>(length) / 4 : 0);
        if (!words.empty()) std::memcpy(words.data(), data, words.size() * 4);
        return Sent("signal", subCode, wait, target, 0, words);
    }
    int32_t SendSceneSignalToAll(int32_t subCode, int32_t length, const void* data, int32_t wait) override
    {
        return SendSceneSignalToChair(-1, subCode, length, data, wait);
    }
    int32_t SendStartGame(std::string&) override { return Sent("start", -1, 0) >= 0; }
    void AppendChatText(const char* text) override { chat.push_back(text ? text : ""); }
    void AppendLinkedChatText(const char* text) override { chat.push_back(text ? text : ""); }
    void ClearChat() override { chat.clear(); }
    int32_t IsLookerUser(int32_t userId) override { return userId >= 7000 && userId < 8000; }
    int32_t GetOwnUserId() override { return users[chair].userId; }
    void PlayGameSound(int32_t soundId, int32_t) override { gameSounds.push_back(soundId); }
    void SetTableTimer(uint32_t id, uint32_t ms) override
    {
        timers[id] = ms;
        ++timerStarts[id];
    }
    void KillTableTimer(uint32_t id) override { timers.erase(id); }
    void FlashMainWindow() override { ++flashes; }
    void BringMainWindowToFront() override { ++broughtToFront; }
    void ShowClosingBox(const char* text, int32_t) override { closingBoxes.push_back(text ? text : ""); }
    void EndAfterBrokenConnection() override { ++brokenConnections; }
    bool SaveDesktopJpeg(const std::string& path) override
    {
        screenshots.push_back(path);
        return screenshotSaves;
    }
    void GetLocalTime(int32_t out[6]) override { std::memcpy(out, localTime, sizeof localTime); }
    std::string GetProgramName() override { return "dovi"; }

    // A request as the test sees it: its name, a word (the card, the chair acted for, the signal's
    // sub-code), whether it waited, the chair of the card in play (or the hu's chair, the signal's
    // target), one more word (the hu's value), and the cards or the signal's data.
    struct Request {
        std::string what;
        int32_t word, wait, extra, extra2;
        std::vector<int32_t> cards;
    };
    // What a request is answered (the replay's tests put the server behind it): the result of one
    // that waits, 1 or 0 (sent or not) for one that does not.
    std::function<int32_t(const Request&)> answer;
    int32_t Sent(const char* what, int32_t word, int32_t wait, int32_t extra = 0, int32_t extra2 = 0,
                 std::vector<int32_t> cards = {})
    {
        requests.push_back({what, word, wait, extra, extra2, std::move(cards)});
        return answer ? answer(requests.back()) : (wait ? 10 : 1);
    }
    static std::vector<int32_t> Ids(const int32_t* ids, int32_t n)
    {
        return ids && n > 0 ? std::vector<int32_t>(ids, ids + n) : std::vector<int32_t>();
    }

    GameDataBlocks store{};
    TableResultRecord lastSettlement{};
    int32_t viewPermission = 0, tableClosed = 0, tableClockRunning = 0, tableClockStarts = 0, settlementScoresShown = 0;
    int32_t flashes = 0, broughtToFront = 0, brokenConnections = 0;
    bool screenshotSaves = true;
    int32_t localTime[6] = {2026, 1, 5, 9, 8, 7};
    std::vector<int32_t> resyncs;
    std::vector<Request> requests;
    std::vector<std::string> chat, closingBoxes, screenshots;
    std::vector<int32_t> gameSounds;
    std::map<uint32_t, uint32_t> timers;       // running: period
    std::map<uint32_t, int32_t> timerStarts;  // how often each was (re)started

    int32_t smallScreen = 0, looker = 0, chair = 0, resuming = 0, autoStart = 0, restarted = 0;
    int32_t displayWidth = 1280, displayHeight = 1024;
    int32_t roundRunning = 0, currentChair = 0, bankerDeals = 1, bankerWins = 0;
    int32_t soundSettingsApplied = 0, permissionsCleared = 0;
    std::string exeDir;
    std::map<std::string, int32_t> settings;
    GameUserInfo users[4];
};

// A card id of a face: class 0 small, 1 capital; value 1-10; copy 0-3.
inline int32_t Card(int32_t cls, int32_t value, int32_t copy)
{
    return cls * 40 + copy * 10 + value - 1;
}

// The next free sprite of the pile (state taken), or null.
inline CCardSprite* TakeFree(CCardGameScene* scene)
{
    for (int32_t i = 0; i < kCardCount; ++i) {
        CCardSprite* card = scene->GetCard(i);
        if (card && card->m_State == kCardFree) {
            card->m_State = kCardTaken;
            return card;
        }
    }
    return nullptr;
}

// The own hand of the dealt table (chair of view seat 3): a kan of small 二, pairs and singles.
inline std::vector<int32_t> ShowcaseHand()
{
    return {Card(0, 2, 0), Card(0, 2, 1),  Card(0, 2, 2),  Card(0, 1, 0), Card(1, 1, 0),
            Card(0, 3, 0), Card(0, 4, 0),  Card(0, 5, 0),  Card(1, 7, 0), Card(1, 7, 1),
            Card(0, 7, 0), Card(1, 10, 0), Card(0, 10, 0), Card(1, 8, 0), Card(0, 9, 0)};
}

// Deals the table at once: the own hand face up in columns, 14 hidden cards at every other
// seat, a meld and discards at each of them and a card in play at view seat 2. The cards end
// where the layout puts them (no glides).
inline void DealShowcase(CCardGameScene* scene)
{
    const int32_t own = scene->ViewSeatToChair(3);
    CSeatPanel* mine = scene->GetSeat(own);
    for (int32_t id : ShowcaseHand()) {
        CCardSprite* card = TakeFree(scene);
        if (!card || !mine) return;
        card->SetCardId(id);
        card->m_FaceUp = 1;
        card->SetPlayable(1);
        mine->AddCard(card, kCardInHand, 0, 0);
    }
    if (mine) mine->ArrangeHand();
    const int32_t melds[3][3] = {{Card(0, 6, 0), Card(0, 6, 1), Card(0, 6, 2)},
                                 {Card(1, 3, 0), Card(1, 4, 0), Card(1, 5, 0)},
                                 {Card(1, 2, 0), Card(1, 2, 1), Card(1, 2, 2)}};
    const int32_t discards[3][4] = {{Card(0, 8, 0), Card(1, 9, 0), Card(0, 1, 1), Card(1, 6, 0)},
                                    {Card(0, 5, 1), Card(1, 1, 1), Card(0, 9, 1), Card(1, 4, 1)},
                                    {Card(0, 3, 1), Card(1, 8, 1), Card(0, 4, 1), Card(1, 5, 1)}};
    for (int32_t view = 0; view < 3; ++view) {
        CSeatPanel* seat = scene->GetSeat(scene->ViewSeatToChair(view));
        if (!seat) continue;
        for (int32_t i = 0; i < 14; ++i) {
            CCardSprite* card = TakeFree(scene);
            if (!card) return;
            card->SetCardId(kUnknownCard);
            card->m_FaceUp = 0;
            seat->AddCard(card, kCardInHand, 0, 0);
        }
        for (int32_t k = 0; k < 3; ++k) {
            CCardSprite* card = TakeFree(scene);
            if (!card) return;
            card->SetCardId(melds[view][k]);
            card->m_FaceUp = 1;
            seat->AddCard(card, kCardInMeld, 0, k);
        }
        for (int32_t id : discards[view]) {
            CCardSprite* card = TakeFree(scene);
            if (!card) return;
            card->SetCardId(id);
            card->m_FaceUp = 1;
            seat->AddCard(card, kCardDiscarded, 0, 0);
        }
        seat->RebuildColumns();
    }
    if (CSeatPanel* right = scene->GetSeat(scene->ViewSeatToChair(2))) {
        if (CCardSprite* card = TakeFree(scene)) {
            card->SetCardId(Card(1, 3, 1));
            card->m_FaceUp = 1;
            right->AddCard(card, kCardInPlay, 0, 0);
        }
    }
    for (int32_t chair = 0; chair < 4; ++chair) {
        if (CSeatPanel* seat = scene->GetSeat(chair)) {
            seat->m_NameColour = 0x42B266;
            seat->RedrawNamePlate();
            seat->SnapLayout();
        }
    }
    scene->m_WaitState = kWaitDiscard;
    scene->LayoutTable();
}

// The blend weighs an opaque pixel by 255/256: a channel may come out one lower than the image's
// (and a display may round once more).
inline bool NearColour(uint32_t a, uint32_t b, int32_t tolerance = 2)
{
    for (int32_t shift : {0, 8, 16}) {
        const int32_t d = static_cast<int32_t>((a >> shift) & 0xFF) - static_cast<int32_t>((b >> shift) & 0xFF);
        if (d < -tolerance || d > tolerance) return false;
    }
    return true;
}

// How many opaque pixels of an upright card's visible top (28 rows inside its border) differ from
// the face strip's cell of the card (or the back); pixel(x, y) gives the screen as 0xRRGGBB. -1
// when there is not enough to compare.
template <class PixelFn>
int32_t CardMismatches(CCardGameScene* scene, CCardSprite* card, PixelFn pixel)
{
    const bool face = card->m_FaceUp && card->m_CardId >= 0;
    const ImageRecord* image =
        ResourceManager::GetInstance()->GetImage(face ? scene->Images().m_FaceImage : scene->Images().m_BackImage);
    if (!image || !card->GetPicture()) return -1;
    const int32_t cell = face ? FaceCellX(card->m_CardId) : 0;
    const int32_t left = card->GetPicture()->GetLeft(), top = card->GetPicture()->GetTop();
    int32_t wrong = 0, compared = 0;
    for (int32_t y = 3; y < 28; ++y) {
        for (int32_t x = 3; x < 29; ++x) {
            const uint8_t* p = image->pixels + (static_cast<size_t>(y) * image->width + cell + x) * 4;
            if (p[3] != 255) continue;
            ++compared;
            const uint32_t want = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
            if (!NearColour(pixel(left + x, top + y), want)) ++wrong;
        }
    }
    return compared > 300 ? wrong : -1;
}

// The cards of the dealt table whose top is not covered by another card: the last card of each
// column of the own hand, the discards of each seat's last row and the cards in play, upright.
inline std::vector<CCardSprite*> UncoveredCards(CCardGameScene* scene)
{
    std::vector<CCardSprite*> cards;
    for (int32_t view = 0; view < 4; ++view) {
        CSeatPanel* seat = scene->GetSeat(scene->ViewSeatToChair(view));
        if (!seat) continue;
        for (int32_t i = 0; i < seat->m_ChildCount; ++i) {
            CCardSprite* card = seat->ChildCard(i);
            if (!card || !card->GetPicture() || card->GetPicture()->placement.angle != 0.0) continue;
            const bool top = (card->m_State == kCardInHand && view == 3 &&
                              card->m_RowPos + 1 == seat->m_Columns[card->m_Row].count) ||
                             (card->m_State == kCardDiscarded && card->m_Row + 4 >= seat->m_DiscardCount) ||
                             card->m_State == kCardInPlay;
            if (top) cards.push_back(card);
        }
    }
    return cards;
}

}  // namespace scenetest
