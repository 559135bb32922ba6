/*
 * Lays out a row of buttons around the centre of one frame item and fades the group as the pointer
 * enters and leaves. Init or CreateOnCanvas must run first, because they make the frame item and
 * size the slot array that the other calls index. A slot remembers its button by control id, and
 * GetButton turns that id back into a record before layout, enabling or fading touches it.
 * LayoutPieces writes the slot offsets and LayoutButtons applies them. HandleMessage starts the
 * fades and keeps the hot flag that SetButtonsActive checks.
 */
#include "engine/controls/button_frame.h"

#include "engine/core/control_record.h"
#include "engine/core/engine_core.h"
#include "engine/core/graphic_item.h"
#include "engine/input/input_manager.h"
#include "engine/render/item_kinds.h"
#include "engine/resource/image_record.h"
#include "engine/util/gamelog.h"

namespace {

constexpr uint32_t kButtonLink = 0x1806F;  // position, z, size, refresh, alpha, visibility,
                                           // rotation; the button dies with the frame
constexpr int32_t kRedrawMessage = 14;

// Fade casts by kind, so a record with no item or with another kind of item has to be filtered out
// first.
bool IsPictureOrCanvas(const GraphicItem* item) {
  return item && (item->kind == kItemPicture || item->kind == kItemCanvas);
}

}  // namespace

// Needs both the core and the control's record, so it fails on a frame that has not been
// registered. m_frameItem is assigned last and stays unchanged on failure; the set-ups then return
// before they set m_ready.
bool BUTTONFRAME::MakeFrameItem(uint32_t kind, int32_t width, int32_t height,
                                uint32_t baseColour) {
  if (!m_core || !m_record) return false;
  GraphicItem* item = m_core->CreateItem(kind, "某平面", 0, 0, width, height, 0.0, 1, 0, 1.0);
  if (!item) return false;
  if (kind == kItemCanvas) static_cast<CanvasItem*>(item)->Create(width, height, 0, baseColour);
  if (m_core->GetScreen()) item->AddToLayer(m_core->GetScreen(), 4);
  m_core->BindControl(m_record, item, kControlDeletesItem | kControlDiesWithItem);
  m_frameItem = item;
  return true;
}

// Returns 1 on every path, so a first set-up is known to have worked by GetFrameItem being
// non-null. A negative slot count becomes 0.
int32_t BUTTONFRAME::Init(int32_t slotCount, MemArray* pieceFrames, uint32_t behaviour) {
  m_slotCount = slotCount > 0 ? slotCount : 0;
  m_pieceFrames = pieceFrames;
  m_behaviour = behaviour;
  m_scale = 1.0;
  if (!MakeFrameItem(kItemPlain, 0, 0, 0)) return 1;
  m_ready = 1;
  m_slots.assign(static_cast<size_t>(m_slotCount), ButtonSlot{});
  // m_ready and the slots must be set by now: LayoutPieces returns at once while m_ready is 0 and
  // writes offsets only into slots that exist.
  if (pieceFrames) BuildPieces();
  return 1;
}

// With no pieces to derive offsets from, every slot starts at offset 0, so buttons sit on the
// frame's centre until SetSlot moves them.
int32_t BUTTONFRAME::CreateOnCanvas(int32_t slotCount, int32_t width, int32_t height,
                                    uint32_t baseColour, uint32_t behaviour) {
  m_slotCount = slotCount > 0 ? slotCount : 0;
  m_behaviour = behaviour;
  m_scale = 1.0;
  if (!MakeFrameItem(kItemCanvas, width, height, baseColour)) return 1;
  m_ready = 1;
  m_slots.assign(static_cast<size_t>(m_slotCount), ButtonSlot{});
  return 1;
}

// Drops only the lists; the piece items themselves are left to the frame item they are attached
// to.
void BUTTONFRAME::Cleanup() {
  m_pieces.clear();
  m_pieceCount = 0;
  m_slots.clear();
}

// Does no lookup, unlike GetButton, so the record pointer in the result may be out of date; go by
// controlId.
const ButtonSlot* BUTTONFRAME::Slot(int32_t index) const {
  if (index < 0 || index >= static_cast<int32_t>(m_slots.size())) return nullptr;
  return &m_slots[static_cast<size_t>(index)];
}

// m_pieces holds the left cap at index 0, the right cap at 1 and the middle of slot n at n + 2.
// LayoutPieces relies on this order.
void BUTTONFRAME::BuildPieces() {
  if (!m_frameItem || !m_core || !m_pieceFrames) return;
  // Left cap, right cap and the middle piece.
  if (m_pieceFrames->count < 3 || !m_pieceFrames->items) {
    WriteGameLog("%s", "按键框体错误，框体位图不足三块");
    return;
  }
  const auto* frames = static_cast<const ImageFrame*>(m_pieceFrames->items);
  const ImageFrame& left = frames[0];
  const ImageFrame& right = frames[1];
  const ImageFrame& middle = frames[2];
  m_pieceGrowStep = m_pieceFrames->growStep;
  m_pieceCount = m_slotCount + 2;
  m_pieces.assign(static_cast<size_t>(m_pieceCount), nullptr);
  // Caps of 20 and 30 with four middles of 50 give 250. The height comes from the left cap alone.
  const int64_t width = int64_t{left.width} + right.width + int64_t{m_slotCount} * middle.width;
  m_frameItem->SetSize(static_cast<int32_t>(width), left.height);
  m_frameItem->Refresh();
  for (int32_t i = 0; i < m_pieceCount; ++i) {
    const ImageFrame& frame = i == 0 ? left : (i == 1 ? right : middle);
    GraphicItem* item = m_core->CreateItem(kItemPicture, "框体位图", 0, 0, frame.width,
                                           frame.height, 0.0, m_frameItem->GetZ() + 1, 0, 1.0);
    // A piece that cannot be made stays null in the list; LayoutPieces skips it and gives it no
    // width.
    if (!item) continue;
    static_cast<PictureItem*>(item)->SetImageFrame(frame, kNoColour);
    if (m_core->GetScreen()) item->AddToLayer(m_core->GetScreen(), 4);
    m_frameItem->AttachChild(item, kButtonLink);
    m_pieces[static_cast<size_t>(i)] = item;
  }
  LayoutPieces();
}

// Walks from left to right with run as the left edge of the next piece. For a frame at x 400 and
// 250 wide, run starts at 275; a left cap of 20 is centred at 285, and the first middle of 50 at
// 320, so slot 0 gets offset -80.
void BUTTONFRAME::LayoutPieces() {
  if (!m_ready || !m_frameItem || m_pieces.size() < 2) return;
  const int32_t cx = m_frameItem->GetX(), cy = m_frameItem->GetY();
  int64_t run = int64_t{cx} - (int64_t{m_frameItem->GetWidth()} + 1) / 2;
  auto place = [&](GraphicItem* piece) -> int64_t {
    if (!piece) return 0;
    const int64_t centre = run + (int64_t{piece->GetWidth()} + 1) / 2;
    piece->MoveTo(static_cast<int32_t>(centre), cy);
    piece->Refresh();
    run += piece->GetWidth();
    return centre;
  };
  place(m_pieces[0]);
  for (size_t i = 2; i < m_pieces.size(); ++i) {
    const int64_t centre = place(m_pieces[i]);
    const size_t slot = i - 2;
    if (m_pieces[i] && slot < m_slots.size()) {
      // Stored relative to the frame's centre, so LayoutButtons can place the buttons again after
      // the frame has moved. This replaces offsets given earlier through SetSlot.
      m_slots[slot].offsetX = static_cast<int32_t>(centre - cx);
      m_slots[slot].offsetY = 0;
    }
  }
  // Second in the list but placed last, because only now does run stand at the right end of the
  // middles.
  place(m_pieces[1]);
  LayoutButtons();
}

int32_t BUTTONFRAME::LayoutButtons() {
  if (!m_frameItem) return 0;
  int32_t placed = 0;
  for (int32_t i = 0; i < static_cast<int32_t>(m_slots.size()); ++i) {
    ControlRecord* record = GetButton(i);
    if (!record || !record->item) continue;
    const ButtonSlot& slot = m_slots[static_cast<size_t>(i)];
    GraphicItem* item = record->item;
    item->MoveTo(m_frameItem->GetX() + slot.offsetX, m_frameItem->GetY() + slot.offsetY);
    // As soon as one of the two is non-zero both go to SetSize, so a slot should hold the pair.
    if ((slot.width || slot.height) &&
        (slot.width != item->GetWidth() || slot.height != item->GetHeight())) {
      item->SetSize(slot.width, slot.height);
    }
    item->Refresh();
    ++placed;
    // The button may delete itself while it redraws: nothing of it is used afterwards.
    record->Deliver(kRedrawMessage, nullptr);
  }
  return placed;
}

ButtonSlot* BUTTONFRAME::SetSlot(int32_t index, int32_t offsetX, int32_t offsetY, int32_t width,
                                 int32_t height, int32_t extra) {
  if (index < 0 || index >= static_cast<int32_t>(m_slots.size())) {
    WriteGameLog("%s", "按键修改错误，数组越界");
    return nullptr;
  }
  ButtonSlot& slot = m_slots[static_cast<size_t>(index)];
  slot.offsetX = offsetX;
  slot.offsetY = offsetY;
  slot.width = width;
  slot.height = height;
  slot.extra = extra;
  LayoutButtons();
  return &m_slots[static_cast<size_t>(index)];
}

// Putting in the button that is already there changes nothing. A null button empties the slot
// without detaching the old one; OffButton does both.
ControlRecord* BUTTONFRAME::OnButton(int32_t index, ControlRecord* button) {
  if (index < 0 || index >= static_cast<int32_t>(m_slots.size())) {
    WriteGameLog("%s", "BUTTONFRAME::OnButton()错误,一个越界的请求");
    return nullptr;
  }
  ButtonSlot& slot = m_slots[static_cast<size_t>(index)];
  ControlRecord* previous = slot.controlId && m_core ? m_core->FindControl(slot.controlId) : nullptr;
  if (button && previous == button) return button;
  slot.record = button;
  slot.controlId = button ? button->controlId : 0;
  slot.itemId = button ? button->itemId : 0;
  if (button && button->item && m_frameItem) {
    // Pieces take the frame's z + 1, so the buttons go one step further.
    button->item->SetZ(m_frameItem->GetZ() + 2);
    m_frameItem->AttachChild(button->item, kButtonLink);
  }
  LayoutButtons();
  return previous;
}

ControlRecord* BUTTONFRAME::OffButton(int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(m_slots.size())) {
    WriteGameLog("%s", "BUTTONFRAME::OffButton()错误,一个越界的请求");
    return nullptr;
  }
  ButtonSlot& slot = m_slots[static_cast<size_t>(index)];
  if (slot.controlId == 0) return nullptr;
  ControlRecord* record = m_core ? m_core->FindControl(slot.controlId) : nullptr;
  // Uses the item id kept in the slot, so the link can be cut even when the control is no longer
  // found.
  if (m_frameItem && slot.itemId) m_frameItem->DetachChild(slot.itemId);
  // Must be cleared before LayoutButtons: it goes through GetButton, which calls back here for an
  // id whose control is gone, and the two would never end.
  slot.record = nullptr;
  slot.controlId = 0;
  slot.itemId = 0;
  LayoutButtons();
  return record;
}

// Not a plain read: when the control is gone this empties the slot, and OffButton then lays out
// and redraws the remaining buttons.
ControlRecord* BUTTONFRAME::GetButton(int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(m_slots.size())) {
    WriteGameLog("%s", "BUTTONFRAME::GetButton错误,一个越界的请求");
    return nullptr;
  }
  ButtonSlot& slot = m_slots[static_cast<size_t>(index)];
  if (slot.controlId == 0) return nullptr;
  ControlRecord* record = m_core ? m_core->FindControl(slot.controlId) : nullptr;
  if (!record) {
    OffButton(index);
    return nullptr;
  }
  slot.record = record;
  return record;
}

// ---- fading ----------------------------------------------------------------------------------

int32_t BUTTONFRAME::HandleMessage(EngineMessage* message) {
  if (!message || !m_frameItem) return 1;
  const auto* event = static_cast<const InputEvent*>(message->data);
  switch (message->type) {
    // m_hot lets one entry start one fade; further messages from inside the box find it set and do
    // not restart it.
    case 2:
      if ((m_behaviour & kFrameFadeOnHover) && event &&
          PointerInsidePlacement(m_frameItem->placement, event->x, event->y) && !m_hot) {
        m_hot = 1;
        Fade(0.1, 1.0);
      }
      break;
    case 3:
      if ((m_behaviour & kFrameFadeOnHover) && event &&
          !PointerInsidePlacement(m_frameItem->placement, event->x, event->y) && m_hot) {
        // Cleared first, because SetButtonsActive(false) stops at once while the frame is hot.
        m_hot = 0;
        SetButtonsActive(false);
        Fade(-0.1, 0.0);
      }
      break;
    // Also arrives as the completion message of the fade-in. If the pointer has left by then,
    // m_hot is 0 and SetButtonsActive(true) does nothing.
    case 14:
      if (m_behaviour & kFrameEnableAfterFade) SetButtonsActive(true);
      break;
    default:
      break;
  }
  return 1;
}

void BUTTONFRAME::Fade(double step, double targetAlpha) {
  if (!m_record || !m_frameItem || !m_core) return;
  const int32_t frameId = m_frameItem->id;
  // Done before a new fade is added, so that turning back halfway does not leave two fades working
  // on the same opacity.
  StopItemApplies(frameId, 3, 1);
  if (step > 0) {
    // The completion message tells the frame itself, with the frame as the hovered control.
    void* data = NewMessageData(sizeof(InputEvent));
    // When no memory is available the fade still starts, but with message 0 in place of 14.
    if (data) {
      if (const InputEvent* now = GetInputEvent()) *static_cast<InputEvent*>(data) = *now;
      static_cast<InputEvent*>(data)->hoveredControl = m_record->controlId;
    }
    ApplyFade(m_frameItem, step, targetAlpha, 0, 0, data ? kRedrawMessage : 0, data, 0,
              m_record->controlId);
    return;
  }
  for (int32_t i = 0; i < static_cast<int32_t>(m_slots.size()); ++i) {
    ControlRecord* record = GetButton(i);
    if (!record || !IsPictureOrCanvas(record->item)) continue;
    GraphicItem* item = record->item;
    if (item->kind == kItemPicture) {
      static_cast<PictureItem*>(item)->SetBackColour(kNoColour);
    } else {
      static_cast<CanvasItem*>(item)->SetBackColour(kNoColour);
    }
    item->Refresh();
    record->SetEnabled(0);
  }
  ApplyFade(m_frameItem, step, targetAlpha, 0, 0, 0, nullptr, 0, 0);
}

void BUTTONFRAME::SetButtonsActive(bool active) {
  for (int32_t i = 0; i < static_cast<int32_t>(m_slots.size()); ++i) {
    // Tested on every pass, since a delivered redraw may change the state: enabling stops once the
    // frame is no longer hot, disabling once it is hot again.
    if (active ? !m_hot : m_hot) break;
    ControlRecord* record = GetButton(i);
    if (!record || !IsPictureOrCanvas(record->item)) continue;
    record->SetEnabled(active ? 1 : 0);
    // Looked up a second time, so the redraw goes only to a control that still exists after
    // SetEnabled.
    if ((record = GetButton(i)) != nullptr) record->Deliver(kRedrawMessage, nullptr);
  }
}
