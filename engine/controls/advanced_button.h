// Push buttons drawn on a canvas: a caption fitted to the box, a fill colour or an image, a
// border, an opacity that follows the state (0.8 normal, 1.0 under the pointer, 0.3 pressed or
// disabled), sounds for entering, pressing and leaving, a hot key and a click message. The
// message-box variant deletes its box (or itself) after a click.
#pragma once

#include <cstdint>

#include "engine/controls/control_block.h"
#include "engine/core/engine_object.h"
#include "engine/resource/image_record.h"

class CanvasItem;

enum : uint32_t {
  kButtonOver = 0x1,
  kButtonNormal = 0x2,
  kButtonPressed = 0x4,  // pressed or disabled
};

enum : int32_t {
  kButtonModePlain = 0,
  kButtonModeFill = 2,
  kButtonModeImage = 3,
};

constexpr int32_t kButtonCaptionSize = 256;

// The plain look of a button that messages 72 and 73 copy out of and into a button: its mode,
// caption, colours, image, state, hot key and sounds. The sender fills `size` with the size of
// the record it hands over; a record of any other size is refused. The click message and the
// owner's buffer are no part of it.
struct AdvancedButtonLook {
  uint32_t size;
  int32_t mode;
  char caption[kButtonCaptionSize];
  int32_t captionX;
  int32_t captionY;
  uint32_t backColour;
  uint32_t fillColour;
  uint32_t borderColour;
  uint32_t imageId;
  int32_t imageX;
  int32_t imageY;
  int32_t imageWidth;
  int32_t imageHeight;
  double imageAlpha;
  double imageAngle;
  uint32_t buttonState;
  int32_t hotKey;
  int32_t enterSound;
  int32_t pressSound;
  int32_t leaveSound;
};

// A block handed to messages 75 and 76: `size` bytes at `bytes`. At most the smaller of that
// and the button's buffer size is copied; `size` is set to the number of bytes copied.
struct ButtonBufferCopy {
  int32_t size;
  void* bytes;
};

class AdvancedButton : public ControlBase {
 public:
  AdvancedButton() = default;
  void Cleanup() override;
  int32_t HandleMessage(EngineMessage* message) override;
  void OnCreate() override;
  virtual void SetNormalLook();
  virtual void AfterInit() {}

  // A canvas of its own on layer 4 (made through the core's factory), the click message
  // {type, no data, the system's queue}.
  void Init(int32_t clickType, int32_t x, int32_t y, int32_t width, int32_t height,
            int32_t visible);
  // The same on a canvas of the object API, with the whole click message.
  void CreateWithTarget(int32_t target, int32_t type, void* data, int32_t x, int32_t y,
                        int32_t width, int32_t height, int32_t visible);

  // Copies the caption (at most 255 bytes, never splitting a double-byte character) and fits it
  // into the canvas.
  void SetCaption(const char* text, int32_t marginX, int32_t marginY, int32_t redraw,
                  int32_t fixedSize);
  void SetFillColour(uint32_t colour, int32_t redraw);
  void SetBorderColour(uint32_t colour, int32_t redraw);
  void SetImage(const ImageFrame& frame, double angle, double alpha, int32_t redraw);
  void SetBackColour(uint32_t colour);
  void SetHintText(const char* text) { m_hintText = text; }
  const char* GetHintText() const { return m_hintText; }
  void SetSounds(int32_t press, int32_t enter, int32_t leave);
  void SetHotKey(int32_t key) { m_hotKey = key; }
  // A block the owner attaches; freed (with free) by Cleanup when the size is not 0.
  void SetBuffer(void* buffer, int32_t size);
  int32_t IsShown() const;
  void Redraw();

  CanvasItem* GetCanvas() const { return m_canvas; }
  const char* GetCaption() const { return m_caption; }
  int32_t GetCaptionX() const { return m_captionX; }
  int32_t GetCaptionY() const { return m_captionY; }
  uint32_t GetState() const { return m_buttonState; }
  int32_t GetMode() const { return m_mode; }
  const EngineMessage& GetClickMessage() const { return m_clickMessage; }

 protected:
  void PlayButtonSound(int32_t id);
  void SetCanvasAlpha(double alpha);
  void CopyLookOut(AdvancedButtonLook* look) const;
  void CopyLookIn(const AdvancedButtonLook& look);

  CanvasItem* m_canvas = nullptr;
  int32_t m_mode = kButtonModePlain;
  char m_caption[kButtonCaptionSize] = {};
  int32_t m_captionX = 0;
  int32_t m_captionY = 0;
  uint32_t m_backColour = 0;
  uint32_t m_fillColour = 0xFF00FF;
  uint32_t m_borderColour = 0xFF00FF;
  ImageFrame m_image{};
  double m_imageAlpha = 1.0;
  double m_imageAngle = 0.0;
  uint32_t m_buttonState = kButtonOver | kButtonNormal;
  int32_t m_hotKey = 0;
  EngineMessage m_clickMessage{0, nullptr, 0};
  int32_t m_enterSound = 0;
  int32_t m_pressSound = 0;
  int32_t m_leaveSound = 0;
  const char* m_hintText = nullptr;
  ControlBlock m_buffer;
};

class MessageBoxButton : public AdvancedButton {
 public:
  int32_t HandleMessage(EngineMessage* message) override;
  void SetCloseParent(int32_t flag) { m_closeParent = flag; }

 private:
  int32_t m_closeParent = 0;
};
