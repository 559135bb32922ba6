#include "testbed/gamescript/gamescript.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "framework/fwrequests.h"

namespace {

// The words of a line: blanks separate them, except inside "quotes".
bool SplitWords(const std::string& line, std::vector<std::string>* words, std::string* error)
{
    words->clear();
    std::string word;
    bool quoted = false, any = false;
    for (char c : line) {
        if (c == '"') {
            quoted = !quoted;
            word.push_back(c);
            any = true;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (any) words->push_back(word);
            word.clear();
            any = false;
        } else {
            word.push_back(c);
            any = true;
        }
    }
    if (quoted) {
        *error = "unterminated quote";
        return false;
    }
    if (any) words->push_back(word);
    return true;
}

bool ParseInt(const std::string& s, int32_t* out)
{
    if (s.empty()) return false;
    char* end = nullptr;
    const long v = strtol(s.c_str(), &end, 0);
    if (*end != '\0') return false;
    *out = static_cast<int32_t>(v);
    return true;
}

// A value of `key=value` among the words; the word is taken out of the list.
bool TakeOption(std::vector<std::string>& words, const std::string& key, std::string* value)
{
    for (size_t i = 0; i < words.size(); ++i)
        if (words[i].compare(0, key.size() + 1, key + "=") == 0) {
            *value = words[i].substr(key.size() + 1);
            words.erase(words.begin() + static_cast<std::ptrdiff_t>(i));
            return true;
        }
    return false;
}

bool IsNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Every $VAR in the words by its value; false with the unknown name in *missing.
bool Substitute(const std::vector<std::string>& words, const std::map<std::string, int32_t>& vars,
                std::vector<std::string>* out, std::string* missing)
{
    out->clear();
    for (const std::string& w : words) {
        std::string r;
        for (size_t i = 0; i < w.size();) {
            if (w[i] != '$') {
                r.push_back(w[i++]);
                continue;
            }
            size_t j = i + 1;
            while (j < w.size() && IsNameChar(w[j])) ++j;
            const std::string name = w.substr(i + 1, j - i - 1);
            auto it = vars.find(name);
            if (it == vars.end()) {
                *missing = name;
                return false;
            }
            r += std::to_string(it->second);
            i = j;
        }
        out->push_back(r);
    }
    return true;
}

}  // namespace

bool GameScript::Parse(const std::string& text, std::string* error)
{
    m_Steps.clear();
    m_Stores.clear();
    m_EnterStore.clear();
    std::istringstream in(text);
    std::string raw, line;
    int number = 0, first = 0;
    std::string storeName;  // inside a store block
    int storeLine = 0;
    std::map<std::string, int32_t> kept;  // the variables earlier expects keep, as 0
    auto fail = [&](int at, const std::string& why) {
        *error = "line " + std::to_string(at) + ": " + why;
        return false;
    };
    while (std::getline(in, raw)) {
        ++number;
        if (line.empty()) first = number;
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        const size_t hash = raw.find('#');
        // A # inside a quoted text is the text's.
        if (hash != std::string::npos) {
            size_t quotes = 0;
            for (size_t i = 0; i < hash; ++i) quotes += raw[i] == '"';
            if (quotes % 2 == 0) raw.erase(hash);
        }
        while (!raw.empty() && (raw.back() == ' ' || raw.back() == '\t')) raw.pop_back();
        if (!raw.empty() && raw.back() == '\\') {
            raw.pop_back();
            line += raw + " ";
            continue;
        }
        line += raw;
        std::vector<std::string> words;
        if (!SplitWords(line, &words, error)) return fail(first, *error);
        line.clear();
        if (words.empty()) continue;
        const std::string op = words[0];
        words.erase(words.begin());
        if (!storeName.empty()) {
            if (op == "end" && words.empty()) {
                storeName.clear();
                continue;
            }
            words.insert(words.begin(), op);
            if (!ApplyScriptAssignments("store", words, &m_Stores[storeName], error)) return fail(first, *error);
            continue;
        }
        ScriptStep step;
        step.line = first;
        if (op == "notify") {
            if (words.empty()) return fail(first, "notify needs a kind");
            step.op = ScriptStep::Op::Notify;
            step.kind = words[0];
            words.erase(words.begin());
            std::vector<std::string> trial;
            std::string missing;
            if (!Substitute(words, kept, &trial, &missing))
                return fail(first, "$" + missing + " is kept by no expect before");
            if (!ComposeScriptRecord(step.kind, trial, &step.record, error)) return fail(first, *error);
            step.deferred = trial != words;
            step.fields = words;
        } else if (op == "expect") {
            if (words.empty() || !ParseInt(words[0], &step.code)) return fail(first, "expect needs a request code");
            step.op = ScriptStep::Op::Expect;
            words.erase(words.begin());
            std::string value;
            if (TakeOption(words, "reply", &value)) {
                if (value == "none") step.silent = true;
                else if (!ParseInt(value, &step.reply)) return fail(first, "bad reply");
            }
            if (TakeOption(words, "within", &value) && !ParseInt(value, &step.within)) return fail(first, "bad within");
            if (TakeOption(words, "wants", &value) &&
                (!ParseInt(value, &step.wants) || step.wants < 0 || step.wants > 1))
                return fail(first, "wants=0 or wants=1");
            if (TakeOption(words, "store", &value)) {
                step.store = value;
                if (!m_Stores.count(value)) return fail(first, "no store named " + value + " (define it first)");
            }
            while (TakeOption(words, "keep", &value)) {
                const size_t colon = value.find(':');
                if (colon == std::string::npos || colon == 0) return fail(first, "keep=VAR:field");
                const std::string var = value.substr(0, colon), field = value.substr(colon + 1);
                if (!CheckScriptRequestFields(step.code, {field + "=0"}, error)) return fail(first, *error);
                step.keeps.push_back({var, field});
                kept[var] = 0;
            }
            if (!CheckScriptRequestFields(step.code, words, error)) return fail(first, *error);
            step.checks = words;
        } else if (op == "wait") {
            if (words.size() != 1 || !ParseInt(words[0], &step.ms) || step.ms < 0) return fail(first, "wait needs ms");
            step.op = ScriptStep::Op::Wait;
        } else if (op == "mark") {
            step.op = ScriptStep::Op::Mark;
            for (const std::string& w : words) step.text += (step.text.empty() ? "" : " ") + w;
        } else if (op == "store") {
            if (words.size() != 1) return fail(first, "store needs a name");
            storeName = words[0];
            storeLine = first;
            if (!ComposeScriptStore({}, &m_Stores[storeName], error)) return fail(first, *error);
            continue;
        } else if (op == "enter") {
            std::string value;
            if (!TakeOption(words, "store", &value) || !words.empty()) return fail(first, "enter store=NAME");
            if (!m_Stores.count(value)) return fail(first, "no store named " + value);
            m_EnterStore = value;
            continue;
        } else {
            return fail(first, "unknown step " + op);
        }
        m_Steps.push_back(step);
    }
    if (!storeName.empty()) return fail(storeLine, "store " + storeName + " has no end");
    return true;
}

bool GameScript::LoadFile(const std::string& path, std::string* error)
{
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        *error = "cannot read " + path;
        return false;
    }
    std::ostringstream all;
    all << f.rdbuf();
    return Parse(all.str(), error);
}

const std::vector<uint8_t>* GameScript::Store(const std::string& name) const
{
    auto it = m_Stores.find(name);
    return it == m_Stores.end() ? nullptr : &it->second;
}

bool GameScript::Expects(int32_t code) const
{
    for (const ScriptStep& step : m_Steps)
        if (step.op == ScriptStep::Op::Expect && step.code == code) return true;
    return false;
}

// -- playing --------------------------------------------------------------------------------------------

GameScriptPlayer::GameScriptPlayer(const GameScript& script, ScriptPort& port, const Options& options)
    : m_Script(script), m_Port(port), m_Options(options)
{
}

void GameScriptPlayer::Log(const std::string& line)
{
    m_Port.Log(line);
}

void GameScriptPlayer::Fail(const ScriptStep& step, const std::string& why)
{
    ++m_Failures;
    Log("FAILED line " + std::to_string(step.line) + ": " + why);
}

void GameScriptPlayer::Start(uint32_t now)
{
    if (m_Started) return;
    m_Started = true;
    Log("begins with " + std::to_string(m_Script.Steps().size()) + " steps");
    Run(now);
}

int32_t GameScriptPlayer::AwaitedCode() const
{
    if (!m_Started || m_Next >= m_Script.Steps().size()) return 0;
    const ScriptStep& s = m_Script.Steps()[m_Next];
    return s.op == ScriptStep::Op::Expect ? s.code : 0;
}

const ScriptStep* GameScriptPlayer::CurrentStep() const
{
    return m_Next < m_Script.Steps().size() ? &m_Script.Steps()[m_Next] : nullptr;
}

void GameScriptPlayer::OnRequest(int32_t code, int32_t sequence, bool wantReply, const uint8_t* data, int32_t length,
                                 uint32_t now)
{
    if (!data || length < 0) length = 0;
    Request r{code, sequence, wantReply, false, std::vector<uint8_t>(data, data + length), now};
    m_Queue.push_back(r);
    Log("request " + std::to_string(code) + " of " + std::to_string(length) + " bytes" +
        (wantReply ? ", reply wanted" : ""));
    // A request made while a notification is being handled (the replay calls back at once) is
    // taken only by the step right after it; the script goes on when that handling is over.
    if (m_InRun) TryExpect(now);
    else Run(now);
    if (m_Options.holdMs == 0) AnswerOverdue(now, true);
}

void GameScriptPlayer::AnswerOverdue(uint32_t now, bool all)
{
    for (Request& r : m_Queue) {
        if (!r.wantReply || r.answered) continue;
        if (!all && now - r.arrived < m_Options.holdMs) continue;
        r.answered = true;
        // The whole table is the script's to give: a state request nobody expected is refused.
        const int32_t result = r.code == kReqFetchGameData ? 10000 : 10;
        m_Port.Reply(r.sequence, result, nullptr, 0);
        Log("request " + std::to_string(r.code) + " answered " + std::to_string(result) + " (not expected)");
    }
}

bool GameScriptPlayer::TryExpect(uint32_t now)
{
    if (!m_Started || m_Next >= m_Script.Steps().size()) return false;
    const ScriptStep& s = m_Script.Steps()[m_Next];
    if (s.op != ScriptStep::Op::Expect) return false;
    for (auto it = m_Queue.begin(); it != m_Queue.end(); ++it) {
        if (it->code != s.code) continue;
        Request r = *it;
        m_Queue.erase(it);
        m_Received.push_back(r.code);
        ++m_Next;
        m_StepBegun = false;
        std::string why;
        bool match = MatchScriptRequest(s.code, r.data.data(), static_cast<int32_t>(r.data.size()), s.checks, &why);
        if (match && s.wants >= 0 && r.wantReply != (s.wants == 1)) {
            match = false;
            why = r.wantReply ? "it waits for a reply" : "it waits for no reply";
        }
        if (match) Log("line " + std::to_string(s.line) + ": expected " + std::to_string(s.code) + " ok");
        else Fail(s, "request " + std::to_string(s.code) + ": " + why);
        for (const auto& k : s.keeps) {
            int32_t v = 0;
            if (ReadScriptRequestField(s.code, r.data.data(), static_cast<int32_t>(r.data.size()), k.second, &v)) {
                m_Vars[k.first] = v;
                Log("kept " + k.first + " = " + std::to_string(v));
            } else {
                Fail(s, "request " + std::to_string(s.code) + " has no " + k.second + " to keep");
            }
        }
        if (r.wantReply && !r.answered && s.silent) {
            Log("request " + std::to_string(s.code) + " not answered");
        } else if (r.wantReply && !r.answered) {
            const std::vector<uint8_t>* store = s.store.empty() ? nullptr : m_Script.Store(s.store);
            m_Port.Reply(r.sequence, s.reply, store ? store->data() : nullptr,
                         store ? static_cast<int32_t>(store->size()) : 0);
            Log("request " + std::to_string(s.code) + " answered " + std::to_string(s.reply) +
                (store ? " with store " + s.store : std::string()));
        }
        return true;
    }
    if (!m_StepBegun) {
        m_StepBegun = true;
        m_StepStart = now;
    }
    return false;
}

void GameScriptPlayer::Run(uint32_t now)
{
    if (!m_Started || m_InRun) return;
    m_InRun = true;
    const std::vector<ScriptStep>& steps = m_Script.Steps();
    while (m_Next < steps.size()) {
        const ScriptStep& s = steps[m_Next];
        if (s.op == ScriptStep::Op::Expect) {
            if (TryExpect(now)) continue;
            if (now - m_StepStart >= static_cast<uint32_t>(s.within)) {
                Fail(s,
                     "request " + std::to_string(s.code) + " did not come within " + std::to_string(s.within) + " ms");
                ++m_Next;
                m_StepBegun = false;
                continue;
            }
            break;
        }
        if (s.op == ScriptStep::Op::Wait) {
            if (!m_StepBegun) {
                m_StepBegun = true;
                m_StepStart = now;
            }
            if (!m_Options.skipWaits && now - m_StepStart < static_cast<uint32_t>(s.ms)) break;
            ++m_Next;
            m_StepBegun = false;
            continue;
        }
        ++m_Next;
        m_StepBegun = false;
        if (s.op == ScriptStep::Op::Mark) {
            Log("mark " + s.text);
        } else {
            ScriptRecord record = s.record;
            if (s.deferred) {
                std::vector<std::string> fields;
                std::string missing, error;
                if (!Substitute(s.fields, m_Vars, &fields, &missing)) {
                    Fail(s, "$" + missing + " was not kept (its expect failed)");
                    continue;
                }
                if (!ComposeScriptRecord(s.kind, fields, &record, &error)) {
                    Fail(s, error);
                    continue;
                }
            }
            Log("line " + std::to_string(s.line) + ": notified " + s.kind + " " + std::to_string(record.code) + " of " +
                std::to_string(record.bytes.size()) + " bytes");
            m_Port.Notify(record.code, record.bytes.empty() ? nullptr : record.bytes.data(),
                          static_cast<int32_t>(record.bytes.size()));
        }
    }
    m_InRun = false;
    AnswerOverdue(now, false);
    if (IsDone() && !m_DoneLogged) {
        m_DoneLogged = true;
        Log("done, " + std::to_string(m_Failures) + " failed");
    }
}
