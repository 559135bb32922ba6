// AES block cipher (128, 192 and 256-bit keys) with the ECB helpers of the encryption layer.
#pragma once
#include <cstdint>

// Builds the process-wide S-boxes and lookup tables (done by the first SetKey as well).
void BuildAesTables();

// The ECB helpers use the processor's AES instructions where it has them (chosen at run time);
// the table code is the fallback and the reference. Tests switch the instructions off to compare.
bool AesHardwareAvailable();
void SetAesHardwareAllowed(bool allowed);

class ZelAes {
public:
    ZelAes();
    virtual ~ZelAes();

    // Expands the key; bits 128, 192 or 256. Returns 1, or 0 for another size or no key.
    virtual int SetKey(const uint8_t* key, int32_t bits);
    virtual void EncryptBlock(const uint8_t in[16], uint8_t out[16]) const;
    virtual void DecryptBlock(const uint8_t in[16], uint8_t out[16]) const;

    // Output length of both ECB helpers: length - length % 16 + 16 (0 for a negative length).
    static int32_t EcbOutputLength(int32_t length);
    // Encrypts the whole blocks, then the tail (0..15 bytes) padded with zero bytes. With a null
    // output only the length is reported. Returns 1, or 0 without a key.
    int EncryptEcb(const uint8_t* in, int32_t length, uint8_t* out, int32_t* outLength) const;
    // Reports EcbOutputLength(length) and decrypts every whole block of the input into `out`,
    // writing exactly `length` bytes; a partial last block is not a valid payload and fails (0).
    int DecryptEcb(const uint8_t* in, int32_t length, uint8_t* out, int32_t* outLength) const;

    int32_t Rounds() const { return m_keyWords ? m_keyWords + 6 : 0; }

private:
    int32_t m_keyWords;      // 4, 6 or 8; 0 before SetKey
    uint32_t m_encKeys[60];  // encryption round keys
    uint32_t m_decKeys[60];  // equivalent inverse cipher round keys
    // The same in memory byte order, as the processor's instructions take them.
    uint8_t m_encBytes[240];
    uint8_t m_decBytes[240];
};
