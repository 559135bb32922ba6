// A long seeded run of mixed operations on one core: items with children, controls with every
// flag combination, rebinding, deletion in every order, messages on every path, timed actions
// in Events and sequences, cancellation and suspension, with handlers and steps that act on the
// core while it walks. The address sanitizer turns any stale reference or lost block into a
// failure; the checks below hold the registry's invariants after every round.
#include <random>

#include "engine/core/apply_steps.h"
#include "tests/engine/core/core_fixture.h"

using namespace coretest;

namespace {

std::mt19937* g_rng = nullptr;
EngineCore* g_core = nullptr;

int32_t Pick(int32_t counter) {
  if (counter <= 0) return 0;
  return std::uniform_int_distribution<int32_t>(1, counter + 2)(*g_rng);
}

// A step that sometimes deletes an item, cancels something or asks for more work.
int32_t BusyStep(GraphicItem* item, ApplyRecord* record, EngineCore* core, uint32_t now) {
  if (item) {
    EXPECT_EQ(core->FindItem(item->id), item);
  }
  const int32_t roll = std::uniform_int_distribution<int32_t>(0, 19)(*g_rng);
  if (roll == 0) core->DeleteItem(Pick(core->GetItemCount() + 5));
  if (roll == 1) core->StopItemApplies(Pick(core->GetItemCount() + 5), 9, roll & 1);
  if (roll == 2) {
    core->AddApplyFields(0, MakeApplyRecord(0, 7, NewMessageData(4), 0), ReturnOne, 0, 0, 0, 2);
  }
  if (roll == 3) core->SuspendApply(Pick(core->GetApplyCounter()), 0);
  if (roll == 4) core->ResumeApply(Pick(core->GetApplyCounter()));
  return ++record->p[0] > 3 ? 1 : 0;
}

class BusyObject : public EngineObject {
 public:
  int32_t HandleMessage(EngineMessage* message) override {
    const int32_t roll = std::uniform_int_distribution<int32_t>(0, 9)(*g_rng);
    if (roll == 0 && m_core) m_core->DeleteItem(Pick(m_core->GetItemCount() + 5));
    if (roll == 1 && m_core) m_core->PostMessage(0, 9, NewMessageData(2), 0);
    if (roll == 2 && m_core) m_core->DeleteControl(Pick(m_core->GetControlCount() + 5));
    if (roll == 3) {
      // Keeps the block: it is the handler's now.
      FreeMessageData(message->data);
      return 0;
    }
    return 1;
  }
  void Cleanup() override {
    if (m_core && std::uniform_int_distribution<int32_t>(0, 3)(*g_rng) == 0) {
      m_core->DeleteItem(Pick(m_core->GetItemCount() + 5));
    }
  }
};

void CheckInvariants(EngineCore& core, int32_t itemCounter, int32_t controlCounter) {
  for (int32_t id = 1; id <= controlCounter; ++id) {
    ControlRecord* record = core.FindControl(id);
    if (!record) continue;
    EXPECT_EQ(record->controlId, id);
    if (record->item) {
      // A bound record and its item point to each other.
      EXPECT_EQ(core.FindItem(record->itemId), record->item);
      EXPECT_EQ(record->item->controlId, id);
    }
    if (record->owner) {
      EXPECT_EQ(record->owner->m_record, record);
    }
  }
  for (int32_t id = 1; id <= itemCounter; ++id) {
    GraphicItem* item = core.FindItem(id);
    if (!item) continue;
    for (uint32_t i = 0; i < item->childCount; ++i) {
      EXPECT_EQ(core.FindItem(item->children[i].childId), item->children[i].child);
      EXPECT_EQ(item->children[i].child->parent, item);
    }
    if (item->parent) {
      EXPECT_EQ(core.FindItem(item->parent->id), item->parent);
    }
  }
  for (const TimedAction& action : core.ActiveActions()) {
    if (action.item) {
      EXPECT_EQ(core.FindItem(action.itemId), action.item);
    }
  }
}

class CoreStress : public CoreTest, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(CoreStress, RandomOperationsKeepTheRegistrySound) {
  std::mt19937 rng(GetParam());
  g_rng = &rng;
  g_core = &m_core;
  auto roll = [&](int32_t n) { return std::uniform_int_distribution<int32_t>(0, n - 1)(rng); };
  int32_t items = 0, controls = 0;
  // The scene is the test's own object (not registered, so no random deletion reaches it).
  EngineObject sceneObject;
  sceneObject.SetCore(&m_core);
  EngineObject* scene = &sceneObject;
  static const uint32_t kFlags[] = {0, 0x10, 0x20, 0x80, 0x90, 0xB0};

  for (int round = 0; round < 400; ++round) {
    for (int op = 0; op < 20; ++op) {
      switch (roll(16)) {
        case 0:
        case 1: {
          GraphicItem* item = Item(roll(5));
          items = item->id;
          break;
        }
        case 2: {
          GraphicItem* parent = m_core.FindItem(Pick(items));
          GraphicItem* child = m_core.FindItem(Pick(items));
          m_core.AttachChildItem(parent, child, roll(2) ? kChildLinkDelete : kChildLinkPosition);
          break;
        }
        case 3: {
          auto* object = new BusyObject;
          m_core.RegisterObject(object);
          controls = object->GetControlId();
          GraphicItem* item = m_core.FindItem(Pick(items));
          if (item) m_core.BindControl(object->m_record, item, kFlags[roll(6)]);
          if (roll(2)) object->m_record->SetEventMessage(roll(31), 8, 0, nullptr);
          break;
        }
        case 4: {
          ControlRecord* record = m_core.CreateBoundControl(Pick(items), kFlags[roll(6)]);
          if (record) {
            controls = record->controlId;
            if (record->flags & kControlOwnsData) record->data = NewMessageData(3);
          }
          break;
        }
        case 5:
          m_core.DeleteItem(Pick(items));
          break;
        case 6:
          m_core.DeleteControl(Pick(controls));
          break;
        case 7: {
          ControlRecord* record = m_core.FindControl(Pick(controls));
          if (record && record->owner && record->owner != scene) {
            static_cast<EngineObject*>(record->owner)->Destroy();
          }
          break;
        }
        case 8:
          m_core.UnbindControl(m_core.FindControl(Pick(controls)));
          break;
        case 9: {
          void* data = NewMessageData(5);
          if (!m_core.PostMessage(Pick(controls), 11, data, roll(3))) FreeMessageData(data);
          break;
        }
        case 10: {
          GraphicItem* item = m_core.FindItem(Pick(items));
          const int32_t itemId = item && item->IsOnLayer() ? item->id : 0;
          void* data = NewMessageData(6);
          const int32_t target = roll(2) ? Pick(controls) : 0;
          const int32_t eventId = roll(3) == 0 ? Pick(m_core.GetEventCounter()) : 0;
          int32_t id =
              m_core.AddApply(itemId, MakeApplyRecord(roll(3) * 10, 12, data, target), BusyStep,
                              eventId, roll(4) == 0 ? 1 : 0, roll(8) == 0 ? 5 : 0, roll(10));
          if (id == 0) FreeMessageData(data);
          break;
        }
        case 11: {
          const int32_t e = scene->BeginEvent();
          (void)e;
          if (roll(2)) scene->NextEvent();
          break;
        }
        case 12:
          scene->EndEvent();
          if (roll(2)) scene->RunEvent(Pick(m_core.GetEventCounter()));
          break;
        case 13:
          // Drop 0 keeps the message, 1 frees its block (drop 2 would leave it to the caller).
          scene->StopItemApplies(Pick(items), roll(10), roll(2));
          break;
        case 14:
          m_core.SetFocusControl(Pick(controls));
          if (roll(2)) m_core.KillFocusControl(Pick(controls));
          break;
        case 15:
          scene->SuspendApply(Pick(m_core.GetApplyCounter()), roll(2) ? 0 : 3);
          m_core.ResumeItemApplies(Pick(items));
          break;
      }
    }
    TickAt(g_now + 10);
    // Drained as the system object does: targeted messages delivered, the rest handled here.
    for (EngineMessage m = m_core.PopMessage(); m.type != 0; m = m_core.PopMessage()) {
      if (m.target == 0 || !m_core.PostMessageRecord(&m, 0)) FreeMessageData(m.data);
    }
    CheckInvariants(m_core, items, controls);
  }
  m_core.Cleanup();
  EXPECT_EQ(m_core.GetItemCount(), 0);
  EXPECT_EQ(m_core.GetControlCount(), 0);
  g_rng = nullptr;
  g_core = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Seeds, CoreStress, ::testing::Values(1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u));

}  // namespace
