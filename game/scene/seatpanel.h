// A seat of the table: the player's name plate with its marks, points and voice, and the card
// sprites of that chair as child controls (the hand, the melds laid in front, the discards, the
// card in play). The panel places every card by its state, keeps the own hand in columns of
// equal faces, lets the user drag hand cards between columns with the right mouse button, shows
// the discards for viewing and picks a card when it must discard for the user.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/engine_object.h"
#include "engine/input/input_event.h"
#include "engine/render/render_geometry.h"
#include "engine/resource/image_record.h"

class CCardSprite;
class CCardGameScene;
class CanvasItem;
class DigitDisplay;
class PictureItem;
class AnimationItem;

// A control that keeps the control ids of its child controls in insertion order.
class CControlGroup : public ControlBase {
public:
    CControlGroup() = default;
    int32_t HandleMessage(EngineMessage* message) override { return OnMessage(message); }
    int32_t OnMessage(EngineMessage* message);
    // Links the child control under the group; its item goes two z steps above the group's.
    virtual void AddChildRecord(ControlRecord* child);

    void Clear()
    {
        m_ChildCount = 0;
        m_ChildIds.clear();
    }
    // Removes the id at the index (the rest move down); 0 for an index out of range.
    int32_t RemoveAt(int32_t index);
    void AppendChild(int32_t controlId);

    int32_t m_ChildCapacity = 10;
    int32_t m_ChildCount = 0;
    std::vector<int32_t> m_ChildIds;
    int32_t m_Current = 0;
};

// Panel messages.
enum : int32_t {
    kSeatMsgDrop = 7,
    kSeatMsgRelayout = 14,
    kSeatMsgDrag = 31,
    kSeatMsgShowMeld = 33,
    kSeatMsgHideMeld = 34,
    kSeatMsgMarkDiscards = 35,
    kSeatMsgEndViewing = 36,
    kSeatMsgSpreadDiscards = 37,
};

constexpr int32_t kMaxColumns = 15;
constexpr int32_t kMaxHandIds = 32;

struct HandColumn {
    int32_t count = 0;
    int32_t locked = 0;
    CCardSprite* cards[4] = {nullptr, nullptr, nullptr, nullptr};
};

struct SeatPoint {
    int32_t x;
    int32_t y;
};

// The images a seat draws its plate and marks from (the scene's builder hands them over).
struct SeatPictures {
    ImageFrame plate{};         // "用户栏"
    uint32_t readyImage = 0;    // "准备"
    uint32_t pointsImage = 0;   // "胡点"
    uint32_t bankerImage = 0;   // "庄" ("中庄" by name)
    uint32_t idleImage = 0;     // "茶杯"
    uint32_t offlineImage = 0;  // "断线"
    uint32_t fireworksImage = 0;
    ImageFrame pointsDigits{};  // "胡点数字"
    ImageFrame minusSign{};     // "减号2"
    ImageFrame plusSign{};      // "加号2"
    ImageFrame unit{};          // "两"
};

// The rectangle an item covers on the screen (its sides swapped when it stands turned a quarter).
RectI ScreenRectOf(const GraphicItem* item);

class CSeatPanel : public CControlGroup {
public:
    explicit CSeatPanel(CCardGameScene* scene) : m_Scene(scene) {}
    int32_t HandleMessage(EngineMessage* message) override { return OnMessage(message); }
    void OnCreate() override;
    void Cleanup() override;
    int32_t OnMessage(EngineMessage* message);

    // ---- cards ----
    void AddCard(CCardSprite* card, int32_t state, int32_t row, int32_t position);
    void TakeCard(CCardSprite* card, int32_t how, double speed, int32_t eventId);
    void AddMeld(CCardSprite* c1, CCardSprite* c2, CCardSprite* c3, CCardSprite* c4, int32_t column);
    void RemoveCard(CCardSprite* card);
    void ClearCards();
    CCardSprite* FindCard(int32_t cardId, int32_t state);
    int32_t CountHandCards();
    int32_t CountInHand(int32_t cardId);
    int32_t GetHandCards(int32_t ids[kMaxHandIds]);
    void SetHandCards(const int32_t* ids, int32_t n);
    bool HasPairOfThree(int32_t flag);
    void PlayFromHand(int32_t cardId);
    void PresentCard(CCardSprite* card);
    void DiscardCardInPlay(CCardSprite* card);
    void DiscardCardsInPlay();
    void RevealMeldTops();
    void ShowMeldFaces(int32_t column);
    void HideMeldFaces(int32_t column);
    void ShowAllMelds();
    void ShowHandAtEnd(const int32_t* ids, int32_t n);
    void ArrangeHand();
    void ArrangeShownHand();
    void RebuildColumns();
    void DimCardsOfIndex(int32_t index);
    void ClearDim();
    void Layout(int32_t stop);
    void SnapLayout();
    void SnapShownLayout();
    void AutoPickDiscard();
    SeatPoint GetCardPosition(const CCardSprite* card) const;
    SeatPoint GetAnchor() const;
    SeatPoint GetInPlayPosition() const;
    SeatPoint GetMeldTopPosition() const;
    SeatPoint GetEffectPosition() const;
    SeatPoint GetHuPosition() const;
    SeatPoint GetDealPosition(int32_t i) const;
    SeatPoint GetMeldPosition(int32_t row, int32_t k) const;
    SeatPoint GetDiscardPosition(int32_t row) const;
    // Where this seat shows what a player reads: the places of its melds, discards, card in play
    // and hand shown at the end, the user's columns (as wide as the widest hand), the plate and
    // the marks and points beside it. What lies over the table keeps clear of them.
    void AddReadPlaces(std::vector<RectI>* out) const;
    // Dragging (messages 31 and 7): the drag of a hand card and its drop; the drop's result says
    // whether it was accepted.
    void DragCard(const InputEvent* event);
    bool DropDraggedCard();
    // The child card at a position of the child list (null when that control is no card).
    CCardSprite* ChildCard(int32_t index) const;
    bool HasChild(const CCardSprite* card) const;

    // ---- plate, marks, points and voices ----
    void Setup(int32_t chair, int32_t viewSeat, const char* name, int32_t width, int32_t height);
    void SetPictures(const SeatPictures& pictures);
    void SetVoiceFolder(const char* path, int32_t voiceFlag);
    void SetSoundBase(const char* path);
    void SwitchLanguage(int32_t language);
    void RedrawNamePlate();
    void PlayVoice(const char* file);
    void SayCard(int32_t cardId);
    void ShowReadyMark();
    void HideReadyMark();
    void ShowBankerMark();
    void HideBankerMark();
    void SetOfflineMark(int32_t show);
    void SetAutoPlayMark(int32_t show);
    void ShowScoreDisplay();
    void HideScoreDisplay();
    void AddScore(int32_t delta);
    void ResetScore();
    SeatPoint GetMarkPosition() const;
    // The voice folder's name for a voice flag and a language: "00\" .. "11\".
    static std::string VoiceFolderName(int32_t voiceFlag, int32_t language);

    // ---- card members ----
    double m_Angle = 0.0;
    int32_t m_ViewSeat = 3;
    int32_t m_Chair = 0;
    int32_t m_NextMeldColumn = 0;
    int32_t m_DiscardCount = 0;
    int32_t m_HandCount = 0;
    int32_t m_ColumnCount = 0;
    HandColumn m_Columns[kMaxColumns];
    int32_t m_DragBounds[4] = {0, 0, 0, 0};
    InputEvent m_DragEvent{};
    int32_t m_DimMode = 0;

    // ---- plate members ----
    std::string m_Name;
    std::string m_VoiceFolder;
    std::string m_SoundBase;
    int32_t m_VoiceFlag = 0;
    int32_t m_TextX = 0;
    int32_t m_TextY = 0;
    uint32_t m_NameColour = 255;
    uint32_t m_FillColour = 0xFF00FF;
    uint32_t m_BorderColour = 0xFF00FF;
    ImageFrame m_PlateFrame{};
    DigitDisplay* m_ScoreDisplay = nullptr;
    PictureItem* m_ReadyMark = nullptr;
    PictureItem* m_PointsPicture = nullptr;
    PictureItem* m_BankerMark = nullptr;
    AnimationItem* m_Fireworks = nullptr;
    int32_t m_Score = 0;
    PictureItem* m_AutoPlayMark = nullptr;
    PictureItem* m_OfflineMark = nullptr;
    int32_t m_LanguageToggle = 1;

private:
    CanvasItem* Plate() const;
    void ComputeDragBounds();
    void PlaceNow(CCardSprite* card, SeatPoint p, double angle, int32_t z);
    void SnapCards(bool shown);
    void SetLook(CCardSprite* card, uint32_t back, double alpha);
    std::vector<CCardSprite*> CardsInState(int32_t state) const;
    void PlaceMark(PictureItem* mark, int32_t raise, int32_t show);
    void PlacePoints();
    int32_t DiscardZ(int32_t row) const;
    int32_t PanelZ() const;
    bool IsDiscardControl(int32_t controlId) const;

    CCardGameScene* m_Scene;
};
