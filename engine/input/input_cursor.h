// The mouse cursor as the input manager needs it: a system cursor by name or id, and showing a
// cursor. The windows build uses USER's cursors (input_cursor_win32.cpp); the native build has no
// cursor and answers with the name's value as a stand-in handle.
#pragma once

#include <cstdint>

class InputCursorPlatform {
 public:
  virtual ~InputCursorPlatform() = default;
  // The system cursor for a name or a numeric id (an id travels as a small pointer value).
  virtual intptr_t LoadSystemCursor(const char* name) = 0;
  // Shows the cursor; returns the one shown before.
  virtual intptr_t ShowCursor(intptr_t cursor) = 0;
  // Puts the pointer at a point of the screen.
  virtual void MovePointer(int32_t x, int32_t y) = 0;
};

// The build's own platform (never null, lives for the whole process).
InputCursorPlatform* DefaultInputCursorPlatform();
// Replaces the platform (tests); null puts back the build's own. Returns the previous one.
InputCursorPlatform* SetInputCursorPlatform(InputCursorPlatform* platform);
InputCursorPlatform* GetInputCursorPlatform();

// The arrow: the system cursor id 0x7F00.
constexpr intptr_t kArrowCursorId = 0x7F00;
