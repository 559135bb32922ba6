/*
 * Holds the process-wide cursor platform. One set through SetInputCursorPlatform is used first;
 * otherwise the getter falls back to the build's default, which outside Windows only remembers the
 * cursor last shown.
 */
#include "engine/input/input_cursor.h"

namespace {

// No cursor natively: the name's value stands for the cursor, and showing one only remembers it.
class NoCursorPlatform : public InputCursorPlatform {
 public:
  intptr_t LoadSystemCursor(const char* name) override { return reinterpret_cast<intptr_t>(name); }
  intptr_t ShowCursor(intptr_t cursor) override {
    const intptr_t previous = m_shown;
    m_shown = cursor;
    return previous;
  }
  void MovePointer(int32_t, int32_t) override {}

 private:
  intptr_t m_shown = 0;
};

// Not owned: whoever sets a platform keeps it alive until it is replaced.
InputCursorPlatform* g_platform = nullptr;

}  // namespace

#if !defined(_WIN32)
InputCursorPlatform* DefaultInputCursorPlatform() {
  static NoCursorPlatform platform;
  return &platform;
}
#endif

InputCursorPlatform* SetInputCursorPlatform(InputCursorPlatform* platform) {
  InputCursorPlatform* previous = g_platform;
  g_platform = platform;
  return previous;
}

InputCursorPlatform* GetInputCursorPlatform() {
  return g_platform ? g_platform : DefaultInputCursorPlatform();
}
