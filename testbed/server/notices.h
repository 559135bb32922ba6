// Framework notifications of the stand-in server, by name: one record for every code of the
// client's dispatch table, built with the stand-in hall's table in mind (this user 1001 on chair
// 2 of table 3, the opponent 9001 "对手" on chair 3). A name with ":short" sends the record one
// byte shorter than what the client's handler needs.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct StandInNotice {
    int32_t code;
    std::vector<uint8_t> record;
};

// False for an unknown name.
bool BuildStandInNotice(const std::string& name, StandInNotice* out);
// Every name the server knows (for --help and the tests).
std::vector<std::string> StandInNoticeNames();
