#include "game/tableseats.h"

#include <cstring>

#include "game/scene/cardgamescene.h"
#include "game/scene/seatpanel.h"

namespace {
bool SeatsBuilt(const CCardGameScene* scene)
{
    if (!scene) return false;
    for (const CSeatPanel* seat : scene->m_Seats)
        if (!seat) return false;
    return true;
}
}  // namespace

bool SeatPlayer(CCardGameScene* scene, int32_t chair, const char* name)
{
    if (chair < 0 || chair >= 4 || !SeatsBuilt(scene)) return false;
    scene->m_Seats[chair]->Setup(chair, scene->ChairToViewSeat(chair), name ? name : "", kNamePlateWidth,
                                 kNamePlateHeight);
    scene->LayoutTable();
    return true;
}

bool SeatRandomTable(CCardGameScene* scene, const std::string& exeDir, const GameUserInfo players[4])
{
    if (!SeatsBuilt(scene)) return false;
    const std::string soundBase = exeDir + "sound\\";
    for (int32_t c = 0; c < 4; ++c) {
        const GameUserInfo& p = players[c];
        const std::string name(p.name, strnlen(p.name, sizeof p.name));
        CSeatPanel* seat = scene->m_Seats[c];
        seat->Setup(c, scene->ChairToViewSeat(c), name.c_str(), kNamePlateWidth, kNamePlateHeight);
        seat->SetSoundBase(soundBase.c_str());
        const std::string folder = soundBase + CSeatPanel::VoiceFolderName(p.voiceFlag, scene->m_Language);
        seat->SetVoiceFolder(folder.c_str(), p.voiceFlag);
    }
    scene->LayoutTable();
    return true;
}
