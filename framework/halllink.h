// Records between the client and the game hall: the message numbers, the copy-data types and
// their sizes, the cipher on the hall's blocks and the exit report.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Window messages to the hall window.
constexpr uint32_t kHallMsgFrameReady = 0x9105;    // wParam frame, lParam table number
constexpr uint32_t kHallMsgPassValue = 0x9107;     // wParam frame, lParam value of 211025
constexpr uint32_t kHallMsgAskPlayer = 0x9108;     // wParam frame, lParam user id
constexpr uint32_t kHallMsgSignQuery = 0x910C;     // wParam wait dialog, lParam query block
constexpr uint32_t kHallSendTimeoutMs = 5000;

// Copy-data types from the hall (every block AES-128-ECB under the hall key).
enum : uint32_t {
    kHallDataEnter = 1,
    kHallDataLooker = 4,
    kHallDataPlayerLeft = 6,
    kHallDataGame7 = 7,
    kHallDataGame13 = 13,
    kHallDataSignAnswer = 14,
};
// Copy-data types of the exit report (to the hall, not encrypted).
constexpr uint32_t kExitReportNormal = 2;
constexpr uint32_t kExitReportInGame = 5;
constexpr int kExitReportInts = 47;
// Largest hall block handled (copy-data over about 2 MB does not arrive anyway).
constexpr size_t kHallBlockLimit = 4 * 1024 * 1024;

// Smallest block of each type (before the records a block announces); 0 for an unknown type.
size_t HallBlockMinimum(uint32_t type);

// Decrypts a hall block (AES-128, ECB, block by block). False, with nothing produced, when the
// length is not a positive multiple of 16, is below the type's minimum, or the key is unusable.
bool DecryptHallBlock(const uint8_t key[16], uint32_t type, const void* data, size_t length,
                      std::vector<uint8_t>& plain);
// The hall's side: encrypts whole blocks (the length is padded with zeros to a multiple of 16).
bool EncryptHallBlock(const uint8_t key[16], const void* data, size_t length, std::vector<uint8_t>& cipher);

struct ExitReportValues {
    int32_t frameWnd, userId, tableNo, chair, requiredMajor, looker, inGame, gameId, requiredMinor;
};
// The 47 ints of the report and its copy-data type.
uint32_t BuildExitReport(const ExitReportValues& values, int32_t report[kExitReportInts]);

// Sign queries to the hall (0x910C) and their answers (copy-data type 14).
constexpr size_t kSignQuerySize = 280;     // 0 user id, 4 event, 8 answer text (272 bytes)
constexpr size_t kSignAnswerMinimum = 272;  // 0 user id, 8 answer text, 268 query reference
constexpr size_t kSignAnswerTextMax = 255;  // characters of the answer kept
constexpr uint32_t kSignWaitMs = 6000;

// A decrypted sign answer: the user it is for, the query block it answers and its text (at most
// kSignAnswerTextMax bytes, up to its first zero). False when the block is shorter than its record.
struct SignAnswer {
    int32_t userId = 0;
    uint32_t queryReference = 0;
    std::string text;
};
bool ReadSignAnswer(const uint8_t* block, size_t length, SignAnswer* answer);

// A 16-byte key from 32 hexadecimal digits (blanks around ignored); false leaves the key alone.
bool ParseKeyHex(const char* text, uint8_t key[16]);

// Defaults of the two keys (each a setting of dovi.ini, [SECURITY] HallKey and PacketKey).
extern const uint8_t kDefaultHallKey[16];
extern const uint8_t kDefaultPacketKey[16];
