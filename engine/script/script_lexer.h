// The script language's lexer routines, shared by the translator and the interpreter. Each reads
// from the start of the text it is given (a view that begins at the reading position), stops at
// the end of that text at the latest, and reports how many bytes it consumed.
//
// All scans step over GBK double-byte characters whole: a trail byte can look like '{', '}', '|'
// or '@' and must never be taken for one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/script/script_value.h"
#include "engine/util/fileutil.h"

// The limits of the pieces the routines read.
constexpr size_t kScriptNameLimit = 32;
constexpr size_t kScriptConditionLimit = 1024;
constexpr size_t kScriptPrefixLimit = 256;
constexpr size_t kScriptSuffixLimit = 1024;
constexpr size_t kScriptWordLimit = 16;
// Script text quoted in a message is cut to this many bytes.
constexpr size_t kScriptQuoteLimit = 128;

// A blank is a space, a line feed, a carriage return or a tab.
bool IsScriptBlank(unsigned char c);
// End of text (0), space, '(', ')', ',', ';', '='.
bool IsNameDelimiter(unsigned char c);
// '!', '%', '&', '*', '+', '-', '/', '<', '=', '>', '|'.
bool IsOperatorChar(unsigned char c);
// One of the 15 two-operand operator tokens.
bool IsOperatorToken(std::string_view token);
// 并行, 整数, 小数, 句柄, 字符, 默认类型, 匹配完毕, "{", "}", 跳出.
bool IsBareStatementWord(std::string_view word);

// The index just after the character at i: two bytes for a GBK double-byte character (a first
// byte 0x81 to 0xFE and a second 0x40 to 0xFE but 0x7F); a first byte before anything else
// stands alone, so a broken pair never hides the ';' or ')' after it.
inline size_t NextScriptChar(std::string_view text, size_t i) {
  if (i + 1 < text.size() && IsGbkFirstByte(static_cast<unsigned char>(text[i])) &&
      IsGbkSecondByte(static_cast<unsigned char>(text[i + 1]))) {
    return i + 2;
  }
  return i + 1;
}

// The first index at or after start of the byte outside double quotes; npos when there is none.
size_t FindScriptByteOutsideQuotes(std::string_view text, char byte, size_t start);
// The first occurrence of the needle at or after start that begins on a character boundary;
// npos when there is none.
size_t FindScriptText(std::string_view text, std::string_view needle, size_t start);
// The text cut to at most kScriptQuoteLimit bytes on a character boundary, for messages.
std::string QuoteScriptText(std::string_view text);
// A message of the script language: the format (one of the engine's own, up to 256 bytes) with
// up to two pieces of script text, each quoted as QuoteScriptText cuts it.
std::string FormatScriptMessage(const char* format, std::string_view a, std::string_view b = {});

struct ScriptWord {
  std::string_view word;  // empty: no word (or an over-long one)
  size_t start = 0;       // where the word begins, after the blanks
  size_t consumed = 0;
  bool tooLong = false;
};
// Skips blanks; '{' or '}' is a word of one byte; otherwise the bytes up to a space, ';', '(',
// carriage return, line feed, tab, '{' or the end, followed by one space or ';' that is
// consumed too. A word longer than 16 bytes reads as empty and consumes nothing.
ScriptWord ScanStatementWord(std::string_view text);

// The routines of the translator. Each returns the piece read (type 5), or a value of type 0 when
// nothing could be read or the piece is too long; a failure writes its message into *error.
ScriptValue ReadFunctionName(std::string_view text, size_t* consumed, std::string* error);
// Skips blanks up to the '(' (any other byte there fails), then reads up to the ')' that closes
// it, parentheses inside double quotes not counted; the ')' is consumed.
ScriptValue ReadCondition(std::string_view text, size_t* consumed, std::string* error);
// Up to the first ';' or '=' (consumed; *terminator tells which, 0 for the end of the text).
ScriptValue ReadPrefix(std::string_view text, size_t* consumed, std::string* error,
                       char* terminator = nullptr);
// Up to the first ';' outside double quotes (consumed).
ScriptValue ReadSuffix(std::string_view text, size_t* consumed, std::string* error);
ScriptValue ReadStatementWord(std::string_view text, size_t* consumed);

// The token reader of the expression compiler. Arity: -1 operand, 0 punctuation or bare word or a
// function without arguments, 2 operator, n >= 0 a function with n arguments (the reader has
// passed its '('). A delimiter that starts no token ('!' or '=' alone) gives an empty word that
// consumes nothing; a function whose '(' is never closed gives arity -2.
ScriptValue ReadToken(std::string_view text, size_t* consumed, int32_t* arity);

// The items of a comma list outside double quotes and nested parentheses (a last item counts when
// it holds a byte that is neither a blank nor a name delimiter).
int32_t CountParams(std::string_view list);
// The index where the depth of a text after an opening '(' falls to 0, parentheses inside double
// quotes not counted; -1 when it never does.
int64_t FindClosingParen(std::string_view text);
// An '=' outside double quotes that is not part of "==", "<=", ">=" or "!=" before the first ';'
// outside quotes.
bool HasAssignment(std::string_view statement);
