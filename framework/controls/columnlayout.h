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
