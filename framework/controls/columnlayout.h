// The list control's column layout text: "title|width|format|" triples, read from a copy
// of the text (at most 1024 fields, complete triples only).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

constexpr int kColumnLayoutMaxFields = 1024;

struct ColumnEntry {
    std::string title;
    int32_t width;
    int32_t format;  // the list view's column format: 0 left, 1 right, 2 centred
};

// The columns of the layout text, in order.
std::vector<ColumnEntry> ParseColumnLayout(const std::string& layout);

// Index of the first column whose title equals the name under the comparison (0 for equal), or
// -1. Only titles are compared.
using TitleCompare = int (*)(const char* a, const char* b);
int FindColumnInLayout(const std::string& layout, const char* name, TitleCompare compare);

// Widths for a list `available` pixels wide. Columns that fit together keep their widths. Wider,
// every column but the last gives up the same share of what it has above its minimum (what its
// title and cells need; none given counts as 0), so that together they fill the list exactly
// (what the rounding leaves goes to the first); when not even the minimums fit, the minimums are
// the widths. The last, narrowed alike, lies beyond the edge and is reached by scrolling: the
// last of the player list is the watched player, which a player's row leaves empty.
std::vector<int32_t> FitColumnWidths(const std::vector<int32_t>& widths, const std::vector<int32_t>& minimums,
                                     int32_t available);
