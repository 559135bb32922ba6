#include "framework/controls/columnspec.h"

#include "framework/freefuncs.h"

std::vector<ColumnSpecEntry> ParseColumnSpec(const std::string& spec)
{
    std::vector<char> copy(spec.begin(), spec.end());
    copy.push_back('\0');
    std::vector<char*> fields(kColumnSpecMaxFields);
    int count = SplitByBar(copy.data(), fields.data(), kColumnSpecMaxFields, nullptr);
    std::vector<ColumnSpecEntry> columns;
    for (int i = 0; i + 2 < count; i += 3)
        columns.push_back({fields[i], LeadingNumber(fields[i + 1]), LeadingNumber(fields[i + 2])});
    return columns;
}

int FindColumnInSpec(const std::string& spec, const char* name, TitleCompare compare)
{
    if (!name || !compare) return -1;
    std::vector<ColumnSpecEntry> columns = ParseColumnSpec(spec);
    for (size_t i = 0; i < columns.size(); ++i)
        if (compare(columns[i].title.c_str(), name) == 0) return static_cast<int>(i);
    return -1;
}
