// Engine core: construction and shut-down, the item map, control records and bindings, focus
// and the list of system objects.
#include "engine/core/engine_core.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/core/core_log.h"
#include "engine/core/engine_object.h"
#include "engine/render/item_kinds.h"
#include "engine/util/paths.h"

EngineCore::EngineCore() {
  m_screen.reset(NewEngineScreen());
  // A stale GameLog.ini of an earlier run is removed from the program's folder (never from
  // whatever folder happens to be current: without a known program folder nothing is removed).
  const std::string folder = GetModuleFolder();
  if (!folder.empty()) std::remove((folder + "GameLog.ini").c_str());
}

EngineCore::~EngineCore() {
  // Whatever Cleanup did not reach: controls with their objects, objects, items; then the
  // actions, Events and messages left over, whose message blocks are freed with them.
  DeleteAllControls();
  while (!m_objects.empty()) RemoveObject(m_objects.front());
  ReleaseAllItems();
  for (TimedAction& request : m_pending) {
    if (request.applyId != 0 && request.record.message.type != 0) {
      FreeMessageData(request.record.message.data);
    }
  }
  m_pending.clear();
  for (TimedAction& action : m_active) {
    if (action.record.message.type != 0) FreeMessageData(action.record.message.data);
  }
  m_active.clear();
  m_events.clear();
  for (EngineMessage& message : m_messages) FreeMessageData(message.data);
  m_messages.clear();
  if (m_screen) m_screen->ReleaseGdi();
  m_screen.reset();
  m_sound.CloseMusic();
  m_sound.DisableBass();
}

void EngineCore::Cleanup() {
  // Timed actions are retired while their items still exist, and controls go before items because
  // deleting a control still touches its bound item.
  RetireAllApplies();
  DeleteAllControls();
  ReleaseAllItems();
}

void EngineCore::ReleaseAllItems() {
  // The map stays unchanged during the walk and is cleared once at the end. Child links and bound
  // controls are not followed here; Cleanup and the destructor delete the controls first.
  for (auto& entry : m_items) {
    ForgetItem(entry.second.get());
    entry.second->Release();
  }
  m_items.clear();
}

void EngineCore::SetScreen(ScreenLink* screen) {
  // Setting the current screen again must do nothing, or the reset at the end would delete the
  // screen still in use. Otherwise the core takes ownership of the new screen.
  if (m_screen.get() == screen) return;
  if (m_screen) {
    // Items on the old screen's layers leave them first: they must not keep its address.
    for (auto& entry : m_items) {
      GraphicItem* item = entry.second.get();
      if (item->screen != m_screen.get()) continue;
      item->RemoveFromLayer();
      item->screen = nullptr;
    }
    m_screen->ReleaseGdi();
  }
  m_screen.reset(screen);
}

int32_t EngineCore::DrawScreen(void* dc) {
  if (!m_screen) return -1;
  return m_screen->Render(m_currentTime, dc);
}

// Advances the counter and returns the new value, so a counter at 7 gives id 8. Numbers are not
// reused after a deletion, and 0 means that none is left; the warning is logged once per counter.
int32_t EngineCore::NextId(int32_t& counter, const char* warning, bool& warned) {
  if (counter == INT32_MAX) {
    // Every id has been given out; handing out another would wrap into used ones.
    if (!warned) {
      CoreLog(warning);
      warned = true;
    }
    return 0;
  }
  return ++counter;
}

// ---------------------------------------------------------------------------------------------
// Items

GraphicItem* EngineCore::CreateItem(uint32_t kind, const char* name, int32_t x, int32_t y,
                                    int32_t width, int32_t height, double angle, int32_t z,
                                    int32_t visible, double alpha) {
  // An unknown kind is refused before an id is drawn, so it uses up no number.
  if (!IsKnownItemKind(kind)) return nullptr;
  const int32_t id = NextId(m_itemCounter, "实体编号已用尽，不能再创建实体!", m_itemWarned);
  if (id == 0) return nullptr;
  std::unique_ptr<GraphicItem> item(NewItemOfKind(kind));
  if (!item) return nullptr;
  item->Init(name, x, y, width, height, angle, z, visible, alpha);
  item->id = id;
  // Taken before the move empties the unique_ptr. The map owns the item, and the caller gets a
  // borrowed pointer that is valid until the item is deleted.
  GraphicItem* stored = item.get();
  m_items.emplace(id, std::move(item));
  return stored;
}

GraphicItem* EngineCore::FindItem(int32_t itemId) {
  auto it = m_items.find(itemId);
  return it == m_items.end() ? nullptr : it->second.get();
}

bool EngineCore::IsReleasing(int32_t itemId) const {
  return std::find(m_releasing.begin(), m_releasing.end(), itemId) != m_releasing.end();
}

int32_t EngineCore::DeleteItem(int32_t itemId) {
  // The actions are stopped before the lookup, so the pointer is fetched only after whatever
  // stopping them causes.
  StopItemApplies(itemId, 7, 0);
  GraphicItem* item = FindItem(itemId);
  if (!item || IsReleasing(itemId)) return 0;
  // Done while the item still has its layer handle, which is what the screen's focus is keyed by.
  if (item->layerIndex == 4 && m_screen) m_screen->RemoveFocus(item->layerHandle);
  ReleaseItem(item);
  return 1;
}

// Takes an item apart in a fixed order: children, control, then the item itself. Deleting a child
// comes back here through DeleteItem, and the ids in m_releasing keep an item that is already
// being released from being entered twice, for instance when its control deletes it in turn.
void EngineCore::ReleaseItem(GraphicItem* item) {
  if (!item) return;
  const int32_t id = item->id;
  if (IsReleasing(id)) return;
  m_releasing.push_back(id);

  while (item->childCount > 0) {
    // Copied, because deleting or detaching the child changes the array this entry stands in.
    const ChildLink link = item->children[0];
    const uint32_t before = item->childCount;
    if (link.flags & kChildLinkDelete) DeleteItem(link.childId);
    // A child that could not be deleted (gone already, or being deleted further up) is
    // detached, so that the loop always ends.
    if (item->childCount == before) item->DetachChild(link.childId);
  }

  if (item->controlId != 0) {
    ControlRecord* record = FindControl(item->controlId);
    // The control may have moved on to another item; then it is left alone and only this item's
    // control id is cleared.
    if (record && record->itemId == id) {
      if (record->flags & kControlDiesWithItem) {
        DeleteControlRecord(record);
      } else {
        UnbindControl(record);
      }
    }
    item->controlId = 0;
  }

  ForgetItem(item);
  item->Release();
  m_releasing.erase(std::find(m_releasing.begin(), m_releasing.end(), id));
  // This destroys the item, which is why its id was copied at the start.
  m_items.erase(id);
}

uint32_t EngineCore::AttachChildItem(GraphicItem* parent, GraphicItem* child, uint32_t linkFlags) {
  if (!parent || !child) return 0;
  return parent->AttachChild(child, linkFlags);
}

uint32_t EngineCore::DetachChildItem(int32_t parentId, int32_t childId) {
  GraphicItem* parent = FindItem(parentId);
  if (!parent) {
    CoreLog("去除子实体错误，父体不存在");
    return 0;
  }
  return parent->DetachChild(childId);
}

// ---------------------------------------------------------------------------------------------
// Controls

ControlRecord* EngineCore::NewControlRecord() {
  const int32_t id = NextId(m_controlCounter, "控件编号已用尽，不能再创建控件!", m_controlWarned);
  if (id == 0) return nullptr;
  ControlRecord& record = m_controls[id];
  record.controlId = id;
  return &record;
}

ControlRecord* EngineCore::FindControl(int32_t controlId) {
  auto it = m_controls.find(controlId);
  return it == m_controls.end() ? nullptr : &it->second;
}

// Keeps the binding one to one: the record holds the item's id and address, and the item holds the
// control's id. Both sides change together, and any earlier partner of either side is released
// first.
int32_t EngineCore::BindControl(ControlRecord* record, GraphicItem* item, uint32_t flags) {
  if (!record) {
    CoreLog("控件绑定失败，控件不存在");
    return 0;
  }
  if (!item) {
    CoreLog("控件绑定失败，指定实体不能为空");
    return 0;
  }
  // The record's previous item, when it is another one, is no longer bound to it.
  if (record->item && record->item != item && record->item->controlId == record->controlId) {
    record->item->controlId = 0;
    record->item->SetInputFlag(0);
  }
  record->itemId = item->id;
  record->item = item;
  if (item->controlId != 0 && item->controlId != record->controlId) {
    ControlRecord* other = FindControl(item->controlId);
    if (other) {
      CoreLog("控件申请冲突，申请绑定实体已被其他控件绑定!");
      CoreLog("强制解除原有绑定，可能造成逻辑错误，care!");
      // The other control loses only its item; its record, owner and event messages remain.
      other->itemId = 0;
      other->item = nullptr;
    }
  }
  item->controlId = record->controlId;
  // Messages bound before there was an item could not set its input flag, so that is made up for
  // here. ImageButton needs this order, since OnCreate runs before Setup binds the picture.
  if (!item->takesInput && record->HasEventMessages()) item->SetInputFlag(1);
  // A data block the record already owns stays owned.
  record->flags = flags | (record->flags & kControlOwnsData);
  return 1;
}

ControlRecord* EngineCore::CreateBoundControl(int32_t itemId, uint32_t flags) {
  GraphicItem* item = FindItem(itemId);
  if (!item) {
    CoreLog("控件申请失败，未能获取指定实体");
    return nullptr;
  }
  // The id is drawn before an existing binding is broken, so running out of numbers leaves the
  // item with its old control.
  const int32_t id = NextId(m_controlCounter, "控件编号已用尽，不能再创建控件!", m_controlWarned);
  if (id == 0) return nullptr;
  if (item->controlId != 0) {
    ControlRecord* other = FindControl(item->controlId);
    if (other) {
      CoreLog("控件申请冲突，申请绑定实体已被其他控件绑定!");
      CoreLog("强制解除原有绑定，可能造成逻辑错误，care!");
      other->itemId = 0;
      other->item = nullptr;
    }
  }
  ControlRecord& record = m_controls[id];
  record.controlId = id;
  record.itemId = itemId;
  record.item = item;
  // The new record has neither owner nor event messages yet: Deliver returns 0 and the item's
  // input flag is not touched.
  record.flags = flags;
  item->controlId = id;
  return &record;
}

int32_t EngineCore::UnbindControl(ControlRecord* record) {
  if (!record) {
    CoreLog("控件解除失败，控件不存在");
    return 0;
  }
  if (record->itemId != 0) {
    // Looked up by id instead of through record->item, whose address may belong to an item that is
    // gone.
    GraphicItem* item = FindItem(record->itemId);
    if (!item) {
      CoreLog("控件解除失败，未能获取指定实体");
      record->item = nullptr;
      return 0;
    }
    // Another control may have taken the item over; its binding and input flag must then stay.
    if (item->controlId == record->controlId) {
      item->controlId = 0;
      item->SetInputFlag(0);
    }
  }
  record->itemId = 0;
  record->item = nullptr;
  // The binding flags go; ownership of the data block is no part of the binding and stays, or
  // the block would never be freed.
  record->flags &= kControlOwnsData;
  return 1;
}

int32_t EngineCore::DeleteControl(int32_t controlId) {
  ControlRecord* record = FindControl(controlId);
  if (!record) {
    CoreLog("控件删除错误：目标控件不存在");
    return 0;
  }
  // The item is deleted only when the link holds in both directions, so an item that now belongs
  // to another control survives.
  if ((record->flags & kControlDeletesItem) && record->itemId != 0) {
    GraphicItem* item = FindItem(record->itemId);
    if (item && item == record->item && item->controlId == controlId) DeleteItem(item->id);
  }
  // Looked up again because deleting the item may already have deleted this record: with
  // kControlDiesWithItem also set, ReleaseItem calls DeleteControlRecord, and the old pointer
  // would dangle.
  record = FindControl(controlId);
  if (record) DeleteControlRecord(record);
  return 1;
}

int32_t EngineCore::DeleteControlRecord(ControlRecord* record) {
  if (!record) return 0;
  // Kept in a local because removing the owner runs its Cleanup and destructor, and the record is
  // erased by key only afterwards.
  const int32_t id = record->controlId;
  if (record->item) {
    if (record->item->controlId == id) {
      record->item->SetInputFlag(0);
      record->item->controlId = 0;
    }
    record->item = nullptr;
    record->itemId = 0;
  }
  EngineRoot* owner = record->owner;
  if (owner) {
    // The links between record and owner are cut on both sides before the owner is destroyed, so
    // neither its Cleanup nor its destructor reaches this record through m_record.
    record->owner = nullptr;
    if (owner->m_record == record) owner->m_record = nullptr;
    RemoveObject(owner);
  }
  m_controls.erase(id);
  return 1;
}

void EngineCore::DeleteAllControls() {
  while (!m_controls.empty()) {
    const int32_t id = m_controls.begin()->first;
    DeleteControl(id);
    // DeleteControl always erases the record; this only guards against a record whose stored
    // id differs from its key.
    if (!m_controls.empty() && m_controls.begin()->first == id) m_controls.erase(id);
  }
}

int32_t EngineCore::AddChildControl(ControlRecord* parent, ControlRecord* child) {
  if (!parent || !child) return 0;
  return AddChildControlById(parent->controlId, child->controlId);
}

int32_t EngineCore::AddChildControlById(int32_t parentId, int32_t childId) {
  if (!FindControl(parentId)) {
    CoreLog("控件添加错误：父控件不存在");
    return 0;
  }
  ControlRecord* child = FindControl(childId);
  if (!child) {
    CoreLog("控件添加错误：子控件不存在");
    return 0;
  }
  // The link is stored in the child alone, so a second call with another parent simply replaces
  // the first.
  child->parentId = parentId;
  return 999999;
}

// ---------------------------------------------------------------------------------------------
// Focus and keyboard

void EngineCore::SetFocusControl(int32_t controlId) {
  ControlRecord* record = FindControl(controlId);
  if (!record || !m_screen) return;
  GraphicItem* item = FindItem(record->itemId);
  if (!item || item->layerIndex != 4) return;
  // Copied now, because the handler of message 16 may delete the item before the focus is set.
  const uint32_t handle = item->layerHandle;
  const int32_t current = GetFocusControl();
  if (current != 0) PostMessage(current, 16, nullptr, 0);
  m_screen->SetFocus(handle);
  record = FindControl(controlId);  // the handler of 16 may have changed the map
  if (record) record->Deliver(15, nullptr);
}

void EngineCore::KillFocusControl(int32_t controlId) {
  ControlRecord* record = FindControl(controlId);
  if (!record || !m_screen) return;
  GraphicItem* item = FindItem(record->itemId);
  if (!item || item->layerIndex != 4) return;
  m_screen->RemoveFocus(item->layerHandle);
  record->Deliver(16, nullptr);
  // Once the focus is removed, the screen may name another item as focused; its control, if it has
  // one, is told with message 15.
  const int32_t next = GetFocusControl();
  if (next != 0) {
    ControlRecord* focus = FindControl(next);
    if (focus) focus->Deliver(15, nullptr);
  }
}

// Translates the screen's focused item into its control id; 0 when there is no screen, no such
// item or no control bound to it.
int32_t EngineCore::GetFocusControl() {
  if (!m_screen) return 0;
  GraphicItem* item = FindItem(m_screen->GetFocusItem());
  return item ? item->controlId : 0;
}

// Returns the previous target so that the caller can put it back later.
int32_t EngineCore::SetKeyTarget(int32_t controlId) {
  const int32_t previous = m_keyTarget;
  m_keyTarget = controlId;
  return previous;
}

// ---------------------------------------------------------------------------------------------
// System objects

EngineRoot* EngineCore::AddObject(EngineRoot* object) {
  if (object) m_objects.push_back(object);
  return object;
}

bool EngineCore::HasObject(const EngineRoot* object) const {
  return object && std::find(m_objects.begin(), m_objects.end(), object) != m_objects.end();
}

// Unlists the object, cuts it off from its record, runs Cleanup and deletes it. An object that was
// not listed is deleted as well, but without Cleanup, so callers must not use the pointer
// afterwards.
void EngineCore::RemoveObject(EngineRoot* object) {
  if (!object) return;
  // An object already being removed (its Cleanup destroying itself) is left to that removal.
  if (std::find(m_removing.begin(), m_removing.end(), object) != m_removing.end()) return;
  auto it = std::find(m_objects.begin(), m_objects.end(), object);
  const bool listed = it != m_objects.end();
  if (listed) m_objects.erase(it);
  m_removing.push_back(object);
  // Cut before Cleanup runs, so messages delivered to the control during the removal find no owner
  // and return 0.
  if (object->m_record && object->m_record->owner == object) object->m_record->owner = nullptr;
  if (listed) object->Cleanup();
  m_removing.erase(std::find(m_removing.begin(), m_removing.end(), object));
  delete object;
}

// Takes ownership of the object at once: if no control id is left, the object is deleted and null
// returned, so the caller must go on with the result and not with its own pointer.
EngineRoot* EngineCore::RegisterObject(EngineRoot* object) {
  if (!object) return nullptr;
  ControlRecord* record = NewControlRecord();
  if (!record) {
    delete object;
    return nullptr;
  }
  AddObject(object);
  object->SetCore(this);
  object->m_record = record;
  record->owner = object;
  // Comes last because OnCreate may already use the core and the record; ImageButton binds its
  // event messages there.
  object->OnCreate();
  return object;
}

EngineRoot* EngineCore::GetInputManagerObject() {
  // Resolved by id on each call, so an input manager whose control has been deleted gives null
  // instead of a stale pointer.
  ControlRecord* record = FindControl(m_inputManagerControl);
  return record ? record->owner : nullptr;
}
