// Script values: construction, type detection, the parses, arithmetic and comparisons by the left
// operand's type, quoted stretches, and the 15 operators of 运算 with their refusals.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <string>

#include "engine/script/script_value.h"

namespace {

ScriptValue Typed(const char* text, uint8_t type) { return ScriptValue(text, type); }

TEST(ScriptValue, ConstructorsWriteTheTextForm) {
  EXPECT_EQ(ScriptValue::FromInt(7).GetText(), "7");
  EXPECT_EQ(ScriptValue::FromInt(7).GetType(), kScriptInt);
  EXPECT_EQ(ScriptValue::FromInt(INT32_MIN).GetText(), "-2147483648");
  EXPECT_EQ(ScriptValue::FromHandle(0xFFFFFFFFu).GetText(), "4294967295");
  EXPECT_EQ(ScriptValue::FromHandle(0xFFFFFFFFu).GetType(), kScriptHandle);
  EXPECT_EQ(ScriptValue::FromDouble(0.25).GetText(), "0.250000");
  EXPECT_EQ(ScriptValue::FromDouble(1.5, 3).GetFlag(), 3);
  EXPECT_EQ(ScriptValue::FromBool(true).GetText(), "TRUE");
  EXPECT_EQ(ScriptValue().GetType(), kScriptNone);
  // Every digit of a huge magnitude is written, however long the text gets.
  const std::string huge = ScriptValue::FromDouble(DBL_MAX).GetText();
  EXPECT_EQ(huge.size(), 309u + 7u);
  EXPECT_EQ(huge.substr(huge.size() - 7), ".000000");
  EXPECT_EQ(ScriptValue::FromDouble(-DBL_MAX).GetText().size(), 309u + 8u);
}

TEST(ScriptValue, DetectTypeReadsTheText) {
  struct Row {
    const char* text;
    uint8_t type;
  } rows[] = {
      {"12", kScriptInt},   {"-3", kScriptInt},     {"3-", kScriptText},  {"0.5", kScriptDecimal},
      {".5", kScriptDecimal}, {"", kScriptInt},     {" 1", kScriptText},  {"+", kScriptInt},
      {"-", kScriptInt},    {"1.2.3", kScriptDecimal}, {"1e5", kScriptText}, {"TRUE", kScriptText},
  };
  for (const Row& row : rows) {
    ScriptValue v = ScriptValue::Text(row.text);
    v.DetectType();
    EXPECT_EQ(v.GetType(), row.type) << row.text;
  }
  ScriptValue v = Typed("1.2.3", kScriptText);
  v.DetectType();
  EXPECT_DOUBLE_EQ(v.ToDouble(), 1.2);
}

TEST(ScriptValue, TheParsesHoldTheirRange) {
  EXPECT_EQ(ScriptValue::Text("  -42abc").ToInt(), -42);
  EXPECT_EQ(ScriptValue::Text("abc").ToInt(), 0);
  EXPECT_EQ(ScriptValue::Text("2147483647").ToInt(), INT32_MAX);
  EXPECT_EQ(ScriptValue::Text("-2147483648").ToInt(), INT32_MIN);
  // A handle's text reads back as its 32 bits; beyond them the ends of the range.
  EXPECT_EQ(ScriptValue::Text("4294967295").ToInt(), -1);
  EXPECT_EQ(ScriptValue::Text("99999999999999999999").ToInt(), INT32_MAX);
  EXPECT_EQ(ScriptValue::Text("-99999999999").ToInt(), INT32_MIN);
  EXPECT_EQ(ScriptValue::Text("-2147483649").ToInt(), INT32_MIN);
  EXPECT_DOUBLE_EQ(ScriptValue::Text(" 1.5e2x").ToDouble(), 150.0);
  EXPECT_EQ(ScriptValue::Text("TRUE").ToBool(), 1);
  EXPECT_EQ(ScriptValue::Text("FALSE").ToBool(), 0);
  EXPECT_EQ(ScriptValue::Text("true").ToBool(), 0);
  EXPECT_EQ(ScriptValue::Text("5").ToBool(), 5);
}

TEST(ScriptValue, ArithmeticFollowsTheLeftType) {
  EXPECT_EQ(ScriptValue::Add(Typed("12", kScriptText), Typed("3", kScriptInt)).GetText(), "123");
  EXPECT_EQ(ScriptValue::Add(Typed("12", kScriptInt), Typed("3", kScriptText)).GetText(), "15");
  EXPECT_EQ(ScriptValue::Add(Typed("12", kScriptDecimal), Typed("3", kScriptInt)).GetText(),
            "15.000000");
  EXPECT_EQ(ScriptValue::Multiply(Typed("ab", kScriptText), Typed("c", kScriptText)).GetText(),
            "abc");
  const ScriptValue found = ScriptValue::Subtract(Typed("abc", kScriptText), Typed("b", kScriptText));
  EXPECT_EQ(found.GetText(), "b");
  EXPECT_EQ(found.GetType(), kScriptText);
  const ScriptValue kept = ScriptValue::Divide(ScriptValue("abc", kScriptNone, 4), Typed("x", kScriptText));
  EXPECT_EQ(kept.GetText(), "abc");
  EXPECT_EQ(kept.GetType(), kScriptNone);
  EXPECT_EQ(kept.GetFlag(), 4);
  // Integers wrap in 32 bits.
  EXPECT_EQ(ScriptValue::Add(Typed("2147483647", kScriptInt), Typed("1", kScriptInt)).GetText(),
            "-2147483648");
  EXPECT_EQ(ScriptValue::Multiply(Typed("65536", kScriptInt), Typed("65536", kScriptInt)).GetText(),
            "0");
  EXPECT_EQ(ScriptValue::Divide(Typed("-7", kScriptInt), Typed("2", kScriptInt)).GetText(), "-3");
  // The value operation never traps; 运算 refuses these first.
  EXPECT_EQ(ScriptValue::Divide(Typed("5", kScriptInt), Typed("0", kScriptInt)).GetText(), "0");
  EXPECT_EQ(ScriptValue::Divide(Typed("-2147483648", kScriptInt), Typed("-1", kScriptInt)).GetText(),
            "-2147483648");
  // Flags: the left operand's for integers, the right one's for decimals.
  EXPECT_EQ(ScriptValue::Add(ScriptValue("1", kScriptInt, 7), ScriptValue("1", kScriptInt, 9)).GetFlag(), 7);
  EXPECT_EQ(ScriptValue::Add(ScriptValue("1", kScriptDecimal, 7), ScriptValue("1", kScriptInt, 9)).GetFlag(), 9);
  EXPECT_EQ(ScriptValue::AddToText("x=", ScriptValue::FromInt(3)).GetText(), "x=3");
}

TEST(ScriptValue, ComparisonsFollowTheLeftType) {
  EXPECT_TRUE(ScriptValue::Less(Typed("a", kScriptText), Typed("ab", kScriptText)));
  EXPECT_TRUE(ScriptValue::Less(Typed("B", kScriptText), Typed("a", kScriptText)));
  EXPECT_TRUE(ScriptValue::Less(Typed("\x7f", kScriptText), Typed("\xb0\xa1", kScriptText)));
  EXPECT_TRUE(ScriptValue::Less(Typed("9", kScriptInt), Typed("10", kScriptText)));
  EXPECT_FALSE(ScriptValue::Less(Typed("9", kScriptText), Typed("10", kScriptInt)));
  EXPECT_TRUE(ScriptValue::Equals(Typed("1.0", kScriptDecimal), Typed("1", kScriptText)));
  // Two booleans both read as the integer 0.
  EXPECT_TRUE(ScriptValue::Equals(Typed("TRUE", kScriptBool), Typed("FALSE", kScriptBool)));
  EXPECT_TRUE(ScriptValue::GreaterOrEqual(Typed("1.9", kScriptDecimal), Typed("1.2", kScriptDecimal)));
  EXPECT_TRUE(ScriptValue::EqualsText(Typed("7", kScriptInt), "7"));
  EXPECT_TRUE(ScriptValue::NotEqualsText(Typed("07", kScriptInt), "7"));
  EXPECT_TRUE(ScriptValue::GreaterThanDouble(Typed("1.01", kScriptText), 1.0));
}

TEST(ScriptValue, FindOutsideQuotesStepsOverQuotesAndDoubleBytes) {
  const ScriptValue v = ScriptValue::Text("a\";\";b");
  EXPECT_EQ(v.FindOutsideQuotes(';', 0), 4u);
  EXPECT_EQ(v.FindOutsideQuotes('"', 0), 1u);
  EXPECT_EQ(v.FindOutsideQuotes('x', 0), v.GetText().size());
  // 乙 is B2 D2; a character whose trail byte is '}' (0x7D) is no brace: 丶 is 81 7D.
  const ScriptValue gbk = ScriptValue::Text("\x81\x7d}");
  EXPECT_EQ(gbk.FindOutsideQuotes('}', 0), 2u);
}

TEST(ScriptValue, TheOperatorsOfOperate) {
  struct Row {
    const char* left;
    uint8_t leftType;
    const char* op;
    const char* right;
    uint8_t rightType;
    const char* text;
    uint8_t type;
  } rows[] = {
      {"2", kScriptInt, "+", "3", kScriptInt, "5", kScriptInt},
      {"-7", kScriptInt, "%", "3", kScriptInt, "-1", kScriptInt},
      {"-2147483648", kScriptInt, "%", "-1", kScriptInt, "0", kScriptInt},
      {"1.9", kScriptDecimal, ">", "1.2", kScriptDecimal, "TRUE", kScriptBool},
      {"1.2", kScriptDecimal, ">", "1.9", kScriptDecimal, "FALSE", kScriptBool},
      {"1.9", kScriptDecimal, ">=", "1.2", kScriptDecimal, "TRUE", kScriptBool},
      {"1.2", kScriptDecimal, "<", "1.9", kScriptDecimal, "TRUE", kScriptBool},
      {"b", kScriptText, ">", "a", kScriptText, "TRUE", kScriptBool},
      {"a", kScriptText, ">", "b", kScriptText, "FALSE", kScriptBool},
      {"2", kScriptInt, "<=", "3", kScriptInt, "TRUE", kScriptBool},
      {"3", kScriptInt, "<=", "3", kScriptInt, "TRUE", kScriptBool},
      {"4", kScriptInt, "<=", "3", kScriptInt, "FALSE", kScriptBool},
      {"a", kScriptText, "<=", "a", kScriptText, "TRUE", kScriptBool},
      {"3", kScriptInt, "==", "3", kScriptInt, "TRUE", kScriptBool},
      {"3", kScriptInt, "!=", "3", kScriptInt, "FALSE", kScriptBool},
      {"TRUE", kScriptText, "&&", "0", kScriptInt, "FALSE", kScriptBool},
      {"TRUE", kScriptText, "||", "0", kScriptInt, "TRUE", kScriptBool},
      {"12", kScriptInt, "&", "10", kScriptInt, "8", kScriptHandle},
      {"-1", kScriptInt, "|", "0", kScriptInt, "4294967295", kScriptHandle},
      {"6", kScriptInt, "/", "4", kScriptInt, "1", kScriptInt},
      {"6", kScriptDecimal, "/", "4", kScriptInt, "1.500000", kScriptDecimal},
  };
  for (const Row& row : rows) {
    ScriptValue result;
    ASSERT_EQ(ApplyScriptOperator(row.op, Typed(row.left, row.leftType),
                                  Typed(row.right, row.rightType), &result),
              ScriptOperatorResult::kDone)
        << row.left << row.op << row.right;
    EXPECT_EQ(result.GetText(), row.text) << row.left << row.op << row.right;
    EXPECT_EQ(result.GetType(), row.type) << row.left << row.op << row.right;
  }
  ScriptValue result;
  EXPECT_EQ(ApplyScriptOperator("/", Typed("5", kScriptInt), Typed("0", kScriptInt), &result),
            ScriptOperatorResult::kDivisionByZero);
  EXPECT_EQ(ApplyScriptOperator("%", Typed("5", kScriptInt), Typed("0", kScriptInt), &result),
            ScriptOperatorResult::kDivisionByZero);
  EXPECT_EQ(ApplyScriptOperator("/", Typed("5", kScriptDecimal), Typed("0.0", kScriptDecimal), &result),
            ScriptOperatorResult::kDivisionByZero);
  EXPECT_EQ(ApplyScriptOperator("/", Typed("-2147483648", kScriptInt), Typed("-1", kScriptInt), &result),
            ScriptOperatorResult::kOverflow);
  EXPECT_EQ(ApplyScriptOperator("**", Typed("1", kScriptInt), Typed("1", kScriptInt), &result),
            ScriptOperatorResult::kUnknownOperator);
  EXPECT_EQ(ApplyScriptOperator("", Typed("1", kScriptInt), Typed("1", kScriptInt), &result),
            ScriptOperatorResult::kUnknownOperator);
}

}  // namespace
