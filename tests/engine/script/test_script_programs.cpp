// Whole programs through the translator and the interpreter: one row per statement kind and per
// operator, with precedence, the minus sign, comparisons of decimals and texts and the
// conversions; each row states what the program recorded (记录, one entry per call, '|' between).
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "tests/engine/script/script_fixture.h"

namespace {

using scripttest::ProgramRow;
using scripttest::RowName;
using scripttest::ScriptTest;
using Row = ProgramRow;

const Row kStatements[] = {
    {"local", "变量 x = hello; 记录(x);", "hello"},
    {"local keeps its quotes", "变量 s = \"a b\"; 记录(s);", "\"a b\""},
    {"global in an expression", "全局变量 g = 5; x = g + 1; 记录(x);", "6"},
    {"push and bind", "传出 1,,b; 传入 p, q, r; 记录类型(p, q, r);", "1:5,:0,b:5"},
    {"push pushes quoted items whole", "传出 \"a,b\"; 记录类型();", "a,b:5"},
    {"call through a variable", "变量 f = 记录; 传出 7; 函数 @f;", "7"},
    {"label and jump", "n = 0; 标记 L; n = n + 1; 如果(n < 3) { 跳转 L; } 记录(n);", "3"},
    {"operate", "传出 2,3; 运算 *; 传入 x; 记录(x);", "6"},
    {"operate uses the first two", "传出 2,3,4; 运算 +; 记录();", "5"},
    {"version", "解释器 1.0; 记录(ok);", "ok"},
    {"match", "变量 v = 2; 匹配 v; 标记 1; 记录(one); 标记 2; 记录(two); 标记 3; 记录(three);"
              " 匹配完毕; 记录(end);",
     "two|three|end"},
    // A label whose name begins with the value's text matches: the match is by prefix.
    {"match by prefix", "变量 v = 1; 匹配 v; 标记 10; 记录(ten); 标记 1; 记录(one); 匹配完毕;",
     "ten|one"},
    {"match without its label", "变量 v = 9; 匹配 v; 标记 1; 记录(one); 匹配完毕; 记录(end);",
     "end"},
    {"if", "如果(1){ 记录(a); } 否则{ 记录(b); }", "a"},
    {"else", "如果(0){ 记录(a); } 否则{ 记录(b); }", "b"},
    // 或者 tests its own condition: both blocks run when both hold.
    {"or-if tests its own condition", "如果(1){ 记录(a); } 或者(1){ 记录(b); }", "a|b"},
    {"or-if then else", "如果(1){ 记录(a); } 或者(0){ 记录(b); } 否则{ 记录(c); }", "a|c"},
    {"nested blocks", "如果(1){ 如果(0){ 记录(a); } 否则{ 记录(b); } 记录(c); }", "b|c"},
    {"while", "i = 0; 当(i < 3){ i = i + 1; 记录(i); }", "1|2|3"},
    {"while never entered", "当(0){ 记录(a); } 记录(b);", "b"},
    {"for", "从(i = 0; i < 3; i = i + 1){ 记录(i); }", "0|1|2"},
    {"for with empty parts", "i = 5; 从(; i < 7;){ 记录(i); i = i + 1; }", "5|6"},
    {"break", "从(i = 0; i < 10; i = i + 1){ 如果(i == 2){ 跳出; } 如果(1){ 记录(i); } }"
              " 记录(end);",
     "0|1|end"},
    {"break outside a loop", "跳出; 记录(a);", "a"},
    {"nested loops", "从(i = 0; i < 2; i = i + 1){ 从(j = 0; j < 2; j = j + 1){ 记录(i, j); } }",
     "0,0|0,1|1,0|1,1"},
    {"loop inside a skipped block", "如果(0){ 从(i = 0; i < 2; i = i + 1){ 记录(i); } 记录(a); } 记录(b);",
     "b"},
    {"while inside while",
     "i = 0; 当(i < 2){ j = 0; 当(j < 2){ 记录(i, j); j = j + 1; } i = i + 1; }",
     "0,0|0,1|1,0|1,1"},
    {"break leaves the inner loop only",
     "从(i = 0; i < 2; i = i + 1){ 从(j = 0; j < 5; j = j + 1){ 如果(j == 1){ 跳出; } 记录(i, j); } }",
     "0,0|1,0"},
    {"return ends the script", "记录(a); 返回; 记录(b);", "a"},
    {"integers", "整数; x = 7 / 2; 记录(x);", "3"},
    {"decimals", "小数; x = 7 / 2; 记录(x);", "3.500000"},
    {"texts", "字符; x = 1 + 2; 记录(x);", "12"},
    {"handles", "句柄; x = 5 | 2; 记录类型(x);", "7:40"},
    {"back to detection", "字符; 默认类型; x = 1 + 2; 记录(x);", "3"},
    {"parallel word", "并行; 记录(a);", "a"},
    {"comment", "记录(a); // 记录(b)\r\n 记录(c);", "a|c"},
    {"comment slashes inside quotes", "变量 u = \"http://x\"; 记录(u);", "\"http://x\""},
    {"tab indentation", "\t如果(1){\r\n\t\t记录(t);\r\n\t}", "t"},
    {"expression over lines", "x = 1\r\n   + 2;\r\n 记录(x);", "3"},
    {"quoted separators", "x = \"a;b,c\"; 记录(x);", "a;b,c"},
    {"quoted parenthesis in a condition", "如果(\")\" == \")\"){ 记录(y); }", "y"},
    // Double-byte names whose second byte looks like '|' and '}'.
    {"double-byte names", "\x81\x7c = 4; y = \x81\x7c * 2; 记录(y);", "8"},
    {"double-byte name in a skipped block", "如果(0){ \x81\x7d = 1; } 记录(ok);", "ok"},
    {"twelve loops in a row",
     "从(i = 0; i < 1; i = i + 1){} 从(i = 0; i < 1; i = i + 1){} 从(i = 0; i < 1; i = i + 1){}"
     " 从(i = 0; i < 1; i = i + 1){} 从(i = 0; i < 1; i = i + 1){} 从(i = 0; i < 1; i = i + 1){}"
     " 从(i = 0; i < 1; i = i + 1){} 从(i = 0; i < 1; i = i + 1){} 从(i = 0; i < 1; i = i + 1){}"
     " 从(i = 0; i < 1; i = i + 1){} 从(i = 0; i < 1; i = i + 1){} 从(i = 0; i < 1; i = i + 1){}"
     " 从(i = 0; i < 1; i = i + 1){} 记录(done);",
     "done"},
};

const Row kExpressions[] = {
    {"precedence", "a = 1; b = 2; c = 3; x = a + b * c; 记录(x);", "7"},
    {"parentheses", "x = (1 + 2) * (3 + 4); 记录(x);", "21"},
    {"minus after minus", "x = 2 - -3; 记录(x);", "5"},
    {"minus after times", "b = 3; x = 2 * -b; 记录(x);", "-6"},
    {"leading minus", "x = -2 * 3 + 1; 记录(x);", "-5"},
    {"two signs", "x = - - 3; 记录(x);", "3"},
    {"sign before parentheses", "x = -(1 + 2); 记录(x);", "-3"},
    {"sign before a call", "x = -颜色(1, 0, 0); 记录(x);", "-1"},
    {"sign in an argument", "x = 颜色(-1, 0, 0); 记录(x);", "255"},
    {"subtraction groups from the left", "x = 4 - 1 - 1; 记录(x);", "2"},
    {"division groups from the left", "x = 8 / 2 / 2; 记录(x);", "2"},
    {"remainder and product", "x = 7 % 3 * 2; 记录(x);", "2"},
    {"remainder sign", "x = -7 % 3; 记录(x);", "-1"},
    {"comparison below sums", "x = 1 + 2 == 3; 记录(x);", "TRUE"},
    {"and", "x = 1 < 2 && 2 < 3; 记录(x);", "TRUE"},
    // && and || share one level and group from the left: (1 || 0) && 0.
    {"and and or are equal", "x = 1 || 0 && 0; 记录(x);", "FALSE"},
    {"bit or below comparisons", "x = 1 | 2 == 3; 记录(x);", "1"},
    {"bit and below sums", "x = 6 & 3 + 1; 记录(x);", "4"},
    {"not equal", "x = 1 != 2; 记录(x);", "TRUE"},
    {"greater of decimals", "x = 1.9 > 1.2; y = 1.2 > 1.9; 记录(x, y);", "TRUE,FALSE"},
    {"greater or equal of decimals", "x = 1.9 >= 1.2; y = 1.2 < 1.9; 记录(x, y);", "TRUE,TRUE"},
    {"less or equal", "x = 3 <= 3; y = 4 <= 3; 记录(x, y);", "TRUE,FALSE"},
    {"greater of texts", "x = b > a; y = abc < abd; 记录(x, y);", "TRUE,TRUE"},
    {"quoted numbers are numbers", "x = \"10\" < \"9\"; 记录(x);", "FALSE"},
    {"text plus number", "x = x12 + 3; 记录(x);", "x123"},
    {"quoted number plus number", "x = \"12\" + 3; 记录(x);", "15"},
    {"decimal plus integer", "x = 1.5 + 1; 记录(x);", "2.500000"},
    {"integer plus decimal", "x = 1 + 1.5; 记录(x);", "2"},
    {"text minus text", "x = abc - b; y = abc - z; 记录(x, y);", "b,abc"},
    {"quoted text with blanks", "x = \"a b\" + c; 记录(x);", "a bc"},
    {"wrapping sum", "x = 2147483647 + 1; 记录(x);", "-2147483648"},
    {"remainder of the lowest by -1", "x = -2147483648 % -1; 记录(x);", "0"},
    {"comparison result types", "x = 1 < 2; y = 3 & 1; 记录类型(x, y);", "TRUE:20,1:40"},
    {"a function in an expression", "x = 颜色(0, 0, 1) / 颜色(0, 1, 0); 记录(x);", "256"},
    {"colour", "a = 颜色(255, 0, 0); b = 颜色(0, 0, 255); c = RGB(256, 0, 0); 记录(a, b, c);",
     "255,16711680,0"},
};

class Programs : public ScriptTest, public ::testing::WithParamInterface<Row> {};

TEST_P(Programs, RecordWhatTheyMust) {
  const Row& row = GetParam();
  EXPECT_EQ(Run(row.body), kScriptEnd) << row.name;
  EXPECT_EQ(Records(), row.expected) << row.name;
  EXPECT_TRUE(scripts->reports.empty()) << row.name << ": " << scripts->reports.front();
  EXPECT_EQ(scripts->GetRunningCount(), 0) << row.name;
}

INSTANTIATE_TEST_SUITE_P(Statements, Programs, ::testing::ValuesIn(kStatements),
                         [](const auto& info) { return RowName(info); });
INSTANTIATE_TEST_SUITE_P(Expressions, Programs, ::testing::ValuesIn(kExpressions),
                         [](const auto& info) { return RowName(info); });

}  // namespace
