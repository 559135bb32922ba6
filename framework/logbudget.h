// Keeps the log bounded under a flood of lines of one kind (a server that sends notifications
// without end, valid or not): of each kind, the first few lines of a window of time are written
// and the rest only counted; one line then says how many were left out. A kind is a small number
// the caller gives its lines (below kLogBudgetKinds), with a text that names them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

constexpr int32_t kLogBudgetKinds = 16;

class LogBudget {
public:
    using Writer = std::function<void(const std::string& line)>;
    // `perWindow` lines of a kind are written in each window of `windowMs` milliseconds.
    LogBudget(Writer writer, int32_t perWindow = 20, uint32_t windowMs = 10000);
    LogBudget(const LogBudget&) = delete;
    LogBudget& operator=(const LogBudget&) = delete;

    // Whether a line of the kind is to be written at `nowMs` (a millisecond clock that may wrap).
    // A window that has run out first has its summary written, whatever the kind. A kind outside
    // the table is always written.
    bool Admit(int32_t kind, const char* what, uint32_t nowMs);
    // Writes the summary of every kind that left lines out, and starts afresh (the log's end).
    void Flush();
    // Lines of the kind left out in its current window (for tests).
    int32_t Held(int32_t kind) const;

private:
    struct Kind {
        std::string what;
        uint32_t start = 0;
        int32_t written = 0;
        int32_t held = 0;
        bool open = false;
    };
    void Close(Kind& kind);

    Writer m_writer;
    int32_t m_perWindow;
    uint32_t m_windowMs;
    Kind m_kinds[kLogBudgetKinds];
};
