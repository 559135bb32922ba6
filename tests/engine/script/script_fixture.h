// A headless engine with a script system whose host hook records what scripts hand it, and whose
// reports are kept: the script tests run whole programs through the translator, the interpreter
// and the library, and look at what they recorded, reported and did to items.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "engine/core/engine_clock.h"
#include "engine/render/screen_device.h"
#include "engine/script/script_system.h"
#include "engine/system/kestrix_system.h"

namespace scripttest {

inline uint32_t g_now = 0;
inline uint32_t Clock() { return g_now; }

// 记录(...) keeps the values' texts joined by ','; 记录类型(...) keeps "text:type" of each;
// 停止 stops the script.
class RecordingScripts : public ScriptSystem {
 public:
  int32_t CallHostFunction(ScriptProgram* p) override {
    const std::string& f = p->pendingFunction.GetText();
    if (f == "记录") {
      records.push_back(p->JoinValues());
      return kScriptNext;
    }
    if (f == "记录类型") {
      std::string line;
      for (const ScriptValue& v : p->values) {
        if (!line.empty()) line += ',';
        line += v.GetText() + ":" + std::to_string(v.GetType());
      }
      records.push_back(line);
      return kScriptNext;
    }
    if (f == "停止") return kScriptStopped;
    return kScriptNotMine;
  }
  void ReportError(const std::string& text) override {
    reports.push_back(text);
    ScriptSystem::ReportError(text);
  }
  std::vector<std::string> records;
  std::vector<std::string> reports;
};

// Keeps the types of the messages the system object receives as its own.
class ScriptScene : public KestrixSystem {
 public:
  EngineObject* CreateScriptSystem() override {
    m_Scripts = static_cast<RecordingScripts*>(InstallScriptSystem(new RecordingScripts));
    return m_Scripts;
  }
  int32_t OnUserMessage(int32_t type, void* data, int32_t target) override {
    m_UserMessages.push_back(type);
    return KestrixSystem::OnUserMessage(type, data, target);
  }
  RecordingScripts* m_Scripts = nullptr;
  std::vector<int32_t> m_UserMessages;
};

// One row of a table of programs: its name, the body of its script and what it must leave
// (records, or a report).
struct ProgramRow {
  const char* name;
  const char* body;
  const char* expected;
};

// A test name made of a row's name (letters and digits kept, everything else '_').
inline std::string RowName(const char* text) {
  std::string name;
  for (const char* c = text; *c; ++c) {
    name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  }
  return name;
}
inline std::string RowName(const ::testing::TestParamInfo<ProgramRow>& info) {
  return RowName(info.param.name);
}

// "脚本开始 name();" + body + "脚本结束;".
inline std::string Script(const std::string& name, const std::string& body) {
  return "脚本开始 " + name + "();\r\n" + body + "\r\n脚本结束;\r\n";
}

class ScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_previous = SetEngineClockSource(Clock);
    g_now = 1000;
    ReadClockMs();
    m_scene.InitGameSet();
    m_scene.InitSystem();
    m_window.Allocate(320, 240);
    m_scene.InitScreen(&m_window, 320, 240);
    scripts = m_scene.m_Scripts;
    ASSERT_NE(scripts, nullptr);
  }
  void TearDown() override {
    m_scene.CleanupSystem();
    SetEngineClockSource(m_previous);
  }

  // Loads the body as a script of that name and starts it; the start's status (-1 when it did
  // not load). A name that is loaded already keeps its first script.
  int32_t Run(const std::string& body, const std::string& name = "t") {
    if (scripts->LoadScriptText(ScriptValue::Text(Script(name, body))) != 1) return -1;
    return scripts->StartScript(name, "");
  }
  // What the script recorded, one entry per 记录, joined by '|'.
  std::string Records() const {
    std::string all;
    for (size_t i = 0; i < scripts->records.size(); ++i) {
      if (i) all += '|';
      all += scripts->records[i];
    }
    return all;
  }
  // Engine frame ticks every 10 ms for the given time.
  void Advance(uint32_t ms) {
    const uint32_t until = g_now + ms;
    while (g_now < until) {
      g_now += 10;
      m_scene.RunFrameTick();
    }
  }

  EngineClockSource m_previous = nullptr;
  HeadlessTarget m_window;
  ScriptScene m_scene;
  RecordingScripts* scripts = nullptr;
};

}  // namespace scripttest
