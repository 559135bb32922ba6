// The web views' navigation filter without the browser: which host an address really names, the
// look-ups of that host in the allowed-host list, and the list file's enciphered 64-byte records.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// What an address names, as far as the filter cares.
enum class UrlKind {
    Refused,  // unusable for the filter: no scheme, a scheme we do not open, or a broken authority
    Script,   // a "javascript:" address (allowed without the list)
    Web,      // an http or https address with a usable host
};

struct ParsedUrl {
    UrlKind kind = UrlKind::Refused;
    // Lower-case host name, with ":port" when the address names a port.
    std::string host;
};

// Reads the scheme and authority the way a browser does: leading blanks and control characters
// make the address unusable, the scheme ends at its ':', the slashes (or backslashes) after an
// http or https scheme are skipped, the authority ends at '/', '\', '?', '#' or the end, user
// information before the last '@' is dropped, and the host must be a plain name of letters, digits,
// '-', '_' and '.' with no empty label. Anything that does not read cleanly is refused.
ParsedUrl ParseUrlForFilter(const char* address);

// The three look-ups of a host text in the list (exact, case-sensitive; the list is lower case):
// the host itself; the text after its first '.' (no '.' at all: refused); the last two labels.
bool IsHostInList(const std::string& host, const std::vector<std::string>& list);

// Size of one record of the host list file and the longest host text one can hold.
constexpr size_t kHostListRecordSize = 64;
constexpr size_t kHostListKeySize = 16;

// Deciphers one 64-byte record (AES-128, each 16-byte block on its own) and returns its host text
// in lower case: the bytes up to the first zero, never more than the record. False when the key
// cannot be used.
bool DecodeHostListRecord(const uint8_t key[kHostListKeySize], const uint8_t record[kHostListRecordSize],
                          std::string* host);
// Appends the hosts of a whole file image: one per complete record; a trailing part-record is
// ignored. Returns the number of records read.
size_t DecodeHostList(const uint8_t key[kHostListKeySize], const uint8_t* data, size_t size,
                      std::vector<std::string>& list);
// Enciphers one host text into a record (what the platform's tool writes; used by the tests and
// the stand-in hall). False for a text of 64 bytes or more or an unusable key.
bool EncodeHostListRecord(const uint8_t key[kHostListKeySize], const std::string& host,
                          uint8_t record[kHostListRecordSize]);

// The platform's list key, put together byte by byte into the caller's buffer each time it is
// needed (it is never held whole in the program's data). The setting [SECURITY] HostListKey of
// dovi.ini, 32 hexadecimal digits, takes its place when it is given.
void BuildDefaultHostListKey(uint8_t key[kHostListKeySize]);
