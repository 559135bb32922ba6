/*
 * Tests one game notification with the client's own checks and puts the first objection into
 * words: it finds the code's row, compares the length, reads a scene signal where the row has one,
 * then runs the general notice check.
 */
#include "testbed/server/referee/clientview.h"

#include "framework/recordreader.h"
#include "game/gamedata_layout.h"
#include "game/gamenotices.h"
#include "game/gamewire_layout.h"
#include "game/scenesignal.h"

std::string ClientRefuses(int32_t code, const void* data, int32_t length)
{
    const GameNotifyRow* row = FindGameNotifyRow(code);
    // A code without a row has nothing to be checked against and counts as accepted.
    if (!row) return std::string();
    const std::string what = std::to_string(code) + " (" + std::to_string(length) + " bytes): ";
    if (length < row->minimum) return what + "shorter than the client's " + std::to_string(row->minimum);
    if (row->handler == GameNotifyHandler::SceneSignal) {
        SceneSignal signal;
        const SignalCheck s = ReadSceneSignal(static_cast<const uint8_t*>(data), static_cast<size_t>(length), signal);
        if (s != SignalCheck::Ok) return what + "signal " + std::to_string(signal.subCode) + ": " + SignalCheckText(s);
    }
    const NoticeCheck check = CheckGameNotice(*row, RecordReader(data, static_cast<size_t>(length)));
    if (check != NoticeCheck::Ok) return what + NoticeCheckText(check);
    return std::string();
}
