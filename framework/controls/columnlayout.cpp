#include "framework/controls/columnlayout.h"

#include "framework/freefuncs.h"

std::vector<ColumnEntry> ParseColumnLayout(const std::string& layout)
{
    std::vector<char> copy(layout.begin(), layout.end());
    copy.push_back('\0');
    std::vector<char*> fields(kColumnLayoutMaxFields);
    int count = SplitByBar(copy.data(), fields.data(), kColumnLayoutMaxFields, nullptr);
    std::vector<ColumnEntry> columns;
    for (int i = 0; i + 2 < count; i += 3)
        columns.push_back({fields[i], LeadingNumber(fields[i + 1]), LeadingNumber(fields[i + 2])});
    return columns;
}

int FindColumnInLayout(const std::string& layout, const char* name, TitleCompare compare)
{
    if (!name || !compare) return -1;
    std::vector<ColumnEntry> columns = ParseColumnLayout(layout);
    for (size_t i = 0; i < columns.size(); ++i)
        if (compare(columns[i].title.c_str(), name) == 0) return static_cast<int>(i);
    return -1;
}
