#include "engine/core/engine_object.h"

#include "engine/core/apply_steps.h"
#include "engine/core/control_record.h"
#include "engine/core/engine_core.h"
#include "engine/core/graphic_item.h"

// ---- EngineRoot ----

EngineRoot::~EngineRoot() = default;
void EngineRoot::Cleanup() {}
void EngineRoot::Destruct() {}
int32_t EngineRoot::HandleMessage(EngineMessage*) { return 1; }
void EngineRoot::SetCore(EngineCore* core) { m_core = core; }
void EngineRoot::OnCreate() {}

// ---- EngineObject: slots ----

void EngineObject::Destruct() {}

void EngineObject::Destroy() {
  if (!m_core) return;
  if (m_record) {
    m_core->DeleteControl(m_record->controlId);
  } else {
    m_core->RemoveObject(this);
  }
}

// Both go to the input manager (which overrides them); without one there is no cursor.
namespace {
EngineObject* CursorOwner(EngineCore* core, EngineObject* self) {
  EngineObject* manager =
      core ? dynamic_cast<EngineObject*>(core->GetInputManagerObject()) : nullptr;
  return manager == self ? nullptr : manager;
}
}  // namespace

void EngineObject::SetSystemCursor(const char* name) {
  if (EngineObject* manager = CursorOwner(m_core, this)) manager->SetSystemCursor(name);
}
void EngineObject::SetCursorResource(int32_t resourceId) {
  if (EngineObject* manager = CursorOwner(m_core, this)) manager->SetCursorResource(resourceId);
}

// ---- Access ----

ScreenLink* EngineObject::GetScreen() const { return m_core ? m_core->GetScreen() : nullptr; }

int32_t EngineObject::GetControlId() const { return m_record ? m_record->controlId : 0; }

int32_t EngineObject::GetItemId() const { return m_record ? m_record->itemId : 0; }

// ---- Messages ----

int32_t EngineObject::PostEngineMessage(int32_t type, void* data, int32_t target, int32_t mode) {
  if (!m_core) return 0;
  return m_core->PostMessage(target, type, data, mode);
}

void EngineObject::PostMessageRecord(EngineMessage* message, int32_t mode) {
  if (message && m_core) m_core->PostMessageRecord(message, mode);
}

int32_t EngineObject::SendToParent(int32_t type, void* data) {
  if (!m_core || !m_record || m_record->parentId == 0) return 0;
  return m_core->PostMessage(m_record->parentId, type, data, 0);
}

// ---- Events and deferred commands ----

namespace {
TimedAction Command(uint32_t kind) {
  TimedAction command;
  command.flags = kind;
  return command;
}
}  // namespace

int32_t EngineObject::BeginEvent() {
  if (!m_core) return 0;
  const int32_t eventId = m_core->NewEvent();
  if (eventId == 0) return 0;
  TimedAction command = Command(kCmdOpenEvent);
  command.effectiveEvent = eventId;
  m_core->AddCommand(command);
  return eventId;
}

int32_t EngineObject::NextEvent() {
  if (!m_core) return 0;
  m_core->AddCommand(Command(kCmdNextEvent));
  return kEngineOk;
}

int32_t EngineObject::EndEvent() {
  if (!m_core) return 0;
  m_core->AddCommand(Command(kCmdCloseEvent));
  return kEngineOk;
}

int32_t EngineObject::RunEvent(int32_t eventId) {
  if (!m_core) return 0;
  TimedAction command = Command(kCmdStartEvent);
  command.effectiveEvent = eventId;
  m_core->AddCommand(command);
  return kEngineOk;
}

int32_t EngineObject::StopItemApplies(int32_t itemId, int32_t level, int32_t drop) {
  if (!m_core) return 0;
  TimedAction command = Command(kCmdStopItem);
  command.next = itemId;
  command.level = level;
  command.suspended = drop & 0xFF;
  m_core->AddCommand(command);
  return kEngineOk;
}

int32_t EngineObject::CancelApply(int32_t applyId, int32_t level, int32_t drop) {
  if (!m_core || applyId == 0) return 0;
  TimedAction command = Command(kCmdCancel);
  command.next = applyId;
  command.level = level;
  command.suspended = drop & 0xFF;
  m_core->AddCommand(command);
  return kEngineOk;
}

int32_t EngineObject::SuspendApply(int32_t applyId, int32_t waitId) {
  if (!m_core) return 0;
  TimedAction command = Command(kCmdSuspendApply);
  command.next = applyId;
  command.holdId = waitId;
  m_core->AddCommand(command);
  return kEngineOk;
}

int32_t EngineObject::NewEventId() { return m_core ? m_core->NewEventId() : 0; }

int32_t EngineObject::NewEvent() { return m_core ? m_core->NewEvent() : 0; }

// ---- Timed actions ----

uint32_t EngineObject::IntervalOrStep(int32_t interval) const {
  if (interval > 0) return static_cast<uint32_t>(interval);
  const int32_t step = m_core ? m_core->GetActionStep() : 0;
  return step > 0 ? static_cast<uint32_t>(step) : 0u;
}

int32_t EngineObject::QueueApply(int32_t itemId, const ApplyRecord& record, ApplyStepProc proc,
                                 int32_t eventId, uint32_t flags, int32_t holdId, int32_t level) {
  if (!m_core) return 0;
  if (eventId != 0) return m_core->AddApply(itemId, record, proc, eventId, flags, holdId, level);
  return m_core->AddApplyFields(itemId, record, proc, 0, flags, holdId, level);
}

int32_t EngineObject::ApplyWait(int32_t ms, int32_t message, void* data, int32_t target,
                                int32_t eventId) {
  ApplyRecord record = MakeApplyRecord(IntervalOrStep(0), message, data, target);
  record.duration = static_cast<uint32_t>(ms);
  record.p[0] = 0;
  return QueueApply(0, record, WaitStep, eventId, 0, 0, 2);
}

int32_t EngineObject::ApplyDelay(int32_t ms, int32_t message, void* data, int32_t target,
                                 int32_t eventId) {
  ApplyRecord record = MakeApplyRecord(IntervalOrStep(ms), message, data, target);
  return QueueApply(0, record, ReturnOne, eventId, 0, 0, 2);
}

int32_t EngineObject::ApplyDelete(GraphicItem* item, int32_t eventId, int32_t target,
                                  int32_t message, void* data) {
  if (!item) return 0;
  ApplyRecord record = MakeApplyRecord(IntervalOrStep(0), message, data, target);
  return QueueApply(item->id, record, ReturnOne, eventId, kApplyDeleteItem, 0, 2);
}

int32_t EngineObject::AddApply(int32_t itemId, const ApplyRecord& record, ApplyStepProc proc,
                               int32_t eventId, uint32_t flags, int32_t holdId, int32_t level) {
  return m_core ? m_core->AddApply(itemId, record, proc, eventId, flags, holdId, level) : 0;
}

int32_t EngineObject::AddApplyFields(int32_t itemId, const ApplyRecord& record, ApplyStepProc proc,
                                     int32_t eventId, uint32_t flags, int32_t holdId,
                                     int32_t level) {
  return m_core ? m_core->AddApplyFields(itemId, record, proc, eventId, flags, holdId, level) : 0;
}

// ---- Items ----

GraphicItem* EngineObject::CreateEmptyItem(int32_t layer, const char* name) {
  if (!m_core) return nullptr;
  GraphicItem* item = m_core->CreateItem(kItemPlain, name, 0, 0, 0, 0, 0.0, 0, 0, 1.0);
  if (item && m_core->GetScreen()) item->AddToLayer(m_core->GetScreen(), layer);
  return item;
}
