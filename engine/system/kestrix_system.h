// The engine's system object: the one object a host window drives and every scene derives from.
// It embeds the engine core (screen, items, controls, messages, timed actions), creates the input
// manager, and keeps three memory device contexts into which each frame is drawn before the host
// shows it: the logical frame, the overlay copy and the stretched device-size frame.
//
// The host calls, in this order: CanAttach, InitGameSet, CustomizeGameSet, InitSystem; InitScreen
// with its DC and client size, LoadCursors, LoadResources; when it starts its timers OnGlobalInit,
// OnGameStart (and OnLayout); on every frame-timer tick ProcessMessages, IsFrameDue and, when a
// frame is due, OnFrame, the core's Tick when it has work, Render, TakeRedrawFlag, then it
// invalidates GetDeviceRect and paints with Paint; input only while IsReady; OnSize on resize;
// CleanupSystem when its window is destroyed. RunFrameTick does the per-tick part in one call.
//
// CleanupSystem is the host's shut-down of the engine; the core's per-object Cleanup hook stays
// empty for the system object.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/core/engine_clock.h"  // the engine clock the host reads
#include "engine/core/engine_core.h"
#include "engine/core/engine_object.h"
#include "engine/render/render_geometry.h"
#include "engine/resource/image_record.h"
#include "engine/system/frame_presenter.h"

class InputManager;
class BUTTONFRAME;
class AdvancedButton;
class MessageBoxButton;
class CanvasItem;
struct InputEvent;
struct MemArray;
class Screen;

struct GameSet {
  int32_t m_MouseMoveSpeed;  // edge-scroll step in pixels
  int32_t m_FixedLogicalSize;
  int32_t m_ScreenLogicalWidth;
  int32_t m_ScreenLogicalHeight;
  int32_t m_ScreenDeviceWidth;
  int32_t m_ScreenDeviceHeight;
};

// The record a popup box is built from; it lives only while the box is built.
struct PopupRecord {
  int32_t flags;    // kPopupButtons: buttons close it; with kPopupCancel also "取消"
  char text[1024];  // zero-terminated
  int32_t okType;   // click messages of the two buttons
  int32_t cancelType;
  int32_t buttonTarget;
  int32_t width;  // the size asked for
  int32_t height;
  int32_t canvasId;  // the box
  int32_t time;      // the fade-out control value
};

enum : int32_t {
  kPopupButtons = 1,
  kPopupCancel = 8,
  kPopupCentre = -1000,  // an x or y of the popup: the middle of the screen
};

class KestrixSystem : public EngineObject {
 public:
  KestrixSystem();
  ~KestrixSystem() override;

  // ---- hooks, in slot order after those of EngineObject ----
  virtual int32_t CanAttach();
  virtual int32_t InitGameSet();
  virtual void CustomizeGameSet();
  virtual void LoadCursors();
  virtual void LoadResources();
  virtual void OnGlobalInit();
  virtual void OnGameStart();
  virtual void OnTimer(uint32_t timerId);
  virtual int32_t OnUserMessage(int32_t type, void* data, int32_t target);
  virtual void OnCleanup();
  virtual void OnLayout();
  virtual void OnFrame();
  virtual void SpareHook(int32_t a, int32_t b);
  virtual void InitDefaultFont();
  virtual void BuildMessageBox(PopupRecord* popup);
  virtual int32_t OnConsoleCommand(const char* text);
  virtual void OnMouseLeave();
  virtual void OnMouseEnter();
  virtual int32_t OnSize(void* dc, int32_t width, int32_t height);
  virtual void OnDrawOverlay();
  virtual void OnHiddenCommand();
  virtual int32_t ShowHint(void* text);
  virtual int32_t HideHint();
  virtual EngineObject* CreateScriptSystem();
  virtual int32_t TakeRedrawFlag();
  virtual void OnMouseMove(uint32_t flags, int32_t x, int32_t y);
  virtual void OnMouseWheel(uint32_t flags, int32_t delta, int32_t x, int32_t y);
  virtual void OnMButtonUp(uint32_t flags, int32_t x, int32_t y);
  virtual void OnMButtonDown(uint32_t flags, int32_t x, int32_t y);
  virtual void OnLButtonUp(uint32_t flags, int32_t x, int32_t y);
  virtual void OnLButtonDown(uint32_t flags, int32_t x, int32_t y);
  virtual void OnRButtonUp(uint32_t flags, int32_t x, int32_t y);
  virtual void OnRButtonDown(uint32_t flags, int32_t x, int32_t y);
  virtual void OnKeyDown(int32_t key, int32_t repeatCount, uint32_t flags);
  virtual void OnKeyUp(int32_t key, int32_t repeatCount, uint32_t flags);
  virtual void OnHoverTimer(uint32_t timerId);

  // ---- start-up and shut-down ----
  void InitSystem();
  void InitScreen(void* dc, int32_t deviceWidth, int32_t deviceHeight);
  void CleanupSystem();
  int32_t IsReady() const { return m_Ready; }

  // ---- screen size ----
  void SetLogicalSize(void* dc, int32_t width, int32_t height, int32_t fixed);
  void SetDeviceSize(void* dc, int32_t width, int32_t height);
  int32_t BuildLogicalDCs(void* dc, int32_t width, int32_t height);
  RectI* GetDeviceRect(RectI* out) const;
  // The parts of the device rectangle that the frames drawn since the host last took them
  // changed: the screen's changed rectangles, or the whole device rectangle for a frame drawn
  // whole, stretched or with the overlay, and for the first frame after the pictures were
  // rebuilt. The host invalidates these, so that its window repaints only what changed.
  void TakeChangedDeviceRects(std::vector<RectI>* out);
  void InvalidateScreen();
  void SetFullRedraw(int32_t flag);
  int32_t SetBackgroundImage(ImageFrame frame);

  // ---- frame cycle ----
  void ProcessMessages();
  int32_t IsFrameDue();
  int32_t Render();
  int32_t Paint(void* dc);
  // One tick of the host's frame timer, in the host's order: messages, the frame-due test, and
  // for a due frame OnFrame, the timed actions, Render and TakeRedrawFlag, recording the frame's
  // duration. Returns 0 when no frame was due, 1 when one was due but nothing changed, 2 when a
  // new frame was drawn; the host invalidates its window for a due frame.
  int32_t RunFrameTick();

  // ---- system commands and the overlay ----
  int32_t SystemCommand(int32_t type, void* data, int32_t target);
  // The debug group's commands on an input record (82, 83, 86).
  void PrintPointer(const InputEvent* event);
  void MoveItemToPointer(const InputEvent* event);
  void EdgeScroll(const InputEvent* event);
  int32_t DrawOverlay();
  // A box on the top layer with the tagged text: with flags 0 it fades in and out and deletes
  // itself (time sets the fade-out); with kPopupButtons it stays until "确定" (or "取消") is
  // clicked, which posts the button's message to the target and deletes the box. Returns the
  // box's item id (0 when it could not be made).
  int32_t ShowPopup(const char* text, int32_t flags, int32_t time, int32_t x, int32_t y,
                    int32_t width, int32_t height, int32_t okType, int32_t cancelType,
                    int32_t buttonTarget);
  MessageBoxButton* CreateMessageBoxButton(int32_t type, int32_t target, int32_t x, int32_t y,
                                           int32_t width, int32_t height, int32_t visible);
  void ShowStatistics();
  void ShowGameSet();
  void ResetFrameButtons(BUTTONFRAME* frame);
  void SetShowFps(int32_t flag) { m_ShowFps = flag; }
  void SetShowDirty(int32_t flag) { m_ShowDirty = flag; }

  // ---- logging and lookups ----
  void Log(const char* text);
  InputManager* GetInputManager() const { return m_InputManager; }
  GraphicItem* FindItem(int32_t itemId);
  void SetActionStep(int32_t ms);
  EngineCore* GetCore() { return &m_Core; }
  Screen* GetEngineScreen() const;
  FramePresenter* GetPresenter() const { return m_Presenter.get(); }

  // ---- items and controls for scenes ----
  ControlRecord* CreateItemControl(int32_t itemId, uint32_t recordFlags);
  uint32_t AttachChildItem(GraphicItem* parent, GraphicItem* child, uint32_t linkFlags);
  void ShowItem(GraphicItem* item, int32_t show);
  int32_t MoveItemTo(GraphicItem* item, int32_t x, int32_t y);
  int32_t MoveItemBy(GraphicItem* item, int32_t dx, int32_t dy);
  void SetMouseEventMessage(int32_t code, int32_t type, int32_t target);
  void SetHintDelay(uint32_t ms);
  void AddPendingDelete(int32_t itemId) { m_PendingDelete.push_back(itemId); }
  void DeletePendingItems();
  int32_t DrawImageOnCanvas(int32_t canvasId, int32_t left, int32_t top, int32_t width,
                            int32_t height, ImageFrame frame, double angle, double alpha,
                            uint32_t matte, int32_t spare);
  // Factories of the standard controls (each a system object of the core).
  BUTTONFRAME* CreateButtonFrame(int32_t buttonCount, MemArray* pieceFrames);
  AdvancedButton* CreateAdvancedButton(int32_t type, int32_t x, int32_t y, int32_t width,
                                       int32_t height, int32_t visible);
  // Registers an object of the system's own as a system object of the core (added, given the core
  // and a control record, then OnCreate); the core owns it from then on. Null on failure.
  EngineObject* RegisterSystemObject(EngineObject* object);
  // Registers a script system (a scene's own derived one, from its CreateScriptSystem), makes it
  // the resource manager's loader of script texts and enables every library group. Null when it
  // could not be registered (it is deleted then).
  ScriptSystem* InstallScriptSystem(ScriptSystem* scripts);

  // The key table: keys replaced before they reach the input manager (empty unless filled).
  void MapKey(int32_t from, int32_t to) { m_KeyTable[from] = to; }

  // ---- state the host writes and reads ----
  GameSet m_GameSet{};
  int32_t m_WindowLeft = 0;
  int32_t m_WindowTop = 0;
  int32_t m_AverageFrameMs = 0;

 protected:
  int32_t MapKeyCode(int32_t key) const;
  void RecordFrameTime(uint32_t ms);
  bool PointerInside(GraphicItem* item) const;
  void ReleaseLogicalDCs();
  void NoteChangedRects(const MemoryDc* drawnBefore);

  EngineCore m_Core;
  MemoryDc m_LogicDC;
  MemoryDc m_OverlayDC;
  MemoryDc m_StretchDC;
  void* m_OverlayPen = nullptr;
  void* m_PreviousPen = nullptr;
  MemoryDc* m_LastDrawnDC = nullptr;
  // What the drawn frames changed on the device since the host took it (see above).
  std::vector<RectI> m_ChangedRects;
  bool m_ChangedWhole = true;
  int32_t m_ActionStep = 0;
  int32_t m_ShowFps = 0;
  int32_t m_Ready = 0;
  int32_t m_LogOn = 0;
  int32_t m_ShowDirty = 0;
  std::map<int32_t, int32_t> m_KeyTable;
  std::vector<int32_t> m_PendingDelete;
  InputManager* m_InputManager = nullptr;
  std::unique_ptr<FramePresenter> m_Presenter;
  uint32_t m_FrameTimes[100] = {};
  int32_t m_FrameTimePos = 0;
  friend class KestrixSystemTestAccess;
};
