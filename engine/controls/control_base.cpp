// The control operations of ControlBase: each geometry change goes to the bound item, is
// refreshed into its layer and then lets the input manager recheck what lies under the pointer.
#include "engine/core/control_record.h"
#include "engine/core/engine_core.h"
#include "engine/core/engine_object.h"
#include "engine/core/graphic_item.h"
#include "engine/input/input_manager.h"

namespace {
constexpr int32_t kRecheckHoverCommand = 84;
}

// Null until the control has a record with an item; the operations built on it then do nothing.
GraphicItem* ControlBase::BoundItem() const {
  if (!m_record || !m_record->item) return nullptr;
  return m_record->item;
}

int32_t ControlBase::BindItem(GraphicItem* item) {
  if (!m_record || !m_core) return 0;
  return m_core->BindControl(m_record, item, kControlDeletesItem | kControlDiesWithItem);
}

// The first argument is pasted after "item->", so MoveBy(dx, dy) calls the item's method and not
// the control's own of the same name. The bare return limits the macro to void methods, and its
// local variable to one use in each.
#define DOVI_ITEM_OP(call, recheck)          \
  GraphicItem* item = BoundItem();           \
  if (!item) return;                         \
  item->call;                                \
  item->Refresh();                           \
  if (recheck) CheckHover();

void ControlBase::MoveBy(int32_t dx, int32_t dy) { DOVI_ITEM_OP(MoveBy(dx, dy), true) }
void ControlBase::MoveTo(int32_t x, int32_t y) { DOVI_ITEM_OP(MoveTo(x, y), true) }
void ControlBase::SetZ(int32_t z) { DOVI_ITEM_OP(SetZ(z), true) }
void ControlBase::SetSize(int32_t w, int32_t h) { DOVI_ITEM_OP(SetSize(w, h), true) }
void ControlBase::Scale(double sx, double sy) { DOVI_ITEM_OP(Scale(sx, sy), true) }
// Needs no hover check, because CheckHover weighs visibility and placement, and opacity is part of
// neither.
void ControlBase::SetAlpha(double alpha) { DOVI_ITEM_OP(SetAlpha(alpha), false) }
void ControlBase::SetDrawFlags(uint32_t flags) { DOVI_ITEM_OP(SetDrawFlags(flags), true) }
void ControlBase::SetClipRect(const int32_t rect[4]) { DOVI_ITEM_OP(SetClipRect(rect), false) }
void ControlBase::RotateBy(double degrees) { DOVI_ITEM_OP(RotateBy(degrees), true) }
void ControlBase::SetAngle(double degrees) { DOVI_ITEM_OP(SetAngle(degrees), true) }
void ControlBase::RotateAboutPoint(int32_t x, int32_t y, double degrees) {
  DOVI_ITEM_OP(RotateAboutPoint(x, y, degrees), true)
}
void ControlBase::Show() { DOVI_ITEM_OP(Show(), true) }
void ControlBase::Hide() { DOVI_ITEM_OP(Hide(), true) }

#undef DOVI_ITEM_OP

// Works without an item too; CheckHover then returns early.
void ControlBase::Enable(int32_t flag) {
  if (!m_record) return;
  m_record->SetEnabled(flag);
  CheckHover();
}

void ControlBase::SetFocus() {
  if (!BoundItem() || !m_core) return;
  // Copied beforehand so that nothing of this object is read after the focus call, even if a
  // change of focus deletes the control.
  EngineCore* core = m_core;
  core->SetFocusControl(m_record->controlId);
  // Posted without the test in CheckHover, which looks at geometry and visibility and would not
  // notice a change of focus.
  core->PostSystemMessage(kRecheckHoverCommand, nullptr);
}

void ControlBase::KillFocus() {
  if (!BoundItem() || !m_core) return;
  EngineCore* core = m_core;
  core->KillFocusControl(m_record->controlId);
  core->PostSystemMessage(kRecheckHoverCommand, nullptr);
}

int32_t ControlBase::SetKeyTarget() {
  if (!m_record || !m_core) return 0;
  return m_core->SetKeyTarget(m_record->controlId);
}

// Sets the target to 0 whichever control holds it at the moment.
int32_t ControlBase::ClearKeyTarget() {
  if (!m_record || !m_core) return 0;
  return m_core->SetKeyTarget(0);
}

int32_t ControlBase::SetParentControl(int32_t parentControlId) {
  if (!m_record || !m_core) return 0;
  return m_core->AddChildControlById(parentControlId, m_record->controlId);
}

int32_t ControlBase::SetParentRecord(ControlRecord* parent) {
  if (!m_record || !m_core) return 0;
  return m_core->AddChildControl(parent, m_record);
}

// Type 0 stands for the event's own code: code 2 with type 9 registers 9, and with type 0 it
// registers 2. A code outside the slots is ignored.
void ControlBase::SetEventMessage(int32_t code, int32_t type, void* data) {
  if (!m_record || code < 0 || code >= kControlEventSlots) return;
  m_record->SetEventMessage(code, type != 0 ? type : code, m_record->controlId, data);
}

// Posts a recheck only when the input manager's idea of the hovered item no longer fits this one:
// it is not hovered but visible under the pointer, or it is hovered but hidden or moved away.
// Other changes post nothing, which keeps repeated moves from filling the queue.
void ControlBase::CheckHover() {
  if (!m_record || !m_core) return;
  GraphicItem* item = m_record->item;
  if (!item || !item->takesInput) return;
  InputManager* manager = FindInputManager(m_core);
  if (!manager) return;
  const InputEvent& event = manager->Event();
  const bool inside = PointerInsidePlacement(item->placement, event.x, event.y);
  bool recheck;
  if (event.hoveredItem != item->id) {
    recheck = item->visible && inside;
  } else {
    recheck = !item->visible || !inside;
  }
  if (recheck) m_core->PostSystemMessage(kRecheckHoverCommand, nullptr);
}

int32_t ControlBase::IsVisible() const {
  GraphicItem* item = BoundItem();
  return item ? item->visible : 0;
}

int32_t ControlBase::IsClickable() const { return m_record && m_record->IsClickable() ? 1 : 0; }
