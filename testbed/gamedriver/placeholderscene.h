// The game driver's scene, a stand-in for the table: the table's green cloth, the four seats and
// a card that slides to the own seat when the table is entered. It writes the first tick of the
// table clock and the keys it gets into the log.
#pragma once
#include <cstdint>

#include "engine/system/kestrix_system.h"

class CPlaceholderScene : public KestrixSystem {
public:
    void OnGameStart() override;
    void OnTimer(uint32_t timerId) override;
    void OnKeyDown(int32_t key, int32_t repeatCount, uint32_t flags) override;
    int32_t KeysDown() const { return m_keys; }
    // The table scene's rebuild after a resync: the placeholder only says so.
    void StopCountdown();
    void RestoreTable(int32_t reconnect);

private:
    int32_t m_keys = 0;
    bool m_clockSeen = false;
};
