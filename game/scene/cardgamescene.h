// The game's table scene: the engine's system object specialised for the card game. The host
// view drives it through the engine's operations: the screen set-up (logical size, cursors,
// images), then, once the table has been entered, the global initialisation, which builds every
// sprite and control of the table, and the game start. It owns the 80 card sprites, the four
// seat panels (by chair), the claim and choice frames, the chi chooser, the clock, the panels
// and pictures of the table, and lays them out for any screen size.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/system/kestrix_system.h"
#include "game/gamewire_layout.h"
#include "game/scene/cardsprite.h"
#include "game/scene/seatpanel.h"

class CSceneApp;
struct SceneSignal;
class CChiChoiceFrame;
class ImageButton;
class AdvancedButton;
class BUTTONFRAME;
class DigitDisplay;
class CanvasItem;
class PictureItem;

// The game's card operations, straight: index = class x 10 + value (1-20), 0 for an id outside
// the deck.
int32_t CardClassOf(int32_t cardId);
int32_t CardValueOf(int32_t cardId);
int32_t CardIndexOf(int32_t cardId);

// What the table waits for.
enum : int32_t {
    kWaitNothing = 0,
    kWaitDiscard = 1,
    kWaitClaims = 2,
    kWaitChiAnswered = 3,
    kWaitPengAnswered = 4,
    kWaitPaoAnswered = 5,
    kWaitSettled = 8,
    kWaitRestoredTurn = 11,
    kWaitNoDiscard = 12,
    kWaitHeading = 13,
};

// The images the scene registers from skins\Common, in their order, each kept by its id.
struct SceneImageTable {
    uint32_t m_TableImage = 0;       // "大字牌桌面"
    uint32_t m_StartImage = 0;       // "开始"
    uint32_t m_FaceImage = 0;        // "大写字牌面"
    uint32_t m_BackImage = 0;        // "大写字背面"
    uint32_t m_DigitImages[7] = {};  // "澜桥数字1" .. "澜桥数字7"
    uint32_t m_SilverUnitImage = 0;  // "两"
    uint32_t m_ScoreUnitImage = 0;   // "分"
    uint32_t m_AutoPlayButtonImage = 0;
    uint32_t m_AutoPlayImage = 0;     // "托管中"
    uint32_t m_HintImage = 0;         // "提示框"
    uint32_t m_ChooserImage = 0;      // "大字牌选择框"
    uint32_t m_WaitingImage = 0;      // "等待操作"
    uint32_t m_ReadyImage = 0;        // "准备"
    uint32_t m_ViewCardsImage = 0;    // "请求看牌"
    uint32_t m_ActionImages[7] = {};  // 碰 吃 跑 扫 提 龙 坎
    uint32_t m_HuImage = 0;
    uint32_t m_FireImage = 0;        // "放炮效果"
    uint32_t m_BaseScoreImage = 0;   // "基础分"
    uint32_t m_BaseSilverImage = 0;  // "基础银"
    uint32_t m_SettlementImage = 0;  // "结算框"
    uint32_t m_MinusImage = 0;       // "减号2"
    uint32_t m_PlusImage = 0;        // "加号2"
    uint32_t m_DrawImage = 0;        // "荒庄"
    uint32_t m_PointsImage = 0;      // "胡点"
    uint32_t m_BankerImage = 0;      // "庄"
    uint32_t m_FireworksImage = 0;   // "她比烟花更多情"
    uint32_t m_FrameLeftImage = 0;
    uint32_t m_FrameRightImage = 0;
    uint32_t m_Frame38Image = 0;
    uint32_t m_Frame71Image = 0;
    uint32_t m_ClaimButtonsImage = 0;   // "过吃碰胡消"
    uint32_t m_DiscardChoiceImage = 0;  // "打牌不打"
    uint32_t m_ReportImage = 0;         // "报不报"
    uint32_t m_WaitSoloImage = 0;       // "waitsolo"
};

// The image files of the table, in the order they are registered (the names above).
extern const char* const kSceneImageFiles[];
extern const int32_t kSceneImageFileCount;

class CCardGameScene : public KestrixSystem {
public:
    CCardGameScene();
    ~CCardGameScene() override;
    // The application the scene asks (set once, before the host attaches the scene).
    void SetApp(CSceneApp* app) { m_App = app; }
    CSceneApp* GetApp() const { return m_App; }

    // ---- the engine's operations ----
    void CustomizeGameSet() override;
    void LoadCursors() override;
    void LoadResources() override;
    void OnGlobalInit() override;
    void OnGameStart() override;
    void OnTimer(uint32_t timerId) override;
    int32_t OnUserMessage(int32_t type, void* data, int32_t target) override;
    void OnCleanup() override;
    void OnLayout() override;
    void OnMouseEnter() override {}
    int32_t OnSize(void* dc, int32_t width, int32_t height) override;
    void OnDrawOverlay() override {}
    void OnHiddenCommand() override {}
    int32_t ShowHint(void* text) override { return OnShowHint(static_cast<const char*>(text)); }
    int32_t HideHint() override { return OnHideHint(); }

    // ---- the scene's own operations, in their order ----
    virtual void BuildInterface();
    virtual void BuildCards();
    virtual void BuildSeats();
    virtual void BuildClock();
    virtual void BuildSettlementBox();
    virtual void OnBeforeBuild() {}
    // The round flow's requests that push a stuck table on (scene_round.cpp).
    virtual void RequestTurnPassFor();
    virtual void RequestDiscardFor();
    // The round flow's rebuild of a running round from the data store (scene_round.cpp).
    virtual void RestoreTable(int32_t reconnect);
    // Seat mapping: chairs 0-3 and view seats 0 left, 1 top, 2 right, 3 bottom (this client).
    virtual int32_t ViewSeatToChair(int32_t view);
    virtual int32_t ChairToViewSeat(int32_t chair);
    virtual int32_t GetChairAfterOfThree(int32_t chair);
    virtual int32_t GetChairBeforeOfThree(int32_t chair);
    virtual int32_t GetChairAcross(int32_t chair);
    virtual int32_t GetChairAfter(int32_t chair);
    virtual int32_t GetChairBefore(int32_t chair);
    virtual int32_t GetChairOpposite(int32_t chair);

    // The event dispatch by ranges of event numbers (the handlers of the round's play fill them).
    virtual int32_t OnControlEvent(int32_t type, void* data);
    virtual int32_t OnSoundEvent(int32_t type, void* data);
    virtual int32_t OnDelayedEvent(int32_t type, void* data);

    // ---- start-up, layout and small controls ----
    void LayoutTable();
    void ResetRound();
    void ShowWaitingAnimation();
    ImageButton* CreateImageButton(const char* imageName, int32_t event, const char* hintText, uint32_t drawFlags);
    int32_t OnShowHint(const char* text);
    int32_t OnHideHint();
    void UpdateTurnCursor();
    void SetSoundFolder(const char* name);
    void SetCursorByName(const char* name);
    int32_t CountFreeCards();
    // The chat-bubble rectangle of a view seat: left, top, right, bottom.
    void GetChatBubbleRect(int32_t viewSeat, int32_t rect[4]);
    // Where a view seat's bubble stands now: of the places as large as its rectangle, the nearest
    // to it that covers nothing a player reads; false when the table has none.
    bool FindChatBubbleSpot(int32_t viewSeat, int32_t rect[4]);
    // Each bubble shown that would lie over what a player reads (cards have come where it stands)
    // goes to such a place, or goes away when there is none.
    void KeepChatBubblesClear();

    // ---- the round flow (scene_round.cpp) ----
    void ResetTable();
    void ShowRoundHeading();
    void PlayDealAnimation();
    void TurnUpBankerCard();
    void StartDecision();
    // The steps of a round's start still to come (the deal, the banker's card, the first
    // decision) are dropped with the events they would post; with `deal` also the dealt cards'
    // glides and arrivals: a new start or a rebuild of the table replaces the round whole.
    void CancelRoundSteps(int32_t deal);
    void StopCountdown();
    void OnDecisionTimeout();
    void SendTurnPass();
    void CheckAutoPlayAction();
    void AutoPlayAction();
    // The clock: the countdown timer 10000 started at `seconds`, shown.
    void StartCountdown(int32_t seconds);

    // ---- the user's actions and the shared operations (scene_events.cpp) ----
    void StartNextRound();
    void RequestViewCards();
    void HideClaimControls();
    void EnableClaimButton(int32_t index, int32_t enable);
    void FlashMainWindow();
    void OnPassButton();
    void OnChiButton();
    void SendChi(const int32_t choice[9]);
    void SendPeng();
    void SendPao();
    void SendHu();
    void DiscardCard(CCardSprite* card);
    void SendDiscardChoice();
    void SendNoDiscard();
    void SendCoveredCard(CCardSprite* card);
    void AnswerReport(int32_t report);
    void ToggleAutoPlay();
    void ToggleSort();
    void ToggleLanguage();
    void SaveScreenshot();
    void CheckOnline();
    void OnSpaceKey(int32_t key);
    void PointClockAt(int32_t chair);
    void RefreshClockAndPointer();
    void ShowMeldCard(int32_t chair, int32_t cardId);
    void ShowLongMeld(const int32_t ids[4], int32_t chair);
    void ShowThreeMeld(const int32_t ids[3], int32_t chair, int32_t column);
    void ShowActionEffect(int32_t chair, int32_t kind);
    int32_t IsAnyCardAnimating();
    int32_t CanSeeOwnCards(int32_t chair);
    CCardSprite* TakeFreeCard();
    CCardSprite* FindCardInPlay();
    // The auto-play banner shows: auto-play is on.
    bool IsAutoPlayOn() const;
    // A card of the own hand dropped on the table now goes somewhere: the banker covers it after
    // 不打, or the user discards it on the own turn (event 210040).
    bool TakesCardFromHand();
    // A player's name for the chat and the settlement (empty for a chair without one).
    std::string ChairName(int32_t chair);
    // The name with the second name in brackets, as the lists show a player.
    std::string ChairDisplayName(int32_t chair);
    // A chat line of the scene's own (the format's arguments are numbers and names).
    void Chat(const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;

    // ---- the server's notifications (scene_notify.cpp) ----
    // A game notification that the sink hands on: read and checked (game/gamenotices.h), then
    // its handler; false for a record that was refused (logged) or a code the scene does not
    // handle.
    bool OnGameNotice(int32_t code, const uint8_t* data, int32_t length);
    void OnPlayerReady(int32_t chair);
    void OnRoundStarted();
    void OnRoundEnded(int32_t leaveFree);
    void OnCardTurnedUp(const CardTurnedUpNotice& n);
    void OnDiscardNotice(const DiscardNotice& n);
    void OnPassNotice();
    void OnPengNotice(const BigCardRequest& n);
    void OnChiNotice(const BigCardRequest& n);
    void OnPaoNotice(int32_t code, const BigCardRequest& n);
    void OnHandCardsNotice(const HandCardsNotice& n);
    // A relayed or the server's own scene signal, checked whole (game/scenesignal.h).
    void OnSceneSignal(const SceneSignal& signal);
    void OnDiscardChosen(const int32_t* data, int32_t count);
    void OnNoDiscardChosen(int32_t chair, int32_t card);
    void ApplyMeldPoints(int32_t kind, int32_t chair, int32_t payer);

    // ---- the settlement (scene_settlement.cpp) ----
    void ShowHuEffect();
    void ShowDrawRound();
    void ShowBigCards();
    void ShowSettlementBox();

    // ---- timers, effects and chat bubbles (scene_timers.cpp) ----
    void OnTurnTimeout();
    int32_t ApplyFlip(GraphicItem* item, int32_t eventId, const ImageFrame& frame, int32_t step, int32_t message,
                      void* data, int32_t target);
    int32_t ApplyAcceleratedMove(GraphicItem* item, int32_t eventId, int32_t x, int32_t y, const float factors[9]);
    void BringMainWindowToFront();
    void ShowChatBubble(const uint8_t* record, int32_t length);

    // ---- lookups, range-checked (chairs and ids come from the network and from records) ----
    // The seat panel of a chair; null (and a log line) for a chair outside 0-3.
    CSeatPanel* GetSeat(int32_t chair);
    // The sprite of a card index 0-79 in m_Cards; null otherwise.
    CCardSprite* GetCard(int32_t index);
    // The sprite a message's data names, when it is one of the scene's live cards; null otherwise.
    CCardSprite* CardFromMessage(void* data);
    // The panel that holds the card, null when none does.
    CSeatPanel* FindPanelOf(const CCardSprite* card);
    // A sprite or a seat panel tells the scene that it goes (the engine deletes it).
    void ForgetCard(CCardSprite* card);
    void ForgetSeat(CSeatPanel* seat);
    const SceneImageTable& Images() const { return m_Images; }
    CChiChoiceFrame* GetChiChooser() const { return m_ChiChooser; }

    // ---- members ----
    CanvasItem* m_ChatTexts[4] = {};
    CanvasItem* m_ChatFrames[4] = {};
    CanvasItem* m_HintBox = nullptr;
    ImageButton* m_StartButton = nullptr;
    ImageButton* m_ViewCardsButton = nullptr;
    ImageButton* m_SortButton = nullptr;
    AdvancedButton* m_ClaimButtons[4] = {};
    BUTTONFRAME* m_ClaimFrame = nullptr;
    AdvancedButton* m_DiscardChoiceButtons[2] = {};
    BUTTONFRAME* m_DiscardChoiceFrame = nullptr;
    AdvancedButton* m_ReportButtons[2] = {};
    BUTTONFRAME* m_ReportFrame = nullptr;
    CChiChoiceFrame* m_ChiChooser = nullptr;
    CanvasItem* m_SettlementBox = nullptr;
    ImageButton* m_SettlementCloseButton = nullptr;
    ImageButton* m_ContinueButton = nullptr;
    CanvasItem* m_AutoPlayBanner = nullptr;
    int32_t m_AutoPlayCycleId = 0;  // the Apply id of the banner's colour cycling
    CanvasItem* m_BaseScorePanel = nullptr;
    CanvasItem* m_BaseSilverPanel = nullptr;
    DigitDisplay* m_BaseScoreDigits = nullptr;
    DigitDisplay* m_BaseSilverDigits = nullptr;
    PictureItem* m_DrawPicture = nullptr;
    CanvasItem* m_RemainingPanel = nullptr;
    DigitDisplay* m_RemainingDigits = nullptr;
    ImageButton* m_ScreenshotButton = nullptr;
    ImageButton* m_MandarinButton = nullptr;
    ImageButton* m_DialectButton = nullptr;
    PictureItem* m_LastDiscardGlow = nullptr;
    CanvasItem* m_Seal = nullptr;
    CanvasItem* m_Ornaments[4] = {};
    int32_t m_IsLooker = 0;
    int32_t m_Language = 1;
    int32_t m_BigMeldCount[4] = {0, 0, 0, 0};
    int32_t m_ClaimPending = 0;
    int32_t m_HoldAfterSettlement = 1;
    int32_t m_WaitState = kWaitNothing;
    int32_t m_PlayerCount = 4;
    int32_t m_IdleSeconds = 0;
    int32_t m_ReadyShown[4] = {0, 0, 0, 0};
    CCardSprite* m_Cards[kCardCount] = {};
    CSeatPanel* m_Seats[4] = {};
    DigitDisplay* m_Clock = nullptr;
    PictureItem* m_ClockFace = nullptr;
    PictureItem* m_ClockPointer = nullptr;
    PictureItem* m_WaitingPicture = nullptr;
    PictureItem* m_CoverHintPicture = nullptr;
    int32_t m_ClaimAnswered = 0;
    // The round's play: the banker remembered at the round start; a play request under way (a
    // second action meanwhile sends nothing); the bindings of the auto-play clicks.
    int32_t m_Banker = -1;
    int32_t m_ActionsUnderWay = 0;
    int32_t m_DiscardSent = 0;
    int32_t m_ChiCancelFace = 0;  // the 吃 button shows its cancel face (the chooser is open)
    // The round's pending steps: the Apply ids of the waits that post its start's steps and the
    // automatic 跑 of a decision (none outlives the round); and the round whose hu on the deal was
    // declared (the same round started again does not declare it twice).
    std::vector<int32_t> m_RoundSteps;
    int32_t m_HuDeclaredRound = -1;
    SceneImageTable m_Images;
    MemArray* m_ClaimPieces = nullptr;   // {left end, right end, middle 38}
    MemArray* m_ChoicePieces = nullptr;  // {left end, right end, middle 71}

protected:
    // Registers an image of skins\Common that is there; a missing file is logged and left out
    // (the pictures that use it draw nothing), so that it does not end the start.
    uint32_t RegisterSceneImage(const char* file);
    AdvancedButton* MakePieceButton(int32_t event, uint32_t image, int32_t x, int32_t width);
    BUTTONFRAME* MakeButtonFrame(int32_t slots, MemArray* pieces);
    DigitDisplay* MakeDigits(int32_t digits, const ImageFrame& strip, uint32_t flags, int32_t spacing);
    void BuildChatBubbles();
    // What a player reads on the table, every bubble but the view seat's own among it.
    std::vector<RectI> ReadPlaces(int32_t viewSeat);
    void MoveChatBubble(int32_t viewSeat, const int32_t rect[4]);
    void HideChatBubble(int32_t viewSeat);
    CSceneApp* m_App = nullptr;
};
