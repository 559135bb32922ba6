#include "engine/core/screen_link.h"

// The compositor plugs in here: it returns its Screen for every new engine core.
ScreenLink* NewEngineScreen() { return nullptr; }
