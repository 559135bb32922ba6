// The base classes of every engine object and the object API through which an object works on
// the engine it belongs to: messages, deferred commands, Events and timed actions.
#pragma once

#include <cstdint>

#include "engine/core/engine_message.h"
#include "engine/core/timed_action.h"
#include "engine/resource/image_record.h"

class EngineCore;
class GraphicItem;
class ScreenLink;
class ResourceManager;
class FontManager;
class ScriptSystem;
class QuadPalette;
class InputManager;
class PictureItem;
class CanvasItem;
struct ControlRecord;
struct Viewport;
struct InputEvent;

// A tracked memory block's free function (as the resource manager takes it).
using EngineMemFreeFn = void (*)(void* block);

// Status value of engine operations that succeed.
constexpr int32_t kEngineOk = 999999;

class EngineRoot {
 public:
  EngineRoot() = default;
  virtual ~EngineRoot();
  // Called by the core right before it deletes an object it removes from its object list: the
  // place to free the object's own buffers.
  virtual void Cleanup();
  // Runs the destructor's work without freeing the object (the destructors do nothing).
  virtual void Destruct();
  // Nonzero means handled: the engine then frees the message's data block.
  virtual int32_t HandleMessage(EngineMessage* message);
  virtual void SetCore(EngineCore* core);
  // Called once right after the object became a system object with a control record.
  virtual void OnCreate();

  EngineRoot(const EngineRoot&) = delete;
  EngineRoot& operator=(const EngineRoot&) = delete;

  EngineCore* m_core = nullptr;
  ControlRecord* m_record = nullptr;
};

class EngineObject : public EngineRoot {
 public:
  EngineObject() = default;
  void Destruct() override;
  // Removes the object from the engine: with a control record the core deletes the control
  // (and by its flags the bound item), else the core removes and deletes the object.
  virtual void Destroy();
  // Cursor operations of the input manager; nothing while there is none.
  virtual void SetSystemCursor(const char* name);
  virtual void SetCursorResource(int32_t resourceId);

  // Access.
  ScreenLink* GetScreen() const;
  int32_t GetControlId() const;
  int32_t GetItemId() const;
  // The input manager and its input record (engine/input/); null when there is none.
  InputManager* GetInputManager() const;
  InputEvent* GetInputEvent() const;
  // The screen's view copied into out (all zero without a compositor); returns out.
  Viewport* GetViewport(Viewport* out) const;
  // The logical screen: the viewport's width and height.
  int32_t GetScreenWidth() const;
  int32_t GetScreenHeight() const;
  // Centres the view on (x, y) of the background, redrawing the background.
  void ScrollTo(int32_t x, int32_t y);

  // Messages. (<windows.h> renames PostMessage to PostMessageA in the files that include it;
  // the second name serves those files.)
  int32_t PostMessage(int32_t type, void* data, int32_t target, int32_t mode) {
    return PostEngineMessage(type, data, target, mode);
  }
#if defined(_WIN32) && !defined(PostMessage)
  int32_t PostMessageA(int32_t type, void* data, int32_t target, int32_t mode) {
    return PostEngineMessage(type, data, target, mode);
  }
#endif
  int32_t PostEngineMessage(int32_t type, void* data, int32_t target, int32_t mode);
  void PostMessageRecord(EngineMessage* message, int32_t mode);
  int32_t SendToParent(int32_t type, void* data);

  // Events and deferred commands; each is carried out at the core's next tick.
  int32_t BeginEvent();
  int32_t NextEvent();
  int32_t EndEvent();
  int32_t RunEvent(int32_t eventId);
  int32_t StopItemApplies(int32_t itemId, int32_t level, int32_t drop);
  // Cancels one timed action at the next tick, in order with the requests queued before it (so
  // also one requested a moment ago); drop as for StopItemApplies.
  int32_t CancelApply(int32_t applyId, int32_t level, int32_t drop);
  int32_t SuspendApply(int32_t applyId, int32_t waitId);
  int32_t NewEventId();
  int32_t NewEvent();

  // Timed actions without item procedures. Each returns the new Apply id, 0 when refused.
  int32_t ApplyWait(int32_t ms, int32_t message, void* data, int32_t target, int32_t eventId);
  int32_t ApplyDelay(int32_t ms, int32_t message, void* data, int32_t target, int32_t eventId);
  int32_t ApplyDelete(GraphicItem* item, int32_t eventId, int32_t target, int32_t message,
                      void* data);
  // Timed actions on items; their step procedures live in engine/actions/. Each returns the new
  // Apply id, 0 when refused (null item, mode out of range, or refused by the core).
  int32_t ApplyMove(GraphicItem* item, int32_t eventId, int32_t x, int32_t y, double speed,
                    int32_t interval, int32_t message, void* data, int32_t target);
  int32_t ApplyShow(GraphicItem* item, int32_t show, int32_t eventId, int32_t interval,
                    int32_t message, void* data, int32_t deleteAfter);
  int32_t ApplyFade(GraphicItem* item, double step, double targetAlpha, int32_t eventId,
                    int32_t interval, int32_t message, void* data, int32_t deleteAfter,
                    int32_t target);
  int32_t ApplyResize(GraphicItem* item, int32_t startWidth, int32_t startHeight,
                      int32_t targetWidth, int32_t targetHeight, int32_t widthStep,
                      int32_t heightStep, int32_t eventId, int32_t interval, int32_t message,
                      void* data, int32_t target);
  int32_t ApplyRotate(GraphicItem* item, double step, double stepIncrease, double targetAngle,
                      int32_t eventId, int32_t interval, int32_t message, void* data,
                      int32_t target);
  int32_t ApplyPlayFrames(GraphicItem* picture, int32_t mode, int32_t count, int32_t startFrame,
                          int32_t eventId, int32_t message, void* data, int32_t target);
  // An animation item playing every frame of the image, stepped by a timed action of level 6.
  GraphicItem* CreateAnimation(int32_t layer, int32_t x, int32_t y, uint32_t imageId,
                               int32_t eventId, int32_t deleteAfter, int32_t holdId,
                               const char* name);
  int32_t AddApply(int32_t itemId, const ApplyRecord& record, ApplyStepProc proc, int32_t eventId,
                   uint32_t flags, int32_t holdId, int32_t level);
  int32_t AddApplyFields(int32_t itemId, const ApplyRecord& record, ApplyStepProc proc,
                         int32_t eventId, uint32_t flags, int32_t holdId, int32_t level);

  // Items, each made hidden on the layer (alpha 1.0).
  GraphicItem* CreateEmptyItem(int32_t layer, const char* name);
  // Part of an image (z 1); with an image, a width or height of 0 or less is the frame's own.
  PictureItem* CreatePicture(int32_t layer, int32_t x, int32_t y, uint32_t imageId, int32_t sourceX,
                             int32_t sourceY, int32_t width, int32_t height, int32_t spare,
                             const char* name, uint32_t backColour);
  // A canvas of its own pixels filled with the base colour, drawing texts through the shared
  // renderer (z 1).
  CanvasItem* CreateCanvas(int32_t layer, int32_t x, int32_t y, int32_t width, int32_t height,
                           uint32_t baseColour, const char* name);
  CanvasItem* CreateCanvasUnnamed(int32_t layer, int32_t x, int32_t y, int32_t width,
                                  int32_t height, uint32_t baseColour);

  // Resources: thin calls on the resource manager.
  ResourceManager* GetResourceManager() const;
  FontManager* GetFontManager() const;
  ScriptSystem* GetScriptSystem() const;
  void* GetResourceData(uint32_t resourceId) const;
  // The base folder of relative registrations becomes module folder + folder + "\".
  void SetResourceDir(const char* folder);
  // Registers an image (name null: the file's stem); a colour key other than 0xFF00FF makes
  // that colour transparent. Returns the resource id, 0 on failure.
  uint32_t RegisterImage(const char* file, int32_t loadNow, const char* name, uint32_t colourKey,
                         int32_t relative);
  // Registers and loads the image only when no image of that name is registered yet.
  uint32_t EnsureImage(const char* file, const char* name, int32_t spare, int32_t relative);
  // Registers every .pps file of module folder + folder under its stem.
  void RegisterImageFolder(const char* folder, int32_t loadNow);
  QuadPalette* LoadPalette(const char* file, int32_t relative);
  // An empty name becomes the file's stem. (See PostMessage for the second name.)
  intptr_t LoadCursor(const char* file, const char* name, int32_t relative) {
    return LoadCursorResource(file, name, relative);
  }
#if defined(_WIN32) && !defined(LoadCursor)
  intptr_t LoadCursorA(const char* file, const char* name, int32_t relative) {
    return LoadCursorResource(file, name, relative);
  }
#endif
  intptr_t LoadCursorResource(const char* file, const char* name, int32_t relative);
  ImageFrame* GetImageFrame(ImageFrame* out, uint32_t imageId, int32_t index);
  ImageFrame* GetImageFrameByName(ImageFrame* out, const char* name, int32_t index);
  void* NewMemRes(uint32_t size, EngineMemFreeFn freeFn, uint32_t flags);
  MemArray* NewMemArray(int32_t growStep);

 protected:
  // The step interval for an interval argument of 0 or less.
  uint32_t IntervalOrStep(int32_t interval) const;
  // Queues through AddApply with an explicit Event, else through AddApplyFields.
  int32_t QueueApply(int32_t itemId, const ApplyRecord& record, ApplyStepProc proc, int32_t eventId,
                     uint32_t flags, int32_t holdId, int32_t level);
};

// Grows a tracked block of `capacity` elements by `step` (0: doubles it); see ResourceManager.
void* GrowMemArray(void* old, uint32_t elementSize, int32_t* capacity, int32_t step);

// Applies a colour key to a loaded image: pixels of that colour become transparent.
void ApplyImageColourKey(ImageRecord* image, uint32_t colourKey);

// The base of every control; the control operations follow EngineObject's (their bodies are in
// engine/controls/control_base.cpp). Without a control record, or (for the item operations)
// without a bound item, they do nothing and return 0.
class ControlBase : public EngineObject {
 public:
  ControlBase() = default;
  virtual int32_t BindItem(GraphicItem* item);
  virtual void MoveBy(int32_t dx, int32_t dy);
  virtual void MoveTo(int32_t x, int32_t y);
  virtual void SetZ(int32_t z);
  virtual void SetSize(int32_t width, int32_t height);
  virtual void Scale(double sx, double sy);
  virtual void SetAlpha(double alpha);
  virtual void SetDrawFlags(uint32_t flags);
  virtual void SetClipRect(const int32_t rect[4]);
  virtual void RotateBy(double degrees);
  virtual void SetAngle(double degrees);
  virtual void RotateAboutPoint(int32_t x, int32_t y, double degrees);
  virtual void Show();
  virtual void Hide();
  virtual void Enable(int32_t flag);
  virtual void SetFocus();
  virtual void KillFocus();
  virtual int32_t SetKeyTarget();
  virtual int32_t ClearKeyTarget();
  virtual int32_t SetParentControl(int32_t parentControlId);
  virtual int32_t SetParentRecord(ControlRecord* parent);
  virtual void SetEventMessage(int32_t code, int32_t type, void* data);
  virtual void CheckHover();

  int32_t IsVisible() const;
  int32_t IsClickable() const;
  // The bound item, null without record or item.
  GraphicItem* BoundItem() const;
};
