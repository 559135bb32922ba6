// The button container: a row of button slots on a frame item drawn from image pieces (left
// cap, right cap and one middle piece per slot) or on a plain canvas. Buttons put into slots are
// attached to the frame item, so they move, show, fade and die with it. With behaviour 0x1 the
// frame fades in when the pointer enters its box and out when it leaves; with 0x2 its buttons
// are enabled once the fade-in has finished.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/engine_object.h"

struct MemArray;

enum : uint32_t {
  kFrameFadeOnHover = 0x1,
  kFrameEnableAfterFade = 0x2,
};

struct ButtonSlot {
  int32_t offsetX = 0;  // button centre relative to the frame centre
  int32_t offsetY = 0;
  int32_t width = 0;    // size given to the button; both 0 leave it its own
  int32_t height = 0;
  int32_t controlId = 0;
  ControlRecord* record = nullptr;  // looked up again by controlId before every use
  int32_t extra = 0;                // the owner's
  int32_t itemId = 0;               // the button's item when it was put in (to detach it)
};

class BUTTONFRAME : public ControlBase {
 public:
  BUTTONFRAME() = default;
  void Cleanup() override;
  int32_t HandleMessage(EngineMessage* message) override;
  virtual void BuildPieces();
  virtual void LayoutPieces();
  virtual int32_t LayoutButtons();
  // Puts a button into a slot; returns the record that was there before (left attached).
  virtual ControlRecord* OnButton(int32_t index, ControlRecord* button);
  // Takes the button out of a slot and detaches it; returns its record (null for an empty slot).
  virtual ControlRecord* OffButton(int32_t index);

  // Set-up after the frame became a system object: a hidden frame item on layer 4 and the
  // slots; from pieces (left cap, right cap, middle piece) when they are given.
  int32_t Init(int32_t slotCount, MemArray* pieceFrames, uint32_t behaviour);
  // The same on a canvas of the base colour, without pieces.
  int32_t CreateOnCanvas(int32_t slotCount, int32_t width, int32_t height, uint32_t baseColour,
                         uint32_t behaviour);
  ButtonSlot* SetSlot(int32_t index, int32_t offsetX, int32_t offsetY, int32_t width,
                      int32_t height, int32_t extra);
  // The slot's button, looked up again by its control id; a slot whose control is gone is
  // emptied.
  ControlRecord* GetButton(int32_t index);
  int32_t GetSlotCount() const { return m_slotCount; }
  GraphicItem* GetFrameItem() const { return m_frameItem; }
  int32_t IsHot() const { return m_hot; }
  const ButtonSlot* Slot(int32_t index) const;

 protected:
  void Fade(double step, double targetAlpha);
  void SetButtonsActive(bool active);
  bool MakeFrameItem(uint32_t kind, int32_t width, int32_t height, uint32_t baseColour);

  GraphicItem* m_frameItem = nullptr;
  int32_t m_slotCount = 0;
  int32_t m_pieceCount = 0;
  std::vector<ButtonSlot> m_slots;
  std::vector<GraphicItem*> m_pieces;
  int32_t m_ready = 0;
  uint32_t m_behaviour = 0;
  double m_scale = 0.0;  // set to 1.0 by both set-ups; nothing reads it
  MemArray* m_pieceFrames = nullptr;
  int32_t m_pieceGrowStep = 0;
  int32_t m_hot = 0;
};

// A frame without fading and without pieces, whose buttons are placed by LayoutButtons alone.
class PlainButtonFrame : public BUTTONFRAME {
 public:
  int32_t HandleMessage(EngineMessage*) override { return 1; }
  void OnCreate() override {}
  void BuildPieces() override {}
  void LayoutPieces() override {}
};
