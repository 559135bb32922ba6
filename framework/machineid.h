// The machine id that identifies the computer in the enter, leave, chat and discard requests: up to
// 31 lower-case hexadecimal characters made from the Ethernet adapters' hardware addresses, or else
// the id kept in the channel file (brnq.ini [SYSTEM] UniqueID), or else a new one made from random
// bytes and written back there.
#pragma once
#include <cstdint>
#include <string>

constexpr int kMachineIdSize = 32;  // the id field, with its zero

// Where the id's parts come from; the Win32 build reads the system, tests give their own.
class MachineIdSource {
public:
    virtual ~MachineIdSource() = default;
    // The Ethernet addresses into a zeroed 128-byte buffer; their number, or -1 on failure.
    virtual int ReadAdapterAddresses(uint8_t* buffer) = 0;
    // The stored id (empty when there is none or the file cannot be read).
    virtual std::string ReadStoredId() = 0;
    // Writes a newly made id; false when it cannot be stored.
    virtual bool StoreId(const char* id) = 0;
    // Fills an empty 31-byte text with a new id; 1 when it did (MakeUniqueIdIfEmpty).
    virtual int MakeId(char* text);
};

// Builds the id into `id` (kMachineIdSize bytes): adapters first; otherwise the stored id, blanks
// trimmed, cut to 31 characters; when that is empty a new id, which is then stored. The result is
// empty only when no id could be made at all.
void BuildMachineUniqueId(MachineIdSource& source, char* id);
