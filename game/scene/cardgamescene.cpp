// The table scene: start-up (logical screen, cursors, images), the global initialisation and the
// game start, seat mapping, the event dispatch and the range-checked lookups.
#include "game/scene/cardgamescene.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/controls/digit_display.h"
#include "engine/controls/image_button.h"
#include "engine/core/control_record.h"
#include "engine/render/item_kinds.h"
#include "engine/render/screen.h"
#include "engine/render/screen_layer.h"
#include "engine/resource/resource_manager.h"
#include "engine/util/gamelog.h"
#include "engine/util/paths.h"
#include "game/scene/sceneapp.h"
#include "game/scene/sceneevents.h"
#include "rules/cardmodel.h"

namespace {

// Relative to the folder of the executable, which is where RegisterSceneImage looks for the files.
constexpr const char* kSkinFolder = "skins\\Common";
constexpr uint32_t kScreenColour = 0x888653;

int32_t Mod4(int32_t v)
{
    // The % operator keeps the sign of its left operand, so -1 % 4 is -1; adding 4 and reducing
    // again gives 3, and the result lies in 0-3 for negative input too.
    return ((v % 4) + 4) % 4;
}

}  // namespace

int32_t CardClassOf(int32_t cardId)
{
    return GetBigCardClass(cardId, 0);
}
int32_t CardValueOf(int32_t cardId)
{
    return (cardId >= 0 && cardId < kCardCount) ? GetBigCardValue(cardId, 0) : 0;
}
int32_t CardIndexOf(int32_t cardId)
{
    // CardClassOf passes its id on unchecked, so the range is tested here before either lookup. A
    // class of 1 and a value of 5 give 15.
    if (cardId < 0 || cardId >= kCardCount) return 0;
    return CardClassOf(cardId) * 10 + CardValueOf(cardId);
}

// Position i here belongs to position i of the slots in ImageSlot. The assertion there compares
// only the lengths, so two names swapped in one list still compile and put the wrong picture on
// the table. Add, remove or move an entry in both lists together.
const char* const kSceneImageFiles[] = {
    "大字牌桌面.pps",
    "开始.pps",
    "大写字牌面.pps",
    "大写字背面.pps",
    "澜桥数字1.pps",
    "澜桥数字2.pps",
    "澜桥数字3.pps",
    "澜桥数字4.pps",
    "澜桥数字5.pps",
    "澜桥数字6.pps",
    "澜桥数字7.pps",
    "两.pps",
    "分.pps",
    "托管按钮.pps",
    "托管中.pps",
    "提示框.pps",
    "大字牌选择框.pps",
    "等待操作.pps",
    "准备.pps",
    "请求看牌.pps",
    "碰.pps",
    "吃.pps",
    "跑.pps",
    "扫.pps",
    "提.pps",
    "龙.pps",
    "坎.pps",
    "胡.pps",
    "放炮效果.pps",
    "基础分.pps",
    "基础银.pps",
    "结算框.pps",
    "减号2.pps",
    "加号2.pps",
    "荒庄.pps",
    "胡点.pps",
    "庄.pps",
    "她比烟花更多情.pps",
    "过吃消碰胡框（左）.pps",
    "过吃消碰胡框（右）.pps",
    "过吃消碰胡框（38）.pps",
    "过吃消碰胡框（71）.pps",
    "过吃碰胡消.pps",
    "打牌不打.pps",
    "报不报.pps",
};
const int32_t kSceneImageFileCount = static_cast<int32_t>(sizeof(kSceneImageFiles) / sizeof(kSceneImageFiles[0]));

namespace {

// The member of the image table that keeps the id of the table's file i.
uint32_t* ImageSlot(SceneImageTable& t, int32_t i)
{
    uint32_t* const slots[] = {
        &t.m_TableImage,      &t.m_StartImage,          &t.m_FaceImage,         &t.m_BackImage,
        &t.m_DigitImages[0],  &t.m_DigitImages[1],      &t.m_DigitImages[2],    &t.m_DigitImages[3],
        &t.m_DigitImages[4],  &t.m_DigitImages[5],      &t.m_DigitImages[6],    &t.m_SilverUnitImage,
        &t.m_ScoreUnitImage,  &t.m_AutoPlayButtonImage, &t.m_AutoPlayImage,     &t.m_HintImage,
        &t.m_ChooserImage,    &t.m_WaitingImage,        &t.m_ReadyImage,        &t.m_ViewCardsImage,
        &t.m_ActionImages[0], &t.m_ActionImages[1],     &t.m_ActionImages[2],   &t.m_ActionImages[3],
        &t.m_ActionImages[4], &t.m_ActionImages[5],     &t.m_ActionImages[6],   &t.m_HuImage,
        &t.m_FireImage,       &t.m_BaseScoreImage,      &t.m_BaseSilverImage,   &t.m_SettlementImage,
        &t.m_MinusImage,      &t.m_PlusImage,           &t.m_DrawImage,         &t.m_PointsImage,
        &t.m_BankerImage,     &t.m_FireworksImage,      &t.m_FrameLeftImage,    &t.m_FrameRightImage,
        &t.m_Frame38Image,    &t.m_Frame71Image,        &t.m_ClaimButtonsImage, &t.m_DiscardChoiceImage,
        &t.m_ReportImage,
    };
    static_assert(sizeof(slots) / sizeof(slots[0]) == sizeof(kSceneImageFiles) / sizeof(kSceneImageFiles[0]),
                  "one member per file of the table");
    // The index is not checked; the callers loop from 0 to below kSceneImageFileCount.
    return slots[i];
}

std::string Stem(const char* file)
{
    std::string s(file);
    // Cuts at the last dot, so "开始.pps" becomes "开始"; a name without a dot is returned whole.
    const size_t dot = s.rfind('.');
    return dot == std::string::npos ? s : s.substr(0, dot);
}

}  // namespace

namespace {

// Card events carry a sprite, not a block of their own; the round's own small events carry a
// number in their data word, no block either.
bool CarriesNoBlock(const EngineMessage& m)
{
    // The four deal events have consecutive numbers, one per chair, so a range test covers them.
    // An event added later whose data is not a block of the engine's belongs in this test, as both
    // the destructor and OnCleanup decide by it.
    return m.type == kEvDiscardCard || m.type == kEvAutoDiscard ||
           (m.type >= kEvDealtToChair0 && m.type <= kEvDealtToChair0 + 3) || m.type == kEvDimIndex ||
           m.type == kEvSayTiLong || m.type == kEvSaySao;
}

}  // namespace

CCardGameScene::CCardGameScene() = default;

CCardGameScene::~CCardGameScene()
{
    // Such events still queued are dropped here, before the engine frees what is left in its queue.
    std::vector<EngineMessage> rest;
    // A message of type 0 marks the empty queue. The messages worth keeping are collected first
    // and posted back only after the loop, because posting inside it would refill the queue that
    // the loop is trying to empty.
    for (EngineMessage m = GetCore()->PopMessage(); m.type != 0; m = GetCore()->PopMessage())
        if (!CarriesNoBlock(m)) rest.push_back(m);
    for (const EngineMessage& m : rest) GetCore()->PostMessageRecord(&m, 2);
}

// This handles messages still held by running actions, while the destructor handles those already
// in the queue; both use the same test.
void CCardGameScene::OnCleanup()
{
    // The engine retires the timed actions still running without delivering their messages and
    // frees their data: a deal under way when the window goes would free its cards.
    GetCore()->DropCompletionMessages(&CarriesNoBlock);
}

// ---- start-up ---------------------------------------------------------------------------------

void CCardGameScene::CustomizeGameSet()
{
    if (m_App && m_App->IsSmallScreen()) SetLogicalSize(nullptr, 780, 720, 1);
}

int32_t CCardGameScene::OnSize(void* dc, int32_t width, int32_t height)
{
    SetDeviceSize(dc, width, height);
    // From 670 rows on, the logical size equals the window's, so one logical unit is one device
    // pixel.
    if (height >= 670) {
        SetLogicalSize(dc, width, height, 0);
        return 0;
    }
    int32_t displayWidth = 0, displayHeight = 0;
    if (m_App) m_App->GetDisplaySize(&displayWidth, &displayHeight);
    // A short window keeps 720 logical rows, as wide as the whole display's aspect gives.
    const int32_t logicalWidth =
        displayHeight > 0 ? static_cast<int32_t>(int64_t{displayWidth} * 720 / displayHeight) : width;
    // A 1366 x 768 display gives 1366 * 720 / 768 = 1280 logical columns, whatever the width of
    // the window. Without a usable display size the window's own width stands in.
    SetLogicalSize(dc, logicalWidth > 0 ? logicalWidth : width, 720, 1);
    return 0;
}

void CCardGameScene::SetCursorByName(const char* name)
{
    // The name is the one given in the second column of LoadCursors, not the file's name.
    SetCursorResource(static_cast<int32_t>(ResourceManager::GetInstance()->GetCursor(name)));
}

void CCardGameScene::LoadCursors()
{
    SetResourceDir(kSkinFolder);
    if (Screen* screen = GetEngineScreen()) screen->SetBackgroundColor(kScreenColour, 1);
    // Each pair is a file and the name it is asked for by. They can differ: 抓牌.ani is known as 移牌
    // and 看牌.ani as 看废牌.
    static const char* const kCursors[][2] = {{"标准.ani", "标准"}, {"抓牌.ani", "移牌"},   {"出牌.ani", "出牌"},
                                              {"翻信.ani", "翻信"}, {"看牌.ani", "看废牌"}, {"点击.ani", "点击"}};
    for (const auto& cursor : kCursors) LoadCursor(cursor[0], cursor[1], 1);
    // Has to follow the loop, since the name is only known once its cursor has been loaded.
    SetCursorByName("标准");
}

uint32_t CCardGameScene::RegisterSceneImage(const char* file)
{
    // The joined path serves the existence test and the log line. RegisterImage gets the bare file
    // name, so the resource folder must already be set to kSkinFolder, as LoadResources does
    // first.
    const std::string path = std::string(kSkinFolder) + "\\" + file;
    if (!FileExistsBesideExe(path.c_str())) {
        WriteGameLog("资源文件缺失:%s", path.c_str());
        return 0;
    }
    return RegisterImage(file, 1, nullptr, 0xFF00FF, 1);
}

// Registers the files one by one, takes the frame pieces and the background from their ids, then
// registers the whole folder and looks the ids up again by name. The pieces need the first loop's
// ids, and the second lookup has to follow the folder's registration.
void CCardGameScene::LoadResources()
{
    Log("启动资源载入!");
    SetResourceDir(kSkinFolder);
    LoadPalette("pal.quad", 1);
    for (int32_t i = 0; i < kSceneImageFileCount; ++i) {
        *ImageSlot(m_Images, i) = RegisterSceneImage(kSceneImageFiles[i]);
    }
    auto pieces = [&](uint32_t middle) {
        MemArray* array = NewMemArray(1);
        ResourceManager* resources = ResourceManager::GetInstance();
        // The order is fixed as left end, right end, middle; only the middle differs between the
        // claim frame and the choice frame.
        for (uint32_t id : {m_Images.m_FrameLeftImage, m_Images.m_FrameRightImage, middle}) {
            ImageFrame frame{};
            GetImageFrame(&frame, id, 0);
            if (array) resources->AppendMemArray(array, &frame, sizeof frame);
        }
        return array;
    };
    m_ClaimPieces = pieces(m_Images.m_Frame38Image);
    m_ChoicePieces = pieces(m_Images.m_Frame71Image);
    // This image is not in kSceneImageFiles, so the loops do not reach it and it needs its own
    // registration here and its own lookup at the end.
    m_Images.m_WaitSoloImage = RegisterSceneImage("waitsolo.pps");
    ImageFrame table{};
    GetImageFrame(&table, m_Images.m_TableImage, 0);
    // A zero image id means that there is no table picture, and the background is then left alone.
    if (table.imageId) SetBackgroundImage(table);
    RegisterImageFolder(kSkinFolder, 0);
    // The folder's registration stands in for the files registered before under the same names:
    // the table keeps the ids they have now.
    ResourceManager* resources = ResourceManager::GetInstance();
    for (int32_t i = 0; i < kSceneImageFileCount; ++i) {
        uint32_t* slot = ImageSlot(m_Images, i);
        // A slot of 0 marks a file that was missing and stays 0, which later code such as
        // ShowWaitingAnimation tests for. The lookup uses the file name without its extension.
        if (*slot) *slot = resources->FindImageId(Stem(kSceneImageFiles[i]).c_str());
    }
    if (m_Images.m_WaitSoloImage) m_Images.m_WaitSoloImage = resources->FindImageId("waitsolo");
    Log("资源载入完毕!");
}

void CCardGameScene::OnGlobalInit()
{
    Log("全局初始化开始!");
    // Read before anything is built, so the builders and ResetRound already find the looker flag
    // and the language set.
    m_IsLooker = m_App ? m_App->IsLooker() : 0;
    m_Language = m_App ? m_App->ReadGameSetInt("Language", 1) : 1;
    OnBeforeBuild();
    SetFullRedraw(0);
    BuildInterface();
    BuildSeats();
    BuildCards();
    BuildClock();
    BuildSettlementBox();
    // Has to follow the builders: ResetRound skips null cards and seats, so an earlier call would
    // leave the new sprites without their starting state.
    ResetRound();
    GetCore()->GetSoundPlayer()->EnableBass();
    SetSoundFolder("Common");
    if (m_App) m_App->ApplySoundSetting();
    LayoutTable();
    Log("全局初始化结束!");
}

void CCardGameScene::OnGameStart()
{
    Log("游戏开始!...");
    const int32_t resuming = m_App ? m_App->IsResumingGame() : 0;
    // A returning player or a looker gets no start button. The table is rebuilt only if a round is
    // running; otherwise nothing is shown here.
    if (resuming || m_IsLooker) {
        if (!m_IsLooker) m_HoldAfterSettlement = 0;
        if (m_App && m_App->IsRoundRunning()) {
            RestoreTable(0);
            if (m_IsLooker && m_ViewCardsButton) m_ViewCardsButton->Show();
        }
        return;
    }
    // In an auto-start room the waiting picture takes the place of the start button, except after
    // a restart, when the button is shown as in other rooms.
    if (m_App && m_App->IsAutoStartRoom() && !m_App->IsRestarted()) {
        ShowWaitingAnimation();
    } else if (m_StartButton) {
        m_StartButton->Show();
    }
}

void CCardGameScene::ShowWaitingAnimation()
{
    for (CSeatPanel* seat : m_Seats) {
        // The ready marks go even when the test below then returns without showing a picture.
        if (seat) seat->HideReadyMark();
    }
    if (m_WaitState != kWaitNothing || !m_Images.m_WaitSoloImage) return;
    // Centred across and three quarters down: on a 1280 x 720 screen the position is 640, 540.
    PictureItem* picture = CreatePicture(4, GetScreenWidth() / 2, GetScreenHeight() * 3 / 4, m_Images.m_WaitSoloImage,
                                         0, 0, 0, 0, 0, "waitsolo", kNoColour);
    if (!picture) return;
    picture->SetZ(10997);
    picture->Show();
    picture->Refresh();
    ApplyPlayFrames(picture, 0, -1, 0, 0, 0, nullptr, 0);
    // No member of the scene keeps this picture; only its id is handed on for the later deletion.
    AddPendingDelete(picture->GetId());
}

void CCardGameScene::OnLayout()
{
    Viewport view{};
    GetViewport(&view);
    // The view is centred before the controls are placed, and the screen is invalidated last so
    // that the redraw uses the new positions.
    ScrollTo(view.centreX, view.centreY);
    LayoutTable();
    InvalidateScreen();
}

void CCardGameScene::SetSoundFolder(const char* name)
{
    const std::string exe = m_App ? m_App->GetExeDir() : std::string(GetModuleFolder());
    GetCore()->GetSoundPlayer()->SetSoundDir((exe + "sound\\" + (name ? name : "") + "\\").c_str());
}

// Brings the table back to its state between rounds by reusing the sprites and panels that exist:
// none is created or deleted. Slots emptied by ForgetCard or ForgetSeat are skipped.
void CCardGameScene::ResetRound()
{
    m_IdleSeconds = 0;
    for (CSeatPanel* seat : m_Seats) {
        if (!seat) continue;
        seat->ClearCards();
        seat->m_NameColour = 0x969696;
        seat->RedrawNamePlate();
        seat->ResetScore();
        seat->SetOfflineMark(0);
    }
    const int32_t W = GetScreenWidth(), H = GetScreenHeight();
    for (int32_t i = 0; i < kCardCount; ++i) {
        CCardSprite* card = m_Cards[i];
        if (!card) continue;
        // Free is the state CountFreeCards counts, so after this loop its result is the number of
        // sprites still alive.
        card->m_State = kCardFree;
        card->m_OwnerChair = -1;
        card->m_CardId = kUnknownCard;
        card->m_FaceUp = 0;
        card->m_Hover = card->m_Dragging = card->m_FaceShown = card->m_Marked = card->m_NotPlayable = 0;
        card->m_ViewSeat = -1;
        card->m_Row = card->m_RowPos = -1;
        card->SetPlayable(0);
        PictureItem* item = card->GetPicture();
        // The glides are dropped with their arrivals but not their data: a deal's arrival carries
        // the sprite itself, which is no block of the engine's to free.
        if (item) GetCore()->StopItemApplies(item->GetId(), 7, 2);
        card->ForgetGlides();
        card->SetBackColour(kNoColour);
        card->Redraw();
        // A card without a picture still has its state reset above; only the placing on the pile
        // is left out.
        if (!item) continue;
        item->SetAngle(0.0);
        item->SetZ(100 + i);
        item->SetAlpha(1.0);
        // The pile is fanned: each card lies 2 units left of the one before and one step higher in
        // Z. With a width of 1280, card 0 stands at x 720 with Z 100 and card 79 at x 562 with Z
        // 179.
        item->MoveTo(W / 2 + 80 - 2 * i, H / 3 + 80);
        item->Show();
        item->Refresh();
    }
    // ShowWaitingAnimation shows its picture only in this state, and UpdateTurnCursor goes back to
    // the standard cursor.
    m_WaitState = kWaitNothing;
    m_ClaimAnswered = 0;
    if (m_SettlementBox) ShowItem(m_SettlementBox, 0);
    if (m_IsLooker && m_App) m_App->ClearCardViewPermission();
    for (int32_t& n : m_BigMeldCount) n = 0;
}

// ---- seat mapping -----------------------------------------------------------------------------

int32_t CCardGameScene::GetChairAfter(int32_t chair)
{
    // After means one chair number down, written as +3: after 2 comes 1, and after 0 comes 3.
    return Mod4(chair + 3);
}
int32_t CCardGameScene::GetChairBefore(int32_t chair)
{
    // The inverse of GetChairAfter, one chair number up: before 1 comes 2, and before 3 comes 0.
    return Mod4(chair + 1);
}
int32_t CCardGameScene::GetChairAcross(int32_t chair)
{
    return Mod4(chair + 2);
}
int32_t CCardGameScene::GetChairOpposite(int32_t chair)
{
    return GetChairAcross(chair);
}

int32_t CCardGameScene::GetChairAfterOfThree(int32_t chair)
{
    if (chair == 2 && m_PlayerCount == 3) return 0;
    return GetChairAfter(chair);
}

int32_t CCardGameScene::GetChairBeforeOfThree(int32_t chair)
{
    if (chair == 0 && m_PlayerCount == 3) return 2;
    return GetChairBefore(chair);
}

int32_t CCardGameScene::ViewSeatToChair(int32_t view)
{
    // With own chair 1, the left seat is chair 2, the top chair 3, the right chair 0 and the
    // bottom chair 1. Without an application the own chair counts as 0.
    const int32_t own = m_App ? m_App->GetChairNo() : 0;
    switch (view) {
    case 0: return GetChairBefore(own);
    case 1: return GetChairOpposite(own);
    case 2: return GetChairAfter(own);
    case 3: return own;
    default: return -1;
    }
}

int32_t CCardGameScene::ChairToViewSeat(int32_t chair)
{
    // A chair from outside that is no chair of the table has no seat.
    if (chair < 0 || chair > 3) return -1;
    // The inverse of ViewSeatToChair: with own chair 1, chair 2 gives view seat 0 and chair 0
    // gives view seat 2. A change to one mapping needs the same change in the other.
    const int32_t own = m_App ? m_App->GetChairNo() : 0;
    if (chair == own) return 3;
    if (chair == GetChairBefore(own)) return 0;
    if (chair == GetChairAfter(own)) return 2;
    if (chair == GetChairOpposite(own)) return 1;
    // Reached only if the own chair is itself outside 0-3: with -1, for example, chair 3 matches
    // none of the tests above.
    return -1;
}

// ---- lookups ----------------------------------------------------------------------------------

CSeatPanel* CCardGameScene::GetSeat(int32_t chair)
{
    if (chair < 0 || chair > 3) {
        WriteGameLog("座位编号错误:%d", chair);
        return nullptr;
    }
    // A chair in range can still give null, before BuildSeats or once ForgetSeat has emptied the
    // slot, so callers have to test the result.
    return m_Seats[chair];
}

CCardSprite* CCardGameScene::GetCard(int32_t index)
{
    if (index < 0 || index >= kCardCount) return nullptr;
    // The index is the sprite's slot in m_Cards, neither its m_CardId nor the number CardIndexOf
    // gives.
    return m_Cards[index];
}

CCardSprite* CCardGameScene::CardFromMessage(void* data)
{
    if (!data) return nullptr;
    for (CCardSprite* card : m_Cards) {
        // The data is only compared, not dereferenced, so a pointer to a sprite that has since
        // gone gives null instead of a read of freed memory. This relies on ForgetCard clearing
        // the slot when a sprite goes.
        if (card && card == data) return card;
    }
    return nullptr;
}

CSeatPanel* CCardGameScene::FindPanelOf(const CCardSprite* card)
{
    for (CSeatPanel* seat : m_Seats) {
        if (seat && seat->HasChild(card)) return seat;
    }
    return nullptr;
}

// A panel's list of child ids may still name a card that went: its control is not found any
// more, so the panel skips it.
void CCardGameScene::ForgetCard(CCardSprite* card)
{
    for (CCardSprite*& slot : m_Cards) {
        // Compares addresses only and does not touch the card, so it can be called while the
        // sprite is being destroyed. The null left here is why the loops over m_Cards test each
        // entry.
        if (slot == card) slot = nullptr;
    }
}

void CCardGameScene::ForgetSeat(CSeatPanel* seat)
{
    for (CSeatPanel*& slot : m_Seats) {
        if (slot == seat) slot = nullptr;
    }
}

int32_t CCardGameScene::CountFreeCards()
{
    int32_t n = 0;
    for (CCardSprite* card : m_Cards) {
        if (card && card->m_State == kCardFree) ++n;
    }
    return n;
}

void CCardGameScene::UpdateTurnCursor()
{
    const int32_t own = m_App ? m_App->GetChairNo() : -1;
    // All four conditions are needed for the discard cursor. The wait state must be exactly
    // kWaitDiscard, so kWaitRestoredTurn, for instance, keeps the standard cursor. Nothing here
    // watches these values: call it again after the turn or the wait state changes.
    const bool turn = m_App && m_App->GetCurrentChair() == own && !m_IsLooker && m_WaitState == kWaitDiscard;
    SetCursorByName(turn ? "出牌" : "标准");
}

void CCardGameScene::GetChatBubbleRect(int32_t viewSeat, int32_t rect[4])
{
    const int32_t W = GetScreenWidth(), H = GetScreenHeight();
    // The two formulas meet at a height of 750, where 4 * 750 / 10 - 80 is also 220, so the side
    // bubbles do not jump there; a height of 900 gives 280.
    const int32_t yS = H <= 750 ? 220 : 4 * H / 10 - 80;
    int32_t r[4];
    switch (viewSeat) {
    case 0: r[0] = 126, r[1] = yS, r[2] = 313, r[3] = yS + 144; break;
    case 1: r[0] = W / 2, r[1] = 126, r[2] = W / 2 + 187, r[3] = 270; break;
    // The right seat's the left seat's mirrored: from W - 126 it would run 61 pixels off the
    // screen, and its text with it.
    case 2: r[0] = W - 313, r[1] = yS, r[2] = W - 126, r[3] = yS + 144; break;
    // The user's own bubble keeps off the hand (the index at the top of every column) and the
    // claim frame above it: it stands left of the widest hand, over the own melds.
    default:
        // Also serves a view seat outside 0-3. A width of 1280 gives a left edge of 289, and below
        // 702 the edge is held at 0. Like the other places, this one is 187 wide and 144 high.
        r[0] = std::max(0, W / 2 - 351), r[1] = H - 177, r[2] = r[0] + 187, r[3] = H - 33;
        break;
    }
    // The size is taken from the local array because rect, as a parameter, is only a pointer and
    // its sizeof would be that of a pointer.
    std::memcpy(rect, r, sizeof r);
}

// ---- events -----------------------------------------------------------------------------------

int32_t CCardGameScene::OnUserMessage(int32_t type, void* data, int32_t)
{
    // Each range leaves out its lower bound and includes its upper one, so 210020 is a control
    // event, 210021 a sound event and 210040 a delayed one. Numbers outside 210001-210062 reach no
    // handler and return 1.
    if (type > 210000 && type <= 210020) return OnControlEvent(type, data);
    if (type > 210020 && type <= 210032) return OnSoundEvent(type, data);
    if (type > 210032 && type <= 210062) return OnDelayedEvent(type, data);
    return 1;
}
