// Base64 (RFC 4648 alphabet, "=" padding) as the proxy socket uses it for HTTP credentials.
#pragma once
#include <string>

class CBase64Coder {
public:
    CBase64Coder();
    // Text form: after the first 72 characters (an input of 54 bytes or more) a CR LF follows.
    int EncodeToText(const std::string& bytes, std::string& text);
    // Plain form, without line breaks.
    int Encode(const std::string& bytes, std::string& out);
    // 1 for data ended by "="; 0 for data that ends right after a complete group (output kept),
    // and 0 with the output emptied for an invalid character or data that ends inside a group.
    int DecodeText(const std::string& text, std::string& bytes);
    int Decode(const std::string& in, std::string& bytes);
    void BuildDecodeTable();

private:
    unsigned char m_decode[256];
    bool m_tableBuilt;
};
