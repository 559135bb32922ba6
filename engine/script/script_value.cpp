#include "engine/script/script_value.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/script/script_lexer.h"

namespace {

bool IsParseBlank(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool IsIntegerKind(uint8_t type) {
  return type == kScriptInt || type == kScriptBool || type == kScriptHandle;
}

// Decimal digits, written by hand: numbers are formatted for every operation of a script.
std::string DigitsOf(uint32_t magnitude, bool negative) {
  char buffer[12];
  char* end = buffer + sizeof buffer;
  char* p = end;
  do {
    *--p = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (negative) *--p = '-';
  return std::string(p, static_cast<size_t>(end - p));
}

std::string IntText(int32_t value) {
  const bool negative = value < 0;
  return DigitsOf(negative ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value),
                  negative);
}

std::string HandleText(uint32_t value) { return DigitsOf(value, false); }

// Signed 32-bit arithmetic that wraps instead of overflowing.
int32_t Wrap(uint32_t bits) { return static_cast<int32_t>(bits); }

// -1, 0 or 1 for the byte order of two texts (unsigned bytes, a prefix is the smaller).
int CompareBytes(const std::string& a, const std::string& b) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  const int c = n ? std::memcmp(a.data(), b.data(), n) : 0;
  if (c != 0) return c < 0 ? -1 : 1;
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

// -1, 0 or 1 by the left operand's type; a NaN decimal is neither smaller nor larger and not
// equal (returned as 2).
int CompareByLeft(const ScriptValue& left, const ScriptValue& right) {
  const uint8_t type = left.GetType();
  if (IsIntegerKind(type)) {
    const int32_t l = left.ToInt(), r = right.ToInt();
    return l < r ? -1 : (l > r ? 1 : 0);
  }
  if (type == kScriptDecimal) {
    const double l = left.ToDouble(), r = right.ToDouble();
    if (l < r) return -1;
    if (l > r) return 1;
    return l == r ? 0 : 2;
  }
  return CompareBytes(left.GetText(), right.GetText());
}

}  // namespace

std::string FormatScriptDecimal(double value) {
  char small[64];
  const int n = std::snprintf(small, sizeof small, "%f", value);
  if (n >= 0 && static_cast<size_t>(n) < sizeof small) return std::string(small, n);
  // A huge magnitude: "%f" writes every digit of the integer part (up to about 320 bytes).
  if (n < 0) return std::string();
  std::string text(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(&text[0], text.size(), "%f", value);
  text.resize(static_cast<size_t>(n));
  return text;
}

int32_t ScriptTextToInt(const char* text, size_t length) {
  size_t i = 0;
  while (i < length && IsParseBlank(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < length && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Up to 2^32 - 1 the bits are kept (a handle's text reads back as the handle); beyond it the
  // value is held at the end of the range.
  uint64_t magnitude = 0;
  bool huge = false;
  for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i) {
    magnitude = magnitude * 10 + static_cast<uint64_t>(text[i] - '0');
    if (magnitude > 0xFFFFFFFFull) huge = true, magnitude = 0xFFFFFFFFull + 1;
  }
  if (huge) return negative ? INT32_MIN : INT32_MAX;
  if (negative) {
    if (magnitude > 0x80000000ull) return INT32_MIN;
    return Wrap(0u - static_cast<uint32_t>(magnitude));
  }
  return Wrap(static_cast<uint32_t>(magnitude));
}

// ---- construction ---------------------------------------------------------------------------------

ScriptValue ScriptValue::FromInt(int32_t value, uint8_t flag) {
  return ScriptValue(IntText(value), kScriptInt, flag);
}

ScriptValue ScriptValue::FromBool(bool value, uint8_t flag) {
  return ScriptValue(value ? "TRUE" : "FALSE", kScriptBool, flag);
}

ScriptValue ScriptValue::FromDouble(double value, uint8_t flag) {
  return ScriptValue(FormatScriptDecimal(value), kScriptDecimal, flag);
}

ScriptValue ScriptValue::FromHandle(uint32_t value, uint8_t flag) {
  return ScriptValue(HandleText(value), kScriptHandle, flag);
}

void ScriptValue::DetectType() {
  bool decimal = false;
  for (size_t i = 0; i < m_text.size(); ++i) {
    const char c = m_text[i];
    if (c >= '0' && c <= '9') continue;
    if (c == '.') {
      decimal = true;
      continue;
    }
    if ((c == '+' || c == '-') && i == 0) continue;
    m_type = kScriptText;
    return;
  }
  m_type = decimal ? kScriptDecimal : kScriptInt;
}

// ---- reading --------------------------------------------------------------------------------------

int32_t ScriptValue::ToInt() const { return ScriptTextToInt(m_text.data(), m_text.size()); }

double ScriptValue::ToDouble() const { return std::strtod(m_text.c_str(), nullptr); }

int32_t ScriptValue::ToBool() const {
  if (m_text == "TRUE") return 1;
  if (m_text == "FALSE") return 0;
  return ToInt();
}

size_t ScriptValue::FindOutsideQuotes(char byte, size_t start) const {
  bool quoted = false;
  const size_t n = m_text.size();
  // A second byte of a double-byte character may look like '{', '|' or '}', never like a quote.
  for (size_t i = start; i < n; i = NextScriptChar(m_text, i)) {
    const unsigned char c = static_cast<unsigned char>(m_text[i]);
    if (c == '"') {
      if (byte == '"' && !quoted) return i;
      quoted = !quoted;
      continue;
    }
    if (!quoted && c == static_cast<unsigned char>(byte)) return i;
  }
  return n;
}

// ---- assigning and appending ----------------------------------------------------------------------

void ScriptValue::AssignString(const std::string& text) {
  m_text = text;
  m_type = kScriptText;
  m_flag = 0;
}

void ScriptValue::AssignText(const std::string& text) {
  m_text = text;
  m_type = kScriptText;
}

void ScriptValue::Append(const ScriptValue& value) {
  m_text += value.m_text;
  m_type = value.m_type;
  m_flag = value.m_flag;
}

void ScriptValue::AppendText(const std::string& text) {
  m_text += text;
  m_type = kScriptText;
}

void ScriptValue::AppendInt(int32_t value) {
  m_text += IntText(value);
  m_type = kScriptInt;
}

void ScriptValue::AppendDouble(double value) {
  m_text += FormatScriptDecimal(value);
  m_type = kScriptDecimal;
}

void ScriptValue::AppendHandle(uint32_t value) {
  m_text += HandleText(value);
  m_type = kScriptHandle;
}

// ---- arithmetic -----------------------------------------------------------------------------------

namespace {

enum class Arith { kAdd, kSubtract, kMultiply, kDivide };

ScriptValue Compute(const ScriptValue& left, const ScriptValue& right, Arith op) {
  const uint8_t type = left.GetType();
  if (IsIntegerKind(type)) {
    const uint32_t l = static_cast<uint32_t>(left.ToInt());
    const uint32_t r = static_cast<uint32_t>(right.ToInt());
    int32_t v = 0;
    switch (op) {
      case Arith::kAdd: v = Wrap(l + r); break;
      case Arith::kSubtract: v = Wrap(l - r); break;
      case Arith::kMultiply: v = Wrap(l * r); break;
      case Arith::kDivide: {
        const int32_t a = Wrap(l), b = Wrap(r);
        if (b == 0) v = 0;
        else if (a == INT32_MIN && b == -1) v = INT32_MIN;  // wraps like the other operators
        else v = a / b;
        break;
      }
    }
    return ScriptValue::FromInt(v, left.GetFlag());
  }
  if (type == kScriptDecimal) {
    const double l = left.ToDouble(), r = right.ToDouble();
    double v = 0.0;
    switch (op) {
      case Arith::kAdd: v = l + r; break;
      case Arith::kSubtract: v = l - r; break;
      case Arith::kMultiply: v = l * r; break;
      case Arith::kDivide: v = l / r; break;
    }
    return ScriptValue::FromDouble(v, right.GetFlag());
  }
  if (op == Arith::kAdd || op == Arith::kMultiply) {
    return ScriptValue(left.GetText() + right.GetText(), kScriptText, left.GetFlag());
  }
  if (left.GetText().find(right.GetText()) == std::string::npos) return left;
  return ScriptValue(right.GetText(), kScriptText, 0);
}

}  // namespace

ScriptValue ScriptValue::Add(const ScriptValue& l, const ScriptValue& r) {
  return Compute(l, r, Arith::kAdd);
}
ScriptValue ScriptValue::AddToText(const std::string& text, const ScriptValue& value) {
  return ScriptValue(text + value.m_text, kScriptText, 0);
}
ScriptValue ScriptValue::Subtract(const ScriptValue& l, const ScriptValue& r) {
  return Compute(l, r, Arith::kSubtract);
}
ScriptValue ScriptValue::Multiply(const ScriptValue& l, const ScriptValue& r) {
  return Compute(l, r, Arith::kMultiply);
}
ScriptValue ScriptValue::Divide(const ScriptValue& l, const ScriptValue& r) {
  return Compute(l, r, Arith::kDivide);
}

// ---- comparisons ----------------------------------------------------------------------------------

bool ScriptValue::Equals(const ScriptValue& l, const ScriptValue& r) { return CompareByLeft(l, r) == 0; }
bool ScriptValue::NotEquals(const ScriptValue& l, const ScriptValue& r) { return CompareByLeft(l, r) != 0; }
bool ScriptValue::Less(const ScriptValue& l, const ScriptValue& r) { return CompareByLeft(l, r) == -1; }
bool ScriptValue::GreaterOrEqual(const ScriptValue& l, const ScriptValue& r) {
  return CompareByLeft(l, r) != -1;
}
bool ScriptValue::EqualsText(const ScriptValue& value, const std::string& text) {
  return value.m_text == text;
}
bool ScriptValue::NotEqualsText(const ScriptValue& value, const std::string& text) {
  return value.m_text != text;
}
bool ScriptValue::GreaterThanDouble(const ScriptValue& value, double number) {
  return value.ToDouble() > number;
}

// ---- the operators of 运算 ------------------------------------------------------------------------

ScriptOperatorResult ApplyScriptOperator(const std::string& token, const ScriptValue& left,
                                         const ScriptValue& right, ScriptValue* result) {
  const size_t n = token.size();
  const char a = n > 0 ? token[0] : 0, b = n > 1 ? token[1] : 0;
  if (n == 0 || n > 2) return ScriptOperatorResult::kUnknownOperator;
  const uint8_t type = left.GetType();
  auto boolean = [&](bool v) {
    *result = ScriptValue::FromBool(v, 0);
    return ScriptOperatorResult::kDone;
  };
  const bool joins = !IsIntegerKind(type) && type != kScriptDecimal;
  if (n == 1 && (a == '+' || a == '*') && joins &&
      left.GetText().size() + right.GetText().size() > kScriptTextLimit) {
    return ScriptOperatorResult::kTooLong;
  }
  if (n == 1) {
    switch (a) {
      case '+': *result = ScriptValue::Add(left, right); return ScriptOperatorResult::kDone;
      case '-': *result = ScriptValue::Subtract(left, right); return ScriptOperatorResult::kDone;
      case '*': *result = ScriptValue::Multiply(left, right); return ScriptOperatorResult::kDone;
      case '/':
        if (IsIntegerKind(type)) {
          const int32_t r = right.ToInt();
          if (r == 0) return ScriptOperatorResult::kDivisionByZero;
          if (r == -1 && left.ToInt() == INT32_MIN) return ScriptOperatorResult::kOverflow;
        } else if (type == kScriptDecimal && right.ToDouble() == 0.0) {
          return ScriptOperatorResult::kDivisionByZero;
        }
        *result = ScriptValue::Divide(left, right);
        return ScriptOperatorResult::kDone;
      case '%': {
        const int32_t l = left.ToInt(), r = right.ToInt();
        if (r == 0) return ScriptOperatorResult::kDivisionByZero;
        // The remainder by -1 is 0 for every dividend (the lowest one included).
        *result = ScriptValue::FromInt(r == -1 ? 0 : l % r, 0);
        return ScriptOperatorResult::kDone;
      }
      case '<': return boolean(ScriptValue::Less(left, right));
      // Decimals compare as decimals and texts as texts here too, like every other comparison.
      case '>': return boolean(CompareByLeft(left, right) == 1);
      case '&':
        *result = ScriptValue::FromHandle(
            static_cast<uint32_t>(left.ToInt()) & static_cast<uint32_t>(right.ToInt()), 0);
        return ScriptOperatorResult::kDone;
      case '|':
        *result = ScriptValue::FromHandle(
            static_cast<uint32_t>(left.ToInt()) | static_cast<uint32_t>(right.ToInt()), 0);
        return ScriptOperatorResult::kDone;
      default: return ScriptOperatorResult::kUnknownOperator;
    }
  }
  if (a == '=' && b == '=') return boolean(ScriptValue::Equals(left, right));
  if (a == '!' && b == '=') return boolean(ScriptValue::NotEquals(left, right));
  if (a == '<' && b == '=') {
    const int c = CompareByLeft(left, right);
    return boolean(c == -1 || c == 0);
  }
  if (a == '>' && b == '=') return boolean(ScriptValue::GreaterOrEqual(left, right));
  if (a == '&' && b == '&') return boolean(left.ToBool() != 0 && right.ToBool() != 0);
  if (a == '|' && b == '|') return boolean(left.ToBool() != 0 || right.ToBool() != 0);
  return ScriptOperatorResult::kUnknownOperator;
}
