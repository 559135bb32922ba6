// Every scripted case replayed at full speed against a stand-in client that sends each request the
// script expects as it expects it: the case is consistent (its kept words, stores and checks) and
// every notification it sends passes the client's readers of the game's records.
#include <gtest/gtest.h>

#include <dirent.h>

#include <string>
#include <vector>

#include "game/gamenotices.h"
#include "testbed/gamescript/replay.h"

namespace {

// What the client's readers say of a notification the script sent; "" when they take it.
std::string Refusal(int32_t code, const uint8_t* data, int32_t length)
{
    const GameNotifyRow* row = FindGameNotifyRow(code);
    if (!row) return "code " + std::to_string(code) + " is no game notification";
    if (length < row->minimum) return std::string(row->name) + ": record too short";
    const NoticeCheck check = CheckGameNotice(*row, RecordReader(data, static_cast<size_t>(length)));
    return check == NoticeCheck::Ok ? std::string() : std::string(row->name) + ": " + NoticeCheckText(check);
}

void Replay(const std::string& name)
{
    GameScript script;
    std::string error;
    ASSERT_TRUE(script.LoadFile(std::string(DOVI_GAME_CASES) + "/" + name, &error)) << error;
    std::vector<std::string> refused;
    ScriptReplay replay(
        script,
        [&refused](int32_t code, const uint8_t* data, int32_t length) {
            const std::string why = Refusal(code, data, length);
            if (!why.empty()) refused.push_back(why);
        },
        false);
    replay.Start();
    for (int guard = 0; guard < 100000 && !replay.Player().IsDone(); ++guard) {
        const ScriptStep* step = replay.Player().CurrentStep();
        if (step && step->op == ScriptStep::Op::Expect) {
            std::vector<uint8_t> request;
            ASSERT_TRUE(ComposeScriptRequest(step->code, step->checks, &request, &error)) << name << ": " << error;
            replay.Request(step->code, step->wants != 0, request.data(), static_cast<int32_t>(request.size()), nullptr);
        } else {
            replay.Advance(50);
        }
    }
    EXPECT_TRUE(replay.Player().IsDone()) << name;
    EXPECT_EQ(replay.Player().Failures(), 0) << name;
    for (const std::string& line : replay.LogLines())
        EXPECT_EQ(line.find("FAILED"), std::string::npos) << name << ": " << line;
    for (const std::string& why : refused) ADD_FAILURE() << name << ": " << why;
    EXPECT_GT(replay.Notifications(), 0) << name;
}

TEST(GameReplay, EveryCasePlaysThroughWithTheRequestsItExpects)
{
    DIR* dir = opendir(DOVI_GAME_CASES);
    ASSERT_NE(dir, nullptr);
    std::vector<std::string> names;
    while (dirent* e = readdir(dir)) {
        const std::string n = e->d_name;
        if (n.size() > 6 && n.compare(n.size() - 6, 6, ".round") == 0) names.push_back(n);
    }
    closedir(dir);
    EXPECT_GE(names.size(), 8u);
    for (const std::string& n : names) Replay(n);
}

TEST(GameReplay, AnswersComeInsideTheRequest)
{
    GameScript script;
    std::string error;
    ASSERT_TRUE(script.Parse("store t\nflags=1\nend\nexpect 221080 reply=10020\nexpect 201140 store=t\n"
                             "expect 229080\n",
                             &error))
        << error;
    ScriptReplay replay(script, nullptr, true);
    replay.Start();
    std::vector<uint8_t> reply;
    const uint8_t header[16] = {};
    EXPECT_EQ(replay.Request(221080, true, header, 16, &reply), 10020);
    EXPECT_EQ(replay.Request(201140, true, header, 16, &reply), 10);
    EXPECT_EQ(reply.size(), 4916u);
    // A request without reply gets none; one the script does not await now is answered 10 at once.
    EXPECT_EQ(replay.Request(229005, false, header, 16, &reply), 0);
    EXPECT_EQ(replay.Request(229000, true, header, 16, &reply), 10);
    EXPECT_TRUE(replay.Logged("request 229000 answered 10 (not expected)"));
    EXPECT_EQ(replay.Request(229080, true, header, 16, &reply), 10);
    EXPECT_TRUE(replay.Player().IsDone());
}

}  // namespace
