// The one value type of the script language: a GBK text with a type tag. Numbers are kept as
// their decimal text and read again whenever an operation needs the number, so every value can be
// shown, joined into a value list or compared as text. Sound buttons keep their sound names and
// hints in these values too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

enum : uint8_t {
  kScriptNone = 0,
  kScriptText = 5,
  kScriptInt = 10,
  kScriptBool = 20,
  kScriptDecimal = 30,
  kScriptHandle = 40,
};

class ScriptValue {
 public:
  ScriptValue() = default;
  ScriptValue(const ScriptValue&) = default;
  ScriptValue(ScriptValue&&) noexcept = default;
  ScriptValue& operator=(const ScriptValue&) = default;
  ScriptValue& operator=(ScriptValue&&) noexcept = default;
  // A value of the given text and tags.
  ScriptValue(std::string text, uint8_t type, uint8_t flag = 0)
      : m_text(std::move(text)), m_type(type), m_flag(flag) {}

  static ScriptValue CopyConstruct(const ScriptValue& value) { return value; }
  static ScriptValue FromInt(int32_t value, uint8_t flag = 0);
  static ScriptValue FromBool(bool value, uint8_t flag = 0);
  static ScriptValue FromDouble(double value, uint8_t flag = 0);
  static ScriptValue FromHandle(uint32_t value, uint8_t flag = 0);
  // A text value (type 5, flag 0).
  static ScriptValue Text(std::string text) { return ScriptValue(std::move(text), kScriptText); }

  void SetType(uint8_t type, uint8_t flag) {
    m_type = type;
    m_flag = flag;
  }
  void ClearType() { m_type = kScriptNone; }
  // Digits, any number of '.', and one leading sign make a number: decimal (30) when a '.' was
  // seen, else integer (10); anything else (a blank included) is text (5). An empty text, a lone
  // sign and "1.2.3" are numbers; "1e5" is text.
  void DetectType();

  const std::string& GetText() const { return m_text; }
  uint8_t GetType() const { return m_type; }
  uint8_t GetFlag() const { return m_flag; }
  // The caller keeps the index inside the text.
  char GetAt(size_t index) const { return m_text[index]; }
  bool IsEmpty() const { return m_text.empty(); }

  // The standard decimal parses: leading blanks, an optional sign, digits (and for decimals a
  // fraction and an exponent); no digits read as 0. Integers beyond the signed range up to the
  // largest handle read as the same 32 bits (4294967295 is -1), so a handle's text reads back as
  // the handle; anything larger is held at the ends of the range.
  int32_t ToInt() const;
  double ToDouble() const;
  // 1 for exactly "TRUE", 0 for exactly "FALSE" (case matters), otherwise ToInt.
  int32_t ToBool() const;
  // The first index at or after start of the byte outside double-quoted stretches; the text length
  // when there is none. Double-byte characters are stepped over whole.
  size_t FindOutsideQuotes(char byte, size_t start) const;

  void Assign(const ScriptValue& value) { *this = value; }
  void AssignString(const std::string& text);
  void AssignText(const std::string& text);
  void Append(const ScriptValue& value);
  void AppendText(const std::string& text);
  void AppendInt(int32_t value);
  void AppendDouble(double value);
  void AppendHandle(uint32_t value);

  // Arithmetic chosen by the left operand's type (integer kinds: 32-bit wrapping; decimals; texts:
  // concatenation for + and *, the occurrence of the right text for - and /). An integer
  // quotient by zero gives 0 here; the script's 运算 statement refuses it first.
  static ScriptValue Add(const ScriptValue& left, const ScriptValue& right);
  static ScriptValue AddToText(const std::string& text, const ScriptValue& value);
  static ScriptValue Subtract(const ScriptValue& left, const ScriptValue& right);
  static ScriptValue Multiply(const ScriptValue& left, const ScriptValue& right);
  static ScriptValue Divide(const ScriptValue& left, const ScriptValue& right);

  // Comparisons by the left operand's type: integer kinds as signed integers, decimals as
  // decimals, everything else byte by byte (unsigned bytes, a prefix is the smaller).
  static bool Equals(const ScriptValue& left, const ScriptValue& right);
  static bool NotEquals(const ScriptValue& left, const ScriptValue& right);
  static bool Less(const ScriptValue& left, const ScriptValue& right);
  static bool GreaterOrEqual(const ScriptValue& left, const ScriptValue& right);
  static bool EqualsText(const ScriptValue& value, const std::string& text);
  static bool NotEqualsText(const ScriptValue& value, const std::string& text);
  static bool GreaterThanDouble(const ScriptValue& value, double number);

 private:
  std::string m_text;
  uint8_t m_type = kScriptNone;
  uint8_t m_flag = 0;
};

// The text form of a decimal: "%f" (six digits after the point), every digit of a large integer
// part written out.
std::string FormatScriptDecimal(double value);

// The integer parse of a text (as ScriptValue::ToInt).
int32_t ScriptTextToInt(const char* text, size_t length);

// The 15 two-operand operators of the 运算 statement on two retyped operands.
enum class ScriptOperatorResult {
  kDone,
  kUnknownOperator,
  kDivisionByZero,  // an integer or decimal "/", or "%", by zero
  kOverflow,        // the lowest integer divided by -1 (its remainder by -1 is 0)
  kTooLong,         // a joined text longer than kScriptTextLimit
};

// The longest text an operator makes (a text that doubles itself in a loop would otherwise take
// every byte of memory).
constexpr size_t kScriptTextLimit = 1 << 20;
ScriptOperatorResult ApplyScriptOperator(const std::string& token, const ScriptValue& left,
                                         const ScriptValue& right, ScriptValue* result);
