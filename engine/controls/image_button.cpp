/*
 * Turns input messages into picture frames, sounds and a posted click. OnCreate binds the input
 * events, Setup creates and binds the picture and stores the click message, and HandleMessage then
 * drives the button. Frames need the picture from Setup: without it SetState returns 0, while
 * message 8 still posts the stored click.
 */
#include "engine/controls/image_button.h"

#include "engine/core/control_record.h"
#include "engine/core/engine_core.h"
#include "engine/core/graphic_item.h"
#include "engine/input/input_event.h"
#include "engine/render/item_kinds.h"
#include "engine/sound/sound_player.h"

namespace {

constexpr uint32_t kOverlayLink = 0x1C06F;  // position, z, clip, size, refresh, alpha,
                                            // visibility, rotation, delete

}  // namespace

void ImageButton::OnCreate() {
  // Messages 69 and 70 need no entry here: ControlRecord::SetEnabled delivers them straight to the
  // owner's handler.
  for (int32_t code : {2, 3, 4, 5, 8}) SetEventMessage(code, 0, nullptr);
}

void ImageButton::Cleanup() { m_buffer.Free(); }

void ImageButton::SetBuffer(void* buffer, int32_t size) { m_buffer.Attach(buffer, size); }

void ImageButton::Setup(const char* imageName, int32_t clickType, void* clickData,
                        int32_t clickTarget) {
  ImageFrame frame{};
  GetImageFrameByName(&frame, imageName ? imageName : "", 0);
  m_picture = CreatePicture(4, -100000, -100000, frame.imageId, frame.x, frame.y, frame.width,
                            frame.height, 0, "", kNoColour);
  // Stored before the picture check, so the click message is set even when no picture could be
  // created.
  m_clickMessage = EngineMessage{clickType, clickData, clickTarget};
  if (!m_picture) return;
  BindItem(m_picture);
  m_overlay = CreateCanvas(4, m_picture->GetX(), m_picture->GetY(), m_picture->GetWidth(),
                           m_picture->GetHeight(), kNoColour, "");
  if (m_overlay) m_picture->AttachChild(m_overlay, kOverlayLink);
}

int32_t ImageButton::SetState(int32_t state) { return m_picture ? m_picture->SetFrame(state) : 0; }

void ImageButton::SetSounds(const ScriptValue& press, const ScriptValue& enter,
                            const ScriptValue& leave) {
  m_pressSound = press;
  m_enterSound = enter;
  m_leaveSound = leave;
}

// A value whose text is a whole number names a sound resource of the executable; any other
// text is a sound file of the sound folder.
void ImageButton::PlaySoundValue(const ScriptValue& value) {
  if (value.IsEmpty() || !m_core) return;
  // Type detection works on a copy because the stored sound is const. "12" plays resource 12, "0"
  // plays nothing, and "click.wav" goes on to PlaySound as a file name.
  ScriptValue typed = value;
  typed.DetectType();
  SoundPlayer* player = m_core->GetSoundPlayer();
  if (typed.GetType() == kScriptInt) {
    if (const int32_t id = typed.ToInt()) player->PlayResourceSound(id, "sound");
    return;
  }
  player->PlaySound(typed.GetText().c_str());
}

void ImageButton::PostClick() {
  // The receiver may delete this button: nothing of it is used after the post.
  if (!m_core) return;
  EngineCore* core = m_core;
  const EngineMessage click = m_clickMessage;
  core->PostMessageRecord(&click, 0);
}

int32_t ImageButton::HandleMessage(EngineMessage* message) {
  if (!message) return 1;
  const auto* event = static_cast<const InputEvent*>(message->data);
  switch (message->type) {
    case 2:
      PlaySoundValue(m_enterSound);
      SetState(1);
      break;
    case 3:
      PlaySoundValue(m_leaveSound);
      SetState(0);
      break;
    case 4:
      PlaySoundValue(m_pressSound);
      SetState(2);
      break;
    // Goes back to frame 1 rather than 0; in this handler only messages 3 and 70 restore frame 0.
    case 5:
      SetState(1);
      break;
    case 8:
      PostClick();
      break;
    case 10:
      if (event) MoveTo(event->x, event->y);
      break;
    case 22:
      // The hot key checks for itself that the button is clickable and visible, then posts the
      // same message as a click without changing the frame.
      if (event && event->keyDown == m_hotKey && IsClickable() && IsVisible()) {
        PlaySoundValue(m_pressSound);
        PostClick();
      }
      break;
    case 69:
      SetState(3);
      break;
    case 70:
      SetState(0);
      break;
    default:
      break;
  }
  return 1;
}
