#include "zel/zelbase64.h"

namespace {
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const unsigned char kInvalid = 255;
const unsigned char kSkip = 254;

void EncodeGroups(const std::string& bytes, std::string& out, bool lineBreaks)
{
    out.clear();
    size_t count = 0;
    size_t i = 0;
    const size_t n = bytes.size();
    for (; i + 3 <= n; i += 3) {
        const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                           (static_cast<unsigned char>(bytes[i + 1]) << 8) | static_cast<unsigned char>(bytes[i + 2]);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
        count += 4;
        if (lineBreaks && count % 72 == 0) {
            out += "\r\n";
            count += 2;
        }
    }
    if (n - i == 1) {
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += "==";
    } else if (n - i == 2) {
        const unsigned v =
            (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += '=';
    }
}
}  // namespace

CBase64Coder::CBase64Coder() : m_tableBuilt(false) {}

int CBase64Coder::EncodeToText(const std::string& bytes, std::string& text)
{
    EncodeGroups(bytes, text, true);
    return 1;
}

int CBase64Coder::Encode(const std::string& bytes, std::string& out)
{
    EncodeGroups(bytes, out, false);
    return 1;
}

void CBase64Coder::BuildDecodeTable()
{
    for (int i = 0; i < 256; ++i) m_decode[i] = kInvalid;
    for (int i = 0; i < 64; ++i) m_decode[static_cast<unsigned char>(kAlphabet[i])] = static_cast<unsigned char>(i);
    m_decode[static_cast<unsigned char>('\t')] = kSkip;
    m_decode[static_cast<unsigned char>('\n')] = kSkip;
    m_decode[static_cast<unsigned char>('\r')] = kSkip;
    m_decode[static_cast<unsigned char>(' ')] = kSkip;
    m_tableBuilt = true;
}

int CBase64Coder::Decode(const std::string& in, std::string& bytes)
{
    if (!m_tableBuilt) BuildDecodeTable();
    bytes.clear();
    unsigned char group[4];
    int filled = 0;
    bool inGroup = false;  // a skipped character after a complete group also opens one
    for (size_t i = 0; i < in.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(in[i]);
        if (c == '=' && (filled == 0 || filled == 2 || filled == 3)) {
            if (filled == 2) bytes += static_cast<char>((group[0] << 2) | (group[1] >> 4));
            else if (filled == 3) {
                bytes += static_cast<char>((group[0] << 2) | (group[1] >> 4));
                bytes += static_cast<char>(((group[1] & 15) << 4) | (group[2] >> 2));
            }
            return 1;
        }
        const unsigned char v = m_decode[c];
        if (v == kSkip) {
            inGroup = true;
            continue;
        }
        if (v == kInvalid) {
            bytes.clear();
            return 0;
        }
        group[filled++] = v;
        inGroup = true;
        if (filled == 4) {
            bytes += static_cast<char>((group[0] << 2) | (group[1] >> 4));
            bytes += static_cast<char>(((group[1] & 15) << 4) | (group[2] >> 2));
            bytes += static_cast<char>(((group[2] & 3) << 6) | group[3]);
            filled = 0;
            inGroup = false;
        }
    }
    if (inGroup) bytes.clear();
    return 0;
}

int CBase64Coder::DecodeText(const std::string& text, std::string& bytes)
{
    return Decode(text, bytes);
}
