// The chi chooser: the combinations that the card in play can form with cards of the user's
// hand (top row), and, when the user holds further copies of that card, the combinations that
// lay the next copy out at the same time ("落", bottom row). When the choice is complete the
// frame posts the chosen combinations to the scene, which sends the chi request.
#pragma once

#include <cstdint>

#include "engine/controls/advanced_button.h"
#include "engine/controls/button_frame.h"

constexpr int32_t kChiSlots = 42;
constexpr int32_t kChiRowItems = 6;
constexpr int32_t kChiHandIds = 32;
constexpr int32_t kChiChoiceIds = 9;
constexpr int32_t kChiItemWidth = 32;
constexpr int32_t kChiItemHeight = 186;

// One combination of three cards on a button of its own.
class CChiChoiceItem : public AdvancedButton {
public:
    int32_t HandleMessage(EngineMessage* message) override { return OnMessage(message); }
    int32_t OnMessage(EngineMessage* message);
    void OnCreate() override;
    // The button's face, then the three cards by ascending index at the centre, 30 pixels apart;
    // the card in play (the first) greened and half see-through.
    void Draw(const int32_t combination[3]);
    void SetChooser(int32_t chooserControlId, int32_t topRow)
    {
        m_ChooserId = chooserControlId;
        m_TopRow = topRow;
    }
    // Clears the combination and its follow-ups and hides the item with its dependents.
    void ResetItem();

    int32_t m_SubItemIds[6] = {0, 0, 0, 0, 0, 0};
    int32_t m_SubCount = 0;
    int32_t m_Combination[3] = {-1, -1, -1};
    int32_t m_SubCombinations[6][3] = {{-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1},
                                       {-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}};
    uint32_t m_FaceImage = 0;

private:
    void DrawCards();
    int32_t m_ChooserId = 0;
    int32_t m_TopRow = 0;
};

class CChiChoiceFrame : public BUTTONFRAME {
public:
    int32_t HandleMessage(EngineMessage* message) override { return OnMessage(message); }
    int32_t OnMessage(EngineMessage* message);
    void OnCreate() override;
    ControlRecord* OnButton(int32_t index, ControlRecord* button) override;

    void Reset();
    void ShowChiChoices(int32_t cardInPlay, const int32_t hand[kChiHandIds], int32_t handCount);
    void AddCombination(const int32_t combination[3], const int32_t followUps[6][3], int32_t count);
    // The item of a slot (null when the slot holds none).
    CChiChoiceItem* ItemAt(int32_t slot);
    const int32_t* GetChoice() const { return m_Choice; }

    int32_t m_TopItemIds[6] = {0, 0, 0, 0, 0, 0};
    int32_t m_TopFilled = 0;
    int32_t m_FirstChosen = 0;
    int32_t m_Hand[kChiHandIds];
    int32_t m_HandCount = 0;
    int32_t m_CardInPlay = -1;
    int32_t m_Choice[kChiChoiceIds];

private:
    void ChooseTop(CChiChoiceItem* item);
    void ChooseFollowUp(CChiChoiceItem* item);
    void RefreshBottomRow();
    bool AnyBottomUsable();
    void Complete();
    void ShowBottom(int32_t slot, const int32_t combination[3]);
};
