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

std::vector<int32_t> FitColumnWidths(const std::vector<int32_t>& widths, const std::vector<int32_t>& minimums,
                                     int32_t available)
{
    const size_t n = widths.size();
    if (n < 2 || available <= 0) return widths;
    std::vector<int64_t> w(n), least(n);
    int64_t front = 0, frontLeast = 0;
    for (size_t i = 0; i < n; ++i) {
        w[i] = widths[i] > 0 ? widths[i] : 0;
        const int64_t m = i < minimums.size() && minimums[i] > 0 ? minimums[i] : 0;
        least[i] = m < w[i] ? m : w[i];
        if (i + 1 < n) front += w[i], frontLeast += least[i];
    }
    if (front <= available) return widths;
    std::vector<int32_t> fitted(n);
    const int64_t spare = available - frontLeast;
    int64_t used = 0;
    for (size_t i = 0; i < n; ++i) {
        const int64_t give = spare > 0 ? (w[i] - least[i]) * spare / (front - frontLeast) : 0;
        fitted[i] = static_cast<int32_t>(least[i] + give);
        if (i + 1 < n) used += fitted[i];
    }
    if (spare > 0) fitted[0] += static_cast<int32_t>(available - used);
    return fitted;
}
