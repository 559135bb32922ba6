// What the table scene needs of the game application: the command line's facts about this
// client, the players at the table, the game settings, the data store's few values that the
// scene's start-up, plates and marks read, and the sound setting; for the round's play the whole
// data store, the game's requests, the chat, the application's sounds, the table view's timers
// and the main window. The game application implements it (on the framework's application base,
// its connection and its data store); tests implement it with fixed answers and the scripted
// game's replay. The scene never reaches the application any other way.
#pragma once

#include <cstdint>
#include <string>

struct GameUserInfo;
struct GameDataBlocks;
struct TableResultRecord;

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

    // ---- the round's play: the data store ----
    // The store's blocks as the server sends them (game/gamedata_layout.h); the scene reads the
    // table from them and writes the current chair (whenever it points the clock) and the
    // 中庄 count (cleared by a 不打 with a covered card).
    virtual GameDataBlocks* GetStoreBlocks() = 0;
    // A looker was allowed to see the watched player's cards (code 221160).
    virtual int32_t HasCardViewPermission() = 0;
    // The table's result record of the last round end (its first 560 bytes), zero before one.
    virtual const TableResultRecord* GetLastSettlement() = 0;
    // The player pane's score columns take the last settlement.
    virtual void ShowSettlementScores() = 0;
    // A player left and the game ended: the start control is not offered again.
    virtual int32_t IsTableClosed() = 0;
    // The framework's table clock runs (the table is not to be cleared meanwhile).
    virtual int32_t IsTableClockRunning() = 0;
    // The table clock marks a game under way at the table: a dealt round starts it, the round's
    // end stops it (a connection lost meanwhile is reported to the hall as lost in a game).
    virtual void StartTableClock() = 0;
    virtual void StopTableClock() = 0;
    // The table is out of step with the server: the state is fetched again and the scene
    // rebuilds it (announce: the chat says the user rejoined).
    virtual void ResyncGame(int32_t announce) = 0;

    // ---- the round's play: the game's requests ----
    // Each sender builds its record (game/gamerequests.h) and sends it; the text of a failure
    // lands in `error`. Results: the reply's result code or 10100 when the request could not be
    // made, or 1 / 0 where a sender only says whether it went out.
    // 221080 for the own chair (actorChair = own) or on behalf of actorChair (no card).
    virtual int32_t RequestDiscard(std::string& error, const int32_t* cards, int32_t count) = 0;
    virtual int32_t PostDiscardFor(std::string& error, int32_t actorChair) = 0;
    // 229000 for the own chair (1 on result 10), or on behalf of actorChair without a reply.
    virtual int32_t RequestTurnPass(std::string& error) = 0;
    virtual int32_t PostTurnPassFor(std::string& error, int32_t actorChair) = 0;
    // 229005, no reply: the card in play and its chair.
    virtual int32_t PostPass(std::string& error, int32_t fromChair, int32_t card) = 0;
    // 229025 and 229030: *result the result code or 10100; 1 when the claim is taken (10 or
    // 210050). The chi's nine ids: its combination with the card in play, then up to two groups.
    virtual int32_t RequestPeng(std::string& error, int32_t* result, int32_t fromChair, int32_t card,
                                const int32_t own[2]) = 0;
    virtual int32_t RequestChi(std::string& error, int32_t* result, int32_t fromChair, int32_t card,
                               const int32_t groups[9]) = 0;
    // 229045, the four-card claim: 1 only on result 10.
    virtual int32_t RequestPao(std::string& error, int32_t* result, int32_t fromChair, int32_t card,
                               const int32_t own[3]) = 0;
    // 229080: the result code, or 10100.
    virtual int32_t RequestHu(std::string& error, int32_t chair, int32_t card, int32_t value) = 0;
    // 221050 (a looker's request to see the cards), no reply: 1 when sent.
    virtual int32_t PostViewCardsRequest() = 0;
    // 229500 to one chair (the scene uses -2) and 229510 to the table: the result code (0 for a
    // signal sent without waiting), or 10100.
    virtual int32_t SendSceneSignalToChair(int32_t target, int32_t subCode, int32_t length, const void* data,
                                           int32_t wait) = 0;
    virtual int32_t SendSceneSignalToAll(int32_t subCode, int32_t length, const void* data, int32_t wait) = 0;
    // 201160 (the framework's start request, no reply): 1 when sent.
    virtual int32_t SendStartGame(std::string& error) = 0;

    // ---- the round's play: chat, sounds, windows ----
    virtual void AppendChatText(const char* text) = 0;
    // A line with a link, as the chat view's linked text (the screenshot's folder).
    virtual void AppendLinkedChatText(const char* text) = 0;
    virtual void ClearChat() = 0;
    // The user watches (true for a looker-on of the table; chat lines of lookers get no bubble).
    virtual int32_t IsLookerUser(int32_t userId) = 0;
    virtual int32_t GetOwnUserId() = 0;
    // The executable's wave sound, only while sound effects are on.
    virtual void PlayGameSound(int32_t soundId, int32_t flags) = 0;
    // Window timers on the table view's window (setting an id again restarts it); they come back
    // through the engine's OnTimer.
    virtual void SetTableTimer(uint32_t id, uint32_t ms) = 0;
    virtual void KillTableTimer(uint32_t id) = 0;
    // The main window's caption flashes once when it is not the foreground window.
    virtual void FlashMainWindow() = 0;
    virtual void BringMainWindowToFront() = 0;
    // The framework's modeless box with the captions "确定" and "取消" and a count-down; its
    // closing ends the program.
    virtual void ShowClosingBox(const char* text, int32_t seconds) = 0;
    // The server says the connection was broken: the exit report to the hall, the system box
    // "网络连接中断，请重新登录大厅", then the main window goes.
    virtual void EndAfterBrokenConnection() = 0;
    // The desktop as a JPEG of quality 75; true when the file was written.
    virtual bool SaveDesktopJpeg(const std::string& path) = 0;
    // The local time: year, month, day, hour, minute, second.
    virtual void GetLocalTime(int32_t out[6]) = 0;
    // The program's name ("dovi").
    virtual std::string GetProgramName() = 0;
};
