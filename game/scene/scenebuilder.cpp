// The scene's builders (buttons, frames, panels, seats, cards, clock, settlement box), the hint
// box and the table layout for any screen size.
#include <algorithm>
#include <cstring>
#include <string>

#include "engine/controls/advanced_button.h"
#include "engine/controls/button_frame.h"
#include "engine/controls/digit_display.h"
#include "engine/controls/image_button.h"
#include "engine/core/control_record.h"
#include "engine/core/engine_core.h"
#include "engine/input/input_manager.h"
#include "engine/render/item_kinds.h"
#include "engine/resource/resource_manager.h"
#include "engine/util/gamelog.h"
#include "engine/util/paths.h"
#include "framework/userinfo.h"
#include "game/scene/cardgamescene.h"
#include "game/scene/chichoice.h"
#include "game/scene/sceneapp.h"
#include "game/scene/sceneevents.h"

namespace {

constexpr uint32_t kHitPixels = 4;  // buttons are hit-tested pixel by pixel
constexpr uint32_t kFollow = 0x1C06F;
constexpr uint32_t kBoxButtonLink = 0x1806F;
constexpr int32_t kPressSound = 29010;
constexpr int32_t kEnterSound = 29011;
constexpr int32_t kCycleInterval = 100;

// The auto-play banner's colour cycle: every step the banner's text takes a new colour (any
// but the transparent key and white); the record keeps the current colour and the generator.
// Each colour keeps every channel in its upper half: a dark one would leave "托管中" unread on
// the banner's dark ground.
int32_t ColourCycleStep(GraphicItem* item, ApplyRecord* record, EngineCore*, uint32_t)
{
    if (!item || item->kind != kItemCanvas) return 0;
    uint32_t state = static_cast<uint32_t>(record->p[1]);
    state = state * 1103515245u + 12345u;
    record->p[1] = static_cast<int32_t>(state);
    const uint32_t colour = ((state >> 8) & 0xFFFFFF) | 0x808080;
    if (colour == 0xFF00FF || colour == 0xFFFFFF) return 0;
    static_cast<CanvasItem*>(item)->ReplaceColour(static_cast<uint32_t>(record->p[0]), colour);
    record->p[0] = static_cast<int32_t>(colour);
    item->Refresh();
    return 0;
}

ImageFrame FrameOf(EngineObject* scene, const char* name)
{
    ImageFrame frame{};
    scene->GetImageFrameByName(&frame, name, 0);
    return frame;
}

CanvasItem* PanelWith(EngineObject* scene, int32_t w, int32_t h, const ImageFrame& frame, int32_t x, int32_t y,
                      const char* name)
{
    CanvasItem* canvas = scene->CreateCanvas(4, -100, -100, w, h, 0xFF00FF, name);
    if (canvas && frame.imageId) {
        canvas->DrawImageAt(x, y, frame, frame.width, frame.height, 0.0, 1.0, kNoColour);
    }
    return canvas;
}

void Place(GraphicItem* item, int32_t x, int32_t y)
{
    if (!item) return;
    item->MoveTo(x, y);
    item->Refresh();
}

}  // namespace

// ---- factories --------------------------------------------------------------------------------

ImageButton* CCardGameScene::CreateImageButton(const char* imageName, int32_t event, const char* hintText,
                                               uint32_t drawFlags)
{
    auto* button = static_cast<ImageButton*>(RegisterSystemObject(new ImageButton));
    if (!button) return nullptr;
    button->Setup(imageName, event, nullptr, 0);
    button->SetSounds(ScriptValue::FromInt(kPressSound), ScriptValue::FromInt(kEnterSound), ScriptValue());
    if (PictureItem* picture = button->GetPicture()) {
        picture->SetDrawFlags(drawFlags);
        picture->SetZ(100);
        picture->Refresh();
    }
    if (hintText && *hintText && button->m_record) {
        button->SetHintText(hintText);
        // The hint text lives with the button, so the binding lends it without handing it over.
        button->m_record->SetEventMessage(12, kCmdShowHint, 0, const_cast<char*>(button->GetHintText()));
        button->m_record->SetEventMessage(13, kCmdHideHint, 0, nullptr);
    }
    return button;
}

AdvancedButton* CCardGameScene::MakePieceButton(int32_t event, uint32_t image, int32_t x, int32_t width)
{
    AdvancedButton* button = CreateAdvancedButton(event, -100, -100, width, 21, 0);
    if (!button) return nullptr;
    button->SetBackColour(0xFF00FF);
    button->SetImage(ImageFrame{image, x, 0, width, 21, nullptr}, 0.0, 1.0, 0);
    button->Enable(0);
    button->Redraw();
    button->SetSounds(kPressSound, kEnterSound, 0);
    return button;
}

BUTTONFRAME* CCardGameScene::MakeButtonFrame(int32_t slots, MemArray* pieces)
{
    BUTTONFRAME* frame = CreateButtonFrame(slots, pieces);
    if (!frame) return nullptr;
    if (GraphicItem* item = frame->GetFrameItem()) {
        item->SetZ(10100);
        item->Refresh();
        ShowItem(item, 0);
    }
    return frame;
}

DigitDisplay* CCardGameScene::MakeDigits(int32_t digits, const ImageFrame& strip, uint32_t flags, int32_t spacing)
{
    auto* display = static_cast<DigitDisplay*>(RegisterSystemObject(new DigitDisplay));
    if (!display) return nullptr;
    DigitSetup setup;
    setup.strip = &strip;
    setup.digitCount = digits;
    setup.spacing = spacing;
    setup.flags = flags;
    display->Setup(setup);
    return display;
}

// ---- the interface ----------------------------------------------------------------------------

void CCardGameScene::BuildInterface()
{
    const ImageFrame face = FrameOf(this, "大写字牌面");
    // 1. The hint box; a key pressed anywhere reaches the scene.
    SetHintDelay(300);
    const ImageFrame hint = FrameOf(this, "提示框");
    m_HintBox = CreateCanvas(4, -100000, -100000, hint.width > 0 ? hint.width : 1, hint.height > 0 ? hint.height : 1,
                             0xFF00FF, "提示框");
    if (m_HintBox) m_HintBox->SetZ(10000);
    SetMouseEventMessage(22, kEvKey, 0);

    // 2. Start and view-cards buttons.
    m_StartButton = CreateImageButton("开始", kEvStart, "", kHitPixels);
    if (m_StartButton) {
        if (m_StartButton->GetPicture()) m_StartButton->GetPicture()->SetZ(100000);
        m_StartButton->Hide();
    }
    m_ViewCardsButton = CreateImageButton("请求看牌", kEvViewCards, "", kHitPixels);
    if (m_ViewCardsButton) m_ViewCardsButton->Hide();

    // 3. Base score and silver panels, the auto-play banner and its colour cycling.
    m_BaseScorePanel = CreateCanvas(4, -100, -100, 57, 30, 0xFF00FF, "基础分");
    m_BaseSilverPanel = CreateCanvas(4, -100, -100, 57, 30, 0xFF00FF, "基础银");
    for (CanvasItem* panel : {m_BaseScorePanel, m_BaseSilverPanel}) {
        if (panel) panel->SetZ(2);
    }
    // As large as its picture: placed between the middle of the table and the claim frame, it
    // must leave the claim buttons and the side seats' melds in sight.
    const ImageFrame banner = FrameOf(this, "托管中");
    m_AutoPlayBanner = PanelWith(this, banner.width > 0 ? banner.width : 280, banner.height > 0 ? banner.height : 56,
                                 banner, 0, 0, "托管中");
    if (m_AutoPlayBanner) {
        m_AutoPlayBanner->SetZ(10999);
        ApplyRecord record = MakeApplyRecord(kCycleInterval, 0, nullptr, 0);
        record.p[0] = 0x0000FF;  // the text's first colour: red
        record.p[1] = 19840324;
        m_AutoPlayCycleId = AddApplyFields(m_AutoPlayBanner->GetId(), record, ColourCycleStep, 0, 0, 0, 2);
        // The banner is hidden until auto-play: so is its cycling.
        if (m_AutoPlayCycleId) SuspendApply(m_AutoPlayCycleId, 0);
    }
    const ImageFrame smallDigits = FrameOf(this, "基础分基础银数字");
    const struct {
        DigitDisplay** display;
        CanvasItem* panel;
        const char* unit;
    } bases[] = {{&m_BaseScoreDigits, m_BaseScorePanel, "分"}, {&m_BaseSilverDigits, m_BaseSilverPanel, "两"}};
    for (const auto& base : bases) {
        DigitDisplay* display =
            MakeDigits(10, smallDigits, kDigitHideLeadingZeros | kDigitUnitItem | kDigitLeftAligned, -5);
        *base.display = display;
        if (!display) continue;
        display->AddSymbol(16, base.unit, FrameOf(this, base.unit));
        display->ShowUnit(16);
        display->SetSymbolSizes(0, 0, 21, 16);
        display->SetSymbolGaps(0, 5);
        if (GraphicItem* anchor = display->GetAnchor(); anchor && base.panel) {
            anchor->SetZ(2);
            anchor->MoveTo(base.panel->GetX() + 35, base.panel->GetY());
            base.panel->AttachChild(anchor, kFollow);
        }
    }

    // 4. Sort button.
    m_SortButton = CreateImageButton("排序", kEvSort, "把手牌重新排列", kHitPixels);
    if (m_SortButton) m_SortButton->Hide();

    // 5. The claim frame and the two two-button frames.
    m_ClaimFrame = MakeButtonFrame(4, m_ClaimPieces);
    for (int32_t i = 0; i < 4; ++i) {
        m_ClaimButtons[i] = MakePieceButton(kEvPass + i, m_Images.m_ClaimButtonsImage, 39 * i, 38);
        if (m_ClaimFrame && m_ClaimButtons[i]) m_ClaimFrame->OnButton(i, m_ClaimButtons[i]->m_record);
    }
    m_DiscardChoiceFrame = MakeButtonFrame(2, m_ChoicePieces);
    m_ReportFrame = MakeButtonFrame(2, m_ChoicePieces);
    for (int32_t i = 0; i < 2; ++i) {
        m_DiscardChoiceButtons[i] = MakePieceButton(kEvDiscardChoice + i, m_Images.m_DiscardChoiceImage, 71 * i, 71);
        m_ReportButtons[i] = MakePieceButton(kEvReport + i, m_Images.m_ReportImage, 71 * i, 71);
        if (m_DiscardChoiceFrame && m_DiscardChoiceButtons[i]) {
            m_DiscardChoiceFrame->OnButton(i, m_DiscardChoiceButtons[i]->m_record);
        }
        if (m_ReportFrame && m_ReportButtons[i]) m_ReportFrame->OnButton(i, m_ReportButtons[i]->m_record);
    }
    for (BUTTONFRAME* frame : {m_ClaimFrame, m_DiscardChoiceFrame, m_ReportFrame}) {
        if (frame && frame->GetFrameItem()) ShowItem(frame->GetFrameItem(), 0);
    }

    // 6. The waiting and cover-hint pictures.
    const int32_t W = GetScreenWidth(), H = GetScreenHeight();
    m_WaitingPicture = CreatePicture(4, W / 2, H / 2, m_Images.m_WaitingImage, 0, 0, 0, 0, 0, "等待操作", kNoColour);
    const ImageFrame cover = FrameOf(this, "盖牌提示");
    m_CoverHintPicture = CreatePicture(4, W / 2, H / 2, cover.imageId, 0, 0, 0, 0, 0, "盖牌提示", kNoColour);
    for (PictureItem* picture : {m_WaitingPicture, m_CoverHintPicture}) {
        if (!picture) continue;
        picture->SetZ(10998);
        picture->Refresh();
    }

    // 7. The chi chooser with its twelve items.
    m_ChiChooser = static_cast<CChiChoiceFrame*>(RegisterSystemObject(new CChiChoiceFrame));
    if (m_ChiChooser) {
        const int32_t chooser = m_ChiChooser->GetControlId();
        if (GraphicItem* item = m_ChiChooser->GetFrameItem(); item && item->kind == kItemCanvas) {
            ImageFrame back{};
            GetImageFrame(&back, m_Images.m_ChooserImage, 0);
            if (back.imageId) {
                static_cast<CanvasItem*>(item)->DrawImageAt(0, 0, back, back.width, back.height, 0.0, 1.0, kNoColour);
            }
        }
        CChiChoiceItem* items[12] = {};
        for (int32_t i = 0; i < 12; ++i) {
            auto* item = static_cast<CChiChoiceItem*>(RegisterSystemObject(new CChiChoiceItem));
            items[i] = item;
            if (!item) continue;
            item->CreateWithTarget(chooser, i < 6 ? kChiItemClick : kChiFollowUpClick, item, -100, -100, kChiItemWidth,
                                   kChiItemHeight, 0);
            item->m_FaceImage = face.imageId;
            item->SetChooser(chooser, i < 6 ? 1 : 0);
            item->SetBackColour(0xFF00FF);
            m_ChiChooser->OnButton(i, item->m_record);
            if (i < 6) m_ChiChooser->m_TopItemIds[i] = item->GetControlId();
        }
        for (int32_t i = 0; i < 6; ++i) {
            if (!items[i]) continue;
            for (int32_t j = 0; j < 6; ++j) items[i]->m_SubItemIds[j] = items[6 + j] ? items[6 + j]->GetControlId() : 0;
        }
        m_ChiChooser->Reset();
        if (GraphicItem* item = m_ChiChooser->GetFrameItem()) {
            item->SetZ(10010);
            item->Refresh();
            ShowItem(item, 0);
        }
    }

    // 8. The seal and the corner ornaments.
    const ImageFrame seal = FrameOf(this, "印章");
    m_Seal = PanelWith(this, 267, 227, seal, 0, 0, "印章");
    if (m_Seal) ShowItem(m_Seal, 1);
    const char* const ornamentNames[4] = {"花纹", "花纹1", "花纹", "花纹1"};
    const double ornamentAngles[4] = {0.0, 180.0, 180.0, 360.0};
    for (int32_t i = 0; i < 4; ++i) {
        m_Ornaments[i] = PanelWith(this, 88, 117, FrameOf(this, ornamentNames[i]), 0, 0, ornamentNames[i]);
        if (!m_Ornaments[i]) continue;
        m_Ornaments[i]->SetAngle(ornamentAngles[i]);
        ShowItem(m_Ornaments[i], 1);
    }

    // 9. Screenshot and language buttons, the remaining-cards panel.
    m_ScreenshotButton = CreateImageButton("截图", kEvScreenshot, "保存游戏截图", kHitPixels);
    m_MandarinButton = CreateImageButton("普通话", kEvLanguage, "换成攸县话的语音", kHitPixels);
    m_DialectButton = CreateImageButton("攸县话", kEvLanguage, "换成普通话的语音", kHitPixels);
    for (ImageButton* button : {m_ScreenshotButton, m_MandarinButton, m_DialectButton}) {
        if (button) button->Hide();
    }
    m_RemainingPanel = PanelWith(this, 102, 26, FrameOf(this, "余张"), 0, 0, "余张");
    m_RemainingDigits = MakeDigits(2, FrameOf(this, "结算框胡数字"), kDigitHideLeadingZeros, 0);
    if (m_RemainingDigits && m_RemainingPanel) {
        if (GraphicItem* anchor = m_RemainingDigits->GetAnchor()) {
            anchor->MoveTo(m_RemainingPanel->GetX(), m_RemainingPanel->GetY());
            anchor->SetZ(m_RemainingPanel->GetZ());
            m_RemainingPanel->AttachChild(anchor, kFollow);
        }
    }
    if (m_ScreenshotButton) m_ScreenshotButton->Show();
    if (m_SortButton) m_SortButton->Show();
    if (ImageButton* language = m_Language ? m_DialectButton : m_MandarinButton) language->Show();

    // 10. The halo under the card in play; the chat bubbles.
    const ImageFrame glow = FrameOf(this, "光晕");
    m_LastDiscardGlow = CreatePicture(4, -100000, -100000, glow.imageId, 0, 0, 0, 0, 0, "光晕", kNoColour);
    if (m_LastDiscardGlow) {
        m_LastDiscardGlow->SetZ(10);
        m_LastDiscardGlow->SetAlpha(0.9);
        m_LastDiscardGlow->Refresh();
    }
    BuildChatBubbles();
}

void CCardGameScene::BuildChatBubbles()
{
    static const char* const kBubbles[4] = {"chatleft", "chatup", "chatright", "chatbottom"};
    for (int32_t v = 0; v < 4; ++v) {
        const std::string file = std::string(kBubbles[v]) + ".png";
        const uint32_t id = RegisterSceneImage(file.c_str());
        ImageFrame frame{};
        GetImageFrame(&frame, id, 0);
        m_ChatFrames[v] = PanelWith(this, 187, 144, frame, 0, 0, kBubbles[v]);
        m_ChatTexts[v] = CreateCanvas(4, -100, -100, 115, 100, 0xFF00FF, "聊天文字");
        if (m_ChatFrames[v]) m_ChatFrames[v]->SetZ(11110);
        if (m_ChatTexts[v]) m_ChatTexts[v]->SetZ(11111);
    }
}

// ---- seats, cards, clock, settlement box ------------------------------------------------------

void CCardGameScene::BuildSeats()
{
    const std::string exe = m_App ? m_App->GetExeDir() : std::string(GetModuleFolder());
    const std::string soundBase = exe + "sound\\";
    SeatPictures pictures;
    pictures.plate = FrameOf(this, "用户栏");
    pictures.readyImage = m_Images.m_ReadyImage;
    pictures.pointsImage = m_Images.m_PointsImage;
    pictures.bankerImage = m_Images.m_BankerImage;
    pictures.idleImage = ResourceManager::GetInstance()->FindImageId("茶杯");
    pictures.offlineImage = ResourceManager::GetInstance()->FindImageId("断线");
    pictures.fireworksImage = m_Images.m_FireworksImage;
    pictures.pointsDigits = FrameOf(this, "胡点数字");
    GetImageFrame(&pictures.minusSign, m_Images.m_MinusImage, 0);
    GetImageFrame(&pictures.plusSign, m_Images.m_PlusImage, 0);
    GetImageFrame(&pictures.unit, m_Images.m_SilverUnitImage, 0);
    for (int32_t chair = 0; chair < 4; ++chair) {
        auto* seat = static_cast<CSeatPanel*>(RegisterSystemObject(new CSeatPanel(this)));
        m_Seats[chair] = seat;
        if (!seat) continue;
        const GameUserInfo* user = m_App ? m_App->GetChairUser(chair) : nullptr;
        char name[sizeof(GameUserInfo::name) + 1] = {};
        if (user) std::memcpy(name, user->name, strnlen(user->name, sizeof user->name));
        seat->SetPictures(pictures);
        seat->Setup(chair, ChairToViewSeat(chair), name, 200, 32);
        const int32_t voiceFlag = user ? user->voiceFlag : 0;
        seat->SetSoundBase(soundBase.c_str());
        seat->SetVoiceFolder((soundBase + CSeatPanel::VoiceFolderName(voiceFlag, m_Language)).c_str(), voiceFlag);
    }
    GetCore()->GetSoundPlayer()->SetSoundDir((soundBase + "common\\").c_str());
}

void CCardGameScene::BuildCards()
{
    for (int32_t i = 0; i < kCardCount; ++i) {
        auto* card = static_cast<CCardSprite*>(RegisterSystemObject(new CCardSprite(i)));
        m_Cards[i] = card;
        if (!card) continue;
        card->SetImages(m_Images.m_FaceImage, m_Images.m_BackImage);
        card->SetOwner(this);
    }
}

void CCardGameScene::BuildClock()
{
    ImageFrame strips[3] = {};
    for (int32_t i = 0; i < 3; ++i) GetImageFrame(&strips[i], m_Images.m_DigitImages[i], 0);
    m_Clock = MakeDigits(2, strips[2], 0, 0);
    if (!m_Clock) return;
    m_Clock->SetValue(30);
    m_Clock->AddValueImage(5, strips[1]);
    m_Clock->AddValueImage(10, strips[0]);
    GraphicItem* anchor = m_Clock->GetAnchor();
    if (!anchor) return;
    const int32_t x = GetScreenWidth() / 2, y = GetScreenHeight() - 120;
    anchor->SetZ(100000);
    anchor->MoveTo(x, y);
    m_Clock->Layout();
    m_ClockFace = CreatePicture(4, x, y, FrameOf(this, "时钟底图").imageId, 0, 0, 0, 0, 0, "时钟底图", kNoColour);
    m_ClockPointer = CreatePicture(4, x, y, FrameOf(this, "时钟0").imageId, 0, 0, 0, 0, 0, "时钟", kNoColour);
    for (PictureItem* picture : {m_ClockFace, m_ClockPointer}) {
        if (!picture) continue;
        picture->SetZ(99999);
        anchor->AttachChild(picture, kFollow);
    }
    anchor->Refresh();
}

void CCardGameScene::BuildSettlementBox()
{
    const ImageFrame box = FrameOf(this, "结算框");
    m_SettlementBox = CreateCanvas(4, -1000, -1000, box.width > 0 ? box.width : 1, box.height > 0 ? box.height : 1,
                                   0xFF00FF, "结算框");
    if (!m_SettlementBox) return;
    m_SettlementBox->SetZ(11000);
    m_SettlementBox->Refresh();
    if (ControlRecord* record = CreateItemControl(m_SettlementBox->GetId(), 0x90)) {
        record->SetEventMessage(10, kEvSettlementDrag, 0, nullptr);
    }
    const int32_t left = m_SettlementBox->GetLeft(), top = m_SettlementBox->GetTop();
    m_SettlementCloseButton = CreateImageButton("关闭", kEvSettlementClose, "", kHitPixels);
    m_ContinueButton = CreateImageButton("继续", kEvSettlementContinue, "", kHitPixels);
    const int32_t xs[2] = {left + 77, left + 440};
    ImageButton* buttons[2] = {m_SettlementCloseButton, m_ContinueButton};
    for (int32_t i = 0; i < 2; ++i) {
        PictureItem* picture = buttons[i] ? buttons[i]->GetPicture() : nullptr;
        if (!picture) continue;
        picture->MoveTo(xs[i], top + 510);
        picture->SetZ(m_SettlementBox->GetZ() + 1);
        m_SettlementBox->AttachChild(picture, kBoxButtonLink);
        picture->Refresh();
    }
    m_DrawPicture = CreatePicture(4, -1000, -1000, m_Images.m_DrawImage, 0, 0, 0, 0, 0, "荒庄", kNoColour);
    if (m_DrawPicture) {
        m_DrawPicture->BringToFront(1);
        m_DrawPicture->Refresh();
    }
}

// ---- hint -------------------------------------------------------------------------------------

int32_t CCardGameScene::OnShowHint(const char* text)
{
    const InputEvent* pointer = GetInputEvent();
    if (!m_HintBox || !pointer) return 0;
    ImageFrame hint{};
    GetImageFrame(&hint, m_Images.m_HintImage, 0);
    m_HintBox->SetAlpha(0.0);
    m_HintBox->Show();
    // At the pointer, but whole on the screen: the buttons with hints sit at its right edge.
    const int32_t halfW = (m_HintBox->GetWidth() + 1) / 2, halfH = (m_HintBox->GetHeight() + 1) / 2;
    const int32_t x = std::max(halfW, std::min(pointer->x, GetScreenWidth() - halfW));
    const int32_t y = std::max(halfH, std::min(pointer->y - hint.height / 2, GetScreenHeight() - halfH));
    m_HintBox->MoveTo(x, y);
    m_HintBox->Clear();
    if (hint.imageId) m_HintBox->DrawImageAt(0, 0, hint, hint.width, hint.height, 0.0, 1.0, kNoColour);
    m_HintBox->SetTextColour(0xFF0000);
    m_HintBox->SetFont(15, 400, "宋体");
    const int32_t w = m_HintBox->GetWidth(), h = m_HintBox->GetHeight();
    if (text) m_HintBox->DrawText(w / 4, h / 4, text);
    m_HintBox->Refresh();
    ApplyFade(m_HintBox, 0.15, 0.8, 0, 0, 0, nullptr, 0, 0);
    return 0;
}

int32_t CCardGameScene::OnHideHint()
{
    if (m_HintBox) ShowItem(m_HintBox, 0);
    return 1;
}

// ---- layout -----------------------------------------------------------------------------------

void CCardGameScene::LayoutTable()
{
    const int32_t w = GetScreenWidth(), h = GetScreenHeight();
    // 1. Seats by view seat.
    const int32_t sideY = h < 751 ? 300 : h * 4 / 10;
    for (CSeatPanel* seat : m_Seats) {
        if (!seat) continue;
        switch (seat->m_ViewSeat) {
        case 3:
            seat->MoveTo(w / 2, h - 16);
            seat->SetZ(1000);
            break;
        case 1:
            seat->MoveTo(w / 2, 16);
            seat->SetZ(200);
            break;
        case 0:
            seat->MoveTo(16, sideY);
            seat->SetZ(200);
            break;
        case 2:
            seat->MoveTo(w - 16, sideY);
            seat->SetZ(200);
            break;
        default: break;
        }
        if (GraphicItem* plate = seat->BoundItem()) plate->Refresh();
        seat->Layout(0);
    }
    // 2. Chat bubbles.
    for (int32_t v = 0; v < 4; ++v) {
        int32_t r[4];
        GetChatBubbleRect(v, r);
        Place(m_ChatFrames[v], (r[0] + r[2]) / 2, (r[1] + r[3]) / 2);
        Place(m_ChatTexts[v], (r[0] + r[2]) / 2, (r[1] + r[3]) / 2);
    }
    // 3. The halo under the card in play.
    for (CCardSprite* card : m_Cards) {
        if (!card || card->m_State != kCardInPlay || !card->GetPicture() || !m_LastDiscardGlow) continue;
        Place(m_LastDiscardGlow, card->GetPicture()->GetX(), card->GetPicture()->GetY());
        break;
    }
    // 4. Buttons.
    if (m_StartButton) m_StartButton->MoveTo(w / 2, h - 160);
    if (m_ViewCardsButton && m_ViewCardsButton->GetPicture()) {
        PictureItem* p = m_ViewCardsButton->GetPicture();
        m_ViewCardsButton->MoveTo((p->GetWidth() + 1) / 2, h - (p->GetHeight() + 1) / 2);
    }
    if (m_SortButton) m_SortButton->MoveTo(w - 100, h - 15);
    if (m_ScreenshotButton) m_ScreenshotButton->MoveTo(w - 33, h - 15);
    if (m_MandarinButton) m_MandarinButton->MoveTo(w - 167, h - 15);
    if (m_DialectButton) m_DialectButton->MoveTo(w - 167, h - 15);
    // 5. The claim frame and the two-button frames beside the own seat, above its hand; on a
    // table too low for that room they go down as far as the right seat's first meld row, which
    // they must not cover.
    CSeatPanel* own = GetSeat(m_App ? m_App->GetChairNo() : 0);
    GraphicItem* plate = own ? own->BoundItem() : nullptr;
    int32_t claimLeft = 0, claimTop = h / 2 + 60;
    if (plate) {
        const int32_t ax = own->GetAnchor().x, top = plate->GetTop();
        int32_t meldFoot = 0;
        for (CSeatPanel* seat : m_Seats) {
            if (seat && seat->m_ViewSeat == 2) meldFoot = seat->GetMeldPosition(0, 0).y + kCardWidth / 2;
        }
        auto place = [&](BUTTONFRAME* frame, int32_t lift) {
            GraphicItem* item = frame ? frame->GetFrameItem() : nullptr;
            if (!item) return;
            const int32_t half = (item->GetHeight() + 1) / 2;
            item->MoveTo(ax + (item->GetWidth() + 126) / 2 + 20, std::max(top - half - lift, meldFoot + 2 + half));
            item->Refresh();
            frame->LayoutPieces();
        };
        place(m_ClaimFrame, 231);
        place(m_DiscardChoiceFrame, 231);
        place(m_ReportFrame, m_WaitState == kWaitRestoredTurn ? 301 : 231);
        if (m_ClaimFrame && m_ClaimFrame->GetFrameItem()) {
            claimLeft = m_ClaimFrame->GetFrameItem()->GetLeft();
            claimTop = m_ClaimFrame->GetFrameItem()->GetTop();
        }
    }
    // 6. Waiting and cover-hint pictures, between the side seats' melds; on a low table no
    // lower than just above the claim frame (they stand where it stood).
    for (PictureItem* picture : {m_WaitingPicture, m_CoverHintPicture}) {
        if (picture) Place(picture, w / 2, std::min(h / 2 + 60, claimTop - 2 - (picture->GetHeight() + 1) / 2));
    }
    // 7. Free cards fanned in the pile.
    for (int32_t i = 0; i < kCardCount; ++i) {
        CCardSprite* card = m_Cards[i];
        if (card && card->m_State == kCardFree) Place(card->GetPicture(), w / 2 + 80 - 2 * i, h / 3 + 80);
    }
    // 8. The clock, on a narrow table moved left of where the right seat's card in play stands.
    if (m_Clock && m_Clock->GetAnchor()) {
        int32_t x = w / 2 + 50;
        for (CSeatPanel* seat : m_Seats) {
            if (!seat || seat->m_ViewSeat != 2 || !m_ClockFace) continue;
            x = std::min(x, seat->GetInPlayPosition().x - kCardWidth / 2 - 2 - (m_ClockFace->GetWidth() + 1) / 2);
        }
        Place(m_Clock->GetAnchor(), x, h / 3 + 80);
        m_Clock->Layout();
    }
    // 9. The auto-play banner, just above the claim frame.
    if (m_AutoPlayBanner) Place(m_AutoPlayBanner, w / 2, claimTop - 2 - (m_AutoPlayBanner->GetHeight() + 1) / 2);
    // 10. The chi chooser, left of the claim frame.
    if (m_ChiChooser && m_ChiChooser->GetFrameItem()) {
        GraphicItem* item = m_ChiChooser->GetFrameItem();
        Place(item, claimLeft - 10 - item->GetWidth() / 2, item->GetHeight() / 2);
        m_ChiChooser->LayoutButtons();
    }
    // 11. Pictures and panels of the table.
    Place(m_DrawPicture, w / 2, h / 3 + 63);
    Place(m_BaseScorePanel, 40, 20);
    Place(m_BaseSilverPanel, 40, 50);
    Place(m_Seal, w / 2, h / 3 + 129);
    const int32_t corners[4][2] = {{w - 52, 63}, {w - 52, h - 63}, {49, h - 63}, {49, 63}};
    for (int32_t i = 0; i < 4; ++i) Place(m_Ornaments[i], corners[i][0], corners[i][1]);
    Place(m_RemainingPanel, w / 2, h / 3 - 23);
    // A bubble shown stands where the new layout leaves it room.
    KeepChatBubblesClear();
}
