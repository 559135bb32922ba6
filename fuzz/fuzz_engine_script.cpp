// The script language on arbitrary source text: the bytes are a script resource, loaded
// (translated) into a headless engine's script system, the first script is started and the
// engine runs some frames so that waits and parallel calls come due. Every script runs on a small
// step budget; nothing may crash, hang, leak or touch memory outside what it was given.
//
// The fuzz build is made by clang, whose literals are UTF-8: there the keywords are UTF-8 texts,
// and so are the seeds of the corpus.
//
// The resource group is left off: it reads files of the program's folder, and a file there that
// is no image ends the program as a damaged resource does.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/engine_clock.h"
#include "engine/render/screen_device.h"
#include "engine/script/script_lexer.h"
#include "engine/script/script_system.h"
#include "engine/system/kestrix_system.h"
#include "engine/util/gamelog.h"

namespace {

uint32_t g_now = 0;
uint32_t Clock() { return g_now; }

class FuzzScene : public KestrixSystem {
 public:
  EngineObject* CreateScriptSystem() override {
    m_Scripts = static_cast<ScriptSystem*>(RegisterSystemObject(new ScriptSystem));
    if (m_Scripts) {
      m_Scripts->EnableCreateFunctions();
      m_Scripts->EnableEntityFunctions();
      m_Scripts->SetStepBudget(4000);
    }
    return m_Scripts;
  }
  ScriptSystem* m_Scripts = nullptr;
};

// The name after the first "脚本开始", as the header reads it.
std::string FirstScriptName(const std::string& text) {
  const size_t at = FindScriptText(text, "脚本开始", 0);
  if (at == std::string::npos) return std::string();
  std::string error;
  size_t used = 0;
  const size_t after = at + sizeof("脚本开始") - 1;
  return ReadFunctionName(std::string_view(text).substr(after), &used, &error).GetText();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetGameLogFolder("/dev/null/");  // 时间戳 and refused inputs log; the lines are dropped
  SetEngineClockSource(Clock);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  g_now = 1000;
  ReadClockMs();
  HeadlessTarget window;
  window.Allocate(64, 48);
  FuzzScene scene;
  scene.InitGameSet();
  scene.InitSystem();
  scene.InitScreen(&window, 64, 48);
  ScriptSystem* scripts = scene.m_Scripts;
  if (!scripts) return 0;
  // The translator alone on the whole text, then the loader on it.
  scripts->Translate(ScriptValue::Text(text));
  if (scripts->LoadScriptText(ScriptValue::Text(text)) > 0) {
    const std::string name = FirstScriptName(text);
    scripts->StartScript(name, "1,\"a,b\",c");
    for (int tick = 0; tick < 24; ++tick) {
      g_now += 40;
      scene.RunFrameTick();
    }
  }
  scene.CleanupSystem();
  return 0;
}
