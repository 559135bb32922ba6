/*
 * Walks the panes once, letting each take its ideal size from what remains, and folds space too
 * small to use into the pane before it.
 */
#include "framework/controls/splitterlayout.h"

#include <cstdint>

void LayoutRowCol(SplitterRowCol* info, int count, int32_t size, int32_t gap)
{
    if (!info || count <= 0) return;
    if (size < 0) size = 0;
    for (int i = 0; i < count - 1; ++i) {
        if (info[i].idealSize < info[i].minSize) info[i].idealSize = 0;
        info[i].curSize = info[i].idealSize;
    }
    // The largest value makes the last pane take the branch that uses up all that remains.
    info[count - 1].curSize = INT32_MAX;
    for (int i = 0; i < count; ++i) {
        SplitterRowCol& r = info[i];
        if (size == 0) {
            r.curSize = 0;
            continue;
        }
        if (size < r.minSize && i != 0) {
            // Too small to show: the space goes to the previous one.
            r.curSize = 0;
            // With a gap of 6 and 10 pixels left, the previous pane grows by 12, so 4 pixels of
            // the gap stay.
            info[i - 1].curSize += size + 2;
            size = 0;
        } else if (r.curSize == 0) {
            // Hidden by its ideal size.
        } else if (size < r.curSize) {
            r.curSize = size;
            size = 0;
        } else {
            size -= r.curSize;
        }
        if (i != count - 1) {
            if (size > gap) {
                size -= gap;
            } else {
                // No room for a neighbour: this pane takes the rest, less gap - 2 where it can.
                r.curSize += size;
                if (r.curSize > gap - 2) r.curSize -= gap - 2;
                size = 0;
            }
        }
    }
}

std::vector<int32_t> SplitterPanePositions(const SplitterRowCol* info, int count, int32_t origin, int32_t gap)
{
    std::vector<int32_t> at;
    int32_t p = origin;
    for (int i = 0; i < count; ++i) {
        at.push_back(p);
        p += info[i].curSize + gap;
    }
    return at;
}
