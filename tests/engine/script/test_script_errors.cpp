// Broken programs and the exact text each reports (once): scripts that must not load, and
// scripts that fail while they run.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "tests/engine/script/script_fixture.h"

namespace {

using scripttest::ProgramRow;
using scripttest::RowName;
using scripttest::Script;
using scripttest::ScriptTest;
using Row = ProgramRow;

// Scripts whose translation fails: the load returns -1 and nothing is stored.
const Row kUnloadable[] = {
    {"lone exclamation mark", "x = !a;", "运算格式错误,无法识别的符号:!a;"},
    {"lone equals sign in a condition", "如果(a = b){ }", "运算格式错误,无法识别的符号:= b;"},
    {"missing equals sign", "变量 x 5;", "变量定义缺少'=':变量 x 5;"},
    {"missing equals sign of a global", "全局变量 g;", "变量定义缺少'=':全局变量 g;"},
    {"missing equals sign before the next statement", "变量 x; y = 1;", "变量定义缺少'=':变量 x;"},
    {"missing semicolon", "x = 1\r\n y = 2;", "语句缺少分号或运算符:y = 2;"},
    {"operator without operand", "x = 1 +;", "运算缺少操作数:1 +;"},
    {"operator without operands", "x = *;", "运算缺少操作数:*;"},
    {"unmatched closing parenthesis", "x = 1 + 2);", "运算格式括号不匹配!"},
    {"unclosed parenthesis", "x = (1 + 2;", "运算格式括号不匹配!"},
    {"call without its closing parenthesis", "x = f(1;", "函数f缺少右括号!"},
    {"assignment without expression", "x = ;", "赋值语句缺少表达式:x = ;"},
    {"assignment without target", " = 3;", "赋值语句缺少变量名:= 3;"},
    {"empty condition", "如果(){ }", "条件为空:如果()"},
    {"condition without parenthesis", "如果 x { }", "条件句缺少左括号:x { }\r\n脚本结束;"},
    {"condition without brace", "如果(1) 记录(a);", "语句缺少{:记录(a);"},
    {"else without brace", "如果(1){ } 否则 记录(a);", "语句缺少{:记录(a);"},
    {"loop without brace", "当(1) 记录(a);", "语句缺少{:记录(a);"},
    {"for header with one part", "从(i = 0){ }", "循环语句格式错误:i = 0"},
    {"for header without test", "从(i = 0; ; i = i + 1){ }", "循环条件为空:i = 0; ; i = i + 1"},
    {"unterminated quote", "x = \"abc;", "语句缺少分号:x = \"abc;\r\n脚本结束;"},
};

// Scripts that load and fail while they run, each reporting exactly one text.
const Row kFailing[] = {
    {"jump to an unknown label", "跳转 nowhere;", "跳转失败,标记nowhere不存在!"},
    {"jump to a local that is no label", "变量 L = 5; 跳转 L;", "跳转失败,标记L不存在!"},
    {"division by zero", "x = 1 / 0;", "运算错误,除数为零:1/0"},
    {"decimal division by zero", "x = 1.5 / 0;", "运算错误,除数为零:1.5/0"},
    {"remainder by zero", "x = 1 % 0;", "运算错误,除数为零:1%0"},
    {"lowest integer by -1", "x = -2147483648 / -1;", "运算错误,结果溢出:-2147483648/-1"},
    {"operate with one value", "传出 1; 运算 +;", "运算传入参数不能小于2,+;\r\n脚本结束;\r\n"},
    {"unknown operator", "传出 1,2; 运算 **;", "无法匹配的运算操作符**!"},
    {"closing brace without block", "记录(a); }", "右括号匹配错误!少了一个左括号,大哥!"},
    {"version too high", "解释器 1.01;", "脚本版本号过高,请换用更高级的脚本解释器!"},
    {"match without its end", "变量 v = 1; 匹配 v; 标记 1;", "匹配错误，没有正确的结束语."},
    {"match of nothing", "传出 ,; 传入 e; 匹配 e; 匹配完毕;", "匹配语句不能匹配空."},
    {"else without condition", "否则{ }",
     "Else语法错误，缺乏前置条件\r\n       {;\r\n       };\r\n脚本结束;\r\n"},
    {"bind without name", "传出 1,2; 传入 a,,b;", "传入：接受参数名不能为空!"},
    {"bind without value", "传出 1; 传入 a, b;", "t:GetParamValue错误,传入参数不足!"},
    {"break out of a plain block", "如果(1){ 跳出; } 记录(a);",
     "跳出失败!\r\n       };\r\n       传出 a;\r\n       函数 记录;\r\n脚本结束;\r\n"},
    {"blocks nested too deep",
     "如果(1){如果(1){如果(1){如果(1){如果(1){如果(1){如果(1){如果(1){如果(1){如果(1){如果(1){"
     "如果(1){如果(1){ }}}}}}}}}}}}}",
     "段落嵌套过多!"},
    {"unsupported function", "nosuch(1);",
     "<color=255>脚本<rgb=0,0,255;>t<rgb=255,255,255>调用了一个不支持的函数<rgb=0,255,0>nosuch"},
    {"library function without its argument", "等待();",
     "<color=255>脚本<rgb=0,0,255;>t<rgb=255,255,255>调用函数<rgb=0,255,0>等待"
     "<rgb=255,255,255>参数不足!"},
    {"library function without enough arguments", "颜色(1, 2);",
     "<color=255>脚本<rgb=0,0,255;>t<rgb=255,255,255>调用函数<rgb=0,255,0>颜色"
     "<rgb=255,255,255>参数不足!"},
    {"a loop without a wait", "当(1){ }", "脚本t运行超过100000步仍未等待,已被停止!"},
};

// gtest builds a new fixture for each row, so every program meets an engine with nothing loaded
// and no earlier reports. That is what lets the test below compare exact counts.
class Unloadable : public ScriptTest, public ::testing::WithParamInterface<Row> {};

TEST_P(Unloadable, FailsTheLoadWithItsMessage) {
  const Row& row = GetParam();
  // Script() puts the body between a header line and the closing line, and a message that quotes
  // the rest of the source runs on into that closing line. The row "如果 x { }" therefore expects "x
  // { }\r\n脚本结束;", and a change to the wrapper changes the expected texts.
  EXPECT_EQ(scripts->LoadScriptText(ScriptValue::Text(Script("t", row.body))), -1) << row.name;
  EXPECT_EQ(scripts->GetLoadedCount(), 0) << row.name;
  // This has to be an ASSERT, because the next line indexes the first report and must not run on
  // an empty vector.
  ASSERT_EQ(scripts->reports.size(), 1u) << row.name;
  EXPECT_EQ(scripts->reports[0], row.expected) << row.name;
}

// RowName keeps letters and digits and turns every other character into '_', and gtest needs the
// results to be unique. Two rows whose names differ only in punctuation or spacing would collide.
INSTANTIATE_TEST_SUITE_P(Scripts, Unloadable, ::testing::ValuesIn(kUnloadable),
                         [](const auto& info) { return RowName(info); });

// The rows here need bodies that translate, since the failure has to come from the interpreter and
// not from the load.
class Failing : public ScriptTest, public ::testing::WithParamInterface<Row> {};

TEST_P(Failing, ReportsItsMessageOnceAndIsFreed) {
  const Row& row = GetParam();
  // No frame tick is run, so the error must arise within the start call itself. This holds even
  // for the endless loop, which the step limit ends before StartScript returns.
  EXPECT_EQ(Run(row.body), kScriptError) << row.name;
  ASSERT_EQ(scripts->reports.size(), 1u) << row.name;
  EXPECT_EQ(scripts->reports[0], row.expected) << row.name;
  // The failed instance must already have left the running list when the start returns, without
  // waiting for a later tick to remove it.
  EXPECT_EQ(scripts->GetRunningCount(), 0) << row.name;
}

INSTANTIATE_TEST_SUITE_P(Scripts, Failing, ::testing::ValuesIn(kFailing),
                         [](const auto& info) { return RowName(info); });

// Script() cannot be used here because it always writes a name and "()". The three loads share one
// script system, so their reports pile up in call order and are checked by index.
TEST_F(ScriptTest, HeadersWithoutNameOrParameterListDoNotLoad) {
  EXPECT_EQ(scripts->LoadScriptText(ScriptValue::Text("脚本开始 ();\r\n脚本结束;")), -1);
  EXPECT_EQ(scripts->LoadScriptText(ScriptValue::Text("脚本开始 t;\r\n脚本结束;")), -1);
  // A name of 33 bytes is refused with the same message as an empty one, so the report does not
  // tell the two cases apart.
  const std::string longName(33, 'n');
  EXPECT_EQ(scripts->LoadScriptText(ScriptValue::Text("脚本开始 " + longName + "();\r\n脚本结束;")),
            -1);
  ASSERT_EQ(scripts->reports.size(), 3u);
  EXPECT_EQ(scripts->reports[0], "脚本名为空!");
  EXPECT_EQ(scripts->reports[1], "脚本t缺少参数表!");
  EXPECT_EQ(scripts->reports[2], "脚本名为空!");
  EXPECT_EQ(scripts->GetLoadedCount(), 0);
}

// Both loads can use the name "t" because a failed load stores nothing. After a successful load
// the name would be taken, and the second text would not replace the first.
TEST_F(ScriptTest, OverLongPiecesFailTheLoad) {
  const std::string longCondition = "如果(" + std::string(1100, 'c') + "){ }";
  EXPECT_EQ(scripts->LoadScriptText(ScriptValue::Text(Script("t", longCondition))), -1);
  const std::string longSuffix = "x = " + std::string(1100, 's') + ";";
  EXPECT_EQ(scripts->LoadScriptText(ScriptValue::Text(Script("t", longSuffix))), -1);
  ASSERT_EQ(scripts->reports.size(), 2u);
  // The text in a message is cut at 128 bytes.
  EXPECT_EQ(scripts->reports[0], "条件超长:" + std::string(128, 'c'));
  EXPECT_EQ(scripts->reports[1], "后缀超长:" + std::string(128, 's'));
}

// Each of the three shapes exhausts a different table: 41 open parentheses fill the operator
// stack, a long flat sum fills the output queue, and nested sums use up the temporaries.
TEST_F(ScriptTest, ExpressionsBeyondTheCompilerTablesFailTheLoad) {
  std::string deep = "x = ";
  for (int i = 0; i < 41; ++i) deep += "(";
  deep += "1";
  for (int i = 0; i < 41; ++i) deep += ")";
  std::string wide = "x = 1";
  // Thirty additions make 31 operands and 30 operators, 61 entries in all. The version with 29
  // additions further down has 30 + 29 = 59 and fits.
  for (int i = 0; i < 30; ++i) wide += " + 1";
  const char* temporaries =
      "x = (a+b)+((c+d)+((e+f)+((g+h)+((i+j)+(k+l)))));";
  for (const std::string& body : {deep + ";", wide + ";", std::string(temporaries)}) {
    EXPECT_EQ(scripts->LoadScriptText(ScriptValue::Text(Script("t", body))), -1) << body;
  }
  ASSERT_EQ(scripts->reports.size(), 3u);
  EXPECT_EQ(scripts->reports[0], "运算过于复杂,超出运算符栈!");
  EXPECT_EQ(scripts->reports[1], "运算过于复杂,超出输出队列!");
  EXPECT_EQ(scripts->reports[2],
            "运算过于复杂,缓存不足:(a+b)+((c+d)+((e+f)+((g+h)+((i+j)+(k+l)))));");
  // Just inside the tables the same shapes load and compute.
  std::string fits = "x = 1";
  for (int i = 0; i < 29; ++i) fits += " + 1";
  // The failed loads above left the name "t" free, so Run can use it. Thirty ones are added, hence
  // the record "30".
  EXPECT_EQ(Run(fits + "; 记录(x);"), kScriptEnd);
  EXPECT_EQ(Records(), "30");
}

TEST_F(ScriptTest, AJoinedTextHasALimit) {
  // The unassigned x counts as the text "x", and each pass doubles s: 1, 2, 4 and so on. All 30
  // passes would need 2^30 bytes, about a gigabyte, so the length limit has to stop the loop on
  // the way.
  EXPECT_EQ(Run("s = x; 从(i = 0; i < 30; i = i + 1){ s = s + s; }"), kScriptError);
  ASSERT_EQ(scripts->reports.size(), 1u);
  EXPECT_EQ(scripts->reports[0], "运算错误,结果过长:" + std::string(128, 'x'));
}

TEST_F(ScriptTest, RunningInstancesHaveALimit) {
  // The clock stands still because Advance is not called, so no wait can run out and every started
  // instance stays in the list.
  ASSERT_EQ(Run("等待(100000);"), kScriptWaiting);
  // Counting starts at 1 because Run has already started the first instance. The loop brings the
  // total to exactly kScriptInstanceLimit, and the refused start after it must leave that count
  // unchanged.
  for (int32_t i = 1; i < kScriptInstanceLimit; ++i) {
    ASSERT_EQ(scripts->StartScript("t", ""), kScriptWaiting);
  }
  EXPECT_EQ(scripts->StartScript("t", ""), kScriptError);
  ASSERT_EQ(scripts->reports.size(), 1u);
  EXPECT_EQ(scripts->reports[0], "脚本运行实例过多,t未能启动!");
  EXPECT_EQ(scripts->GetRunningCount(), kScriptInstanceLimit);
}

// A global outlives the script run that defined it. The second start therefore fails at the
// definition, before it reaches 记录, and the records still hold only the "1" of the first run.
TEST_F(ScriptTest, AGlobalDefinedTwiceFailsTheSecondRun) {
  ASSERT_EQ(Run("全局变量 g = 1; 记录(g);"), kScriptEnd);
  EXPECT_EQ(scripts->StartScript("t", ""), kScriptError);
  ASSERT_EQ(scripts->reports.size(), 1u);
  EXPECT_EQ(scripts->reports[0], "脚本t全局变量g重复定义!");
  EXPECT_EQ(Records(), "1");
}

TEST_F(ScriptTest, StartingAScriptThatIsNotLoadedReports) {
  // StartScript is called directly because Run would first load a script under that name.
  EXPECT_EQ(scripts->StartScript("nosuch", ""), kScriptError);
  ASSERT_EQ(scripts->reports.size(), 1u);
  EXPECT_EQ(scripts->reports[0], "<break;break;>   脚本运行错误,nosuch不存在!<break;break>");
}

TEST_F(ScriptTest, ACallWithTooFewArgumentsFailsTheBinding) {
  // The text is written out in full because Script() gives its scripts an empty parameter list.
  // The header's parameters are bound as by 传入, so one value for two names gives the same message
  // as the "bind without value" row, with this script's name in front.
  ASSERT_EQ(scripts->LoadScriptText(ScriptValue::Text("脚本开始 p(a, b);\r\n记录(a, b);\r\n脚本结束;")), 1);
  EXPECT_EQ(scripts->StartScript("p", "1"), kScriptError);
  ASSERT_EQ(scripts->reports.size(), 1u);
  EXPECT_EQ(scripts->reports[0], "p:GetParamValue错误,传入参数不足!");
}

}  // namespace
