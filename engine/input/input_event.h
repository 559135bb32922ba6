// The input state that the input manager hands to the scene and to controls as the data of every
// input message whose slot carries no data of its own.
#pragma once

#include <cstdint>

#include "engine/core/graphic_item.h"

// Bits of InputEvent::state.
enum : uint32_t {
  kInputLeftDown = 0x10,
  kInputRightDown = 0x20,
  kInputMoved = 0x1000,  // the pointer moved and the move has not reached the hovered control
  kInputHintShown = 0x10000,
  kInputMiddleDown = 0x80000,
};

// Set in keyFlags when the key-repeat event is raised.
constexpr uint32_t kInputKeyRepeatFlag = 0x10000000;

// Input event codes: the index of the event slot in a ControlRecord.
enum : int32_t {
  kEventMove = 1,
  kEventEnter = 2,
  kEventLeave = 3,
  kEventLeftDown = 4,
  kEventLeftUp = 5,
  kEventRightDown = 6,
  kEventRightUp = 7,
  kEventClick = 8,
  kEventDoubleClick = 9,
  kEventLeftDrag = 10,
  kEventRightDrag = 11,
  kEventHint = 12,
  kEventMoveAfterHint = 13,
  kEventWheelUp = 17,
  kEventWheelDown = 18,
  kEventMiddleDown = 19,
  kEventMiddleUp = 20,
  kEventKeyRepeat = 21,
  kEventKeyDown = 22,
  kEventKeyUp = 23,
};

struct InputEvent {
  int32_t hoveredItem;     // item under the pointer treated as hovered, 0 none
  int32_t hitItem;         // result of the last hit test
  int32_t pressedItem;     // item the left or middle button went down on, 0 none
  int32_t hoveredControl;  // control bound to the hovered item, 0 none
  uint32_t state;          // kInput* bits
  int32_t x;               // pointer, logical coordinates
  int32_t y;
  int32_t dx;  // movement of the last move
  int32_t dy;
  ItemPlacement itemPlacement;  // the hovered item's placement when it became hovered
  uint32_t keyFlags;
  int32_t keyDown;      // key last pressed and still down, 0 none
  int32_t keyUp;        // key last released
  int32_t repeatCount;  // repeat count of the last key-down message
};

#if defined(_WIN32) && !defined(_WIN64)
static_assert(sizeof(InputEvent) == 120, "the input record is 120 bytes in the 32-bit build");
#endif
