// The report-style list of the panes: columns from one layout text of
// "name|width|format|" triples, rows found by their item data and columns by their title, the
// selection cleared, and single columns whose width cannot be dragged. Its header draws its items
// itself.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <string>

#include "framework/controls/win32/headerctrl.h"
#include "winlib/ctrls.h"

class CGameListCtrl : public CListCtrl {
public:
    CGameListCtrl();
    ~CGameListCtrl() override;

    void SetColumnSpec(const char* text);
    // Replaces every column by the columns of the layout text.
    void ApplyColumnSpec();
    // Inserts `count` report columns from three fields each: title, width, format.
    void InsertColumns(int count, char** fields);
    void DeleteAllColumns();
    // Index of the first column of the layout text whose title equals the name (letter case
    // ignored as the system compares), or -1.
    int FindColumnByName(const char* name);
    // Adds the bits to the extended style; returns the previous extended style.
    DWORD AddExtendedStyle(DWORD bits);
    // Clears the selected state of every row (focus and the other states stay); the row count.
    int DeselectAll();
    // The first row whose item data equals the value, or -1.
    int FindItemByData(uint32_t value);
    int IsColumnLocked(int column) const;

    void PreSubclassWindow() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    CGameHeaderCtrl m_wndHeader;
    std::string m_strColumnSpec;
    int32_t m_nColumnLock[256];

protected:
    // Header notifications: a locked column's divider does not start to move. True when handled.
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
    LRESULT OnCreate();
};
