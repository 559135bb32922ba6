// The referee mode of the stand-in server over the wire: robots that connect as clients play the
// same games as the robots of the table without the wire, seed for seed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "testbed/server/referee/localtable.h"

namespace {

std::string Summary(const std::string& file)
{
    std::ifstream f(file);
    std::string line;
    std::getline(f, line);
    return line;
}

std::string Field(const std::string& summary, const std::string& name)
{
    std::istringstream s(summary);
    std::string word;
    while (s >> word)
        if (word == name && s >> word) return word;
    return std::string();
}

}  // namespace

TEST(RefereeWire, RobotsOverTheWirePlayTheGamesOfTheLocalTable)
{
    const char* server = std::getenv("DOVI_STANDIN_SERVER");
    ASSERT_NE(server, nullptr) << "the test is run with the server's path";
    const std::string summary = ::testing::TempDir() + "referee_wire_summary.txt";
    const std::string log = ::testing::TempDir() + "referee_wire.log";
    std::remove(summary.c_str());
    std::remove(log.c_str());
    const std::string command = std::string(server) + " --referee --robots 4 --games 12 --seed 21 --check --summary " +
                                summary + " --log " + log + " --max-seconds 60";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::string line = Summary(summary);
    EXPECT_EQ(Field(line, "games"), "12") << line;
    EXPECT_EQ(Field(line, "fault"), "none") << line;
    EXPECT_EQ(Field(line, "timeouts"), "0") << line;

    RefereeOptions o;
    o.seed = 21;
    o.games = 12;
    o.check = true;
    LocalTable local(o);
    ASSERT_TRUE(local.Run(2000000, true)) << local.GetFault();
    char digest[32];
    std::snprintf(digest, sizeof digest, "%016llx", static_cast<unsigned long long>(local.GetStats().digest));
    EXPECT_EQ(Field(line, "digest"), digest) << "the wire carried everything the robots needed";
}
