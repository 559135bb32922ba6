// The seat panel's plate: the name, the marks around it (ready, banker, offline, auto-play), the
// points display with its fireworks, and the seat's voice folder.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/controls/digit_display.h"
#include "engine/core/control_record.h"
#include "engine/core/engine_core.h"
#include "engine/core/graphic_item.h"
#include "engine/render/item_kinds.h"
#include "engine/resource/resource_manager.h"
#include "engine/text/font_manager.h"
#include "engine/util/gamelog.h"
#include "game/scene/cardgamescene.h"
#include "game/scene/cardsprite.h"
#include "game/scene/sceneapp.h"
#include "game/scene/seatpanel.h"

namespace {

constexpr uint32_t kPlateBinding = kControlDeletesItem | kControlDiesWithItem;
// The points go where the plate goes, and with it: the plate's size (made from 1 x 1 to its
// 200 x 32) and its turn are not the number's, which stands upright at its own size.
constexpr uint32_t kPointsFollowPlate = kChildLinkPosition | kChildLinkZ | kChildLinkRefresh | kChildLinkDelete;
constexpr int32_t kMinusSymbol = 11;
constexpr int32_t kPlusSymbol = 12;
constexpr int32_t kUnitSymbol = 16;
constexpr int32_t kPlateWidth = 200;
constexpr int32_t kPlateHeight = 32;
constexpr int32_t kPlateTextInset = 4;     // a name too long to centre starts this far in
constexpr uint32_t kNameShadow = 0x000000;
// The top and bottom seats' points after their plates: the label, then the number starting at
// its anchor (the sign just before it), which has room for four digits of 14 pixels.
constexpr int32_t kPointsLabelDx = 124;
constexpr int32_t kPointsNumberDx = 164;
constexpr int32_t kPointsNumberRoom = 4 * 14;

}  // namespace

CanvasItem* CSeatPanel::Plate() const
{
    GraphicItem* item = BoundItem();
    return (item && item->kind == kItemCanvas) ? static_cast<CanvasItem*>(item) : nullptr;
}

void CSeatPanel::OnCreate()
{
    if (!m_core || !m_record) return;
    CanvasItem* plate = CreateCanvas(4, -100, -100, 1, 1, 0xFF00FF, "姓名板");
    if (!plate) return;
    plate->Show();
    m_core->BindControl(m_record, plate, kPlateBinding);
    auto* display = new DigitDisplay;
    if (!m_core->RegisterObject(display)) return;
    m_ScoreDisplay = display;
    if (GraphicItem* anchor = display->GetAnchor()) plate->AttachChild(anchor, kPointsFollowPlate);
}

void CSeatPanel::Cleanup()
{
    if (m_Scene) m_Scene->ForgetSeat(this);
    m_Scene = nullptr;
    m_ScoreDisplay = nullptr;
    m_ReadyMark = m_PointsPicture = m_BankerMark = m_AutoPlayMark = m_OfflineMark = nullptr;
    m_Fireworks = nullptr;
}

// ---- the plate --------------------------------------------------------------------------------

void CSeatPanel::Setup(int32_t chair, int32_t viewSeat, const char* name, int32_t width, int32_t height)
{
    m_Chair = chair;
    m_ViewSeat = viewSeat;
    m_Angle = viewSeat == 0 ? 270.0 : (viewSeat == 2 ? 90.0 : 0.0);
    CanvasItem* plate = Plate();
    if (!plate) return;
    plate->SetAngle(m_Angle);
    plate->Resize(width, height);
    plate->SetSize(width, height);
    m_Name = name ? name : "";
    // The name is fitted into the plate's box, from the left margin a short name leaves.
    const int32_t length = static_cast<int32_t>(m_Name.size());
    const int32_t margin = length <= 16 ? (21 - length) * 4 : 0;
    char caption[64];
    std::snprintf(caption, sizeof caption, "%s", m_Name.c_str());
    TextStyle style = plate->Record() ? plate->Record()->style : TextStyle{};
    const CaptionOffset at = FitCaption(kPlateWidth, kPlateHeight, caption, &style, margin, 0, 16);
    // The fitted size, but set solid, bold and centred: spread over the plate with the fitted
    // pitch, a short name fell apart into single letters that a player could hardly read.
    const int32_t textWidth = style.charWidth * length / 2;
    m_TextX = std::max(kPlateTextInset, (kPlateWidth - textWidth) / 2);
    m_TextY = at.y;
    style.pitch = 0;
    style.weight = 700;
    style.leftMargin = m_TextX;
    if (plate->Record()) plate->Record()->style = style;
    RedrawNamePlate();
}

void CSeatPanel::SetPictures(const SeatPictures& p)
{
    m_PlateFrame = p.plate;
    auto make = [&](uint32_t image, const char* name) -> PictureItem* {
        PictureItem* item = CreatePicture(4, -100, -100, image, 0, 0, 0, 0, 0, name, kNoColour);
        if (item) item->SetZ(PanelZ() + 20);
        return item;
    };
    m_ReadyMark = make(p.readyImage, "准备");
    m_PointsPicture = make(p.pointsImage, "胡点");
    m_BankerMark = make(p.bankerImage, "庄");
    m_AutoPlayMark = make(p.idleImage, "茶杯");
    m_OfflineMark = make(p.offlineImage, "断线");
    if (m_ScoreDisplay) {
        DigitSetup setup;
        setup.strip = &p.pointsDigits;
        setup.digitCount = 10;
        // The number starts at its anchor, the sign just before it: a count that gains a digit
        // grows away from its label instead of under it.
        setup.flags = kDigitHideLeadingZeros | kDigitSignItem | kDigitLeftAligned;
        m_ScoreDisplay->Setup(setup);
        m_ScoreDisplay->AddSymbol(kMinusSymbol, "负号", p.minusSign);
        m_ScoreDisplay->AddSymbol(kPlusSymbol, "加号", p.plusSign);
        m_ScoreDisplay->AddSymbol(kUnitSymbol, "两", p.unit);
        m_ScoreDisplay->SetSymbolGaps(0, 0);
    }
    if (p.fireworksImage) {
        GraphicItem* item = CreateAnimation(4, -100, -100, p.fireworksImage, 0, 0, 0, "烟花");
        if (item && item->kind == kItemAnimation) {
            m_Fireworks = static_cast<AnimationItem*>(item);
            m_Fireworks->SetSize(100, 100);
            // One burst per gain: the animation hides itself at its end and waits to be played again.
            m_Fireworks->AddFlags(kPlayerHoldEnd | kPlayerEndCode);
            m_Fireworks->SetZ(PanelZ() + 30);
            if (m_ScoreDisplay && m_ScoreDisplay->GetAnchor()) {
                m_ScoreDisplay->GetAnchor()->AttachChild(m_Fireworks, 0x10000);
            }
        }
    }
}

void CSeatPanel::RedrawNamePlate()
{
    CanvasItem* plate = Plate();
    if (!plate) return;
    plate->Clear();
    plate->SetTextColour(m_NameColour);
    if (m_PlateFrame.imageId != 0) {
        plate->DrawImageAt(0, 0, m_PlateFrame, m_PlateFrame.width, m_PlateFrame.height, 0.0, 1.0, 0xFF00FF);
    } else if (m_FillColour != 0xFF00FF) {
        plate->SetBaseColour(m_FillColour);
        plate->Clear();
        plate->SetBaseColour(0xFF00FF);
    }
    if (m_BorderColour != 0xFF00FF) plate->DrawBorder(m_BorderColour);
    // A dark shadow a pixel down and right keeps the name clear of the plate's own colours.
    plate->SetTextColour(kNameShadow);
    plate->DrawText(m_TextX + 1, m_TextY + 1, m_Name.c_str());
    plate->SetTextColour(m_NameColour);
    plate->DrawText(m_TextX, m_TextY, m_Name.c_str());
    plate->Refresh();
    HideBankerMark();
}

// ---- marks ------------------------------------------------------------------------------------

SeatPoint CSeatPanel::GetMarkPosition() const
{
    const int32_t W = GetScreenWidth(), H = GetScreenHeight();
    const int32_t side = H <= 750 ? 177 : 4 * H / 10 - 123;
    switch (m_ViewSeat) {
    case 0: return SeatPoint{18, side};
    case 1: return SeatPoint{W / 2 - 125, 16};
    case 2: return SeatPoint{W - 17, side};
    default: return SeatPoint{W / 2 - 125, H - 16};
    }
}

void CSeatPanel::ShowReadyMark()
{
    if (!m_ReadyMark) return;
    // At the anchor the mark would lie under the hand shown at the round's end: the side seats'
    // stand above their plates, the top seat's beside its plate after its points.
    SeatPoint p = GetAnchor();
    if (m_ViewSeat == 3) p = SeatPoint{GetScreenWidth() / 2, GetScreenHeight() - 160};
    else if (m_ViewSeat == 0) p = SeatPoint{32, GetMarkPosition().y - 37};
    else if (m_ViewSeat == 2) p = SeatPoint{GetScreenWidth() - 32, GetMarkPosition().y - 37};
    else if (GraphicItem* plate = BoundItem()) {
        p = SeatPoint{plate->GetX() + kPointsNumberDx + kPointsNumberRoom + 4 + (m_ReadyMark->GetWidth() + 1) / 2,
                      plate->GetY()};
    }
    m_ReadyMark->MoveTo(p.x, p.y);
    m_ReadyMark->Show();
    m_ReadyMark->Refresh();
}

void CSeatPanel::HideReadyMark()
{
    if (!m_ReadyMark) return;
    m_ReadyMark->Hide();
    m_ReadyMark->Refresh();
}

void CSeatPanel::ShowBankerMark()
{
    if (!m_BankerMark) return;
    const SeatPoint b = GetMarkPosition();
    const int32_t wins = m_Scene && m_Scene->GetApp() ? m_Scene->GetApp()->GetBankerWinCount() : 0;
    ImageFrame frame{};
    if (wins != 0) {
        GetImageFrameByName(&frame, "中庄", 0);
        m_BankerMark->SetImageFrame(frame, kNoColour);
        m_BankerMark->SetSize(60, 30);
        m_BankerMark->MoveTo(m_ViewSeat == 0 ? b.x + 15 : b.x - 15, b.y);
    } else {
        GetImageFrameByName(&frame, "庄", 0);
        m_BankerMark->SetImageFrame(frame, kNoColour);
        m_BankerMark->SetSize(35, 30);
        m_BankerMark->MoveTo(b.x, b.y);
    }
    m_BankerMark->SetAlpha(0.0);
    m_BankerMark->Show();
    m_BankerMark->Refresh();
    ApplyFade(m_BankerMark, 0.02, 1.0, 0, 0, 0, nullptr, 0, 0);
}

void CSeatPanel::HideBankerMark()
{
    if (!m_BankerMark) return;
    m_BankerMark->Hide();
    m_BankerMark->Refresh();
}

void CSeatPanel::PlaceMark(PictureItem* mark, int32_t raise, int32_t show)
{
    if (!mark || !m_core) return;
    m_core->StopItemApplies(mark->GetId(), 7, 1);
    if (!show) {
        mark->Hide();
        mark->Refresh();
        return;
    }
    int32_t a = raise;
    const int32_t deals = m_Scene && m_Scene->GetApp() ? m_Scene->GetApp()->GetBankerDealCount() : 0;
    if ((m_ViewSeat == 1 || m_ViewSeat == 3) && deals % 2 == 0) a += 25;
    const SeatPoint b = GetMarkPosition();
    if (m_ViewSeat == 0 || m_ViewSeat == 2) mark->MoveTo(b.x, b.y - a);
    else mark->MoveTo(b.x - a, b.y);
    mark->Show();
    mark->Refresh();
    ApplyPlayFrames(mark, 0, -1, 0, 0, 0, nullptr, 0);
}

void CSeatPanel::SetOfflineMark(int32_t show)
{
    PlaceMark(m_OfflineMark, 80, show);
}
void CSeatPanel::SetAutoPlayMark(int32_t show)
{
    PlaceMark(m_AutoPlayMark, 40, show);
}

// ---- voices -----------------------------------------------------------------------------------

std::string CSeatPanel::VoiceFolderName(int32_t voiceFlag, int32_t language)
{
    std::string name;
    name += voiceFlag ? '1' : '0';
    name += language ? '0' : '1';
    return name + "\\";
}

void CSeatPanel::SetVoiceFolder(const char* path, int32_t voiceFlag)
{
    m_VoiceFolder = path ? path : "";
    m_VoiceFlag = voiceFlag;
}

void CSeatPanel::SetSoundBase(const char* path)
{
    m_SoundBase = path ? path : "";
}

void CSeatPanel::SwitchLanguage(int32_t language)
{
    m_VoiceFolder = m_SoundBase + VoiceFolderName(m_VoiceFlag, language);
    m_LanguageToggle = m_LanguageToggle ? 0 : 1;
}

void CSeatPanel::PlayVoice(const char* file)
{
    if (!file || !m_core) return;
    m_core->GetSoundPlayer()->PlaySoundFile((m_VoiceFolder + file).c_str());
}

void CSeatPanel::SayCard(int32_t cardId)
{
    const int32_t index = CardIndexOf(cardId);
    if (index == 0) {
        WriteGameLog("报牌错误:牌编号%d", cardId);
        return;
    }
    char file[16];
    std::snprintf(file, sizeof file, "%d.wav", index);
    PlayVoice(file);
}

// ---- points -----------------------------------------------------------------------------------

// The points beside the plate: the label "胡点" first, then the number with its sign. On the top
// and bottom seats they follow the plate to the right; on the side seats, whose plates stand at
// the screen's edges, they stand below the plate, turned to be read, within the screen.
void CSeatPanel::PlacePoints()
{
    GraphicItem* plate = BoundItem();
    if (!m_ScoreDisplay || !plate) return;
    const int32_t px = plate->GetX(), py = plate->GetY();
    SeatPoint label{px + kPointsLabelDx, py}, number{px + kPointsNumberDx, py};
    if (m_ViewSeat == 0) {
        label = SeatPoint{px + 16, py + 118};
        number = SeatPoint{px + 8, py + 145};
    } else if (m_ViewSeat == 2) {
        label = SeatPoint{px - 16, py + 118};
        number = SeatPoint{px - 30, py + 145};
    }
    m_ScoreDisplay->SetAngle(0.0);
    m_ScoreDisplay->MoveTo(number.x, number.y);
    if (m_PointsPicture) {
        m_PointsPicture->MoveTo(label.x, label.y);
        m_PointsPicture->Refresh();
    }
}

void CSeatPanel::AddScore(int32_t delta)
{
    m_Score += delta;
    if (!m_ScoreDisplay || !m_core) return;
    PlacePoints();
    GraphicItem* anchor = m_ScoreDisplay->GetAnchor();
    if (!anchor) return;
    // Whenever the points change they are shown, beside their label.
    m_ScoreDisplay->Show();
    if (m_PointsPicture) {
        m_PointsPicture->Show();
        m_PointsPicture->Refresh();
    }
    m_core->StopItemApplies(anchor->GetId(), 3, 1);
    if (m_Score < 0) m_ScoreDisplay->ShowSign(kMinusSymbol);
    else if (m_Score > 0) m_ScoreDisplay->ShowSign(kPlusSymbol);
    else m_ScoreDisplay->HideSign();
    m_ScoreDisplay->CountTo(m_Score < 0 ? -m_Score : m_Score, 1, 80, 0, nullptr, 0);
    if (delta >= 1) {
        if (m_Fireworks) {
            m_Fireworks->MoveTo(anchor->GetX(), anchor->GetY());
            m_Fireworks->SetAngle(0.0);
            m_Fireworks->Play();
            m_Fireworks->Show();
            m_Fireworks->Refresh();
        }
        m_core->GetSoundPlayer()->PlaySound("胡点.wav");
    }
}

void CSeatPanel::ShowScoreDisplay()
{
    if (m_ScoreDisplay) m_ScoreDisplay->Show();
    AddScore(0);
    if (m_PointsPicture) {
        m_PointsPicture->Show();
        m_PointsPicture->Refresh();
    }
}

void CSeatPanel::HideScoreDisplay()
{
    if (m_ScoreDisplay) m_ScoreDisplay->Hide();
    if (m_PointsPicture) {
        m_PointsPicture->Hide();
        m_PointsPicture->Refresh();
    }
}

void CSeatPanel::ResetScore()
{
    if (!m_ScoreDisplay || !m_core) return;
    PlacePoints();
    if (GraphicItem* anchor = m_ScoreDisplay->GetAnchor()) {
        m_core->StopItemApplies(anchor->GetId(), 3, 1);
        if (m_Fireworks) {
            m_Fireworks->MoveTo(anchor->GetX(), anchor->GetY());
            m_Fireworks->Refresh();
        }
    }
    m_ScoreDisplay->SetValue(0);
    m_ScoreDisplay->HideSign();
    m_ScoreDisplay->HideUnit();
    m_Score = 0;
    // A new round starts without points: neither the number nor its label is shown.
    HideScoreDisplay();
}
