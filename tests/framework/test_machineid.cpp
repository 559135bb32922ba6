#include "framework/machineid.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Adapters, channel file and random bytes as the test sets them.
class FakeSource : public MachineIdSource {
public:
    int adapterResult = 0;
    std::vector<uint8_t> addresses;
    std::string stored;
    bool storeWorks = true;
    int storeCalls = 0;
    std::string lastStored;
    bool randomWorks = true;

    int ReadAdapterAddresses(uint8_t* buffer) override
    {
        if (!addresses.empty()) std::memcpy(buffer, addresses.data(), addresses.size());
        return adapterResult;
    }
    std::string ReadStoredId() override { return stored; }
    bool StoreId(const char* id) override
    {
        ++storeCalls;
        lastStored = id;
        if (storeWorks) stored = id;
        return storeWorks;
    }
    int MakeId(char* text) override
    {
        if (!randomWorks) return 0;
        if (text[0]) return 0;
        std::strcpy(text, "0123456789abcdef0123456789abcd");
        return 1;
    }
};

}  // namespace

TEST(MachineId, OneAdapterGivesItsAddressThenZeros)
{
    FakeSource s;
    s.adapterResult = 1;
    s.addresses = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e};
    s.stored = "ignored";
    char id[kMachineIdSize];
    BuildMachineUniqueId(s, id);
    EXPECT_STREQ(id, "001a2b3c4d5e0000000000000000000");
    EXPECT_EQ(std::strlen(id), 31u);
    EXPECT_EQ(s.storeCalls, 0);
}

TEST(MachineId, ThreeAdaptersEndInsideTheThird)
{
    FakeSource s;
    s.adapterResult = 3;
    s.addresses = {1, 2, 3, 4, 5, 6, 0xa1, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6};
    char id[kMachineIdSize];
    BuildMachineUniqueId(s, id);
    EXPECT_STREQ(id, "010203040506a1a2a3a4a5a6f1f2f3f");
}

TEST(MachineId, WithoutAdaptersTheStoredIdTrimmedAndCut)
{
    struct Case {
        int adapters;
        const char* stored;
        const char* want;
    } cases[] = {
        {0, "abc123", "abc123"},
        {-1, "  abc123  ", "abc123"},
        {0, "0123456789012345678901234567890123456789", "0123456789012345678901234567890"},
        // cut on a character boundary: 30 single bytes, then a double-byte character
        {0, "012345678901234567890123456789\xB1\xED", "012345678901234567890123456789"},
    };
    for (const Case& c : cases) {
        FakeSource s;
        s.adapterResult = c.adapters;
        s.stored = c.stored;
        char id[kMachineIdSize];
        BuildMachineUniqueId(s, id);
        EXPECT_STREQ(id, c.want) << c.stored;
        EXPECT_EQ(s.storeCalls, 0);
    }
}

TEST(MachineId, NothingStoredMakesAndStoresANewId)
{
    FakeSource s;
    s.adapterResult = 0;
    s.stored = "   ";
    char id[kMachineIdSize];
    BuildMachineUniqueId(s, id);
    EXPECT_STREQ(id, "0123456789abcdef0123456789abcd");
    EXPECT_EQ(s.storeCalls, 1);
    EXPECT_EQ(s.lastStored, id);

    // The next start finds it in the channel file.
    char again[kMachineIdSize];
    BuildMachineUniqueId(s, again);
    EXPECT_STREQ(again, id);
    EXPECT_EQ(s.storeCalls, 1);
}

TEST(MachineId, FailuresStillGiveADefinedResult)
{
    FakeSource unwritable;  // system folder not writable: the id is used, only not kept
    unwritable.storeWorks = false;
    char id[kMachineIdSize];
    BuildMachineUniqueId(unwritable, id);
    EXPECT_EQ(std::strlen(id), 30u);
    EXPECT_EQ(unwritable.storeCalls, 1);

    FakeSource noRandom;
    noRandom.randomWorks = false;
    BuildMachineUniqueId(noRandom, id);
    EXPECT_STREQ(id, "");
    EXPECT_EQ(noRandom.storeCalls, 0);  // an empty id is never written

    FakeSource real;  // the library's own random id
    struct Default : FakeSource {
        int MakeId(char* text) override { return MachineIdSource::MakeId(text); }
    } d;
    BuildMachineUniqueId(d, id);
    EXPECT_EQ(std::strlen(id), 30u);
    EXPECT_EQ(std::strspn(id, "0123456789abcdef"), 30u);
    BuildMachineUniqueId(real, nullptr);  // no buffer: nothing happens
}
