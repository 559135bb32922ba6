// What the engine needs of the program that hosts it: at cleanup it has the hosting table view
// stop its frame and hover timers, and one debug command prints a line into the chat. The client
// framework installs its implementation (the table view of the main window, the chat of the
// application); test hosts install their own. Without one, both calls do nothing.
#pragma once

class EngineHostServices {
 public:
  virtual ~EngineHostServices() = default;
  // Stops the table view's two engine timers; false when there is no table view to ask.
  virtual bool KillEngineTimers() = 0;
  // Appends the text as a line to the chat (the text may be a temporary buffer).
  virtual void AppendChatText(const char* text) = 0;
};

// Installs the host's services (null removes them); returns the previous ones.
EngineHostServices* SetEngineHostServices(EngineHostServices* services);
EngineHostServices* GetEngineHostServices();
