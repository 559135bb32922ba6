// The engine object that owns the script language: the loaded scripts (templates) by name, the
// running instances, the global variables, the translator's compiler tables, and the run loop
// that drives the interpreter and hands function calls to the function library.
//
// It runs on the engine's single thread. Waiting instances are resumed by engine messages to its
// own control: 131 when a wait has elapsed, 132 when a script called in parallel is due to start.
// Those messages carry a small block naming the instance by its run id (never a pointer), so a
// message that outlives its instance or the whole system is dropped harmlessly.
//
// Bounds that keep a script from stalling the user-interface thread: a budget of statements per
// engine clock tick shared by every script (a loop without a wait fails when it runs out), and a
// limit on nested runs (serial calls, script starts from scripts) beyond which a call fails.
// A failing run reports in a box once a script (its later failures go to the engine log), and the
// whole system opens a bounded number of such boxes, the last of them saying that the rest go to
// the log: a script that keeps starting copies of itself fails a thousand times a frame.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/engine_object.h"
#include "engine/script/script_program.h"
#include "engine/script/script_value.h"

constexpr int32_t kScriptMessageResume = 131;
constexpr int32_t kScriptMessageStart = 132;
constexpr int32_t kScriptMessageFloat = 88;

// The library groups.
enum : int32_t {
  kScriptCreateGroup = 1,
  kScriptEntityGroup = 2,
  kScriptResourceGroup = 4,
};

constexpr int32_t kScriptStepBudget = 100000;
constexpr int32_t kScriptDepthLimit = 32;
// Running instances at most (waiting ones included): a script that keeps starting scripts that
// wait would otherwise grow without end.
constexpr int32_t kScriptInstanceLimit = 1024;
// Boxes of run-time failures one script system opens at most, the one that says so included.
constexpr int32_t kScriptReportBoxLimit = 32;

// The data of messages 131 and 132.
struct ScriptWakeRecord {
  uint32_t runId;
};

class ScriptSystem : public EngineObject {
 public:
  ScriptSystem();
  ~ScriptSystem() override;

  // 131 and 132 run the instance they name; other types are not this object's (1).
  int32_t HandleMessage(EngineMessage* message) override;
  // The run loop; returns 10000, 11000, 13000 or 14000. An instance that ends, fails or is
  // stopped is removed and destroyed before it returns.
  virtual int32_t RunProgram(ScriptProgram* program);
  // Resolves pendingFunction: the library, the host hook, then the loaded scripts.
  virtual int32_t CallFunction(ScriptProgram* program);
  // The hook for a derived system's own functions: 15000 for names it does not know; 14000 stops
  // the instance.
  virtual int32_t CallHostFunction(ScriptProgram* program);
  // Shows the text as the engine's floating message (message 88, queued), cut to 1024 bytes.
  virtual void ReportError(const std::string& text);
  // Run-time failures, past their bound, that went to the engine log instead of a box.
  int32_t GetLoggedReportCount() const { return m_loggedReports; }
  // Records the tagged message of the code as the instance's error (the run loop reports it,
  // once) and returns 13000.
  virtual int32_t ReportArgumentError(ScriptProgram* program, int32_t code);

  // Loads every script of a resource text; the number found, or -1 when one fails to translate or
  // has a bad header (the scripts stored before stay).
  int32_t LoadScriptText(const ScriptValue& text);
  // Starts an instance of the named script with the argument list and runs it until it ends,
  // waits or fails; returns 10000, 11000, 13000 or 14000.
  int32_t StartScript(const std::string& name, const std::string& arguments);

  // The translator and the expression compiler (script_translator.cpp). Translate gives the
  // canonical text (type 5), or a value of type 0 after reporting why it failed.
  ScriptValue Translate(const ScriptValue& source);
  ScriptValue TranslateStatement(std::string_view statement);
  ScriptValue CompileExpression(std::string_view expression);

  uint32_t NextRunId() { return ++m_runCounter; }
  int32_t GetRunningCount() const { return static_cast<int32_t>(m_running.size()); }
  int32_t GetLoadedCount() const { return static_cast<int32_t>(m_templates.size()); }
  void EnableCreateFunctions() { m_libraryGroups |= kScriptCreateGroup; }
  void EnableEntityFunctions() { m_libraryGroups |= kScriptEntityGroup; }
  void EnableResourceFunctions() { m_libraryGroups |= kScriptResourceGroup; }

  // Lookups for hosts and tests.
  const ScriptProgram* FindTemplate(const std::string& name) const;
  ScriptProgram* FindRunning(uint32_t runId);
  const ScriptVariables& Globals() const { return m_globals; }
  // The statements allowed per engine clock tick (tests and benchmarks change it).
  void SetStepBudget(int32_t steps) { m_stepBudget = steps; }
  // Gives every script a fresh budget now, whatever the clock says.
  void RefillStepBudget();

 protected:
  int32_t CallLibrary(ScriptProgram* program);
  int32_t CallCoreFunction(ScriptProgram* program);
  int32_t CallCreateFunction(ScriptProgram* program);
  int32_t CallEntityFunction(ScriptProgram* program);
  int32_t CallResourceFunction(ScriptProgram* program);
  int32_t CallScript(ScriptProgram* program, const ScriptProgram& callee);

  // Asks for message 131 or 132 naming the instance; false when the engine refused it.
  bool RequestWake(ScriptProgram* program, int32_t type, int32_t delayMs);
  // Whether canvases of scripts may take this many more pixels (those they made and that are
  // still there count).
  bool CanvasRoom(int64_t pixels);
  void AddScriptCanvas(int32_t itemId) { m_canvasIds.push_back(itemId); }

 private:
  // Compiler tables (script_translator.cpp).
  struct CompilerEntry {
    std::string token;
    int32_t arity = 0;
    bool unary = false;  // a minus sign: binds tighter than any operator
  };
  bool PushOperator(const std::string& token, int32_t arity, bool unary = false);
  bool EmitOutput(const CompilerEntry& entry);
  bool ShouldPop(const CompilerEntry& top, const std::string& token, int32_t arity,
                 bool unary) const;
  void ResetCompiler();
  std::string NewTemporary() const;
  bool TranslationFailed(std::string message);
  bool CopyStatement(std::string_view source, size_t wordStart, bool indent, std::string* out,
                     size_t* position);
  bool BlockFollows(std::string_view source, size_t at, bool consume, size_t* position);
  // The lines of an expression statement or an assignment; false after recording why not.
  bool StatementLines(std::string_view statement, bool needSemicolon, std::string* out,
                      size_t* consumed);

  // Reports a failure of a run of the named script: in a box (ReportError) when the script has
  // not had one yet and the system's boxes are not used up, else in the engine log.
  void ReportRunError(const std::string& script, const std::string& text);

  ScriptProgram* Add(std::unique_ptr<ScriptProgram> program);
  void DestroyInstance(uint32_t runId);
  // The end of a run: results to a serial caller, the end message, the instance destroyed; the
  // caller to run again when it waited, else null.
  ScriptProgram* Finish(ScriptProgram* program, int32_t result);
  int32_t RunOne(ScriptProgram* program);
  bool TakeStep();

  int32_t m_libraryGroups = 0;
  uint32_t m_runCounter = 0;
  std::map<std::string, ScriptProgram> m_templates;
  // In start order (run ids grow).
  std::map<uint32_t, std::unique_ptr<ScriptProgram>> m_running;
  ScriptVariables m_globals;

  static constexpr int kOperatorLimit = 40;
  static constexpr int kOutputLimit = 60;
  static constexpr int kOperandLimit = 60;
  static constexpr int kTemporaryLimit = 5;
  CompilerEntry m_operatorStack[kOperatorLimit];
  int32_t m_operatorCount = 0;
  CompilerEntry m_outputQueue[kOutputLimit];
  int32_t m_outputCount = 0;
  std::string m_operandStack[kOperandLimit];
  int32_t m_operandCount = 0;
  std::string m_translateError;
  bool m_translateFailed = false;

  int32_t m_stepBudget = kScriptStepBudget;
  int32_t m_stepsLeft = kScriptStepBudget;
  uint32_t m_budgetClock = 0;
  bool m_budgetStarted = false;
  int32_t m_depth = 0;
  std::vector<int32_t> m_canvasIds;
  std::set<std::string> m_reportedScripts;
  int32_t m_reportBoxes = 0;
  int32_t m_loggedReports = 0;
};

// The resource manager's loader of script texts (a ScriptSystem's LoadScriptText).
int ScriptResourceLoader(ScriptSystem* system, const char* text, uint32_t length);
