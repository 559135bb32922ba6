// What the table scene needs of the game application: the command line's facts about this
// client, the players at the table, the game settings, the data store's few values that the
// scene's start-up, plates and marks read, and the sound setting. The game application implements
// it (on the framework's application base and its data store); tests implement it with fixed
// answers. The scene never reaches the application any other way.
#pragma once

#include <cstdint>
#include <string>

struct GameUserInfo;

class CSceneApp {
public:
    virtual ~CSceneApp() = default;

    // ---- this client (the command line and the start-up) ----
    // The display was below 601 pixels high at start: the logical screen is fixed.
    virtual int32_t IsSmallScreen() = 0;
    // This client watches a chair instead of playing.
    virtual int32_t IsLooker() = 0;
    // The chair this client plays, or watches.
    virtual int32_t GetChairNo() = 0;
    // The client entered a table where its game was running.
    virtual int32_t IsResumingGame() = 0;
    virtual int32_t IsAutoStartRoom() = 0;
    virtual int32_t IsRestarted() = 0;
    // The program's folder, ending in a backslash.
    virtual std::string GetExeDir() = 0;
    // The whole display's resolution (the scaling rule of a short window needs its aspect).
    virtual void GetDisplaySize(int32_t* width, int32_t* height) = 0;

    // ---- the table ----
    // The record of the player at a chair (0 to 7); null for any other chair.
    virtual const GameUserInfo* GetChairUser(int32_t chair) = 0;

    // ---- settings: section GAMESET of the program's settings file ----
    virtual int32_t ReadGameSetInt(const char* key, int32_t defaultValue) = 0;
    virtual void WriteGameSetInt(const char* key, int32_t value) = 0;
    // Mutes or unmutes the scene's sound player by the sound-effect setting.
    virtual void ApplySoundSetting() = 0;

    // ---- the data store ----
    // A round is running (bit 0 of the game flags).
    virtual int32_t IsRoundRunning() = 0;
    // The chair whose decision or discard it is.
    virtual int32_t GetCurrentChair() = 0;
    // The banker's deal count: its parity places the offline and auto-play marks.
    virtual int32_t GetBankerDealCount() = 0;
    // Consecutive wins of the banker's chair (the "中庄" count).
    virtual int32_t GetBankerWinCount() = 0;
    // A looker loses the permission to view the watched player's cards (each new round).
    virtual void ClearCardViewPermission() = 0;
};
