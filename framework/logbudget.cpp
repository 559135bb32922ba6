#include "framework/logbudget.h"

#include <utility>

LogBudget::LogBudget(Writer writer, int32_t perWindow, uint32_t windowMs)
    : m_writer(std::move(writer)), m_perWindow(perWindow < 1 ? 1 : perWindow), m_windowMs(windowMs)
{
}

void LogBudget::Close(Kind& kind)
{
    if (kind.held > 0 && m_writer) {
        const uint32_t seconds = (m_windowMs + 999) / 1000;
        m_writer(std::to_string(kind.held) + " more " + kind.what + " within " + std::to_string(seconds) +
                 " s were not logged");
    }
    kind = Kind{};
}

bool LogBudget::Admit(int32_t kind, const char* what, uint32_t nowMs)
{
    for (Kind& k : m_kinds) {
        // Compared as elapsed time, so that the clock's wrap-around ends a window too.
        if (k.open && static_cast<uint32_t>(nowMs - k.start) >= m_windowMs) Close(k);
    }
    if (kind < 0 || kind >= kLogBudgetKinds) return true;
    Kind& k = m_kinds[kind];
    if (!k.open) {
        k.open = true;
        k.start = nowMs;
        k.what = what ? what : "lines";
    }
    if (k.written < m_perWindow) {
        ++k.written;
        return true;
    }
    ++k.held;
    return false;
}

void LogBudget::Flush()
{
    for (Kind& k : m_kinds) Close(k);
}

int32_t LogBudget::Held(int32_t kind) const
{
    return kind >= 0 && kind < kLogBudgetKinds ? m_kinds[kind].held : 0;
}
