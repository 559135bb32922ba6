// The skinned splitter's arithmetic: how the available size is shared out between the rows (or
// columns) and the bars, and where each pane stands.
#pragma once
#include <cstdint>
#include <vector>

struct SplitterRowCol {
    int32_t minSize;
    int32_t idealSize;
    int32_t curSize;
};

// Shares `size` out between `count` rows or columns with a bar of `gap` between neighbours; the
// last one takes what is left. A row or column below its minimum is hidden (current size 0).
void LayoutRowCol(SplitterRowCol* info, int count, int32_t size, int32_t gap);

// The start of each row or column from `origin`, each one's current size plus the gap on.
std::vector<int32_t> SplitterPanePositions(const SplitterRowCol* info, int count, int32_t origin, int32_t gap);
