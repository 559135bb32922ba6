// The settings files of the rules classes (the developer deal file, the rules settings file), read
// and written in the private-profile format: "[section]" lines and "key=value" lines, section and
// key names matched without regard to case, blanks around names and values ignored.
//
// Portable, so that the rules behave the same in the client and in a native server. A missing
// file or key gives the default; writing creates the file, the section or the key as needed and
// keeps every other line as it was.
#pragma once

#include <cstdint>
#include <string>

// The integer under the key: an optional sign and decimal digits, read up to the first other
// character (0 when there is no digit); the default when the key is missing.
int32_t ReadProfileInt(const std::string& path, const char* section, const char* key,
                       int32_t defaultValue);
// The text under the key, cut to maxLength bytes (never inside a double-byte character).
std::string ReadProfileString(const std::string& path, const char* section, const char* key,
                              const char* defaultValue, size_t maxLength);
// The key's value in the text of a settings file; false when the section or the key is missing.
bool LookupProfileValue(const std::string& text, const char* section, const char* key,
                        std::string* value);
// A value read as ReadProfileInt reads it.
int32_t ParseProfileInt(const std::string& value);
// Writes the key's value; false when the file cannot be written.
bool WriteProfileString(const std::string& path, const char* section, const char* key,
                        const char* value);
