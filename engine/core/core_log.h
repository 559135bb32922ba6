// The core's fault lines: each goes to the engine log at once. An observer (tests, the debug
// console) may watch the lines as they are written.
#pragma once

using CoreLogObserver = void (*)(const char* line, void* context);

void CoreLog(const char* line);
// Installs the observer (null removes it); returns nothing.
void SetCoreLogObserver(CoreLogObserver observer, void* context);
