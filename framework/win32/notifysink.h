// The framework's notification sink: its dispatch maps each framework notification code to one
// handler (the table in framework/notifyrecords.h), after checking that the record holds the
// bytes that handler needs; the handlers update the user tables, the panes and the hall, show
// the end-of-table boxes and close the connection where needed. The game's sink derives from it,
// handles the game's codes first and passes every other code here.
//
// Every handler gets the record with its real length and reads only within it.
#pragma once
#include <cstdint>

#include "framework/logbudget.h"

// The kinds of the sinks' lines that come once per notification: a server that floods the
// client writes a bounded log (framework/logbudget.h).
enum NoticeLogKind : int32_t {
    kLogUnknownNotice,   // a code no handler takes
    kLogDroppedNotice,   // a record shorter than its handler reads
    kLogHandledNotice,   // a record handed to its handler
    kLogRefusedNotice,   // a record a reader refused (the game's)
    kLogSignalAccepted,  // a scene signal taken
    kLogSignalRefused,   // a scene signal refused
    kLogKeptNotice,      // a record kept for the table's start
};

class CGameNotifySink {
public:
    CGameNotifySink();
    // What the budget left out is said at the end.
    virtual ~CGameNotifySink();
    CGameNotifySink(const CGameNotifySink&) = delete;
    CGameNotifySink& operator=(const CGameNotifySink&) = delete;

    // Calls the handler of the code; codes without a row are ignored, and records shorter than
    // their row's minimum are dropped with a log line. The handler's result (0 when none ran).
    virtual int OnNotify(int32_t code, const uint8_t* data, int32_t length);
    virtual int OnScoreUpdate(const uint8_t* data, int32_t length);
    virtual int OnPlayerQuit(const uint8_t* data, int32_t length);
    virtual int OnChat(const uint8_t* data, int32_t length);
    virtual int OnSystemMessage(const uint8_t* data, int32_t length);
    virtual int OnCallPlayer(const uint8_t* data, int32_t length);
    virtual int OnPassToHall(const uint8_t* data, int32_t length);
    virtual int OnLookerLeave(const uint8_t* data, int32_t length);
    virtual int OnSilverTooLow(const uint8_t* data, int32_t length);
    virtual int OnScoreTooLow(const uint8_t* data, int32_t length);
    virtual int OnScoreTooHigh(const uint8_t* data, int32_t length);
    virtual int OnUserRoundLimit(const uint8_t* data, int32_t length);
    virtual int OnTableRoundLimit(const uint8_t* data, int32_t length);
    virtual int OnOutsideOpenHours(const uint8_t* data, int32_t length);
    virtual int OnServerNotice(const uint8_t* data, int32_t length);
    virtual int OnShowResults(const uint8_t* data, int32_t length);
    virtual int OnPlayerEnter(const uint8_t* data, int32_t length);
    virtual int OnPlayerLeave(const uint8_t* data, int32_t length);
    virtual int OnRandomTable(const uint8_t* data, int32_t length);
    // The game's data after a random-table assignment's player records; nothing here.
    virtual int OnRandomTableData(const uint8_t* data, int32_t length);

protected:
    // Whether a line of the kind is to be written now (the first few of a window are).
    bool LogAllows(NoticeLogKind kind);

private:
    LogBudget m_LogBudget;
};
