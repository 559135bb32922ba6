// The list control's column specification text: "title|width|format|" triples, read from a copy
// of the text (at most 1024 fields, complete triples only).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

constexpr int kColumnSpecMaxFields = 1024;

struct ColumnSpecEntry {
    std::string title;
    int32_t width;
    int32_t format;  // the list view's column format: 0 left, 1 right, 2 centred
};

// The columns of the specification, in order.
std::vector<ColumnSpecEntry> ParseColumnSpec(const std::string& spec);

// Index of the first column whose title equals the name under the comparison (0 for equal), or
// -1. Only titles are compared.
using TitleCompare = int (*)(const char* a, const char* b);
int FindColumnInSpec(const std::string& spec, const char* name, TitleCompare compare);
