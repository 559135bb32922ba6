/*
 * Draws a button on a canvas item, shows its state through the canvas's alpha and posts a stored
 * message when it is clicked. Init or CreateWithTarget comes first: they make the canvas, bind it
 * and record the click message. The setters store the look in fields, and Redraw paints the canvas
 * from those fields. HandleMessage changes the state bits as input arrives, and also exchanges the
 * look, the caption and a byte buffer with the sender. MessageBoxButton adds the deletion of an
 * item after the click.
 */
#include "engine/controls/advanced_button.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/core/control_record.h"
#include "engine/core/engine_core.h"
#include "engine/core/graphic_item.h"
#include "engine/input/input_event.h"
#include "engine/render/item_kinds.h"
#include "engine/sound/sound_player.h"
#include "engine/text/font_manager.h"
#include "engine/util/fileutil.h"

namespace {

// Copies a caption into a 256-byte field, cut at 255 bytes on a character boundary.
void CopyCaption(char* field, const char* text) {
  const size_t n = text ? GbkSafeLength(text, std::strlen(text), kButtonCaptionSize - 1) : 0;
  if (n) std::memcpy(field, text, n);
  field[n] = 0;
}

}  // namespace

void AdvancedButton::OnCreate() {
  // HandleMessage treats these codes as enter, leave, press, release and click.
  for (int32_t code : {2, 3, 4, 5, 8}) SetEventMessage(code, 0, nullptr);
}

void AdvancedButton::SetNormalLook() { SetCanvasAlpha(0.8); }

void AdvancedButton::Cleanup() { m_buffer.Free(); }

void AdvancedButton::SetBuffer(void* buffer, int32_t size) { m_buffer.Attach(buffer, size); }

// Gives up without calling AfterInit when there is no core or no item. The click message is set
// before AfterInit and carries no data and target 0.
void AdvancedButton::Init(int32_t clickType, int32_t x, int32_t y, int32_t width, int32_t height,
                          int32_t visible) {
  if (!m_core) return;
  GraphicItem* item = m_core->CreateItem(kItemCanvas, "高级按钮", x, y, width, height, 0.0, 1,
                                         visible ? 1 : 0, 1.0);
  if (!item) return;
  m_canvas = static_cast<CanvasItem*>(item);
  m_canvas->Create(width, height, 0, kNoColour);
  if (m_core->GetScreen()) m_canvas->AddToLayer(m_core->GetScreen(), 4);
  m_canvas->SetBackColour(m_backColour);
  SetNormalLook();
  BindItem(m_canvas);
  m_clickMessage = EngineMessage{clickType, nullptr, 0};
  AfterInit();
}

void AdvancedButton::CreateWithTarget(int32_t target, int32_t type, void* data, int32_t x,
                                      int32_t y, int32_t width, int32_t height, int32_t visible) {
  // The result is stored before it is tested: after a failure m_canvas is null, and the methods
  // that draw do nothing.
  m_canvas = CreateCanvas(4, x, y, width, height, kNoColour, "");
  if (!m_canvas) return;
  if (visible) {
    m_canvas->Show();
  } else {
    m_canvas->Hide();
  }
  m_canvas->Refresh();
  m_canvas->SetBackColour(m_backColour);
  SetNormalLook();
  BindItem(m_canvas);
  m_clickMessage = EngineMessage{type, data, target};
  AfterInit();
}

void AdvancedButton::SetCanvasAlpha(double alpha) {
  if (!m_canvas) return;
  m_canvas->SetAlpha(alpha);
  m_canvas->Refresh();
}

void AdvancedButton::SetCaption(const char* text, int32_t marginX, int32_t marginY,
                                int32_t redraw, int32_t fixedSize) {
  CopyCaption(m_caption, text);
  if (m_canvas) {
    // The offsets depend on the canvas's size; without a canvas the caption is kept but the old
    // offsets stay.
    if (CanvasRecord* rec = m_canvas->Record()) {
      const CaptionOffset at =
          FitCaption(rec->width, rec->height, m_caption, &rec->style, marginX, marginY, fixedSize);
      m_captionX = at.x;
      m_captionY = at.y;
    }
  }
  if (redraw) Redraw();
}

void AdvancedButton::SetFillColour(uint32_t colour, int32_t redraw) {
  if (!m_canvas) return;
  // Switches the background from an image to the fill; the image fields stay stored but are no
  // longer drawn.
  m_mode = kButtonModeFill;
  m_fillColour = colour;
  if (redraw) Redraw();
}

void AdvancedButton::SetBorderColour(uint32_t colour, int32_t redraw) {
  if (!m_canvas) return;
  m_borderColour = colour;
  if (redraw) Redraw();
}

void AdvancedButton::SetImage(const ImageFrame& frame, double angle, double alpha,
                              int32_t redraw) {
  m_image = frame;
  m_imageAngle = angle;
  m_imageAlpha = alpha;
  m_mode = kButtonModeImage;
  if (redraw) Redraw();
}

void AdvancedButton::SetBackColour(uint32_t colour) {
  if (!m_canvas) return;
  m_backColour = colour;
  m_canvas->SetBackColour(colour);
}

void AdvancedButton::SetSounds(int32_t press, int32_t enter, int32_t leave) {
  m_pressSound = press;
  m_enterSound = enter;
  m_leaveSound = leave;
}

int32_t AdvancedButton::IsShown() const { return m_canvas ? m_canvas->visible : 0; }

// Paints back to front: clear, then fill or image, then border, and the caption last so that
// nothing covers it.
void AdvancedButton::Redraw() {
  if (!m_canvas) return;
  CanvasRecord* rec = m_canvas->Record();
  m_canvas->SetBackColour(m_backColour);
  m_canvas->Clear();
  if (m_mode == kButtonModeFill) {
    m_canvas->SetBaseColour(m_fillColour);
  } else if (m_mode == kButtonModeImage && rec) {
    m_canvas->DrawImageAt(0, 0, m_image, rec->width, rec->height, m_imageAngle, m_imageAlpha,
                          kNoColour);
  }
  if (m_borderColour != kNoColour) m_canvas->DrawBorder(m_borderColour);
  if (!m_canvas->visible) {
    // A hidden button drops the over state, so that it is not left highlighted when next shown;
    // its alpha depends on whether it can be clicked.
    m_buttonState = (m_buttonState & ~kButtonOver) | kButtonNormal;
    m_canvas->SetAlpha(IsClickable() ? 0.8 : 0.3);
  } else if (m_buttonState & kButtonPressed) {
    // Pressed is tested before over, since a press adds its bit without clearing the other.
    m_canvas->SetAlpha(0.3);
  } else if (m_buttonState & kButtonOver) {
    m_canvas->SetAlpha(1.0);
  } else if (m_buttonState & kButtonNormal) {
    m_canvas->SetAlpha(0.8);
  }
  m_canvas->DrawText(m_captionX, m_captionY, m_caption);
  m_canvas->Refresh();
}

void AdvancedButton::PlayButtonSound(int32_t id) {
  if (id != 0 && m_core) m_core->GetSoundPlayer()->PlayResourceSound(id, "sound");
}

// Leaves size as the caller set it; the click message and the buffer are not part of the look.
void AdvancedButton::CopyLookOut(AdvancedButtonLook* look) const {
  look->mode = m_mode;
  std::memcpy(look->caption, m_caption, sizeof look->caption);
  look->captionX = m_captionX;
  look->captionY = m_captionY;
  look->backColour = m_backColour;
  look->fillColour = m_fillColour;
  look->borderColour = m_borderColour;
  look->imageId = m_image.imageId;
  look->imageX = m_image.x;
  look->imageY = m_image.y;
  look->imageWidth = m_image.width;
  look->imageHeight = m_image.height;
  look->imageAlpha = m_imageAlpha;
  look->imageAngle = m_imageAngle;
  look->buttonState = m_buttonState;
  look->hotKey = m_hotKey;
  look->enterSound = m_enterSound;
  look->pressSound = m_pressSound;
  look->leaveSound = m_leaveSound;
}

void AdvancedButton::CopyLookIn(const AdvancedButtonLook& look) {
  m_mode = look.mode;
  char caption[sizeof look.caption];
  std::memcpy(caption, look.caption, sizeof caption);
  // The incoming caption may fill its field without a zero, and CopyCaption measures it with
  // strlen.
  caption[sizeof caption - 1] = 0;
  CopyCaption(m_caption, caption);
  m_captionX = look.captionX;
  m_captionY = look.captionY;
  m_backColour = look.backColour;
  m_fillColour = look.fillColour;
  m_borderColour = look.borderColour;
  m_image = ImageFrame{look.imageId, look.imageX, look.imageY, look.imageWidth, look.imageHeight,
                       nullptr};
  m_imageAlpha = look.imageAlpha;
  m_imageAngle = look.imageAngle;
  m_buttonState = look.buttonState;
  m_hotKey = look.hotKey;
  m_enterSound = look.enterSound;
  m_pressSound = look.pressSound;
  m_leaveSound = look.leaveSound;
  // Only the back colour reaches the canvas here; the rest shows at the next Redraw, which message
  // 14 can ask for.
  if (m_canvas) m_canvas->SetBackColour(m_backColour);
}

int32_t AdvancedButton::HandleMessage(EngineMessage* message) {
  if (!message) return 1;
  // The pointer is used as an event only by types 10 and 22; types 71 to 76 that read the data
  // cast it to their own kinds.
  const auto* event = static_cast<const InputEvent*>(message->data);
  switch (message->type) {
    case 2:
      m_buttonState = (m_buttonState & ~kButtonNormal) | kButtonOver;
      PlayButtonSound(m_enterSound);
      SetCanvasAlpha(1.0);
      return 1;
    case 3:
      m_buttonState = (m_buttonState & ~kButtonOver) | kButtonNormal;
      // A press ends when the pointer leaves with the button held: the button is not
      // released over itself and would otherwise keep the pressed look of a disabled one.
      if (m_record && m_record->enabled) m_buttonState &= ~kButtonPressed;
      PlayButtonSound(m_leaveSound);
      SetCanvasAlpha(0.8);
      return 1;
    case 4:
      m_buttonState |= kButtonPressed;
      PlayButtonSound(m_pressSound);
      SetCanvasAlpha(0.3);
      return 1;
    case 5:
      m_buttonState = kButtonNormal;
      SetCanvasAlpha(1.0);
      return 1;
    case 8:
      // The receiver may delete this button: nothing of it is used after the post.
      if (m_core) {
        EngineCore* core = m_core;
        // A local copy, so that the posted record does not lie inside a button that may be deleted
        // meanwhile.
        const EngineMessage click = m_clickMessage;
        core->PostMessageRecord(&click, 0);
      }
      return 1;
    case 10:
      if (event) MoveTo(event->x, event->y);
      return 1;
    case 14:
      Redraw();
      return 1;
    case 22:
      // The hot key acts as a click, but only on a button that is shown and clickable. The sound
      // comes first because the button may be gone after the post.
      if (event && event->keyDown == m_hotKey && IsClickable() && IsShown()) {
        PlayButtonSound(m_pressSound);
        if (m_core) {
          EngineCore* core = m_core;
          const EngineMessage click = m_clickMessage;
          core->PostMessageRecord(&click, 0);
        }
      }
      return 1;
    case 69:
      // Types 69 and 70 set and clear the pressed look by message, with no sound and no click.
      m_buttonState |= kButtonPressed;
      SetCanvasAlpha(0.3);
      return 1;
    case 70:
      m_buttonState &= ~kButtonPressed;
      SetCanvasAlpha(0.8);
      return 1;
    case 71:
      if (message->data) {
        // The caption text travels in a block of its own: only its first 255 bytes are read.
        const char* text = static_cast<const char*>(message->data);
        char caption[kButtonCaptionSize];
        // strnlen limits the scan when the block has no zero. A text of 300 bytes is cut to 255,
        // or to 254 where the cut would split a two-byte character.
        const size_t n = GbkSafeLength(text, strnlen(text, kButtonCaptionSize), kButtonCaptionSize - 1);
        std::memcpy(caption, text, n);
        caption[n] = 0;
        SetCaption(caption, 0, 0, 1, 0);
      }
      return 1;
    case 72:
      if (auto* look = static_cast<AdvancedButtonLook*>(message->data)) {
        // The sender must fill in size beforehand; on a mismatch nothing is copied, so a struct of
        // another layout is not overrun.
        if (look->size == sizeof(AdvancedButtonLook)) CopyLookOut(look);
      }
      return 0;
    case 73:
      if (const auto* look = static_cast<const AdvancedButtonLook*>(message->data)) {
        if (look->size == sizeof(AdvancedButtonLook)) CopyLookIn(*look);
      }
      return 0;
    case 75:
    case 76:
      // Bounded by both sizes: the button's buffer and the block the message names.
      if (auto* copy = static_cast<ButtonBufferCopy*>(message->data)) {
        const bool usable = copy->bytes && m_buffer.data;
        // Asking for 100 bytes of a 64-byte buffer gives 64; a negative size or a missing block
        // gives 0. The count goes back to the sender in copy->size.
        const int32_t n = usable ? std::max(0, std::min(copy->size, m_buffer.size)) : 0;
        if (n > 0 && message->type == 75) std::memcpy(copy->bytes, m_buffer.data, n);
        if (n > 0 && message->type == 76) std::memcpy(m_buffer.data, copy->bytes, n);
        copy->size = n;
      }
      return 0;
    default:
      return 1;
  }
}

int32_t MessageBoxButton::HandleMessage(EngineMessage* message) {
  if (!message || message->type != 8) return AdvancedButton::HandleMessage(message);
  // The click's receiver, or the deletion below, may delete this button: what the deletion
  // needs is taken first, and nothing of the button is touched afterwards.
  EngineCore* core = m_core;
  int32_t doomed = 0;
  if (m_canvas) {
    // An id rather than a pointer is kept, so that nothing dangles if the click's receiver has
    // deleted the item already. With m_closeParent set the parent is chosen; a canvas without a
    // parent is chosen itself.
    doomed = (m_closeParent && m_canvas->parent) ? m_canvas->parent->id : m_canvas->id;
  }
  // The click is posted before the deletion, while the button still exists to post it.
  const int32_t result = AdvancedButton::HandleMessage(message);
  if (core && doomed) core->DeleteItem(doomed);
  return result;
}
