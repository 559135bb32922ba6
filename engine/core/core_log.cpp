#include "engine/core/core_log.h"

#include "engine/util/gamelog.h"

namespace {
CoreLogObserver g_observer = nullptr;
void* g_context = nullptr;
}  // namespace

void CoreLog(const char* line) {
  // The text goes through "%s" so that nothing in it is read as a format directive.
  WriteGameLog("%s", line);
  if (g_observer) g_observer(line, g_context);
}

void SetCoreLogObserver(CoreLogObserver observer, void* context) {
  g_observer = observer;
  g_context = context;
}
