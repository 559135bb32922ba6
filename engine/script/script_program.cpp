// The interpreter: one canonical statement per Step.
#include "engine/script/script_program.h"

#include <climits>
#include <cstdio>
#include <cstdlib>

#include "engine/script/script_lexer.h"

namespace {

// These two words are also searched for in the text, by MatchStatement and LoopStart, which skip
// them by their size. Each must be spelled exactly as its row in Classify, upper and lower case
// included.
constexpr std::string_view kMatchEnd = "匹配完毕";
constexpr std::string_view kForBegin = "%ForBeGin%";

// Name lists end their names at a name delimiter or a blank: a name never carries a line break.
bool IsNameBreak(unsigned char c) { return IsNameDelimiter(c) || IsScriptBlank(c); }

// 如果 and 或者 share kIf, because both are carried out alike. kEmpty stands for a statement without a
// word and is passed over, while kUnknown ends the script with an error.
enum class Statement {
  kLocal, kGlobal, kBind, kPush, kCall, kJump, kLabel, kOperate, kScriptStart, kScriptEnd,
  kVersion, kMatch, kIf, kElse, kWhileStart, kWhileTest, kBreak, kForStart, kForBegin, kForTest,
  kOpen, kClose, kReturn, kParallel, kDetect, kIntegers, kDecimals, kTexts, kHandles, kMatchEnd,
  kEmpty, kUnknown,
};

// The statement words in the order the interpreter compares them; a row is compared whole only
// when its size and first two bytes match.
Statement Classify(std::string_view w) {
  struct Row {
    std::string_view word;
    Statement statement;
  };
  static const Row kRows[] = {
      {"变量", Statement::kLocal},        {"全局变量", Statement::kGlobal},
      {"传入", Statement::kBind},         {"传出", Statement::kPush},
      {"函数", Statement::kCall},         {"跳转", Statement::kJump},
      {"标记", Statement::kLabel},        {"运算", Statement::kOperate},
      {"脚本开始", Statement::kScriptStart}, {"脚本结束", Statement::kScriptEnd},
      {"解释器", Statement::kVersion},    {"匹配", Statement::kMatch},
      {"如果", Statement::kIf},           {"或者", Statement::kIf},
      {"否则", Statement::kElse},         {"%WhileStart%", Statement::kWhileStart},
      {"当", Statement::kWhileTest},      {"跳出", Statement::kBreak},
      {"%ForStart%", Statement::kForStart}, {"%ForBeGin%", Statement::kForBegin},
      {"%ForIF%", Statement::kForTest},   {"{", Statement::kOpen},
      {"}", Statement::kClose},           {"返回", Statement::kReturn},
      {"并行", Statement::kParallel},     {"默认类型", Statement::kDetect},
      {"整数", Statement::kIntegers},     {"小数", Statement::kDecimals},
      {"字符", Statement::kTexts},        {"句柄", Statement::kHandles},
      {"匹配完毕", Statement::kMatchEnd},
  };
  // Must come first: the line after it reads w[0], which an empty view does not have.
  if (w.empty()) return Statement::kEmpty;
  const char first = w[0], second = w.size() > 1 ? w[1] : 0;
  for (const Row& row : kRows) {
    if (row.word.size() != w.size() || row.word[0] != first) continue;
    // A cheap filter before the whole comparison. 匹配 and 匹配完毕 already differ in size, but 脚本开始 and
    // 脚本结束 agree in size and in their first bytes, so the full comparison still has to decide.
    if (w.size() > 1 && row.word[1] != second) continue;
    if (row.word == w) return row.statement;
  }
  return Statement::kUnknown;
}

}  // namespace

// ---- the record -----------------------------------------------------------------------------------

ScriptProgram::~ScriptProgram() {
  // The program owns its end message and the data in it until TakeEndMessage hands them over.
  if (endMessage) {
    FreeMessageData(endMessage->data);
    delete endMessage;
  }
}

// The end message is not copied: two programs owning it would free it twice. The text is shared,
// which keeps textData valid in the copy, and both programs use the same table of globals, while
// values and locals are copied. A new field must be added to this list by hand, or copies will
// lack it.
ScriptProgram::ScriptProgram(const ScriptProgram& o)
    : endMessage(nullptr),
      parallelCount(o.parallelCount),
      paramCount(o.paramCount),
      text(o.text),
      textData(o.textData),
      textSize(o.textSize),
      caller(o.caller),
      callerId(o.callerId),
      name(o.name),
      errorText(o.errorText),
      version(o.version),
      position(o.position),
      status(o.status),
      runId(o.runId),
      awaitedId(o.awaitedId),
      valueType(o.valueType),
      blockDepth(o.blockDepth),
      pendingFunction(o.pendingFunction),
      values(o.values),
      locals(o.locals),
      globals(o.globals),
      callDepth(o.callDepth),
      waitingFor(o.waitingFor) {
  for (int i = 0; i < kScriptBlockLimit; ++i) blockStack[i] = o.blockStack[i];
}

// Takes over the data and frees the message set before, if there is one. The data passed in must
// therefore not be the block the old message still holds.
void ScriptProgram::SetEndMessage(int32_t type, void* data, int32_t target) {
  if (endMessage) {
    FreeMessageData(endMessage->data);
    delete endMessage;
  }
  endMessage = new EngineMessage{type, data, target};
}

// Ownership goes to the caller. A second call gives null until another message is set, and the
// destructor then has nothing left to free.
EngineMessage* ScriptProgram::TakeEndMessage() {
  EngineMessage* message = endMessage;
  endMessage = nullptr;
  return message;
}

void ScriptProgram::Reset() {
  values.clear();
  locals.clear();
  version = 0.0;
  position = 0;
  pendingFunction.ClearType();
  text.reset();
  // Points into the string that text held, so it must be cleared together with it.
  textData = nullptr;
  textSize = 0;
}

// Takes a copy of the text and makes the program ready to run from its first byte. It returns
// false with errorText set when the header cannot be read. The position stays at 0, because the
// first Steps carry out the 脚本开始 statement themselves and bind the parameters there.
bool ScriptProgram::InitFromText(const ScriptValue& canonical) {
  if (text) Reset();
  text = std::make_shared<const std::string>(canonical.GetText());
  textData = text->data();
  // Script resources are far below 4 GB; a larger text is cut where the position can reach.
  textSize = text->size() > 0xFFFFFFF0u ? 0xFFFFFFF0u : static_cast<uint32_t>(text->size());
  version = 1.0;
  position = 0;
  status = 0;
  return ParseHeader();
}

// Reads the name and the number of parameters ahead of the run without moving the position. For
// 脚本开始 f(a,b); the name is f and paramCount is 2.
bool ScriptProgram::ParseHeader() {
  const std::string_view t = Text();
  size_t at = FindScriptText(t, "脚本开始", 0);
  std::string error;
  size_t used = 0;
  ScriptValue read;
  if (at != std::string_view::npos) {
    at += std::string_view("脚本开始").size();
    read = ReadFunctionName(t.substr(at), &used, &error);
  }
  // A text without 脚本开始 leaves read unset and ends here too, so the search below can rely on a
  // valid start.
  if (read.GetType() == kScriptNone || read.IsEmpty()) {
    errorText = ScriptValue::Text("脚本名为空!");
    return false;
  }
  name = read;
  // A plain byte search is enough here. '(' and ')' lie below 0x40 and so cannot be the second
  // byte of a GBK character, unlike '{' or '|'.
  const size_t open = t.find('(', at + used);
  const size_t close = open == std::string_view::npos ? open : t.find(')', open + 1);
  if (close == std::string_view::npos) {
    errorText = ScriptValue::Text(FormatScriptMessage("脚本%s缺少参数表!", name.GetText()));
    return false;
  }
  const int32_t count = CountParams(t.substr(open + 1, close - open - 1));
  // paramCount is one byte. 300 parameters are recorded as 255; a bare cast would have made them
  // 44.
  paramCount = static_cast<uint8_t>(count > 255 ? 255 : count);
  return true;
}

// ---- the value stack ------------------------------------------------------------------------------

ScriptValue ScriptProgram::GetValue(int32_t index) const {
  // An index outside the stack gives an empty value and no error, so callers that need to tell the
  // difference must check the count.
  if (index < 0 || static_cast<size_t>(index) >= values.size()) return ScriptValue();
  return values[static_cast<size_t>(index)];
}

ScriptValue ScriptProgram::PopValue() {
  if (values.empty()) return ScriptValue();
  ScriptValue last = std::move(values.back());
  values.pop_back();
  return last;
}

// Nothing is quoted or escaped: a value that holds a bare comma reads back through ParseValueList
// as two values.
std::string ScriptProgram::JoinValues() const {
  std::string joined;
  for (size_t i = 0; i < values.size(); ++i) {
    if (i) joined += ',';
    joined += values[i].GetText();
  }
  return joined;
}

// Appends the items of the list as text values to what the stack already holds, so callers that
// want a fresh stack clear it first. Quotes stay part of an item. "a,,b" gives three values with
// an empty one in the middle, "a," gives one and an empty list none.
int32_t ScriptProgram::ParseValueList(std::string_view list) {
  size_t start = 0;
  while (start <= list.size()) {
    size_t comma = FindScriptByteOutsideQuotes(list, ',', start);
    const bool last = comma == std::string_view::npos;
    if (last) comma = list.size();
    size_t b = start, e = comma;
    while (b < e && list[b] == ' ') ++b;
    // Spaces at the end are cut from the items that a comma closes but kept on the last one: "a ,
    // b " gives "a" and "b ".
    if (!last) {
      while (e > b && list[e - 1] == ' ') --e;
    }
    // A list that ends in a comma has no last item.
    if (last && start == list.size()) break;
    values.push_back(ScriptValue::Text(std::string(list.substr(b, e - b))));
    if (last) break;
    start = comma + 1;
  }
  return GetValueCount();
}

// ---- variables ------------------------------------------------------------------------------------

bool ScriptProgram::GetParamValue(size_t index, const std::string& local) {
  // Sets the message but not the status; BindParameterList does that when it sees false.
  if (index >= values.size()) {
    errorText = ScriptValue::Text(FormatScriptMessage("%s:GetParamValue错误,传入参数不足!", name.GetText()));
    return false;
  }
  SetLocal(local, values[index]);
  return true;
}

ScriptValue ScriptProgram::ResolveValue(const std::string& key) const {
  // Locals hide globals of the same name. A key found in neither stands for itself as text, which
  // is how a literal such as 10 passes through here. An empty key gives a value without a type,
  // and MatchStatement relies on that to refuse it.
  auto local = locals.find(key);
  if (local != locals.end()) return local->second;
  if (globals) {
    auto global = globals->find(key);
    if (global != globals->end()) return global->second;
  }
  return ScriptValue(key, key.empty() ? kScriptNone : kScriptText);
}

void ScriptProgram::PushArgument(std::string_view item) {
  // A quoted item loses its quotes and is not looked up, so "x" is the text x even when a variable
  // x exists. The size test keeps a single quote from counting as both the opening and the closing
  // one.
  if (item.size() >= 2 && item.front() == '"' && item.back() == '"') {
    values.push_back(ScriptValue::Text(std::string(item.substr(1, item.size() - 2))));
    return;
  }
  const std::string key(item);
  auto local = locals.find(key);
  if (local != locals.end()) {
    values.push_back(local->second);
    return;
  }
  // A global is read here too: otherwise an expression could never see one (x = g + 1 would
  // join the name "g" to 1).
  if (globals) {
    auto global = globals->find(key);
    if (global != globals->end()) {
      values.push_back(global->second);
      return;
    }
  }
  values.push_back(ScriptValue::Text(key));
}

// The entry says what the closing brace does: 0 marks a plain block, another number is the text
// position a loop goes back to. The check keeps blockStack inside its kScriptBlockLimit entries.
bool ScriptProgram::PushBlock(int32_t entry) {
  if (blockDepth >= kScriptBlockLimit) return false;
  blockStack[blockDepth++] = entry;
  return true;
}

void ScriptProgram::CloseLoopBlock() {
  // The stack can be empty here, because a jump clears it and the script may then come upon a loop
  // test whose start it has not run.
  if (blockDepth > 0) --blockDepth;
}

// ---- the interpreter ------------------------------------------------------------------------------

int32_t ScriptProgram::Fail(std::string message) {
  errorText = ScriptValue::Text(std::move(message));
  status = kScriptError;
  return kScriptError;
}

// Reads one statement word, moves the position past it and hands over to the statement's method,
// which reads its own operands from Rest() and moves the position on. The result tells the caller
// what comes next: kScriptNext to step again, kScriptCall to run pendingFunction, or an end or
// error.
int32_t ScriptProgram::Step() {
  if (position >= textSize) {
    status = kScriptEnd;
    return kScriptEnd;
  }
  if (status == kScriptStopped || status == kScriptEnd) return status;
  // Set in advance, so the statement methods touch the status just when something other than going
  // on is meant.
  status = kScriptNext;
  const ScriptWord w = ScanStatementWord(Rest());
  if (w.consumed == 0) {
    // Nothing readable here (an over-long word, or a byte that starts no word): pass over one
    // character and read again.
    position = static_cast<uint32_t>(NextScriptChar(Text(), position));
    return kScriptNext;
  }
  position += static_cast<uint32_t>(w.consumed);
  switch (Classify(w.word)) {
    case Statement::kLocal: return DefineVariable(false);
    case Statement::kGlobal: return DefineVariable(true);
    case Statement::kBind: return BindValues();
    case Statement::kPush: return PushValues();
    case Statement::kCall: return CallStatement();
    case Statement::kJump: return JumpStatement();
    case Statement::kLabel: return LabelStatement();
    case Statement::kOperate: return OperateStatement();
    case Statement::kScriptStart: return ScriptStartStatement();
    case Statement::kScriptEnd:
    case Statement::kReturn:
      // Whatever follows 返回 on its line is ignored: a script returns the values it leaves on
      // the value stack.
      status = 0;
      // A later Step would start the script from the top again. The end is told by the return
      // value alone, since the status is 0 here; running off the end of the text sets the status
      // to kScriptEnd instead.
      position = 0;
      return kScriptEnd;
    case Statement::kVersion: return VersionStatement();
    case Statement::kMatch: return MatchStatement();
    // 或者 tests its own condition whatever the 如果 before it found: it is an independent
    // test, not an else-if, so both blocks run when both conditions hold.
    case Statement::kIf: return IfStatement();
    case Statement::kElse: return ElseStatement();
    case Statement::kWhileStart: return LoopStart(false);
    case Statement::kWhileTest: return LoopTest(false);
    case Statement::kBreak: return BreakStatement();
    case Statement::kForStart: return LoopStart(true);
    // A marker with nothing to do. The first pass of a loop jumps over it in LoopStart, and later
    // passes reach it after the step.
    case Statement::kForBegin: return kScriptNext;
    case Statement::kForTest: return LoopTest(true);
    case Statement::kOpen: return OpenBlock();
    case Statement::kClose: return CloseBlock();
    case Statement::kParallel:
      // Stops at the largest value, because adding to it would be signed overflow.
      if (parallelCount < INT32_MAX) ++parallelCount;
      return kScriptNext;
    // The type words set a mode that stays until the next one. OperateStatement applies it to both
    // operands.
    case Statement::kDetect: valueType = kScriptDetectTypes; return kScriptNext;
    case Statement::kIntegers: valueType = kScriptIntegers; return kScriptNext;
    case Statement::kDecimals: valueType = kScriptDecimals; return kScriptNext;
    case Statement::kTexts: valueType = kScriptTexts; return kScriptNext;
    case Statement::kHandles: valueType = kScriptHandles; return kScriptNext;
    case Statement::kMatchEnd: return kScriptNext;
    // A lone ';' reads as an empty word that consumes its one byte, for example the one left
    // behind when a 跳出 goes just past a '}'.
    case Statement::kEmpty: return kScriptNext;
    case Statement::kUnknown: break;
  }
  return Fail(FormatScriptMessage("脚本调用了一个无法识别的符号:%s!", w.word));
}

int32_t ScriptProgram::ReadOperand(ScriptValue* out) {
  std::string error;
  size_t used = 0;
  *out = ReadPrefix(Rest(), &used, &error);
  // Moved before the check, so after a failure the position lies behind whatever the read
  // consumed.
  position += static_cast<uint32_t>(used);
  if (out->GetType() == kScriptNone) return Fail(error);
  return kScriptNext;
}

// The value is stored as it is read: a name on the right of the '=' is not looked up, so 变量 a=b;
// gives a the text b.
int32_t ScriptProgram::DefineVariable(bool global) {
  std::string error;
  size_t used = 0;
  char terminator = 0;
  const ScriptValue key = ReadPrefix(Rest(), &used, &error, &terminator);
  if (key.GetType() == kScriptNone) return Fail(error);
  // Without its '=' the value would be read from the statement after it.
  if (terminator != '=') return Fail(FormatScriptMessage("变量%s定义缺少'='!", key.GetText()));
  if (key.IsEmpty()) return Fail("变量名为空!");
  // Moved once the '=' is certain; until then an error leaves the position at the variable's name.
  position += static_cast<uint32_t>(used);
  const ScriptValue literal = ReadSuffix(Rest(), &used, &error);
  if (literal.GetType() == kScriptNone) return Fail(error);
  position += static_cast<uint32_t>(used);
  if (!global) {
    SetLocal(key.GetText(), literal);
    return kScriptNext;
  }
  // A global can be defined once, and a second definition ends the script. For a local no earlier
  // definition is looked for. Without a table the program has nowhere to put a global, which is an
  // error as well.
  if (!globals) return Fail(FormatScriptMessage("脚本%s没有全局变量表!", name.GetText()));
  if (globals->count(key.GetText())) {
    return Fail(FormatScriptMessage("脚本%s全局变量%s重复定义!", name.GetText(), key.GetText()));
  }
  (*globals)[key.GetText()] = literal;
  return kScriptNext;
}

// Gives the first name the first value, the second name the second, and so on. For (a,b); with the
// values 1 and 2, a becomes 1 and b becomes 2. Used both for 传入 and for the parameters of 脚本开始.
// Surplus values are ignored, too few are an error.
int32_t ScriptProgram::BindParameterList() {
  const std::string_view rest = Rest();
  size_t i = 0, index = 0;
  for (;;) {
    std::string_view local;
    while (i < rest.size()) {
      const unsigned char c = static_cast<unsigned char>(rest[i]);
      if (c == ',' || c == ')' || c == ';') break;
      if (local.empty() && !IsNameBreak(c)) {
        const size_t start = i;
        while (i < rest.size() && !IsNameBreak(static_cast<unsigned char>(rest[i]))) {
          i = NextScriptChar(rest, i);
        }
        local = rest.substr(start, i - start);
        continue;
      }
      i = NextScriptChar(rest, i);  // a blank, or a second name of the item (not used)
    }
    const bool comma = i < rest.size() && rest[i] == ',';
    // An item without a name is refused when a comma follows it. At the end of the list it is
    // allowed, so an empty pair of parentheses binds nothing.
    if (comma && local.empty()) return Fail("传入：接受参数名不能为空!");
    if (!local.empty()) {
      if (!GetParamValue(index++, std::string(local))) {
        // Not through Fail, which would replace the message that GetParamValue has just written.
        status = kScriptError;
        return kScriptError;
      }
    }
    if (!comma) break;
    ++i;
  }
  const size_t end = FindScriptByteOutsideQuotes(rest, ';', i);
  // The index counts from the old position, so it is added to it; the 1 steps over the ';'.
  position = end == std::string_view::npos ? textSize : position + static_cast<uint32_t>(end + 1);
  return kScriptNext;
}

int32_t ScriptProgram::BindValues() { return BindParameterList(); }

int32_t ScriptProgram::PushValues() {
  // 传出 replaces the whole stack and does not add to it. The items that follow become the arguments
  // of the next call or the values the script returns.
  values.clear();
  const std::string_view rest = Rest();
  size_t i = 0, start = 0;
  bool quoted = false, pushed = false;
  // Pushes the piece between start and the given end. An empty piece is left out, so several
  // blanks in a row add nothing.
  auto flush = [&](size_t end) {
    if (end > start) {
      PushArgument(rest.substr(start, end - start));
      pushed = true;
    }
  };
  for (; i < rest.size(); i = NextScriptChar(rest, i)) {
    const unsigned char c = static_cast<unsigned char>(rest[i]);
    if (c == '"') {
      quoted = !quoted;
      continue;
    }
    if (quoted) continue;
    if (c == ';') break;
    // Blanks part items just as commas do. The list a "x y",,5 gives four values: a looked up, the
    // text x y, an empty one for the gap between the commas, and 5.
    if (!IsNameBreak(c)) continue;
    flush(i);
    if (c == ',') {
      // pushed tells whether anything was pushed since the last comma. If not, the comma closes an
      // empty item, which gets a value of its own so that the later ones keep their places.
      if (!pushed) values.push_back(ScriptValue());
      pushed = false;
    }
    start = i + 1;
  }
  flush(i);
  position = i < rest.size() ? position + static_cast<uint32_t>(i + 1) : textSize;
  return kScriptNext;
}

// Calls nothing itself. It notes the function's name and returns kScriptCall; the values on the
// stack are the arguments. The position is already behind the statement, so the next Step
// continues after the call.
int32_t ScriptProgram::CallStatement() {
  ScriptValue called;
  if (ReadOperand(&called) != kScriptNext) return kScriptError;
  const std::string& t = called.GetText();
  if (!t.empty() && t[0] == '@') {
    // With f holding RGB, @f calls RGB. If there is no variable f, ResolveValue gives the name
    // back and f itself is called.
    pendingFunction = ResolveValue(t.substr(1));  // a call through a variable
  } else {
    pendingFunction = called;
  }
  status = kScriptCall;
  return kScriptCall;
}

int32_t ScriptProgram::JumpStatement() {
  ScriptValue label;
  if (ReadOperand(&label) != kScriptNext) return kScriptError;
  // A label is a local that its 标记 statement has set; a jump to anything else is an error
  // (going on after the statement would run code the author meant to leave).
  auto found = locals.find(label.GetText());
  if (found == locals.end() || found->second.GetType() != kScriptHandle ||
      static_cast<uint32_t>(found->second.ToInt()) > textSize) {
    return Fail(FormatScriptMessage("跳转失败,标记%s不存在!", label.GetText()));
  }
  // A jump leaves every block that was open, and those around the target are not opened again. A
  // '}' met afterwards without its own '{' is an error in CloseBlock.
  blockDepth = 0;
  position = static_cast<uint32_t>(found->second.ToInt());
  return kScriptNext;
}

int32_t ScriptProgram::LabelStatement() {
  ScriptValue label;
  if (ReadOperand(&label) != kScriptNext) return kScriptError;
  // Keeps the position just behind the label's statement. The label exists once this has run, so a
  // 跳转 to a label further on that has not been passed yet fails.
  SetLocal(label.GetText(), ScriptValue::FromHandle(position));
  return kScriptNext;
}

namespace {
void Retype(ScriptValue* v, int32_t mode) {
  switch (mode) {
    case kScriptIntegers: v->SetType(kScriptInt, 0); break;
    case kScriptHandles: v->SetType(kScriptHandle, 0); break;
    case kScriptDecimals: v->SetType(kScriptDecimal, 0); break;
    case kScriptTexts: v->SetType(kScriptText, 0); break;
    // kScriptDetectTypes comes here: the type is worked out from the value itself.
    default: v->DetectType(); break;
  }
}
}  // namespace

int32_t ScriptProgram::OperateStatement() {
  if (values.size() < 2) return Fail(FormatScriptMessage("运算传入参数不能小于2,%s", Rest()));
  std::string error;
  size_t used = 0;
  // ReadSuffix and not ReadOperand, because the latter stops at the first '=' and would cut == or
  // <= short.
  const ScriptValue op = ReadSuffix(Rest(), &used, &error);
  if (op.GetType() == kScriptNone) return Fail(error);
  position += static_cast<uint32_t>(used);
  ScriptValue left = std::move(values[0]), right = std::move(values[1]);
  Retype(&left, valueType);
  Retype(&right, valueType);
  // The operands were moved out before, so the stack can be emptied; values after the second are
  // dropped with them. The result is then the single value, ready for a following 传入.
  values.clear();
  ScriptValue result;
  switch (ApplyScriptOperator(op.GetText(), left, right, &result)) {
    case ScriptOperatorResult::kDone:
      values.push_back(std::move(result));
      return kScriptNext;
    case ScriptOperatorResult::kUnknownOperator:
      return Fail(FormatScriptMessage("无法匹配的运算操作符%s!", op.GetText()));
    case ScriptOperatorResult::kDivisionByZero:
      return Fail("运算错误,除数为零:" + QuoteScriptText(left.GetText() + op.GetText() +
                                                   right.GetText()));
    case ScriptOperatorResult::kTooLong:
      return Fail("运算错误,结果过长:" + QuoteScriptText(left.GetText()));
    case ScriptOperatorResult::kOverflow:
      return Fail("运算错误,结果溢出:" + QuoteScriptText(left.GetText() + op.GetText() +
                                                   right.GetText()));
  }
  return kScriptError;
}

// Runs as the first statement of a script and binds the caller's values to the parameters, so
// those values must be on the stack before the first Step.
int32_t ScriptProgram::ScriptStartStatement() {
  std::string error;
  size_t used = 0;
  const ScriptValue read = ReadFunctionName(Rest(), &used, &error);
  if (read.GetType() == kScriptNone || read.IsEmpty()) return Fail("脚本名为空!");
  name = read;
  position += static_cast<uint32_t>(used);
  return BindParameterList();
}

int32_t ScriptProgram::VersionStatement() {
  ScriptValue declared;
  if (ReadOperand(&declared) != kScriptNext) return kScriptError;
  const double v = declared.ToDouble();
  // 1.0 is the highest version accepted, and anything above it ends the script.
  if (v > 1.0) return Fail("脚本版本号过高,请换用更高级的脚本解释器!");
  version = v;
  return kScriptNext;
}

int32_t ScriptProgram::MatchStatement() {
  ScriptValue key;
  if (ReadOperand(&key) != kScriptNext) return kScriptError;
  // The key may be a variable or a literal; an empty one gives a value without a type and is
  // refused.
  const ScriptValue v = ResolveValue(key.GetText());
  if (v.GetType() == kScriptNone) return Fail("匹配语句不能匹配空.");
  const std::string_view t = Text();
  const size_t end = FindScriptText(t, kMatchEnd, position);
  if (end == std::string_view::npos) return Fail("匹配错误，没有正确的结束语.");
  // The match is textual and by prefix: 标记 10 answers a value of 1 when it comes first. Scripts
  // order their labels with that in mind, so it stays.
  const size_t label = FindScriptText(t, "标记 " + v.GetText(), position);
  // The label must lie before the end of this 匹配, since one found later belongs to other code. For
  // a value of 2 the search is for 标记 2, and the script goes on behind the ';' of that statement.
  if (label != std::string_view::npos && label < end + kMatchEnd.size()) {
    const size_t semicolon = FindScriptByteOutsideQuotes(t, ';', label);
    position = semicolon == std::string_view::npos ? textSize : static_cast<uint32_t>(semicolon + 1);
  } else {
    // The 1 passes over the byte after 匹配完毕. It is capped because the text may end right after the
    // word.
    const size_t after = end + kMatchEnd.size() + 1;
    position = after > textSize ? textSize : static_cast<uint32_t>(after);
  }
  return kScriptNext;
}

// Returns the index behind the ';' that follows the closing brace, or npos when the braces do not
// match up. startLevel is the number of braces already open. From level 0, the text {;{;};};x
// counts 1, 2, 1, ends at the second '}' and returns the index of x. Braces inside double quotes
// do not count.
size_t ScriptProgram::SkipBlock(size_t from, int startLevel) const {
  const std::string_view t = Text();
  int level = startLevel;
  bool quoted = false;
  for (size_t i = from; i < t.size(); i = NextScriptChar(t, i)) {
    const char c = t[i];
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == '{') {
      if (level < INT_MAX) ++level;
    } else if (c == '}') {
      if (level == 1) {
        const size_t semicolon = FindScriptByteOutsideQuotes(t, ';', i);
        // With no ';' after the brace the rest of the text is skipped and the script ends.
        return semicolon == std::string_view::npos ? t.size() : semicolon + 1;
      }
      if (level > INT_MIN) --level;
    }
  }
  return std::string_view::npos;
}

int32_t ScriptProgram::IfStatement() {
  ScriptValue test;
  if (ReadOperand(&test) != kScriptNext) return kScriptError;
  // The test does not touch the value stack. When the block is skipped, the condition's value is
  // still there for a following 否则 to take.
  if (ResolveValue(test.GetText()).ToBool() != 0) return kScriptNext;
  const size_t skip = SkipBlock(position, 0);
  if (skip == std::string_view::npos) return Fail(FormatScriptMessage("条件句括号匹配错误!%s", Rest()));
  position = static_cast<uint32_t>(skip);
  return kScriptNext;
}

int32_t ScriptProgram::ElseStatement() {
  if (values.empty()) return Fail(FormatScriptMessage("Else语法错误，缺乏前置条件%s", Rest()));
  // The last value is what the closed 如果 block left ("TRUE"), or the false condition of a
  // skipped one.
  if (PopValue().ToBool() == 0) return kScriptNext;
  // The value was true, so the 如果 block has run and this one is passed over.
  const size_t skip = SkipBlock(position, 0);
  if (skip == std::string_view::npos) return Fail(FormatScriptMessage("条件句Else括号匹配错误!%s", Rest()));
  position = static_cast<uint32_t>(skip);
  return kScriptNext;
}

// Opens the loop's block with the position behind the start word, which cannot be 0 and so is not
// mistaken for a plain block. For a while loop that is the test. For a for loop it is the step,
// which stands between %ForStart% and %ForBeGin%: the first pass jumps to the test, later ones run
// the step first.
int32_t ScriptProgram::LoopStart(bool forLoop) {
  if (!PushBlock(static_cast<int32_t>(position))) return Fail("段落嵌套过多!");
  if (forLoop) {
    // The step is skipped on the first pass.
    const size_t begin = FindScriptText(Text(), kForBegin, position);
    position = begin == std::string_view::npos ? textSize
                                               : static_cast<uint32_t>(begin + kForBegin.size());
  }
  return kScriptNext;
}

int32_t ScriptProgram::LoopTest(bool forLoop) {
  ScriptValue test;
  if (ReadOperand(&test) != kScriptNext) return kScriptError;
  // The body's braces are both in the text, so that a skip over a block holding a loop (or over
  // a loop holding another) counts them right. The "{" line is the loop block's own, opened by
  // its start statement: passing into the body steps over it. (A text without that line starts
  // its body at level 1.)
  const ScriptWord next = ScanStatementWord(Rest());
  const bool braced = next.word == "{";
  if (ResolveValue(test.GetText()).ToBool() != 0) {
    if (braced) {
      // The brace must not reach OpenBlock. That would push a plain block on top of the loop's,
      // and the closing '}' would then end the block without going back to the test.
      const size_t semicolon = FindScriptByteOutsideQuotes(Rest(), ';', next.consumed);
      position = semicolon == std::string_view::npos
                     ? textSize
                     : position + static_cast<uint32_t>(semicolon + 1);
    }
    return kScriptNext;
  }
  const size_t skip = SkipBlock(position, braced ? 0 : 1);
  if (skip == std::string_view::npos) {
    return Fail(FormatScriptMessage(forLoop ? "条件句括号匹配错误!%s" : "While条件句括号匹配错误!%s", Rest()));
  }
  position = static_cast<uint32_t>(skip);
  // Removes the entry that LoopStart pushed. CloseBlock leaves it in place on each pass, so this
  // is where a loop that ends normally gives it up.
  CloseLoopBlock();
  return kScriptNext;
}

int32_t ScriptProgram::BreakStatement() {
  // Outside every block 跳出 does nothing and the script goes on.
  if (blockDepth == 0) return kScriptNext;
  const std::string_view t = Text();
  int level = 0;
  bool quoted = false;
  for (size_t i = position; i < t.size(); i = NextScriptChar(t, i)) {
    const char c = t[i];
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == '{') {
      if (level < INT_MAX) ++level;
      continue;
    }
    // level counts the blocks opened after the 跳出, so a brace that keeps it at 0 or more closes
    // one of those. Below 0 it closes a block from the stack. For a 跳出 inside a 如果 inside a loop,
    // the first such '}' drops the plain block and the second one finds the loop.
    if (c != '}' || --level >= 0) continue;
    // This brace closes a block that was open at the 跳出.
    if (blockDepth == 0) break;
    if (blockStack[blockDepth - 1] != 0) {
      --blockDepth;
      // Just behind the brace. The ';' after it is read as an empty statement by the next Step.
      position = static_cast<uint32_t>(i + 1);
      return kScriptNext;
    }
    --blockDepth;
    level = 0;
  }
  // Reached when the text or the stack ran out before a loop was found. The plain blocks passed on
  // the way have already been taken off the stack.
  return Fail(FormatScriptMessage("跳出失败!%s", Rest()));
}

int32_t ScriptProgram::OpenBlock() {
  // The 0 marks a plain block, for which CloseBlock leaves "TRUE" and goes on.
  if (!PushBlock(0)) return Fail("段落嵌套过多!");
  const size_t semicolon = FindScriptByteOutsideQuotes(Rest(), ';', 0);
  position = semicolon == std::string_view::npos ? textSize
                                                 : position + static_cast<uint32_t>(semicolon + 1);
  return kScriptNext;
}

int32_t ScriptProgram::CloseBlock() {
  if (blockDepth == 0) return Fail("右括号匹配错误!少了一个左括号,大哥!");
  const int32_t entry = blockStack[blockDepth - 1];
  if (entry != 0) {
    // A loop block: back to the loop's test (or its step); the block stays open.
    position = static_cast<uint32_t>(entry) > textSize ? textSize : static_cast<uint32_t>(entry);
    return kScriptNext;
  }
  // A plain block leaves "TRUE", so that an 否则 after a block that ran is skipped.
  values.clear();
  // Replaces whatever the block left on the stack, so values pushed inside a plain block do not
  // outlast its '}'. Results have to be bound with 传入 before the block closes.
  values.push_back(ScriptValue::Text("TRUE"));
  --blockDepth;
  return kScriptNext;
}
