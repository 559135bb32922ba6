// A button drawn from a multi-frame picture whose frame shows its state: 0 normal, 1 under the
// pointer, 2 pressed, 3 disabled. A transparent canvas lies over the picture for the owner to
// draw on. Its sounds are texts: a number names a sound resource of the executable, anything
// else a sound file of the sound folder.
#pragma once

#include <cstdint>

#include "engine/controls/control_block.h"
#include "engine/core/engine_object.h"
#include "engine/script/script_value.h"

class CanvasItem;
class PictureItem;

class ImageButton : public ControlBase {
 public:
  ImageButton() = default;
  void Cleanup() override;
  int32_t HandleMessage(EngineMessage* message) override;
  void OnCreate() override;
  // A picture of frame 0 of the named image on layer 4 (far outside the view until the owner
  // moves it), bound to the button, with the overlay canvas attached to it.
  virtual void Setup(const char* imageName, int32_t clickType, void* clickData,
                     int32_t clickTarget);
  virtual int32_t SetState(int32_t state);

  void SetSounds(const ScriptValue& press, const ScriptValue& enter, const ScriptValue& leave);
  void SetHintText(const char* text) { m_hint.AssignText(text ? text : ""); }
  const char* GetHintText() const { return m_hint.GetText().c_str(); }
  void SetHotKey(int32_t key) { m_hotKey = key; }
  // A block the owner attaches; freed (with free) by Cleanup when the size is not 0.
  void SetBuffer(void* buffer, int32_t size);

  PictureItem* GetPicture() const { return m_picture; }
  CanvasItem* GetOverlay() const { return m_overlay; }
  const EngineMessage& GetClickMessage() const { return m_clickMessage; }

 private:
  void PlaySoundValue(const ScriptValue& value);
  void PostClick();

  CanvasItem* m_overlay = nullptr;
  PictureItem* m_picture = nullptr;
  ScriptValue m_enterSound;
  ScriptValue m_leaveSound;
  ScriptValue m_pressSound;
  ScriptValue m_hint;
  EngineMessage m_clickMessage{0, nullptr, 0};
  int32_t m_hotKey = 0;
  ControlBlock m_buffer;
};
