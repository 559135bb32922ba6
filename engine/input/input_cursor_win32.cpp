// USER's cursors for the input manager.
#include <windows.h>

#include "engine/input/input_cursor.h"

namespace {

class UserCursorPlatform : public InputCursorPlatform {
 public:
  intptr_t LoadSystemCursor(const char* name) override {
    // With a null module USER looks among its predefined cursors, so the name may be a numeric id
    // cast to a pointer.
    return reinterpret_cast<intptr_t>(::LoadCursorA(nullptr, name));
  }
  intptr_t ShowCursor(intptr_t cursor) override {
    // SetCursor returns the previous cursor, or null if there was none.
    return reinterpret_cast<intptr_t>(::SetCursor(reinterpret_cast<HCURSOR>(cursor)));
  }
  void MovePointer(int32_t x, int32_t y) override { ::SetCursorPos(x, y); }
};

}  // namespace

InputCursorPlatform* DefaultInputCursorPlatform() {
  static UserCursorPlatform platform;
  return &platform;
}
