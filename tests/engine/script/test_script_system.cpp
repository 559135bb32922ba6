// The script system: loading resource texts, the canonical text the translator writes, value
// lists between scripts, waits, serial and parallel calls, wake-up messages that outlive their
// instance or their system, the step budget, the depth limits and the resource hook.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

#include "engine/core/engine_core.h"
#include "engine/resource/resource_manager.h"
#include "tests/engine/script/script_fixture.h"

namespace {

using scripttest::Script;
using scripttest::ScriptTest;

std::string Lines(std::initializer_list<const char*> lines) {
  std::string all;
  for (const char* line : lines) all += std::string("       ") + line + "\r\n";
  return all;
}

// ---- loading and translation ----------------------------------------------------------------------

TEST_F(ScriptTest, AResourceTextLoadsEveryScriptOnce) {
  const std::string text = Script("a", "记录(a1);") + "// between\r\n" + Script("b", "记录(b);") +
                           Script("a", "记录(a2);");
  EXPECT_EQ(scripts->LoadScriptText(ScriptValue::Text(text)), 3);
  EXPECT_EQ(scripts->GetLoadedCount(), 2);
  EXPECT_EQ(scripts->StartScript("a", ""), kScriptEnd);
  EXPECT_EQ(Records(), "a1");
  EXPECT_EQ(scripts->LoadScriptText(ScriptValue::Text("脚本开始 c(); 记录(c);")), 0);
  // A failure leaves the scripts stored before it.
  EXPECT_EQ(scripts->LoadScriptText(ScriptValue::Text(Script("d", "") + Script("e", "x = !;"))), -1);
  EXPECT_NE(scripts->FindTemplate("d"), nullptr);
  EXPECT_EQ(scripts->FindTemplate("e"), nullptr);
}

TEST_F(ScriptTest, TheTranslatorWritesCanonicalLines) {
  EXPECT_EQ(scripts->TranslateStatement("x = a + b * c;").GetText(),
            Lines({"传出 b,c;", "运算 *;", "传入 缓存0;", "传出 a,缓存0;", "运算 +;", "传入 x;"}));
  EXPECT_EQ(scripts->TranslateStatement("(a+b)*(c+d)").GetText(),
            Lines({"传出 a,b;", "运算 +;", "传入 缓存0;", "传出 c,d;", "运算 +;", "传入 缓存1;",
                   "传出 缓存0,缓存1;", "运算 *;"}));
  EXPECT_EQ(scripts->TranslateStatement("f(a, g(b, c));").GetText(),
            Lines({"传出 b,c;", "函数 g;", "传入 缓存0;", "传出 a,缓存0;", "函数 f;"}));
  EXPECT_EQ(scripts->TranslateStatement("f();").GetText(), Lines({"函数 f;"}));
  EXPECT_EQ(scripts->TranslateStatement("y = a * -b;").GetText(),
            Lines({"传出 0,b;", "运算 -;", "传入 缓存0;", "传出 a,缓存0;", "运算 *;", "传入 y;"}));
  EXPECT_EQ(scripts->TranslateStatement("flag = a != b;").GetText(),
            Lines({"传出 a,b;", "运算 !=;", "传入 flag;"}));
  EXPECT_EQ(scripts->TranslateStatement("a != b;").GetText(), Lines({"传出 a,b;", "运算 !=;"}));
  const ScriptValue source = ScriptValue::Text(
      "脚本开始 t(n);\r\n如果(ok){ 跳出; }\r\n从(i = 0; i < 3; i = i + 1){ 并行; }\r\n"
      "当(x){ }\r\n脚本结束;");
  EXPECT_EQ(scripts->Translate(source).GetText(),
            "脚本开始 t(n);\r\n" +
                Lines({"传出 ok;", "传入 缓存0;", "如果 缓存0;", "{;", "跳出;", "};", "传出 0;",
                       "传入 i;", "%ForStart%;", "传出 i,1;", "运算 +;", "传入 i;", "%ForBeGin%;",
                       "传出 i,3;", "运算 <;", "传入 缓存0;", "%ForIF% 缓存0;", "{;", "并行;", "};",
                       "%WhileStart%;", "传出 x;", "传入 缓存0;", "当 缓存0;", "{;", "};"}) +
                "脚本结束;\r\n");
  // A statement word of 17 bytes or more is no keyword: the statement is an assignment.
  EXPECT_EQ(scripts->Translate(ScriptValue::Text("abcdefghijklmnopq = 1;")).GetText(),
            Lines({"传出 1;", "传入 abcdefghijklmnopq;"}));
}

TEST_F(ScriptTest, ArgumentListsArriveAsTexts) {
  ASSERT_EQ(scripts->LoadScriptText(ScriptValue::Text(
                "脚本开始 p(a, b, c);\r\n记录类型(a, b, c);\r\n脚本结束;")),
            1);
  EXPECT_EQ(scripts->FindTemplate("p")->paramCount, 3);
  EXPECT_EQ(scripts->StartScript("p", "1,\"a,b\" ,x"), kScriptEnd);
  EXPECT_EQ(Records(), "1:5,\"a,b\":5,x:5");
}

TEST_F(ScriptTest, ValueListsSplitOutsideQuotes) {
  ScriptProgram p;
  EXPECT_EQ(p.ParseValueList(" 1 , 2 ,,\"a,b\", c "), 5);
  EXPECT_EQ(p.JoinValues(), "1,2,,\"a,b\",c ");
  p.ClearValues();
  EXPECT_EQ(p.ParseValueList("a,"), 1);
  EXPECT_EQ(p.ParseValueList(""), 1);
}

// ---- the interpreter on canonical text ------------------------------------------------------------

int32_t RunCanonical(ScriptProgram* p, const std::string& body) {
  EXPECT_TRUE(p->InitFromText(ScriptValue::Text("脚本开始 t();\r\n" + body + "脚本结束;\r\n")));
  int32_t status = kScriptNext;
  for (int i = 0; i < 1000 && status == kScriptNext; ++i) status = p->Step();
  return status;
}

TEST(ScriptProgramSteps, CanonicalStatementsTheTranslatorNeverWrites) {
  ScriptVariables globals;
  ScriptProgram p;
  p.globals = &globals;
  // An over-long word is passed over a character at a time, then reported by its tail.
  EXPECT_EQ(RunCanonical(&p, "       aaaaaaaaaaaaaaaaa;\r\n"), kScriptError);
  EXPECT_EQ(p.errorText.GetText(), "脚本调用了一个无法识别的符号:aaaaaaaaaaaaaaaa!");
  ScriptProgram q;
  q.globals = &globals;
  EXPECT_EQ(RunCanonical(&q, "       变量 x;\r\n       变量 y = 2;\r\n"), kScriptError);
  EXPECT_EQ(q.errorText.GetText(), "变量x定义缺少'='!");
  // A loop whose body has no "{" line starts it at level 1.
  ScriptProgram r;
  r.globals = &globals;
  EXPECT_EQ(RunCanonical(&r, "       %WhileStart%;\r\n       当 0;\r\n       传出 a;\r\n       };\r\n"
                             "       传出 b;\r\n"),
            kScriptEnd);
  EXPECT_EQ(r.JoinValues(), "b");
  EXPECT_EQ(r.blockDepth, 0);
}

// ---- waits and calls ------------------------------------------------------------------------------

const char* kAdd = "脚本开始 add(a, b);\r\nr = a + b;\r\n传出 r;\r\n返回;\r\n脚本结束;\r\n";
const char* kSlowAdd =
    "脚本开始 slow(a, b);\r\n等待(50);\r\nr = a + b;\r\n传出 r;\r\n返回;\r\n脚本结束;\r\n";

TEST_F(ScriptTest, AWaitResumesAfterItsTime) {
  EXPECT_EQ(Run("等待(100); 记录(a);"), kScriptWaiting);
  EXPECT_EQ(scripts->GetRunningCount(), 1);
  EXPECT_NE(scripts->FindRunning(1), nullptr);
  Advance(60);
  EXPECT_EQ(Records(), "");
  Advance(100);
  EXPECT_EQ(Records(), "a");
  EXPECT_EQ(scripts->GetRunningCount(), 0);
}

TEST_F(ScriptTest, TwoStartsAreTwoInstancesWithTheirOwnRunIds) {
  ASSERT_EQ(Run("等待(100); 记录(a);"), kScriptWaiting);
  EXPECT_EQ(scripts->StartScript("t", ""), kScriptWaiting);
  EXPECT_EQ(scripts->FindRunning(1)->runId, 1u);
  EXPECT_EQ(scripts->FindRunning(2)->runId, 2u);
  Advance(200);
  EXPECT_EQ(Records(), "a|a");
}

TEST_F(ScriptTest, ASerialCalleeThatEndsAtOnceGivesItsValuesFirst) {
  ASSERT_EQ(scripts->LoadScriptText(ScriptValue::Text(kAdd)), 1);
  EXPECT_EQ(Run("x = add(1, add(2, 3)); 记录(x);"), kScriptEnd);
  EXPECT_EQ(Records(), "6");
}

TEST_F(ScriptTest, ASerialCalleeThatWaitsMakesItsCallerWait) {
  ASSERT_EQ(scripts->LoadScriptText(ScriptValue::Text(kSlowAdd)), 1);
  EXPECT_EQ(Run("x = slow(1, 2); y = slow(x, 10); 记录(x, y);"), kScriptWaiting);
  EXPECT_EQ(scripts->GetRunningCount(), 2);
  Advance(200);
  EXPECT_EQ(Records(), "3,13");
  EXPECT_EQ(scripts->GetRunningCount(), 0);
}

TEST_F(ScriptTest, AParallelCallStartsAtTheNextMessages) {
  ASSERT_EQ(scripts->LoadScriptText(ScriptValue::Text(
                "脚本开始 p(x);\r\n记录(x);\r\n脚本结束;")),
            1);
  EXPECT_EQ(Run("并行; p(1); 记录(after); p(2);"), kScriptEnd);
  EXPECT_EQ(Records(), "after|2");
  Advance(10);
  EXPECT_EQ(Records(), "after|2|1");
  EXPECT_EQ(scripts->GetRunningCount(), 0);
}

TEST_F(ScriptTest, ATriggeredScriptRunsOnItsOwn) {
  ASSERT_EQ(scripts->LoadScriptText(ScriptValue::Text(
                "脚本开始 q(a, b);\r\n等待(10);\r\n记录(a, b);\r\n脚本结束;")),
            1);
  EXPECT_EQ(Run("触发脚本(q, 1, 2); 记录(on);"), kScriptEnd);
  EXPECT_EQ(Records(), "on");
  Advance(100);
  EXPECT_EQ(Records(), "on|1,2");
}

TEST_F(ScriptTest, AStoppedScriptIsFreed) {
  EXPECT_EQ(Run("记录(a); 停止(); 记录(b);"), kScriptStopped);
  EXPECT_EQ(Records(), "a");
  EXPECT_EQ(scripts->GetRunningCount(), 0);
}

TEST_F(ScriptTest, AFailingCalleeFailsItsCallerWithOneReport) {
  ASSERT_EQ(scripts->LoadScriptText(ScriptValue::Text(
                Script("bad", "x = 1 / 0;") + Script("late", "等待(10); x = 1 / 0;"))),
            2);
  EXPECT_EQ(Run("bad(); 记录(never);"), kScriptError);
  EXPECT_EQ(scripts->StartScript("t", ""), kScriptError);
  ASSERT_EQ(scripts->LoadScriptText(ScriptValue::Text(Script("u", "late(); 记录(never);"))), 1);
  EXPECT_EQ(scripts->StartScript("u", ""), kScriptWaiting);
  Advance(100);
  EXPECT_EQ(Records(), "");
  // bad's second failure has had its box already: it goes to the log.
  EXPECT_EQ(scripts->reports.size(), 2u);
  for (const std::string& report : scripts->reports) EXPECT_EQ(report, "运算错误,除数为零:1/0");
  EXPECT_EQ(scripts->GetLoggedReportCount(), 1);
  EXPECT_EQ(scripts->GetRunningCount(), 0);
}

TEST_F(ScriptTest, TheEndMessageIsPostedWhenTheRunEnds) {
  ASSERT_EQ(Run("等待(20); 记录(a);"), kScriptWaiting);
  scripts->FindRunning(1)->SetEndMessage(500, NewMessageData(8), 0);
  Advance(100);
  ASSERT_EQ(Records(), "a");
  EXPECT_EQ(m_scene.m_UserMessages, std::vector<int32_t>{500});
}

// ---- wake-up messages -----------------------------------------------------------------------------

TEST_F(ScriptTest, AWakeUpForAnInstanceThatIsGoneOrWaitsForSomethingElseIsDropped) {
  ASSERT_EQ(scripts->LoadScriptText(ScriptValue::Text(kSlowAdd)), 1);
  ASSERT_EQ(Run("x = slow(1, 2); 记录(x);"), kScriptWaiting);
  // The caller (run id 1) waits for its callee, not for a timer.
  for (uint32_t id : {1u, 99u}) {
    ScriptWakeRecord wake{id};
    EngineMessage message{kScriptMessageResume, &wake, 0};
    EXPECT_EQ(scripts->HandleMessage(&message), 1);
  }
  EXPECT_EQ(Records(), "");
  Advance(200);
  EXPECT_EQ(Records(), "3");
}

TEST_F(ScriptTest, MessagesForADestroyedScriptSystemAreNeverDelivered) {
  ASSERT_EQ(scripts->LoadScriptText(ScriptValue::Text(Script("p", "记录(p);"))), 1);
  ASSERT_EQ(Run("并行; p(); 等待(50); 记录(a);"), kScriptWaiting);
  scripts->Destroy();  // the core deletes it with its control
  scripts = nullptr;
  EXPECT_EQ(ResourceManager::GetInstance()->GetScriptSystem(), nullptr);
  // Both the queued start and the delayed resume find no receiver; their blocks are freed.
  Advance(200);
  EXPECT_EQ(m_scene.GetCore()->GetMessageCount(), 0);
}

// ---- bounds ---------------------------------------------------------------------------------------

TEST_F(ScriptTest, TheStepBudgetIsSharedWithinAClockTick) {
  // 脚本开始, 传出, 函数, 脚本结束: four statements a run.
  scripts->SetStepBudget(6);
  scripts->RefillStepBudget();
  EXPECT_EQ(Run("记录(a);"), kScriptEnd);
  EXPECT_EQ(scripts->StartScript("t", ""), kScriptError);
  ASSERT_EQ(scripts->reports.size(), 1u);
  EXPECT_EQ(scripts->reports[0], "脚本t运行超过6步仍未等待,已被停止!");
  scripttest::g_now += 10;
  ReadClockMs();
  EXPECT_EQ(scripts->StartScript("t", ""), kScriptEnd);
  EXPECT_EQ(Records(), "a|a");
}

TEST_F(ScriptTest, ALoopWithAWaitRunsOnAcrossTicks) {
  scripts->SetStepBudget(50);
  EXPECT_EQ(Run("从(i = 0; i < 20; i = i + 1){ 等待(0); } 记录(i);"), kScriptWaiting);
  Advance(2000);
  EXPECT_EQ(Records(), "20");
  EXPECT_TRUE(scripts->reports.empty());
}

TEST_F(ScriptTest, SerialRecursionIsBounded) {
  ASSERT_EQ(scripts->LoadScriptText(ScriptValue::Text(Script("r", "r();"))), 1);
  EXPECT_EQ(scripts->StartScript("r", ""), kScriptError);
  ASSERT_EQ(scripts->reports.size(), 1u);
  EXPECT_EQ(scripts->reports[0], "脚本r串行调用r层次过深,已被停止!");
  EXPECT_EQ(scripts->GetRunningCount(), 0);
}

TEST_F(ScriptTest, SerialRecursionAcrossWaitsIsBounded) {
  ASSERT_EQ(scripts->LoadScriptText(ScriptValue::Text(Script("r", "等待(1); r();"))), 1);
  EXPECT_EQ(scripts->StartScript("r", ""), kScriptWaiting);
  Advance(3000);
  ASSERT_EQ(scripts->reports.size(), 1u);
  EXPECT_EQ(scripts->reports[0], "脚本r串行调用r层次过深,已被停止!");
  EXPECT_EQ(scripts->GetRunningCount(), 0);
}

TEST_F(ScriptTest, ScriptsStartingScriptsAreBounded) {
  ASSERT_EQ(scripts->LoadScriptText(ScriptValue::Text(Script("r", "触发脚本(r); 记录(x);"))), 1);
  EXPECT_EQ(scripts->StartScript("r", ""), kScriptEnd);
  ASSERT_EQ(scripts->reports.size(), 1u);
  EXPECT_EQ(scripts->reports[0], "脚本r调用嵌套过深,已被停止!");
  EXPECT_EQ(scripts->records.size(), static_cast<size_t>(kScriptDepthLimit));
  EXPECT_EQ(scripts->GetRunningCount(), 0);
}

TEST_F(ScriptTest, ParallelSelfCallsEndWithTheBudget) {
  ASSERT_EQ(scripts->LoadScriptText(ScriptValue::Text(Script("r", "并行; r();"))), 1);
  EXPECT_EQ(scripts->StartScript("r", ""), kScriptEnd);
  Advance(10);  // every start within one message run shares one budget
  EXPECT_FALSE(scripts->reports.empty());
  EXPECT_EQ(scripts->GetRunningCount(), 0);
}

TEST_F(ScriptTest, AScriptThatStartsItselfTwiceInParallelOpensOneBox) {
  // Its copies double every frame until the instance limit refuses them, a thousand a frame.
  ASSERT_EQ(Run("并行; t();\r\n并行; t();"), kScriptEnd);
  for (int frame = 0; frame < 24; ++frame) Advance(10);
  EXPECT_EQ(scripts->reports, std::vector<std::string>{"脚本运行实例过多,t未能启动!"});
  EXPECT_GT(scripts->GetLoggedReportCount(), 1000);
  // The one box is a canvas with its button.
  EXPECT_LE(m_scene.GetCore()->GetItemCount(), 2);
}

TEST_F(ScriptTest, RunErrorsOpenABoxAScriptAndABoundedNumberInAll) {
  std::string text;
  for (int i = 0; i < kScriptReportBoxLimit + 4; ++i)
    text += Script("s" + std::to_string(i), "x = 1 / 0;");
  ASSERT_EQ(scripts->LoadScriptText(ScriptValue::Text(text)), kScriptReportBoxLimit + 4);
  for (int i = 0; i < kScriptReportBoxLimit + 4; ++i) {
    EXPECT_EQ(scripts->StartScript("s" + std::to_string(i), ""), kScriptError);
  }
  ASSERT_EQ(scripts->reports.size(), static_cast<size_t>(kScriptReportBoxLimit));
  EXPECT_EQ(scripts->reports[kScriptReportBoxLimit - 2], "运算错误,除数为零:1/0");
  EXPECT_EQ(scripts->reports.back(), "脚本错误过多,此后的脚本错误只写入日志!");
  EXPECT_EQ(scripts->GetLoggedReportCount(), 5);
  // A script that fails to load still says so.
  EXPECT_EQ(scripts->LoadScriptText(ScriptValue::Text(Script("bad", "x = ;"))), -1);
  EXPECT_EQ(scripts->reports.back(), "赋值语句缺少表达式:x = ;");
}

// ---- the resource hook ----------------------------------------------------------------------------

TEST_F(ScriptTest, AScriptResourceLoadsIntoTheScriptSystem) {
  char path[] = "/tmp/dovi_script_XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  const std::string text = Script("fromfile", "记录(f);") + Script("second", "");
  ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  close(fd);
  EXPECT_NE(ResourceManager::GetInstance()->RegisterFile(path, "s", ".script", 1, 0), 0u);
  EXPECT_EQ(scripts->GetLoadedCount(), 2);
  EXPECT_EQ(scripts->StartScript("fromfile", ""), kScriptEnd);
  EXPECT_EQ(Records(), "f");
  std::remove(path);
}

}  // namespace
