// The hall's enter data, a looker's arrival and the server's random-table block on arbitrary
// bytes: a block shorter than its records or with counts out of range changes nothing, every
// lookup afterwards stays inside the tables and every text it gives is bounded.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "framework/userinfo.h"
#include "zel/zelframe.h"

namespace {

void CheckTables(const GameUserTables& t)
{
    for (int chair = -1; chair <= kMaxPlayers; ++chair) {
        if (t.GetChairUserName(chair).size() > 31 || t.GetChairDisplayName(chair).size() > 31 + 15 + 2)
            std::abort();
        int32_t id = t.GetChairUserId(chair);
        if (id && (!t.FindUser(id) || t.GetUserName(id).size() > 31))
            std::abort();
    }
    for (int i = 0; i < kMaxLookers; ++i) {
        int32_t id = t.Looker(i).userId;
        if (id && !t.FindUser(id))
            std::abort();
        if (t.GetUserDisplayName(id).size() > 31 + 15 + 2)
            std::abort();
    }
    for (int level = -1; level <= kMaxLevelTexts; ++level)
        if (t.GetLevelText(level).size() > kLevelTextBlockSize)
            std::abort();
    if (t.RoomText(20).size() > 64 || t.RoomText(212).size() > 64)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 64 * 1024)
        return 0;
    // The first byte chooses the block kind; the block is a heap copy of exactly the rest, so that
    // the sanitizer sees any read past its end.
    uint8_t kind = data[0] % 3;
    std::vector<uint8_t> block(data + 1, data + size);
    std::unique_ptr<uint8_t[]> exact(new uint8_t[block.size() ? block.size() : 1]);
    if (!block.empty())
        memcpy(exact.get(), block.data(), block.size());
    const uint8_t* b = block.empty() ? nullptr : exact.get();

    std::unique_ptr<GameUserTables> t(new GameUserTables);
    t->SetLevelText(0, "seed");
    if (kind == 0) {
        bool loaded = false;
        int32_t own = block.size() >= 624 ? ZelGetInt(b + 620) : 1;
        bool match = t->ApplyEnterData(b, block.size(), own, 0, 0, &loaded);
        if (match && !loaded)
            std::abort();
        if (!loaded && (t->RoomInt(320) != 0 || t->GetLevelText(0) != "seed"))
            std::abort();
    } else if (kind == 1) {
        GameUserInfo* r = t->AddLooker(b, block.size());
        if (r && (block.size() < static_cast<size_t>(kUserRecordSize) || r != &t->Looker(0)))
            std::abort();
    } else {
        int32_t chair = 5, table = 9;
        int32_t own = block.size() >= 16 ? ZelGetInt(b + 12) : 0;
        bool ok = t->ApplyRandomTable(b, block.size(), own, &chair, &table);
        if (!ok && (chair != 5 || table != 9))
            std::abort();
        if (ok && (chair < 0 || chair >= kMaxPlayers) && chair != 5)
            std::abort();
    }
    CheckTables(*t);
    return 0;
}
