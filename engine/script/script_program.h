// One script, as a loaded template or as a running instance, and the interpreter that executes
// its canonical statement text one statement per Step. There is no byte code: every statement is
// read again from the text at the program's position, so jumps, loops and skipped blocks are all
// movements of that position.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/engine_message.h"
#include "engine/script/script_value.h"

// Status codes of the interpreter, the run loop and the function library.
enum : int32_t {
  kScriptEnd = 10000,       // the script has finished (or ran off the end of its text)
  kScriptNext = 10500,      // the statement is done; step again
  kScriptWaiting = 11000,   // waiting for a timer or a called script
  kScriptCall = 12000,      // a 函数 statement has set pendingFunction
  kScriptError = 13000,     // errorText holds the message
  kScriptStopped = 14000,   // not to run any more
  kScriptNotMine = 15000,   // a library group or hook does not know the function
};


// The 运算 value-type modes.
enum : int32_t {
  kScriptDetectTypes = 0,
  kScriptIntegers = 1,
  kScriptHandles = 2,
  kScriptDecimals = 3,
  kScriptTexts = 4,
};

constexpr int32_t kScriptBlockLimit = 12;

using ScriptVariables = std::unordered_map<std::string, ScriptValue>;

// What a waiting instance waits for; a wake-up of another kind is not its own.
enum class ScriptWait : uint8_t { kNone, kTimer, kCallee, kStart };

class ScriptProgram {
 public:
  ScriptProgram() = default;
  ~ScriptProgram();
  // A copy of every field but the end message, which stays with the record it was given to.
  ScriptProgram(const ScriptProgram& other);
  ScriptProgram& operator=(const ScriptProgram&) = delete;

  // Takes the canonical text (a text already held is dropped first with Reset) and reads the
  // header: false with errorText set when it has no usable name or parameter list.
  bool InitFromText(const ScriptValue& text);
  bool ParseHeader();
  void Reset();

  // Executes the statement at position; returns its status.
  int32_t Step();

  // The value stack.
  int32_t GetValueCount() const { return static_cast<int32_t>(values.size()); }
  // A copy, or an empty value of type 0 out of range.
  ScriptValue GetValue(int32_t index) const;
  void PushValue(const ScriptValue& value) { values.push_back(value); }
  void PushResult(const ScriptValue& value) { values.push_back(value); }
  ScriptValue PopValue();
  void ClearValues() { values.clear(); }
  // All values' texts joined by ','.
  std::string JoinValues() const;
  // Appends the items of a ',' list (split outside double quotes) as texts; returns the count.
  int32_t ParseValueList(std::string_view text);

  void SetLocal(const std::string& name, const ScriptValue& value) { locals[name] = value; }
  // Binds values[index] to the local; false (errorText set) when there is no such value.
  bool GetParamValue(size_t index, const std::string& name);
  // The local of that name, else the global, else the name itself as a text.
  ScriptValue ResolveValue(const std::string& name) const;
  void PushArgument(std::string_view item);
  bool PushBlock(int32_t entry);

  // The message posted when the run ends; the record owns it (and frees it when it is never
  // posted). Replaces one given before.
  void SetEndMessage(int32_t type, void* data, int32_t target);
  EngineMessage* TakeEndMessage();

  EngineMessage* endMessage = nullptr;
  int32_t parallelCount = 0;
  uint8_t paramCount = 0;
  // The canonical text; instances share the template's, which lives as long as any of them.
  std::shared_ptr<const std::string> text;
  const char* textData = nullptr;
  uint32_t textSize = 0;
  // The instance waiting for this one's results in a serial call (its run id is callerId; the
  // pointer is used only while an instance of that id is running).
  ScriptProgram* caller = nullptr;
  uint32_t callerId = 0;
  ScriptValue name;
  ScriptValue errorText;
  double version = 1.0;
  uint32_t position = 0;
  int32_t status = 0;
  uint32_t runId = 0;
  uint32_t awaitedId = 0;
  int32_t valueType = kScriptDetectTypes;
  int32_t blockStack[kScriptBlockLimit] = {};
  uint8_t blockDepth = 0;
  ScriptValue pendingFunction;
  std::vector<ScriptValue> values;
  ScriptVariables locals;
  ScriptVariables* globals = nullptr;
  // How many serial callers stand above this instance.
  int32_t callDepth = 0;
  ScriptWait waitingFor = ScriptWait::kNone;
  // Set when a serial callee failed: the callee has reported, the caller fails without a word.
  bool calleeFailed = false;

 private:
  std::string_view Text() const { return std::string_view(textData, textSize); }
  std::string_view Rest() const { return Text().substr(position); }
  int32_t Fail(std::string message);
  // The named-statement bodies.
  int32_t DefineVariable(bool global);
  int32_t BindValues();
  int32_t BindParameterList();
  int32_t PushValues();
  int32_t CallStatement();
  int32_t JumpStatement();
  int32_t LabelStatement();
  int32_t OperateStatement();
  int32_t ScriptStartStatement();
  int32_t VersionStatement();
  int32_t MatchStatement();
  int32_t IfStatement();
  int32_t ElseStatement();
  int32_t LoopStart(bool forLoop);
  int32_t LoopTest(bool forLoop);
  int32_t BreakStatement();
  int32_t OpenBlock();
  int32_t CloseBlock();
  int32_t ReadOperand(ScriptValue* out);
  // Scans a block to skip: the position just after the first ';' outside quotes at or after the
  // '}' that closes it, or npos.
  size_t SkipBlock(size_t from, int startLevel) const;
  void CloseLoopBlock();
};
