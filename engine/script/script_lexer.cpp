/*
 * Cuts script text into statement words, function names, conditions, the two sides of an
 * assignment and expression tokens. The readers skip leading blanks, return the piece as a
 * ScriptValue and report in consumed how far they got, so that the next reader can go on from
 * there; nothing is kept between calls. A piece over its limit comes back as a default
 * ScriptValue, which differs from an empty text. Scans advance with NextScriptChar, so bytes are
 * tested only at the positions it yields.
 */
#include "engine/script/script_lexer.h"

#include <cstdio>

#include "engine/util/fileutil.h"

namespace {

size_t SkipBlanks(std::string_view text, size_t i) {
  while (i < text.size() && IsScriptBlank(static_cast<unsigned char>(text[i]))) ++i;
  return i;
}

// Length of the text without its trailing blanks.
size_t TrimmedLength(std::string_view text, size_t begin, size_t end) {
  while (end > begin && IsScriptBlank(static_cast<unsigned char>(text[end - 1]))) --end;
  return end - begin;
}

bool IsWordDelimiter(unsigned char c) {
  switch (c) {
    case '+': case '-': case '*': case '/': case '%': case '(': case ')': case '&': case '|':
    case '=': case '>': case '<': case '!': case ';': case ' ': case ',':
    // A line break or a tab ends a word as a space does: an operand never carries one.
    case '\r': case '\n': case '\t':
      return true;
    default:
      return false;
  }
}

}  // namespace

bool IsScriptBlank(unsigned char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

bool IsNameDelimiter(unsigned char c) {
  return c == 0 || c == ' ' || c == '(' || c == ')' || c == ',' || c == ';' || c == '=';
}

bool IsOperatorChar(unsigned char c) {
  switch (c) {
    case '!': case '%': case '&': case '*': case '+': case '-': case '/': case '<': case '=':
    case '>': case '|':
      return true;
    default:
      return false;
  }
}

// A lone = or ! is no token here, though IsOperatorChar accepts both characters.
bool IsOperatorToken(std::string_view t) {
  static const char* const kTokens[] = {"+",  "*",  "-",  "/",  "%",  ">", "<", "==",
                                        ">=", "<=", "&&", "||", "&",  "|", "!="};
  for (const char* token : kTokens) {
    if (t == token) return true;
  }
  return false;
}

// The whole word is compared byte for byte, so script text must have the encoding these literals
// have in the program.
bool IsBareStatementWord(std::string_view w) {
  static const char* const kWords[] = {"并行", "整数",     "小数", "句柄", "字符",
                                       "默认类型", "匹配完毕", "{",    "}",    "跳出"};
  for (const char* word : kWords) {
    if (w == word) return true;
  }
  return false;
}

// start must lie outside quotes, since the scan begins unquoted. A search for the quote mark
// itself finds the next opening mark.
size_t FindScriptByteOutsideQuotes(std::string_view text, char byte, size_t start) {
  bool quoted = false;
  for (size_t i = start; i < text.size(); i = NextScriptChar(text, i)) {
    const char c = text[i];
    if (c == '"') {
      if (byte == '"' && !quoted) return i;
      quoted = !quoted;
    } else if (!quoted && c == byte) {
      return i;
    }
  }
  return std::string_view::npos;
}

// Unlike FindScriptByteOutsideQuotes, this also finds matches inside quotes. An empty needle
// matches at start.
size_t FindScriptText(std::string_view text, std::string_view needle, size_t start) {
  if (needle.empty()) return start <= text.size() ? start : std::string_view::npos;
  for (size_t i = start; i < text.size(); i = NextScriptChar(text, i)) {
    if (text.size() - i < needle.size()) break;
    if (text.compare(i, needle.size(), needle) == 0) return i;
  }
  return std::string_view::npos;
}

std::string QuoteScriptText(std::string_view text) {
  const size_t n = GbkSafeLength(text.data(), text.size(), kScriptQuoteLimit);
  std::string out(text.substr(0, n));
  // The message is a C string: a zero byte of the text would end it anyway.
  const size_t zero = out.find('\0');
  if (zero != std::string::npos) out.resize(zero);
  return out;
}

std::string FormatScriptMessage(const char* format, std::string_view a, std::string_view b) {
  const std::string qa = QuoteScriptText(a), qb = QuoteScriptText(b);
  // Room for both quotes and 256 bytes for the rest; snprintf cuts what is longer. The format may
  // hold at most two %s, and with one of them b is ignored.
  char buffer[256 + 2 * kScriptQuoteLimit];
  std::snprintf(buffer, sizeof buffer, format, qa.c_str(), qb.c_str());
  return buffer;
}

// The word ends before a blank, ';', '(' or '{'. One following space or ';' is consumed with it,
// while a '(' stays for ReadCondition: "foo; x" gives "foo" and consumes 4, "foo(x)" consumes 3. A
// word that is too long consumes 0, so the caller must check tooLong before moving on.
ScriptWord ScanStatementWord(std::string_view text) {
  ScriptWord w;
  const size_t start = SkipBlanks(text, 0);
  w.start = start;
  if (start >= text.size()) {
    w.consumed = start;
    return w;
  }
  if (text[start] == '{' || text[start] == '}') {
    // A brace is a word of one byte; the ';' of its line is left to the statement.
    w.word = text.substr(start, 1);
    w.consumed = start + 1;
    return w;
  }
  size_t i = start;
  while (i < text.size()) {
    const char c = text[i];
    if (c == ' ' || c == ';' || c == '(' || c == '\r' || c == '\n' || c == '\t' || c == '{') break;
    i = NextScriptChar(text, i);
  }
  if (i - start > kScriptWordLimit) {
    w.tooLong = true;
    w.consumed = 0;
    return w;
  }
  w.word = text.substr(start, i - start);
  if (i < text.size() && (text[i] == ' ' || text[i] == ';')) ++i;
  w.consumed = i;
  return w;
}

ScriptValue ReadStatementWord(std::string_view text, size_t* consumed) {
  const ScriptWord w = ScanStatementWord(text);
  *consumed = w.consumed;
  if (w.tooLong) return ScriptValue();
  return ScriptValue::Text(std::string(w.word));
}

// The delimiter is not consumed: "foo(1)" gives "foo" and 3. When no name is found the result is a
// default ScriptValue too, but error is left alone, which tells this case from a name that is too
// long.
ScriptValue ReadFunctionName(std::string_view text, size_t* consumed, std::string* error) {
  const size_t start = SkipBlanks(text, 0);
  size_t i = start;
  while (i < text.size() && !IsNameDelimiter(static_cast<unsigned char>(text[i]))) {
    i = NextScriptChar(text, i);
    if (i - start > kScriptNameLimit) {
      *error = FormatScriptMessage("函数名超长:%s", text.substr(start));
      *consumed = i;
      return ScriptValue();
    }
  }
  *consumed = i;
  if (i == start) return ScriptValue();
  return ScriptValue::Text(std::string(text.substr(start, i - start)));
}

// Returns the text between the outer brackets without them: "(f(1)) x" gives "f(1)" and consumes
// 6. Brackets inside quotes do not count towards the depth.
ScriptValue ReadCondition(std::string_view text, size_t* consumed, std::string* error) {
  // Only blanks may stand between the statement word and its '(': anything else would have the
  // condition taken from some later statement.
  const size_t open = SkipBlanks(text, 0);
  if (open >= text.size() || text[open] != '(') {
    *error = FormatScriptMessage("条件句缺少左括号:%s", text.substr(open));
    *consumed = open;
    return ScriptValue();
  }
  const size_t start = open + 1;
  int depth = 1;
  bool quoted = false;
  for (size_t i = start; i < text.size(); i = NextScriptChar(text, i)) {
    const char c = text[i];
    if (c == '"') {
      quoted = !quoted;
    } else if (!quoted && c == '(') {
      ++depth;
    } else if (!quoted && c == ')' && --depth == 0) {
      *consumed = i + 1;
      return ScriptValue::Text(std::string(text.substr(start, i - start)));
    }
    // Tested after the closing bracket, so a condition of exactly the limit still passes.
    if (NextScriptChar(text, i) - start > kScriptConditionLimit) {
      *error = FormatScriptMessage("条件超长:%s", text.substr(start));
      *consumed = i;
      return ScriptValue();
    }
  }
  *error = FormatScriptMessage("条件句括号不匹配:%s", text.substr(open));
  *consumed = text.size();
  return ScriptValue();
}

// Reads up to the first ';' or '=', quoted or not, and consumes it: "a = 5;" gives "a", consumes 3
// and sets terminator to '='. The terminator is 0 when the text ends first.
ScriptValue ReadPrefix(std::string_view text, size_t* consumed, std::string* error,
                       char* terminator) {
  const size_t start = SkipBlanks(text, 0);
  size_t i = start;
  while (i < text.size() && text[i] != ';' && text[i] != '=') i = NextScriptChar(text, i);
  const size_t length = TrimmedLength(text, start, i);
  if (terminator) *terminator = i < text.size() ? text[i] : 0;
  *consumed = i < text.size() ? i + 1 : i;
  // consumed is already set here, so even a refused prefix can be stepped over.
  if (length > kScriptPrefixLimit) {
    *error = FormatScriptMessage("前缀超长:%s", text.substr(start));
    return ScriptValue();
  }
  return ScriptValue::Text(std::string(text.substr(start, length)));
}

// Takes the rest of the statement up to a ';' outside quotes, or to the end of the text when there
// is none.
ScriptValue ReadSuffix(std::string_view text, size_t* consumed, std::string* error) {
  const size_t start = SkipBlanks(text, 0);
  size_t end = FindScriptByteOutsideQuotes(text, ';', start);
  if (end == std::string_view::npos) end = text.size();
  const size_t length = TrimmedLength(text, start, end);
  *consumed = end < text.size() ? end + 1 : end;
  if (length > kScriptSuffixLimit) {
    *error = FormatScriptMessage("后缀超长:%s", text.substr(start));
    return ScriptValue();
  }
  return ScriptValue::Text(std::string(text.substr(start, length)));
}

// arity is 2 for an operator, 0 for a separator or bare statement word, -1 for a plain operand or
// no token, and the parameter count for a function, or -2 when its bracket is not closed. A
// two-parameter function and an operator therefore share the value 2.
ScriptValue ReadToken(std::string_view text, size_t* consumed, int32_t* arity) {
  const size_t start = SkipBlanks(text, 0);
  *arity = -1;
  if (start >= text.size()) {
    *consumed = start;
    return ScriptValue::Text(std::string());
  }
  const char c = text[start];
  const char d = start + 1 < text.size() ? text[start + 1] : 0;
  // Two-byte operators must be tried first, or ">=" would be split at '>'.
  if ((c == '=' && d == '=') || (c == '&' && d == '&') || (c == '|' && d == '|') ||
      (c == '>' && d == '=') || (c == '<' && d == '=') || (c == '!' && d == '=')) {
    *arity = 2;
    *consumed = start + 2;
    return ScriptValue::Text(std::string(text.substr(start, 2)));
  }
  switch (c) {
    case '+': case '-': case '*': case '/': case '%': case '&': case '|': case '>': case '<':
      *arity = 2;
      *consumed = start + 1;
      return ScriptValue::Text(std::string(1, c));
    case ';': case '(': case ')': case ',':
      *arity = 0;
      *consumed = start + 1;
      return ScriptValue::Text(std::string(1, c));
    default:
      break;
  }
  bool quoted = false;
  size_t i = start;
  while (i < text.size()) {
    const char b = text[i];
    if (b == '"') quoted = !quoted;
    else if (!quoted && IsWordDelimiter(static_cast<unsigned char>(b))) break;
    i = NextScriptChar(text, i);
  }
  // With 0 consumed, even after leading blanks, a caller that loops must stop here.
  if (i == start) {
    *consumed = 0;  // '!' or '=' alone: no token
    return ScriptValue::Text(std::string());
  }
  const std::string_view word = text.substr(start, i - start);
  // Comes before the bracket test, so a '(' after such a word is left for the next token.
  if (IsBareStatementWord(word)) {
    *arity = 0;
    *consumed = i;
    return ScriptValue::Text(std::string(word));
  }
  const size_t after = SkipBlanks(text, i);
  // The '(' is consumed with the name: "max(a, b)" gives "max", arity 2 and 4 bytes consumed.
  if (after < text.size() && text[after] == '(') {
    const std::string_view inside = text.substr(after + 1);
    const int64_t close = FindClosingParen(inside);
    *consumed = after + 1;
    *arity = close < 0 ? -2 : CountParams(inside.substr(0, static_cast<size_t>(close)));
    return ScriptValue::Text(std::string(word));
  }
  *consumed = i;
  return ScriptValue::Text(std::string(word));
}

// Counts commas outside quotes and nested brackets, plus one if something follows the last:
// "g(1,2),3" gives 2, an empty list 0 and "1," gives 1.
int32_t CountParams(std::string_view list) {
  int32_t count = 0;
  int depth = 0;
  bool quoted = false, filled = false;
  for (size_t i = 0; i < list.size(); i = NextScriptChar(list, i)) {
    const unsigned char c = static_cast<unsigned char>(list[i]);
    if (c == '"') quoted = !quoted;
    if (!quoted && c == '(') ++depth;
    if (!quoted && c == ')' && depth > 0) --depth;
    if (!quoted && depth == 0 && c == ',') {
      ++count;
      filled = false;
      continue;
    }
    if (!IsScriptBlank(c) && !IsNameDelimiter(c)) filled = true;
  }
  return filled ? count + 1 : count;
}

// text starts just after the opening bracket, hence depth 1. The index returned is also the length
// of the parameter list: 4 for "a, b)".
int64_t FindClosingParen(std::string_view text) {
  int depth = 1;
  bool quoted = false;
  for (size_t i = 0; i < text.size(); i = NextScriptChar(text, i)) {
    const char c = text[i];
    if (c == '"') quoted = !quoted;
    else if (!quoted && c == '(') ++depth;
    else if (!quoted && c == ')' && --depth == 0) return static_cast<int64_t>(i);
  }
  return -1;
}

// Looks at the first statement only, up to a ';' outside quotes.
bool HasAssignment(std::string_view statement) {
  size_t end = FindScriptByteOutsideQuotes(statement, ';', 0);
  if (end == std::string_view::npos) end = statement.size();
  bool quoted = false;
  for (size_t i = 0; i < end; i = NextScriptChar(statement, i)) {
    const char c = statement[i];
    if (c == '"') {
      quoted = !quoted;
      continue;
    }
    if (quoted || c != '=') continue;
    const char before = i > 0 ? statement[i - 1] : 0;
    const char after = i + 1 < end ? statement[i + 1] : 0;
    if (after == '=') {
      ++i;  // "==" (the loop steps over its second byte)
      continue;
    }
    // The '=' of "<=", ">=" or "!=" belongs to a comparison and is passed over.
    if (before == '=' || before == '<' || before == '>' || before == '!') continue;
    return true;
  }
  return false;
}
