// What the game's panes take from outside, chosen by the first byte: a round-end record onto the
// score board (after the rows of a player record), the hall's player record into the detail
// dialog's texts, the chat's texts into the bubble, and the file links of a chat line with the
// folder test. Each result is checked against what the reader promises.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "game/gamechat.h"
#include "game/playerdetail.h"
#include "game/scoreboard.h"
#include "zel/zelutil.h"

namespace {

void Expect(bool ok)
{
    if (!ok) abort();
}

void FuzzScoreBoard(const uint8_t* data, size_t size)
{
    GameUserInfo users[4] = {};
    for (int c = 0; c < 4; ++c) {
        users[c].userId = 10 + c;
        users[c].chair = c;
        users[c].name[0] = 'p';
    }
    // The first record's chairs come from the input: a chair outside the table gets no amounts.
    if (size >= 4) memcpy(&users[0].chair, data, 4);
    ScoreBoardModel m;
    m.ResetPlayerRows(users, 4);
    std::vector<uint8_t> record(data, data + size);
    const bool shown = m.AddRoundResult(1, record.data(), record.size());
    Expect(shown == (record.size() >= kRoundAmountsEnd));
    for (const auto& row : m.rows) Expect(row.rounds.size() == m.roundColumns.size());
    m.AddRoundResult(2, record.data(), record.size());
    m.RemovePlayerRow(11);
    Expect(m.roundColumns.empty() && m.rows.size() == 3);
}

void FuzzDetails(const uint8_t* data, size_t size)
{
    GameUserInfo u;
    memset(&u, 0, sizeof u);
    memcpy(&u, data, size < sizeof u ? size : sizeof u);
    const PlayerDetailTexts t = PlayerDetailTextsOf(u, "w");
    Expect(t.name.size() <= sizeof u.name && t.level.size() <= sizeof u.levelText);
    Expect(!t.winRate.empty() && !t.disconnectRate.empty());
}

void FuzzChat(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string bubble = ChatBubbleText(text);
    Expect(bubble.size() < kChatBubbleTextField);
    uint8_t record[kChatBubbleRecordSize];
    BuildChatBubbleRecord(record, 1, bubble);
    Expect(record[kChatBubbleTextOffset + kChatBubbleTextField - 1] == 0);
    for (const std::string& link : FileLinksOf(text)) {
        Expect(IsFileLink(link) || link.size() == 8);
        if (!FileLinkInFolder(link, "C:\\dovi\\temp\\")) continue;
        // Nothing in the folder can step out of it.
        size_t start = 0;
        for (size_t i = 0; i <= link.size(); ++i) {
            if (i + 1 < link.size() && IsGbkLead(static_cast<unsigned char>(link[i]))) {
                ++i;  // a character's second byte is never a separator
                continue;
            }
            if (i < link.size() && link[i] != '/' && link[i] != '\\') continue;
            Expect(link.compare(start, i - start, "..") != 0 || i - start != 2);
            start = i + 1;
        }
    }
    (void)ClassifyChatCommand(text);
    (void)ViewCardsPermissionLine(text, true, text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    switch (data[0] % 3) {
    case 0: FuzzScoreBoard(data + 1, size - 1); break;
    case 1: FuzzDetails(data + 1, size - 1); break;
    default: FuzzChat(data + 1, size - 1); break;
    }
    return 0;
}
