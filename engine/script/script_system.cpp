// The script system: loading script texts into templates, starting instances, the run loop, the
// wake-up messages and the reports.
#include "engine/script/script_system.h"

#include <cstdio>
#include <cstring>

#include "engine/core/engine_clock.h"
#include "engine/core/engine_core.h"
#include "engine/resource/resource_manager.h"
#include "engine/script/script_lexer.h"
#include "engine/util/fileutil.h"
#include "engine/util/gamelog.h"

namespace {

constexpr size_t kReportLimit = 1024;

// The text of one script from its "脚本开始" through the ';' after its "脚本结束"; false when the
// text holds no further complete script.
bool CutNextScript(const std::string& all, size_t* position, std::string* script) {
  const size_t start = FindScriptText(all, "脚本开始", *position);
  if (start == std::string::npos) return false;
  const size_t end = FindScriptText(all, "脚本结束", start);
  if (end == std::string::npos) return false;
  const size_t semicolon = all.find(';', end);
  if (semicolon == std::string::npos) return false;
  *script = all.substr(start, semicolon + 1 - start);
  *position = semicolon + 1;
  return true;
}

// Removes every comment: "//" outside double quotes up to and including the next line feed (a
// "//" inside a quoted text is part of the text).
void StripComments(std::string* script) {
  const std::string& s = *script;
  std::string out;
  out.reserve(s.size());
  bool quoted = false;
  for (size_t i = 0; i < s.size();) {
    const char c = s[i];
    if (!quoted && c == '/' && i + 1 < s.size() && s[i + 1] == '/') {
      const size_t feed = s.find('\n', i + 2);
      if (feed == std::string::npos) break;
      i = feed + 1;
      continue;
    }
    if (c == '"') quoted = !quoted;
    const size_t next = NextScriptChar(s, i);
    out.append(s, i, next - i);
    i = next;
  }
  script->swap(out);
}

}  // namespace

int ScriptResourceLoader(ScriptSystem* system, const char* text, uint32_t length) {
  if (!system || (!text && length)) return -1;
  return system->LoadScriptText(ScriptValue::Text(std::string(text ? text : "", length)));
}

ScriptSystem::ScriptSystem() = default;

ScriptSystem::~ScriptSystem() {
  // The resource manager outlives every engine: it must not hand script texts to a system that
  // is gone.
  ResourceManager* resources = ResourceManager::GetInstance();
  if (resources->GetScriptSystem() == this) resources->SetScriptSystem(nullptr);
  // Instances first: they share the templates' texts and point at the globals.
  m_running.clear();
  m_templates.clear();
  m_globals.clear();
}

// ---- loading --------------------------------------------------------------------------------------

int32_t ScriptSystem::LoadScriptText(const ScriptValue& text) {
  const std::string& all = text.GetText();
  int32_t count = 0;
  size_t position = 0;
  std::string script;
  while (CutNextScript(all, &position, &script)) {
    ++count;
    StripComments(&script);
    const ScriptValue canonical = Translate(ScriptValue::Text(script));
    if (canonical.GetType() == kScriptNone) return -1;
    ScriptProgram record;
    record.globals = &m_globals;
    if (!record.InitFromText(canonical)) {
      ReportError(record.errorText.GetText());
      return -1;
    }
    // The first script of a name stays; a later one of the same name is dropped.
    m_templates.emplace(record.name.GetText(), record);
  }
  return count;
}

const ScriptProgram* ScriptSystem::FindTemplate(const std::string& name) const {
  auto it = m_templates.find(name);
  return it == m_templates.end() ? nullptr : &it->second;
}

ScriptProgram* ScriptSystem::FindRunning(uint32_t runId) {
  auto it = m_running.find(runId);
  return it == m_running.end() ? nullptr : it->second.get();
}

// ---- instances ------------------------------------------------------------------------------------

ScriptProgram* ScriptSystem::Add(std::unique_ptr<ScriptProgram> program) {
  program->globals = &m_globals;
  ScriptProgram* raw = program.get();
  m_running[raw->runId] = std::move(program);
  return raw;
}

void ScriptSystem::DestroyInstance(uint32_t runId) { m_running.erase(runId); }

int32_t ScriptSystem::StartScript(const std::string& name, const std::string& arguments) {
  auto found = m_templates.find(name);
  if (found == m_templates.end()) {
    ReportRunError(
        name, FormatScriptMessage("<break;break;>   脚本运行错误,%s不存在!<break;break>", name));
    return kScriptError;
  }
  if (GetRunningCount() >= kScriptInstanceLimit) {
    ReportRunError(name, FormatScriptMessage("脚本运行实例过多,%s未能启动!", name));
    return kScriptError;
  }
  auto program = std::make_unique<ScriptProgram>(found->second);
  program->runId = NextRunId();
  if (!arguments.empty()) {
    program->ClearValues();
    program->ParseValueList(arguments);
  }
  return RunProgram(Add(std::move(program)));
}

// ---- the run loop ---------------------------------------------------------------------------------

void ScriptSystem::RefillStepBudget() {
  m_stepsLeft = m_stepBudget;
  m_budgetClock = GetCachedClockMs();
  m_budgetStarted = true;
}

bool ScriptSystem::TakeStep() {
  if (m_stepsLeft <= 0) return false;
  --m_stepsLeft;
  return true;
}

int32_t ScriptSystem::RunOne(ScriptProgram* p) {
  for (;;) {
    if (!TakeStep()) {
      char line[96];
      std::snprintf(line, sizeof line, "%d", m_stepBudget);
      p->errorText = ScriptValue::Text(
          FormatScriptMessage("脚本%s运行超过%s步仍未等待,已被停止!", p->name.GetText(), line));
      p->status = kScriptError;
      ReportRunError(p->name.GetText(), p->errorText.GetText());
      return kScriptError;
    }
    switch (p->Step()) {
      case kScriptEnd:
        return kScriptEnd;
      case kScriptCall: {
        const int32_t r = CallFunction(p);
        if (r == kScriptWaiting || r == kScriptStopped) {
          p->status = r;
          return r;
        }
        if (r == kScriptError) {
          p->status = kScriptError;
          // A caller whose callee failed says nothing more: the callee has reported.
          if (!p->calleeFailed) ReportRunError(p->name.GetText(), p->errorText.GetText());
          return kScriptError;
        }
        continue;
      }
      case kScriptError:
        ReportRunError(p->name.GetText(), p->errorText.GetText());
        return kScriptError;
      case kScriptStopped:
        return kScriptStopped;
      default:
        continue;
    }
  }
}

ScriptProgram* ScriptSystem::Finish(ScriptProgram* p, int32_t result) {
  for (;;) {
    ScriptProgram* caller = p->callerId ? FindRunning(p->callerId) : nullptr;
    if (caller && caller != p->caller) caller = nullptr;
    if (result == kScriptEnd) {
      if (caller) caller->ParseValueList(p->JoinValues());
      if (EngineMessage* message = p->TakeEndMessage()) {
        if (!m_core || m_core->PostMessageRecord(message, 1) == 0) FreeMessageData(message->data);
        delete message;
      }
    }
    const bool awaited = caller && caller->awaitedId != 0 && caller->awaitedId == p->runId;
    const std::string calleeName = p->name.GetText();
    DestroyInstance(p->runId);
    if (!awaited) return nullptr;
    caller->awaitedId = 0;
    caller->waitingFor = ScriptWait::kNone;
    if (result != kScriptError) return caller;
    // A failed callee fails the caller that waited for it (and so on up the chain); the
    // callee's own report tells why, once.
    caller->errorText = ScriptValue::Text(FormatScriptMessage(
        "<color=255>调用脚本<rgb=0,0,255;>%s<rgb=255,255,255>失败,串行调用被打断!", calleeName));
    caller->status = kScriptError;
    p = caller;
  }
}

int32_t ScriptSystem::RunProgram(ScriptProgram* p) {
  if (!p) return kScriptError;
  if (m_depth == 0 && (!m_budgetStarted || GetCachedClockMs() != m_budgetClock)) {
    RefillStepBudget();
  }
  if (m_depth >= kScriptDepthLimit) {
    p->errorText = ScriptValue::Text(FormatScriptMessage("脚本%s调用嵌套过深,已被停止!", p->name.GetText()));
    p->status = kScriptError;
    ReportRunError(p->name.GetText(), p->errorText.GetText());
    Finish(p, kScriptError);
    return kScriptError;
  }
  ++m_depth;
  const int32_t result = RunOne(p);
  ScriptProgram* next = result == kScriptWaiting ? nullptr : Finish(p, result);
  // Callers that waited for a script that has now ended run on, one after another.
  while (next) {
    const int32_t r = RunOne(next);
    next = r == kScriptWaiting ? nullptr : Finish(next, r);
  }
  --m_depth;
  return result;
}

// ---- calls ----------------------------------------------------------------------------------------

int32_t ScriptSystem::CallFunction(ScriptProgram* p) {
  int32_t r = CallLibrary(p);
  if (r != kScriptNotMine) return r;
  r = CallHostFunction(p);
  if (r != kScriptNotMine) return r;
  auto found = m_templates.find(p->pendingFunction.GetText());
  if (found == m_templates.end()) {
    p->errorText = ScriptValue::Text(FormatScriptMessage(
        "<color=255>脚本<rgb=0,0,255;>%s<rgb=255,255,255>调用了一个不支持的函数<rgb=0,255,0>%s",
        p->name.GetText(), p->pendingFunction.GetText()));
    return kScriptError;
  }
  return CallScript(p, found->second);
}

int32_t ScriptSystem::CallHostFunction(ScriptProgram*) { return kScriptNotMine; }

int32_t ScriptSystem::CallScript(ScriptProgram* p, const ScriptProgram& callee) {
  const bool parallel = p->parallelCount > 0;
  if (!parallel && p->callDepth + 1 >= kScriptDepthLimit) {
    p->errorText = ScriptValue::Text(FormatScriptMessage("脚本%s串行调用%s层次过深,已被停止!",
                                            p->name.GetText(), callee.name.GetText()));
    return kScriptError;
  }
  if (GetRunningCount() >= kScriptInstanceLimit) {
    p->errorText = ScriptValue::Text(
        FormatScriptMessage("脚本运行实例过多,%s未能启动!", callee.name.GetText()));
    return kScriptError;
  }
  auto instance = std::make_unique<ScriptProgram>(callee);
  instance->runId = NextRunId();
  instance->ParseValueList(p->JoinValues());
  p->ClearValues();
  if (parallel) {
    --p->parallelCount;
    ScriptProgram* started = Add(std::move(instance));
    started->waitingFor = ScriptWait::kStart;
    if (!RequestWake(started, kScriptMessageStart, 0)) {
      DestroyInstance(started->runId);
      return ReportArgumentError(p, 10);
    }
    return kScriptNext;
  }
  instance->caller = p;
  instance->callerId = p->runId;
  instance->callDepth = p->callDepth + 1;
  ScriptProgram* started = Add(std::move(instance));
  const uint32_t id = started->runId;
  const std::string calleeName = callee.name.GetText();
  const int32_t r = RunProgram(started);  // `started` may be gone now
  if (r == kScriptError) {
    p->errorText = ScriptValue::Text(FormatScriptMessage(
        "<color=255>调用脚本<rgb=0,0,255;>%s<rgb=255,255,255>失败,串行调用被打断!", calleeName));
    p->calleeFailed = true;
    return kScriptError;
  }
  if (r == kScriptWaiting) {
    p->awaitedId = id;
    p->status = kScriptWaiting;
    p->waitingFor = ScriptWait::kCallee;
    return kScriptWaiting;
  }
  return kScriptNext;
}

// ---- messages and reports -------------------------------------------------------------------------

bool ScriptSystem::RequestWake(ScriptProgram* p, int32_t type, int32_t delayMs) {
  if (!m_core || !m_record) return false;
  auto* block = static_cast<ScriptWakeRecord*>(NewMessageData(sizeof(ScriptWakeRecord)));
  if (!block) return false;
  block->runId = p->runId;
  const int32_t ok = type == kScriptMessageResume
                         ? ApplyDelay(delayMs, type, block, GetControlId(), 0)
                         : PostEngineMessage(type, block, GetControlId(), 1);
  if (!ok) {
    FreeMessageData(block);
    return false;
  }
  return true;
}

int32_t ScriptSystem::HandleMessage(EngineMessage* message) {
  if (!message) return 1;
  if (message->type != kScriptMessageResume && message->type != kScriptMessageStart) return 1;
  if (!message->data) return 1;
  const uint32_t runId = static_cast<const ScriptWakeRecord*>(message->data)->runId;
  const ScriptWait expected =
      message->type == kScriptMessageResume ? ScriptWait::kTimer : ScriptWait::kStart;
  ScriptProgram* p = FindRunning(runId);
  // An instance that is gone, or waits for something else, is not woken.
  if (p && p->waitingFor == expected) {
    p->waitingFor = ScriptWait::kNone;
    RunProgram(p);
  }
  return 1;  // the block is freed by the engine
}

void ScriptSystem::ReportError(const std::string& text) {
  if (text.empty()) return;
  const size_t length = GbkSafeLength(text.data(), text.size(), kReportLimit);
  char* copy = static_cast<char*>(NewMessageData(length + 1));
  if (!copy) return;
  std::memcpy(copy, text.data(), length);
  copy[length] = 0;
  if (PostEngineMessage(kScriptMessageFloat, copy, 0, 0) == 0) FreeMessageData(copy);
}

void ScriptSystem::ReportRunError(const std::string& script, const std::string& text) {
  if (text.empty()) return;
  if (m_reportBoxes < kScriptReportBoxLimit && m_reportedScripts.count(script) == 0) {
    m_reportedScripts.insert(script);
    if (++m_reportBoxes < kScriptReportBoxLimit) {
      ReportError(text);
      return;
    }
    ReportError("脚本错误过多,此后的脚本错误只写入日志!");
  }
  ++m_loggedReports;
  WriteGameLog("%s", text.c_str());
}

int32_t ScriptSystem::ReportArgumentError(ScriptProgram* p, int32_t code) {
  const char* format = nullptr;
  switch (code) {
    case 1:
      format = "<color=255>脚本<rgb=0,0,255;>%s<rgb=255,255,255>调用函数<rgb=0,255,0>%s"
               "<rgb=255,255,255>参数不足!";
      break;
    case 10:
      format = "<color=255>脚本<rgb=0,0,255;>%s<rgb=255,255,255>调用函数<rgb=0,255,0>%s"
               "<rgb=255,255,255>失败!";
      break;
    case 20:
      format = "<color=255>脚本<rgb=0,0,255;>%s<rgb=255,255,255>调用函数<rgb=0,255,0>%s"
               "<rgb=255,255,255>失败,参数不合法!";
      break;
    case 30:
      format = "<color=255>调用脚本<rgb=0,0,255;>%s<rgb=255,255,255>失败,串行调用被打断!";
      break;
    default:
      break;
  }
  if (p) {
    p->errorText = ScriptValue::Text(
        format ? FormatScriptMessage(format, p->name.GetText(), p->pendingFunction.GetText()) : std::string());
    p->status = kScriptError;
  }
  return kScriptError;
}
