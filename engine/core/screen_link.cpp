#include "engine/core/screen_link.h"

// NewEngineScreen is the compositor's (engine/render/screen.cpp): it returns its Screen for
// every new engine core.
