// The translator: readable script source into canonical statement lines, with the expression
// compiler (a shunting-yard translation into value-stack statements and temporaries 缓存0 to
// 缓存4). A script that cannot be translated into exactly the program its author wrote is not
// loaded at all: every lexer or compiler failure fails the translation with its message.
#include <cstdio>

#include "engine/script/script_lexer.h"
#include "engine/script/script_system.h"

namespace {

constexpr std::string_view kIndent = "       ";

// A statement as a message quotes it: from its first non-blank byte through its ';'.
std::string_view StatementOf(std::string_view text) {
  size_t start = 0;
  while (start < text.size() && IsScriptBlank(static_cast<unsigned char>(text[start]))) ++start;
  const size_t semicolon = FindScriptByteOutsideQuotes(text, ';', start);
  return text.substr(start, semicolon == std::string_view::npos ? text.npos : semicolon + 1 - start);
}

bool IsBlankText(std::string_view text) {
  for (char c : text) {
    if (!IsScriptBlank(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// The statements whose source form is their canonical form.
bool IsCopiedWord(std::string_view w) {
  static const char* const kWords[] = {"解释器", "传入", "传出", "变量", "全局变量", "函数",
                                       "跳转",   "标记", "运算", "返回", "匹配"};
  for (const char* word : kWords) {
    if (w == word) return true;
  }
  return false;
}

// Operators of equal precedence group from the left. && and || share one level, so a || b && c
// is (a || b) && c: scripts are written for that, and it stays.
int32_t Precedence(const std::string& t, bool unary) {
  if (unary) return 20;
  if (t.empty() || t == ";") return 0;
  if (t == ",") return 1;
  if (t == "&&" || t == "||") return 2;
  if (t == "&" || t == "|") return 3;
  if (t == "==" || t == "!=" || t == "<" || t == ">" || t == "<=" || t == ">=") return 4;
  if (t == "+" || t == "-") return 5;
  if (t == "*" || t == "/" || t == "%") return 10;
  return 15;
}

}  // namespace

bool ScriptSystem::TranslationFailed(std::string message) {
  if (!m_translateFailed) {
    m_translateFailed = true;
    m_translateError = std::move(message);
  }
  return false;
}

// ---- the expression compiler ----------------------------------------------------------------------

void ScriptSystem::ResetCompiler() {
  m_operatorCount = 0;
  m_outputCount = 0;
  m_operandCount = 0;
}

bool ScriptSystem::EmitOutput(const CompilerEntry& entry) {
  if (m_outputCount >= kOutputLimit) return TranslationFailed("运算过于复杂,超出输出队列!");
  m_outputQueue[m_outputCount++] = entry;
  return true;
}

bool ScriptSystem::ShouldPop(const CompilerEntry& top, const std::string& token, int32_t arity,
                             bool unary) const {
  if (top.token == "(" && !top.unary) return false;
  if (top.unary) {
    // A sign waits for its operand: only what ends an operand (an operator, ',' or ';') takes
    // it off, and a second sign stacks on the first.
    return !unary && ((arity == 2 && IsOperatorToken(token)) || token == "," || token == ";");
  }
  return Precedence(top.token, top.unary) >= Precedence(token, unary);
}

bool ScriptSystem::PushOperator(const std::string& token, int32_t arity, bool unary) {
  if (token == "(" && !unary) {
    if (m_operatorCount >= kOperatorLimit) return TranslationFailed("运算过于复杂,超出运算符栈!");
    m_operatorStack[m_operatorCount++] = CompilerEntry{token, arity, false};
    return true;
  }
  if (token == ")") {
    while (m_operatorCount > 0) {
      const CompilerEntry& top = m_operatorStack[m_operatorCount - 1];
      if (top.token == "(" && !top.unary) {
        --m_operatorCount;
        return true;
      }
      if (!EmitOutput(top)) return false;
      --m_operatorCount;
    }
    return TranslationFailed("运算格式括号不匹配!");
  }
  while (m_operatorCount > 0 &&
         ShouldPop(m_operatorStack[m_operatorCount - 1], token, arity, unary)) {
    if (!EmitOutput(m_operatorStack[m_operatorCount - 1])) return false;
    --m_operatorCount;
  }
  if (token == ",") return true;
  if (m_operatorCount >= kOperatorLimit) return TranslationFailed("运算过于复杂,超出运算符栈!");
  m_operatorStack[m_operatorCount++] = CompilerEntry{token, arity, unary};
  return true;
}

std::string ScriptSystem::NewTemporary() const {
  for (int n = 0; n < kTemporaryLimit; ++n) {
    const std::string name = "缓存" + std::to_string(n);
    bool used = false;
    for (int i = 0; i < m_operandCount && !used; ++i) used = m_operandStack[i] == name;
    if (!used) return name;
  }
  return std::string();
}

ScriptValue ScriptSystem::CompileExpression(std::string_view e) {
  ResetCompiler();
  bool signAllowed = true;  // at the start, after an operator, '(' or ','
  bool valueBefore = false;  // an operand or ')' just ended: a value must be followed by an
                             // operator, ',' or ')' (two values side by side mean a lost ';')
  size_t pos = 0;
  while (pos < e.size()) {
    while (pos < e.size() && IsScriptBlank(static_cast<unsigned char>(e[pos]))) ++pos;
    if (pos >= e.size()) break;
    size_t used = 0;
    int32_t arity = 0;
    const ScriptValue token = ReadToken(e.substr(pos), &used, &arity);
    if (used == 0) {
      TranslationFailed(FormatScriptMessage("运算格式错误,无法识别的符号:%s", e.substr(pos)));
      return ScriptValue();
    }
    pos += used;
    const std::string& t = token.GetText();
    bool ok = true;
    const bool startsValue = arity == -1 || (arity >= 0 && !IsOperatorToken(t) &&
                                             !IsBareStatementWord(t) && t != ")" && t != ";" &&
                                             t != ",");
    if (startsValue && valueBefore) {
      TranslationFailed(FormatScriptMessage("语句缺少分号或运算符:%s", StatementOf(e.substr(pos - used))));
      return ScriptValue();
    }
    valueBefore = arity == -1 || t == ")";
    if (arity == -2) {
      TranslationFailed(FormatScriptMessage("函数%s缺少右括号!", t));
      return ScriptValue();
    } else if (arity == 2 && IsOperatorToken(t)) {
      if (t == "-" && signAllowed) {
        // A minus sign negates its operand: 0 minus the operand, computed before any operator
        // around it (2 - -3 is 5, a * -b is a times -b).
        ok = EmitOutput(CompilerEntry{"0", -1, false}) && PushOperator(t, 2, true);
      } else {
        ok = PushOperator(t, 2);
      }
      signAllowed = true;
    } else if (arity == 0 && IsBareStatementWord(t)) {
      ok = PushOperator(t, 0);
      signAllowed = false;
    } else if (arity == 0 && (t == "(" || t == ")" || t == ";" || t == ",")) {
      ok = PushOperator(t, 0);
      signAllowed = t != ")";
    } else if (arity == -1) {
      ok = EmitOutput(CompilerEntry{t, -1, false});
      signAllowed = false;
    } else {
      // A function: the reader has passed its '(' already.
      ok = PushOperator(t, arity) && PushOperator("(", 0);
      signAllowed = true;
    }
    if (!ok) return ScriptValue();
  }
  for (int i = 0; i < m_operatorCount; ++i) {
    if (m_operatorStack[i].token != ";") {
      TranslationFailed("运算格式括号不匹配!");
      return ScriptValue();
    }
  }

  std::string out;
  auto join = [&](int from) {
    std::string list;
    for (int i = from; i < m_operandCount; ++i) {
      if (i > from) list += ',';
      list += m_operandStack[i];
    }
    return list;
  };
  for (int i = 0; i < m_outputCount; ++i) {
    const CompilerEntry& entry = m_outputQueue[i];
    if (entry.arity == -1) {
      if (m_operandCount >= kOperandLimit) {
        TranslationFailed("运算过于复杂,超出操作数栈!");
        return ScriptValue();
      }
      m_operandStack[m_operandCount++] = entry.token;
      continue;
    }
    if (entry.arity == 0) {
      out += kIndent;
      if (!IsBareStatementWord(entry.token)) out += "函数 ";
      out += entry.token;
      out += ";\r\n";
      continue;
    }
    if (m_operandCount < entry.arity) {
      TranslationFailed(FormatScriptMessage("运算缺少操作数:%s", e));
      return ScriptValue();
    }
    const int from = m_operandCount - entry.arity;
    out += kIndent;
    out += "传出 ";
    out += join(from);
    out += ";\r\n";
    m_operandCount = from;
    const std::string temporary = NewTemporary();
    if (temporary.empty()) {
      TranslationFailed(FormatScriptMessage("运算过于复杂,缓存不足:%s", e));
      return ScriptValue();
    }
    out += kIndent;
    out += IsOperatorToken(entry.token) ? "运算 " : "函数 ";
    out += entry.token;
    out += ";\r\n";
    if (i == m_outputCount - 1 && m_operandCount == 0) continue;
    out += kIndent;
    out += "传入 ";
    out += temporary;
    out += ";\r\n";
    if (m_operandCount >= kOperandLimit) {
      TranslationFailed("运算过于复杂,超出操作数栈!");
      return ScriptValue();
    }
    m_operandStack[m_operandCount++] = temporary;
  }
  if (m_operandCount > 0) {
    out += kIndent;
    out += "传出 ";
    out += join(0);
    out += ";\r\n";
  }
  return ScriptValue::Text(std::move(out));
}

// ---- statements -----------------------------------------------------------------------------------

bool ScriptSystem::StatementLines(std::string_view statement, bool needSemicolon,
                                  std::string* out, size_t* consumed) {
  std::string error;
  size_t used = 0;
  std::string target;
  size_t expressionAt = 0;
  if (HasAssignment(statement)) {
    const ScriptValue read = ReadPrefix(statement, &used, &error);
    if (read.GetType() == kScriptNone) return TranslationFailed(error);
    if (read.IsEmpty()) return TranslationFailed(FormatScriptMessage("赋值语句缺少变量名:%s", StatementOf(statement)));
    target = read.GetText();
    expressionAt = used;
  }
  const std::string_view rest = statement.substr(expressionAt);
  const ScriptValue expression = ReadSuffix(rest, &used, &error);
  if (expression.GetType() == kScriptNone) return TranslationFailed(error);
  if (needSemicolon && FindScriptByteOutsideQuotes(rest, ';', 0) == std::string_view::npos) {
    return TranslationFailed(FormatScriptMessage("语句缺少分号:%s", StatementOf(statement)));
  }
  if (!target.empty() && IsBlankText(expression.GetText())) {
    return TranslationFailed(FormatScriptMessage("赋值语句缺少表达式:%s", StatementOf(statement)));
  }
  const ScriptValue lines = CompileExpression(expression.GetText() + ";");
  if (lines.GetType() == kScriptNone) return false;
  *out += lines.GetText();
  if (!target.empty()) {
    *out += kIndent;
    *out += "传入 ";
    *out += target;
    *out += ";\r\n";
  }
  *consumed = expressionAt + used;
  return true;
}

ScriptValue ScriptSystem::TranslateStatement(std::string_view statement) {
  std::string out;
  size_t consumed = 0;
  if (!StatementLines(statement, false, &out, &consumed)) return ScriptValue();
  return ScriptValue::Text(std::move(out));
}

bool ScriptSystem::CopyStatement(std::string_view s, size_t wordStart, bool indent,
                                 std::string* out, size_t* position) {
  const size_t semicolon = FindScriptByteOutsideQuotes(s, ';', wordStart);
  if (semicolon == std::string_view::npos) {
    return TranslationFailed(FormatScriptMessage("语句缺少分号:%s", s.substr(wordStart)));
  }
  if (indent) *out += kIndent;
  *out += s.substr(wordStart, semicolon + 1 - wordStart);
  *out += "\r\n";
  *position = semicolon + 1;
  return true;
}

bool ScriptSystem::BlockFollows(std::string_view s, size_t at, bool consume, size_t* position) {
  size_t i = at;
  while (i < s.size() && IsScriptBlank(static_cast<unsigned char>(s[i]))) ++i;
  if (i >= s.size() || s[i] != '{') {
    return TranslationFailed(FormatScriptMessage("语句缺少{:%s", StatementOf(s.substr(at))));
  }
  *position = consume ? i + 1 : at;
  return true;
}

ScriptValue ScriptSystem::Translate(const ScriptValue& source) {
  m_translateFailed = false;
  m_translateError.clear();
  const std::string_view s = source.GetText();
  std::string out;
  size_t pos = 0;
  auto fail = [&]() {
    ReportError(m_translateError);
    return ScriptValue();
  };
  while (pos < s.size()) {
    const ScriptWord w = ScanStatementWord(s.substr(pos));
    const std::string_view word = w.word;
    const size_t wordStart = pos + w.start;
    const size_t afterWord = pos + w.consumed;
    if (w.word.empty() && w.consumed > 0 && afterWord >= s.size()) break;  // blanks at the end
    if (word == "脚本开始" || word == "脚本结束") {
      if (!CopyStatement(s, wordStart, false, &out, &pos)) return fail();
    } else if (IsCopiedWord(word)) {
      if (word == "变量" || word == "全局变量") {
        // name = text; without its '=' the value would be read from the next statement.
        std::string error;
        size_t used = 0;
        char terminator = 0;
        ReadPrefix(s.substr(wordStart + word.size()), &used, &error, &terminator);
        if (terminator != '=') {
          TranslationFailed(FormatScriptMessage("变量定义缺少'=':%s", StatementOf(s.substr(wordStart))));
          return fail();
        }
      }
      if (!CopyStatement(s, wordStart, true, &out, &pos)) return fail();
    } else if (IsBareStatementWord(word)) {
      out += kIndent;
      out += word;
      out += ";\r\n";
      pos = afterWord;
    } else if (word == "如果" || word == "或者" || word == "当") {
      std::string error;
      size_t used = 0;
      const ScriptValue condition = ReadCondition(s.substr(afterWord), &used, &error);
      if (condition.GetType() == kScriptNone) {
        TranslationFailed(error);
        return fail();
      }
      if (IsBlankText(condition.GetText())) {
        TranslationFailed(FormatScriptMessage("条件为空:%s", s.substr(wordStart, afterWord + used - wordStart)));
        return fail();
      }
      const bool loop = word == "当";
      const ScriptValue lines = CompileExpression(condition.GetText() + ";");
      if (lines.GetType() == kScriptNone) return fail();
      if (!BlockFollows(s, afterWord + used, false, &pos)) return fail();
      if (loop) {
        out += kIndent;
        out += "%WhileStart%;\r\n";
      }
      out += lines.GetText();
      out += kIndent;
      out += "传入 缓存0;\r\n";
      out += kIndent;
      out += word;
      out += " 缓存0;\r\n";
    } else if (word == "否则") {
      if (!BlockFollows(s, afterWord, false, &pos)) return fail();
      out += kIndent;
      out += "否则;\r\n";
    } else if (word == "从") {
      std::string error;
      size_t used = 0;
      const ScriptValue header = ReadCondition(s.substr(afterWord), &used, &error);
      if (header.GetType() == kScriptNone) {
        TranslationFailed(error);
        return fail();
      }
      const std::string_view h = header.GetText();
      const size_t first = FindScriptByteOutsideQuotes(h, ';', 0);
      const size_t second =
          first == std::string_view::npos ? first : FindScriptByteOutsideQuotes(h, ';', first + 1);
      if (second == std::string_view::npos) {
        TranslationFailed(FormatScriptMessage("循环语句格式错误:%s", h));
        return fail();
      }
      const std::string_view test = h.substr(first + 1, second - first);
      if (IsBlankText(test.substr(0, test.size() - 1))) {
        TranslationFailed(FormatScriptMessage("循环条件为空:%s", h));
        return fail();
      }
      const ScriptValue init = TranslateStatement(h.substr(0, first + 1));
      if (init.GetType() == kScriptNone) return fail();
      const ScriptValue step = TranslateStatement(h.substr(second + 1));
      if (step.GetType() == kScriptNone) return fail();
      const ScriptValue lines = CompileExpression(test);
      if (lines.GetType() == kScriptNone) return fail();
      if (!BlockFollows(s, afterWord + used, false, &pos)) return fail();
      out += init.GetText();
      out += kIndent;
      out += "%ForStart%;\r\n";
      out += step.GetText();
      out += kIndent;
      out += "%ForBeGin%;\r\n";
      out += lines.GetText();
      out += kIndent;
      out += "传入 缓存0;\r\n";
      out += kIndent;
      out += "%ForIF% 缓存0;\r\n";
    } else {
      // An assignment or an expression statement (a word longer than 16 bytes is no keyword
      // and lands here too).
      size_t consumed = 0;
      if (!StatementLines(s.substr(pos), true, &out, &consumed)) return fail();
      if (consumed == 0) {
        TranslationFailed(FormatScriptMessage("无法识别的语句:%s", StatementOf(s.substr(pos))));
        return fail();
      }
      pos += consumed;
    }
    if (m_translateFailed) return fail();
  }
  return ScriptValue::Text(std::move(out));
}
