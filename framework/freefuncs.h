// Free functions of the framework shared by many parts: text trimming and splitting, wealth
// titles, colour texts, numbers, web addresses, the channel file's paths and design-unit scaling.
// The Win32-bound ones (sounds, bitmaps, fonts, windows, the channel file itself) are declared in
// framework/win32/freefuncs_win32.h.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Decimal number at the start of the text, read as the standard text-to-integer conversion reads
// it (blanks and tabs, then a sign, allowed; non-digits end it; no digits give 0), clamped to 32
// bits.
int32_t LeadingNumber(const char* text);

// Removes trailing, then leading blanks (' ' only) in place and returns the text (null for null).
char* TrimBlanks(char* text);

// Splits the text in place at each '|' (a '|' that is the second byte of a GBK double-byte
// character is part of that character): each field ends at the next '|', which becomes a zero, or
// at the end of the text. Stops after the field that ends the text (rest = null) or when maxCount
// fields have been taken at a '|' (rest = the text behind that '|'). Returns the field count; an
// empty text is one empty field; a null text or a maxCount of 0 or less gives 0 (rest = null).
// `rest` may be null.
int SplitByBar(char* text, char** fields, int maxCount, char** rest);

// The title of an amount of silver ("负债" below 0 ... "世界首富" from 26214400).
const char* WealthTitleOf(int64_t amount);
// Copies the title into `out` (kWealthTitleSize bytes hold every title).
constexpr size_t kWealthTitleSize = 16;
void GetWealthTitle(int64_t amount, char* out, size_t outSize = kWealthTitleSize);

// "r g b" as a colour word red + green * 256 + blue * 65536, each part cut to 8 bits; a missing
// part repeats the last number ("255" is white); an empty or all-blank text gives the default.
uint32_t ParseRgbText(const char* text, uint32_t defaultColour);

// Decimal text of the value.
std::string IntToText(int value);

// Puts "http://" in front unless the address begins with "http://" or "https://" (case ignored).
void EnsureHttpPrefix(std::string& address);

// value * dpi / 96, truncated (dpi of 0 or less leaves the value).
int ScaleForDpi(int value, int dpi);

// Channel file beside the system folder: <system folder>\brnq.ini.
std::string ChannelFilePath(const char* systemFolder);
// Drive and folder, with its trailing backslash, of the hall's executable path; empty for an
// empty path.
std::string HallDirFromExePath(const char* exePath);
// The advert pane's host list file for a hall folder (relative when the folder is empty).
std::string AdvertDomainFileFor(const std::string& hallDir);
