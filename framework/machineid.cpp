#include "framework/machineid.h"

#include <cstring>

#include "framework/freefuncs.h"
#include "zel/zelutil.h"

int MachineIdSource::MakeId(char* text)
{
    return MakeUniqueIdIfEmpty(text);
}

void BuildMachineUniqueId(MachineIdSource& source, char* id)
{
    if (!id) return;
    std::memset(id, 0, kMachineIdSize);
    uint8_t addresses[128];
    std::memset(addresses, 0, sizeof addresses);
    if (source.ReadAdapterAddresses(addresses) > 0) {
        std::string hex;
        BytesToHex(addresses, sizeof addresses, hex);
        std::memcpy(id, hex.data(), kMachineIdSize - 1);
    } else {
        std::string stored = source.ReadStoredId();
        size_t n = ZelGbkCutLength(stored.c_str(), std::strlen(stored.c_str()), kMachineIdSize - 1);
        std::memcpy(id, stored.data(), n);
    }
    TrimBlanks(id);
    if (id[0] == '\0' && source.MakeId(id) == 1) source.StoreId(id);
}
