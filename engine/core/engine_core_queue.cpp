// Engine core: messages, deferred commands, the timed-action queue and Events.
#include <algorithm>

#include "engine/core/apply_steps.h"
#include "engine/core/core_log.h"
#include "engine/core/engine_clock.h"
#include "engine/core/engine_core.h"
#include "engine/core/engine_object.h"

namespace {
constexpr uint32_t kIdWarningLimit = 2000000000u;
}

// ---------------------------------------------------------------------------------------------
// Messages

int32_t EngineCore::DeliverNow(int32_t target, int32_t type, void* data) {
  ControlRecord* record = FindControl(target);
  if (!record || !record->owner) return 0;
  EngineMessage message{type, data, 0};
  if (record->owner->HandleMessage(&message) != 0 && data) FreeMessageData(data);
  return 1;
}

void EngineCore::EnqueueMessage(const EngineMessage& message) { m_messages.push_back(message); }

int32_t EngineCore::PostEngineMessage(int32_t target, int32_t type, void* data, int32_t mode) {
  if (type == 0) return 0;
  if (target != 0 && mode == 0) return DeliverNow(target, type, data);
  EngineMessage message{type, data, target};
  if (target == 0 && mode != 2) message.target = m_defaultTarget;
  EnqueueMessage(message);
  return 1;
}

int32_t EngineCore::PostMessageRecord(const EngineMessage* message, int32_t mode) {
  if (!message || message->type == 0) return 0;
  if (message->target == 0) {
    EngineMessage queued = *message;
    if (mode != 2) queued.target = m_defaultTarget;
    EnqueueMessage(queued);
    return 1;
  }
  if (mode == 1) {
    EnqueueMessage(*message);
    return 1;
  }
  return DeliverNow(message->target, message->type, message->data);
}

int32_t EngineCore::PostSystemMessage(int32_t type, void* data) {
  if (type == 0) return 0;
  EnqueueMessage(EngineMessage{type, data, m_defaultTarget});
  return 1;
}

EngineMessage EngineCore::PopMessage() {
  if (m_messages.empty()) return EngineMessage{0, nullptr, 0};
  EngineMessage message = m_messages.front();
  m_messages.pop_front();
  return message;
}

int32_t EngineCore::DropMessages(const std::function<bool(const EngineMessage&)>& which) {
  const size_t before = m_messages.size();
  m_messages.erase(std::remove_if(m_messages.begin(), m_messages.end(), which), m_messages.end());
  return static_cast<int32_t>(before - m_messages.size());
}

// ---------------------------------------------------------------------------------------------
// Ids

int32_t EngineCore::NewApplyId() {
  const int32_t id = NextId(m_applyCounter, "Apply编号已用尽，不能再创建动作!", m_applyWarned);
  if (id != 0 && static_cast<uint32_t>(id) > kIdWarningLimit && !m_applyHighWarned) {
    // Written once: a line for every further id would flood the log.
    m_applyHighWarned = true;
    CoreLog("Apply数量超过2亿，警戒!");
  }
  return id;
}

int32_t EngineCore::NewEventId() {
  const int32_t id = NextId(m_eventCounter, "Event编号已用尽，不能再创建事件!", m_eventWarned);
  if (id != 0 && static_cast<uint32_t>(id) > kIdWarningLimit && !m_eventHighWarned) {
    m_eventHighWarned = true;
    CoreLog("Event数量超过2亿，警戒!");
  }
  return id;
}

int32_t EngineCore::NewEvent() {
  const int32_t id = NewEventId();
  if (id != 0) m_events[id] = EventRecord{};
  return id;
}

// ---------------------------------------------------------------------------------------------
// Requests and commands

void EngineCore::AddCommand(const TimedAction& command) {
  TimedAction entry = command;
  entry.applyId = 0;
  m_pending.push_back(entry);
}

int32_t EngineCore::AddApply(int32_t itemId, const ApplyRecord& record, ApplyStepProc proc,
                             int32_t explicitEvent, uint32_t flags, int32_t holdId, int32_t level) {
  if (static_cast<uint32_t>(explicitEvent) > static_cast<uint32_t>(m_eventCounter)) return 0;
  return AddApplyFields(itemId, record, proc, explicitEvent, flags, holdId, level);
}

int32_t EngineCore::AddApplyFields(int32_t itemId, const ApplyRecord& record, ApplyStepProc proc,
                                   int32_t explicitEvent, uint32_t flags, int32_t holdId,
                                   int32_t level) {
  GraphicItem* item = nullptr;
  if (itemId != 0) {
    item = FindItem(itemId);
    if (!item || !item->IsOnLayer()) return 0;
  }
  const int32_t id = NewApplyId();
  if (id == 0) return 0;
  TimedAction request;
  request.applyId = id;
  request.flags = flags;
  request.record = record;
  request.item = item;
  request.itemId = itemId;
  request.proc = proc;
  request.explicitEvent = explicitEvent;
  request.holdId = holdId;
  request.level = level;
  m_pending.push_back(request);
  return id;
}

void EngineCore::TakePending() {
  // Entries queued while the batch is carried out wait for the next tick.
  std::vector<TimedAction> batch;
  batch.swap(m_pending);
  for (TimedAction& entry : batch) {
    if (entry.applyId == 0) {
      RunCommand(entry);
    } else {
      TakeRequest(entry);
    }
  }
}

void EngineCore::TakeRequest(TimedAction request) {
  TimedAction* previous = nullptr;
  if (request.explicitEvent != 0 && !request.itemGone) {
    for (TimedAction& action : m_active) {
      if (action.applyId != 0 && action.explicitEvent == request.explicitEvent &&
          action.next == 0) {
        previous = &action;
        break;
      }
    }
    if (previous) previous->next = request.applyId;
  }
  request.effectiveEvent = m_currentEvent;
  auto joinCurrentEvent = [&]() {
    if (m_currentEvent == 0) return;
    request.suspended = 1;
    auto it = m_events.find(m_currentEvent);
    if (it != m_events.end()) ++it->second.count;
  };
  if (request.explicitEvent == 0) {
    joinCurrentEvent();
    if (request.holdId != 0) request.suspended = 1;
  } else if (previous) {
    request.suspended = 1;
  } else {
    request.flags |= kApplyHeadsSequence;
    joinCurrentEvent();
    if (request.holdId != 0) request.suspended = 1;
  }
  // A request whose item was deleted while it waited is taken in cancelled: the tick retires it
  // and posts its message.
  if (request.itemGone) request.applyId = 0;
  m_active.push_back(request);
}

void EngineCore::RunCommand(const TimedAction& command) {
  switch (command.flags) {
    case kCmdOpenEvent: {
      const int32_t opened = command.effectiveEvent;
      const int32_t outer = m_currentEvent;
      m_currentEvent = opened;
      if (outer != 0 && outer != opened) {
        NestEvent(outer, opened);
        m_savedEvent = outer;
      }
      break;
    }
    case kCmdNextEvent:
      NextEventCommand();
      break;
    case kCmdCloseEvent:
      CloseEventCommand();
      break;
    case kCmdStartEvent:
      StartEvent(command.effectiveEvent);
      break;
    case kCmdRestartSequence:
      for (TimedAction& action : m_active) {
        if (action.applyId != 0 && action.explicitEvent == command.explicitEvent &&
            (action.flags & kApplyHeadsSequence)) {
          RestartApply(action);
          break;
        }
      }
      break;
    case kCmdResumeItem:
      ResumeItemApplies(command.next);
      break;
    case kCmdCancel:
      if (command.next != 0) {
        CancelApply(command.next, command.level, command.suspended);
      } else {
        StopEventApplies(command.explicitEvent, command.level, command.suspended);
      }
      break;
    case kCmdStopItem:
      StopItemApplies(command.next, command.level, command.suspended);
      break;
    case kCmdSuspendItem:
      SuspendItemApplies(command.next, command.holdId);
      break;
    case kCmdSuspendApply:
      SuspendApply(command.next, command.holdId);
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------------------------------------
// The tick

int32_t EngineCore::Tick() {
  if (m_walking) return 1;  // a handler called back into the tick: the walk goes on
  m_currentTime = ReadClockMs();
  TakePending();
  if (m_active.empty()) return 0;
  m_walking = true;
  for (auto it = m_active.begin(); it != m_active.end();) {
    TimedAction& action = *it;
    bool finished = false;
    if (action.applyId == 0) {
      finished = true;
    } else if (action.suspended) {
      // waits for its Event, its predecessor or a resume
    } else if (!TimerStep(&action.record, m_currentTime)) {
      // not due
    } else if (!action.proc || action.proc(action.item, &action.record, this, m_currentTime) != 0) {
      finished = true;
    }
    if (finished) {
      FinishApply(action, true, true);
      it = m_active.erase(it);
    } else {
      ++it;
    }
    if (m_retireRequested) break;
  }
  m_walking = false;
  if (m_retireRequested) {
    m_retireRequested = false;
    RetireAllApplies();
  }
  return 1;
}

int32_t EngineCore::FrameStep() {
  m_currentTime = ReadClockMs();
  if (static_cast<uint32_t>(m_currentTime - m_lastFrame) < static_cast<uint32_t>(m_actionStep)) {
    return 0;
  }
  m_lastFrame = m_currentTime;
  return 1;
}

void EngineCore::FinishApply(TimedAction& action, bool post, bool deleteItem) {
  EngineMessage message = action.record.message;
  action.record.message = EngineMessage{0, nullptr, 0};
  if (message.type != 0) {
    // The completion message owns its block: when nobody takes it (not posted, or delivered to
    // a control that does not exist or has no owner) it is freed here.
    const int32_t taken = post ? PostMessageRecord(&message, 0) : 0;
    if (!taken) FreeMessageData(message.data);
  }
  if (action.next != 0) {
    ResumeAfter(action.next, action.flags);
  } else if (action.effectiveEvent != 0) {
    EventMemberDone(action.effectiveEvent);
  }
  if (deleteItem && (action.flags & kApplyDeleteItem) && action.item) DeleteItem(action.itemId);
}

void EngineCore::ResumeAfter(int32_t nextId, uint32_t flags) {
  for (TimedAction& action : m_active) {
    if (action.applyId != nextId) continue;
    RestartApply(action);
    if (flags & kApplyHeadsSequence) action.flags |= kApplyHeadsSequence;
    return;
  }
}

void EngineCore::RestartApply(TimedAction& action) {
  action.suspended = 0;
  if (action.record.start == action.record.lastStep) action.record.start = m_currentTime;
  action.record.lastStep = m_currentTime;
}

// ---------------------------------------------------------------------------------------------
// Suspension, resumption and cancellation

int32_t EngineCore::IsItemAnimating(int32_t itemId) const {
  if (itemId == 0) return 0;
  for (const TimedAction& action : m_active) {
    if (action.itemId == itemId) return 1;
  }
  return 0;
}

int32_t EngineCore::SuspendApply(int32_t applyId, int32_t waitId) {
  if (applyId == 0) return 0;
  for (TimedAction& action : m_active) {
    if (action.applyId != applyId) continue;
    action.suspended = 1;
    action.holdId = waitId != 0 ? waitId : applyId;
    return action.holdId;
  }
  return 0;
}

int32_t EngineCore::ResumeApply(int32_t applyId) {
  if (applyId == 0) return 0;
  for (TimedAction& action : m_active) {
    if (action.applyId != applyId) continue;
    RestartApply(action);
    return 1;
  }
  return 0;
}

int32_t EngineCore::SuspendItemApplies(int32_t itemId, int32_t waitId) {
  if (itemId == 0) return 0;
  int32_t changed = 0;
  for (TimedAction& action : m_active) {
    if (action.applyId == 0 || action.itemId != itemId) continue;
    action.suspended = 1;
    action.holdId = waitId != 0 ? waitId : action.applyId;
    ++changed;
  }
  return changed;
}

int32_t EngineCore::ResumeItemApplies(int32_t itemId) {
  if (itemId == 0) return 0;
  int32_t changed = 0;
  for (TimedAction& action : m_active) {
    if (action.applyId == 0 || action.itemId != itemId) continue;
    RestartApply(action);
    ++changed;
  }
  return changed;
}

void EngineCore::Cancel(TimedAction& action, int32_t drop) {
  action.applyId = 0;
  const int32_t low = drop & 0xFF;
  if (low == 0) return;
  if (low == 1) {
    FreeMessageData(action.record.message.data);
    action.record.message.data = nullptr;
  }
  action.record.message.type = 0;
}

void EngineCore::StopItemApplies(int32_t itemId, int32_t level, int32_t drop) {
  if (itemId == 0) return;
  for (TimedAction& action : m_active) {
    if (action.applyId == 0 || action.itemId != itemId) continue;
    if (static_cast<uint32_t>(action.level) > static_cast<uint32_t>(level)) continue;
    Cancel(action, drop);
  }
}

void EngineCore::CancelApply(int32_t applyId, int32_t level, int32_t drop) {
  if (applyId == 0) return;
  for (TimedAction& action : m_active) {
    if (action.applyId != applyId) continue;
    if (static_cast<uint32_t>(action.level) > static_cast<uint32_t>(level)) continue;
    Cancel(action, drop);
    return;
  }
}

void EngineCore::StopEventApplies(int32_t explicitEvent, int32_t level, int32_t drop) {
  if (explicitEvent == 0) return;
  for (TimedAction& action : m_active) {
    if (action.applyId == 0 || action.explicitEvent != explicitEvent) continue;
    if (static_cast<uint32_t>(action.level) > static_cast<uint32_t>(level)) continue;
    Cancel(action, drop);
  }
}

void EngineCore::ForgetItem(GraphicItem* item) {
  for (TimedAction& action : m_active) {
    if (action.item != item) continue;
    action.item = nullptr;
    if (action.applyId != 0) Cancel(action, 0);
  }
  for (TimedAction& request : m_pending) {
    if (request.applyId == 0 || request.item != item) continue;
    request.item = nullptr;
    request.itemGone = 1;
  }
}

int32_t EngineCore::DropCompletionMessages(bool (*carriesForeignData)(const EngineMessage& message)) {
  if (!carriesForeignData) return 0;
  int32_t dropped = 0;
  auto drop = [&](TimedAction& action) {
    if (action.record.message.type == 0 || !carriesForeignData(action.record.message)) return;
    action.record.message = EngineMessage{0, nullptr, 0};
    ++dropped;
  };
  for (TimedAction& action : m_pending) drop(action);
  for (TimedAction& action : m_active) drop(action);
  return dropped;
}

void EngineCore::RetireAllApplies() {
  if (m_walking) {
    // Called from a handler during the tick: the walk stops and the tick retires everything.
    m_retireRequested = true;
    return;
  }
  TakePending();
  while (!m_active.empty()) {
    TimedAction action = m_active.front();
    m_active.pop_front();
    RetireApply(action);
  }
}

// ---------------------------------------------------------------------------------------------
// Events

int32_t EngineCore::SetCurrentEvent(int32_t eventId) {
  const int32_t previous = m_currentEvent;
  m_currentEvent = eventId;
  return previous;
}

int32_t EngineCore::SetSavedEvent(int32_t eventId) {
  const int32_t previous = m_savedEvent;
  m_savedEvent = eventId;
  return previous;
}

int32_t EngineCore::GetEventCount(int32_t eventId) const {
  auto it = m_events.find(eventId);
  return it == m_events.end() ? 0 : it->second.count;
}

int32_t EngineCore::GetEventPredecessor(int32_t eventId) const {
  auto it = m_events.find(eventId);
  return it == m_events.end() ? 0 : it->second.predecessor;
}

int32_t EngineCore::GetEventParent(int32_t eventId) const {
  auto it = m_events.find(eventId);
  return it == m_events.end() ? 0 : it->second.parent;
}

int32_t EngineCore::GetEventSuccessor(int32_t eventId) const {
  auto it = m_events.find(eventId);
  return it == m_events.end() ? 0 : it->second.successor;
}

void EngineCore::NestEvent(int32_t outer, int32_t inner) {
  auto o = m_events.find(outer);
  if (o != m_events.end()) ++o->second.count;
  auto i = m_events.find(inner);
  if (i != m_events.end()) i->second.parent = outer;
}

void EngineCore::ChainEvents(int32_t first, int32_t second) {
  auto f = m_events.find(first);
  if (f != m_events.end()) f->second.successor = second;
  auto s = m_events.find(second);
  if (s != m_events.end()) s->second.predecessor = first;
}

void EngineCore::DropEvent(int32_t eventId) {
  auto it = m_events.find(eventId);
  if (it == m_events.end()) return;
  const EventRecord record = it->second;
  m_events.erase(it);
  if (record.predecessor != 0 && record.successor != 0) {
    ChainEvents(record.predecessor, record.successor);
  }
}

void EngineCore::NextEventCommand() {
  const int32_t chained = NewEvent();
  if (chained == 0) return;
  int32_t previous = m_currentEvent;
  m_currentEvent = chained;
  if (previous == 0) return;
  if (GetEventCount(previous) == 0) {
    const int32_t predecessor = GetEventPredecessor(previous);
    if (predecessor == 0) {
      // Nothing to chain after yet: the open Event stays current; the new one is unused.
      m_currentEvent = previous;
      m_events.erase(chained);
      return;
    }
    DropEvent(previous);
    previous = predecessor;
  }
  ChainEvents(previous, chained);
}

void EngineCore::CloseEventCommand() {
  m_currentEvent = 0;
  const int32_t saved = m_savedEvent;
  if (saved != 0) {
    m_savedEvent = GetEventParent(saved);
    m_currentEvent = saved;
  }
}

void EngineCore::StartEvent(int32_t eventId) {
  // Iterative over the nested Events, so that a malformed nesting cannot recurse without end.
  std::vector<int32_t> todo{eventId};
  std::vector<int32_t> started;
  while (!todo.empty()) {
    const int32_t e = todo.back();
    todo.pop_back();
    if (std::find(started.begin(), started.end(), e) != started.end()) continue;
    started.push_back(e);
    auto it = m_events.find(e);
    if (it == m_events.end()) continue;
    it->second.predecessor = 0;
    // An Event nested in the Event that is open right now starts with its parent.
    if (it->second.parent != 0 && it->second.parent == m_currentEvent) continue;
    for (TimedAction& action : m_active) {
      if (action.effectiveEvent != e) continue;
      if (action.explicitEvent == 0 || (action.flags & kApplyHeadsSequence)) RestartApply(action);
    }
    // Nested Events in id order (pushed in reverse, taken from the back).
    std::vector<int32_t> nested;
    for (const auto& entry : m_events) {
      if (entry.second.parent == e) nested.push_back(entry.first);
    }
    for (auto n = nested.rbegin(); n != nested.rend(); ++n) todo.push_back(*n);
  }
}

void EngineCore::EventMemberDone(int32_t eventId) {
  int32_t e = eventId;
  int32_t guard = 0;
  while (e != 0 && guard++ < 100000) {
    auto it = m_events.find(e);
    if (it == m_events.end()) return;
    if (it->second.count > 0) --it->second.count;
    if (it->second.count > 0) return;
    const int32_t successor = it->second.successor;
    const int32_t parent = it->second.parent;
    m_events.erase(it);
    if (successor != 0) StartEvent(successor);
    e = parent;
  }
}
