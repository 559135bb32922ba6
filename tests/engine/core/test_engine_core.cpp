// Items, controls, bindings, deletion rules, focus and system objects of the engine core.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/util/paths.h"
#include "tests/engine/core/core_fixture.h"

using namespace coretest;

namespace {

using RegistryTest = CoreTest;

// Items, controls, timed actions and Events are numbered from separate counters, so each of the
// four gets 1 here even though the item was made first.
TEST_F(RegistryTest, IdsStartAtOneAndUnknownKindsUseNoId) {
  // Kind 2 is refused before an id is taken. The picture item made next still gets id 1, which
  // shows that a failed creation leaves no gap.
  EXPECT_EQ(m_core.CreateItem(2, "", 0, 0, 1, 1, 0.0, 0, 0, 1.0), nullptr);
  GraphicItem* item = m_core.CreateItem(kItemPicture, "", 0, 0, 1, 1, 0.0, 0, 0, 1.0);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->id, 1);
  EXPECT_EQ(item->kind, kItemPicture);
  EXPECT_EQ(m_core.NewControlRecord()->controlId, 1);
  EXPECT_EQ(m_core.NewApplyId(), 1);
  EXPECT_EQ(m_core.NewEventId(), 1);
  EXPECT_EQ(m_core.FindItem(1), item);
  EXPECT_EQ(m_core.FindItem(2), nullptr);
  // Ids are never reused after a deletion.
  m_core.DeleteItem(1);
  // Item 1 is gone, yet the counter has moved on, so the new item gets 2. An id kept by a caller
  // can therefore go stale but cannot come to mean another item.
  EXPECT_EQ(Item()->id, 2);
}

// The counter holds the last id given out. Set to INT32_MAX - 1, it has one id left, INT32_MAX;
// after that creation returns null instead of overflowing into negative ids.
TEST_F(RegistryTest, IdCountersStopInsteadOfWrapping) {
  m_core.SetItemCounter(INT32_MAX - 1);
  EXPECT_EQ(Item()->id, INT32_MAX);
  EXPECT_EQ(m_core.CreateItem(kItemPlain, "", 0, 0, 1, 1, 0.0, 0, 0, 1.0), nullptr);
  EXPECT_EQ(m_core.CreateItem(kItemPlain, "", 0, 0, 1, 1, 0.0, 0, 0, 1.0), nullptr);
  m_core.SetControlCounter(INT32_MAX);
  EXPECT_EQ(m_core.NewControlRecord(), nullptr);
  // Item INT32_MAX exists from the step above, so this call fails for want of a control id and not
  // for want of an item. A missing item would have added a third log line.
  EXPECT_EQ(m_core.CreateBoundControl(INT32_MAX, 0), nullptr);
  // One line per exhausted counter, however often it is asked.
  EXPECT_EQ(m_log.size(), 2u);
}

// ---- the deletion matrix ----

enum class Ending { DeleteItem, DeleteControl, Destroy };

// One row of the matrix: how the control is bound, which call ends it, and what must be left
// afterwards. In the rows below the object is deleted exactly when its control record is.
struct DeletionCase {
  // Becomes the suffix of the generated test name, so it must be unique among the rows and hold
  // only letters, digits and underscores.
  const char* name;
  // The binding flags under test. 0x10 makes the item go with its control, 0x80 makes the control
  // go with its item, and 0x90 joins both directions.
  uint32_t flags;
  Ending ending;
  bool itemSurvives;
  bool controlSurvives;
  bool objectDeleted;
};

class DeletionMatrix : public CoreTest, public ::testing::WithParamInterface<DeletionCase> {};

TEST_P(DeletionMatrix, EndsTheRightThings) {
  const DeletionCase& c = GetParam();
  RecordingObject* object = Register("obj");
  GraphicItem* item = Item();
  // Both ids are copied now because the item, the record and the object may all be freed by the
  // call below. After it, survival is checked by looking the ids up, not through the old pointers.
  const int32_t itemId = item->id;
  const int32_t controlId = object->GetControlId();
  ASSERT_EQ(m_core.BindControl(object->m_record, item, c.flags), 1);
  ASSERT_EQ(item->controlId, controlId);
  // The screen keeps its own entry for the item. Comparing counts shows that a deleted item also
  // leaves the screen, exactly one entry fewer, and that a surviving one stays on it.
  const uint32_t entriesBefore = static_cast<uint32_t>(m_screen->EntryCount());

  switch (c.ending) {
    case Ending::DeleteItem:
      EXPECT_EQ(m_core.DeleteItem(itemId), 1);
      break;
    case Ending::DeleteControl:
      EXPECT_EQ(m_core.DeleteControl(controlId), 1);
      break;
    // Destroy starts from the object instead of an id. With flags 0x90 it must end the same three
    // things as DeleteControl: record, item and object.
    case Ending::Destroy:
      object->Destroy();
      break;
  }

  EXPECT_EQ(m_core.FindItem(itemId) != nullptr, c.itemSurvives);
  EXPECT_EQ(m_screen->EntryCount(), c.itemSurvives ? entriesBefore : entriesBefore - 1);
  ControlRecord* record = m_core.FindControl(controlId);
  EXPECT_EQ(record != nullptr, c.controlSurvives);
  EXPECT_EQ(Deleted("obj"), c.objectDeleted);
  if (c.objectDeleted) {
    // The core ran the object's Cleanup right before deleting it.
    ASSERT_EQ(m_journal.events.size(), 2u);
    // The journal holds two entries, cleanup first and the deletion second. An object can thus
    // still use its own members in Cleanup.
    EXPECT_EQ(m_journal.events[0], "cleanup:obj");
    EXPECT_EQ(m_core.GetObjectCount(), 0);
  }
  // A record that outlives its item must not keep a pointer to it. Both the pointer and the id are
  // reset, so later calls see an unbound control.
  if (record) {
    EXPECT_EQ(record->item, nullptr);
    EXPECT_EQ(record->itemId, 0);
  }
  // The item survives only where its control was deleted without flag 0x10. It must then forget
  // the control id and stop taking input, as nothing is left to answer it.
  if (c.itemSurvives) {
    GraphicItem* survivor = m_core.FindItem(itemId);
    EXPECT_EQ(survivor->controlId, 0);
    EXPECT_EQ(survivor->takesInput, 0);
  }
}

// Each row follows from the two bits. With 0x80, deleting the item takes the control along, but
// deleting the control spares the item; with 0x10 it is the other way round. With 0x00 neither end
// reaches the other, though the object still goes with its record.
INSTANTIATE_TEST_SUITE_P(
    Flags, DeletionMatrix,
    ::testing::Values(
        DeletionCase{"Usual_DeleteItem", 0x90, Ending::DeleteItem, false, false, true},
        DeletionCase{"Usual_DeleteControl", 0x90, Ending::DeleteControl, false, false, true},
        DeletionCase{"Usual_Destroy", 0x90, Ending::Destroy, false, false, true},
        DeletionCase{"None_DeleteItem", 0x00, Ending::DeleteItem, false, true, false},
        DeletionCase{"None_DeleteControl", 0x00, Ending::DeleteControl, true, false, true},
        DeletionCase{"ItemOnly_DeleteItem", 0x10, Ending::DeleteItem, false, true, false},
        DeletionCase{"ItemOnly_DeleteControl", 0x10, Ending::DeleteControl, false, false, true},
        DeletionCase{"ControlOnly_DeleteItem", 0x80, Ending::DeleteItem, false, false, true},
        DeletionCase{"ControlOnly_DeleteControl", 0x80, Ending::DeleteControl, true, false, true},
        DeletionCase{"OwnsData_DeleteControl", 0xB0, Ending::DeleteControl, false, false, true}),
    [](const ::testing::TestParamInfo<DeletionCase>& info) { return info.param.name; });

TEST_F(RegistryTest, OwnedDataBlockIsFreedWithTheRecord) {
  // Under the address sanitizer a block that is not freed is a leak and fails the run.
  ControlRecord* record = m_core.NewControlRecord();
  // No item is bound here and the ownership flag is set by hand, so the block's release depends on
  // that flag alone and not on any binding.
  record->data = NewMessageData(64);
  record->flags = kControlOwnsData;
  EXPECT_EQ(m_core.DeleteControl(record->controlId), 1);
  // Unbinding or binding anew ends the binding, not the ownership of the block.
  ControlRecord* rebound = m_core.CreateBoundControl(Item()->id, 0xB0);
  rebound->data = NewMessageData(32);
  // Unbinding clears the two deletion bits and keeps the ownership bit, so 0xB0 shrinks to
  // kControlOwnsData. Clearing all flags would leak the block.
  EXPECT_EQ(m_core.UnbindControl(rebound), 1);
  EXPECT_EQ(rebound->flags, kControlOwnsData);
  // The new flags are merged with the ownership bit already on the record: binding with 0x90 gives
  // 0xB0. A plain assignment would lose the ownership and with it the block.
  m_core.BindControl(rebound, Item(), 0x90);
  EXPECT_EQ(rebound->flags, 0xB0u);
  EXPECT_EQ(m_core.DeleteItem(rebound->itemId), 1);  // 0x80: the record goes with the item
  ControlRecord* kept = m_core.NewControlRecord();
  // A static array was never allocated, so freeing it would be an error the run can detect. It
  // stands for data that a record only refers to.
  static char shared[4];
  kept->data = shared;  // not owned: left alone
  EXPECT_EQ(m_core.DeleteControl(kept->controlId), 1);
}

// Flag 0x10 on the first record would normally take the item along. The second binding has already
// released the first, so deleting the first record finds no item to delete.
TEST_F(RegistryTest, DeletingAControlSparesAnItemBoundElsewhere) {
  RecordingObject* first = Register("first");
  RecordingObject* second = Register("second");
  GraphicItem* item = Item();
  m_core.BindControl(first->m_record, item, 0x10);
  m_core.BindControl(second->m_record, item, 0x90);
  EXPECT_EQ(m_core.DeleteControl(first->GetControlId()), 1);
  EXPECT_NE(m_core.FindItem(item->id), nullptr);
  EXPECT_EQ(item->controlId, second->GetControlId());
  EXPECT_TRUE(Deleted("first"));
  EXPECT_FALSE(Deleted("second"));
}

TEST_F(RegistryTest, LinkedChildrenDieWithTheParentOthersAreDetached) {
  GraphicItem* parent = Item();
  GraphicItem* dying = Item();
  GraphicItem* kept = Item();
  GraphicItem* grandchild = Item();
  // AttachChildItem returns the number of children the parent has afterwards: 1, then 2 for the
  // same parent, and 1 again for another parent. A null child gives 0 and adds nothing.
  EXPECT_EQ(m_core.AttachChildItem(parent, dying, kChildLinkDelete | kChildLinkPosition), 1u);
  EXPECT_EQ(m_core.AttachChildItem(parent, kept, kChildLinkPosition), 2u);
  EXPECT_EQ(m_core.AttachChildItem(dying, grandchild, kChildLinkDelete), 1u);
  EXPECT_EQ(m_core.AttachChildItem(parent, nullptr, 1), 0u);
  // The pointers to the dying items are freed by the deletion below, so their ids are saved first
  // for the lookups.
  const int32_t dyingId = dying->id, keptId = kept->id, grandId = grandchild->id;

  // A child bound to a control of flags 0x90 takes its control and object along.
  RecordingObject* object = Register("child");
  // Deleting a child through its parent must follow the same rules as deleting it directly, so
  // flag 0x80 has to work here as well.
  m_core.BindControl(object->m_record, dying, 0x90);

  EXPECT_EQ(m_core.DeleteItem(parent->id), 1);
  EXPECT_EQ(m_core.FindItem(dyingId), nullptr);
  EXPECT_EQ(m_core.FindItem(grandId), nullptr);
  ASSERT_NE(m_core.FindItem(keptId), nullptr);
  // The child linked by position only loses its parent pointer. Left in place, that pointer would
  // lead to freed memory.
  EXPECT_EQ(kept->parent, nullptr);
  EXPECT_TRUE(Deleted("child"));
  // Of the four items, the parent, the linked child and the grandchild are gone. One item and one
  // screen entry remain.
  EXPECT_EQ(m_core.GetItemCount(), 1);
  EXPECT_EQ(m_screen->EntryCount(), 1u);
}

TEST_F(RegistryTest, DetachFromMissingParentIsLogged) {
  // A parent id that was never given out yields a count of 0 and one log line, which says that the
  // parent does not exist.
  EXPECT_EQ(m_core.DetachChildItem(42, 1), 0u);
  ASSERT_EQ(m_log.size(), 1u);
  EXPECT_EQ(m_log[0], "去除子实体错误，父体不存在");
}

TEST_F(RegistryTest, RebindingWritesBothWarningsAndMovesTheItem) {
  ControlRecord* first = m_core.NewControlRecord();
  ControlRecord* second = m_core.NewControlRecord();
  GraphicItem* item = Item();
  ASSERT_EQ(m_core.BindControl(first, item, 0x90), 1);
  EXPECT_TRUE(m_log.empty());
  ASSERT_EQ(m_core.BindControl(second, item, 0x90), 1);
  ASSERT_EQ(m_log.size(), 2u);
  // The first line reports that the item is already bound to another control, the second that the
  // old binding is being released by force. Their order is part of the check.
  EXPECT_EQ(m_log[0], "控件申请冲突，申请绑定实体已被其他控件绑定!");
  EXPECT_EQ(m_log[1], "强制解除原有绑定，可能造成逻辑错误，care!");
  EXPECT_EQ(first->item, nullptr);
  EXPECT_EQ(first->itemId, 0);
  EXPECT_EQ(first->flags, 0x90u);  // its flags stay
  EXPECT_EQ(second->item, item);
  EXPECT_EQ(item->controlId, second->controlId);

  // Binding the same record again is no conflict; a bound control for the item is one.
  m_log.clear();
  // The conflict test compares the item's control with the one being bound, so repeating a binding
  // is silent and changes nothing.
  EXPECT_EQ(m_core.BindControl(second, item, 0x90), 1);
  EXPECT_TRUE(m_log.empty());
  EXPECT_EQ(second->item, item);
  // Creating a control for a bound item goes through the same conflict handling: two warnings, and
  // the previous record loses the item to the new one.
  ControlRecord* third = m_core.CreateBoundControl(item->id, 0x10);
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(m_log.size(), 2u);
  EXPECT_EQ(second->item, nullptr);
  EXPECT_EQ(item->controlId, third->controlId);
  EXPECT_EQ(third->flags, 0x10u);
}

TEST_F(RegistryTest, BindingAnotherItemReleasesTheFirst) {
  ControlRecord* record = m_core.NewControlRecord();
  GraphicItem* a = Item();
  GraphicItem* b = Item();
  // The event slot is filled before any binding exists, so the input flag on the items below has
  // to be worked out by the binding itself.
  record->SetEventMessage(8, 500, 0, nullptr);
  m_core.BindControl(record, a, 0x90);
  EXPECT_EQ(a->takesInput, 1);
  // Moving the record clears the first item's control id as well as its input flag. Without the
  // former, deleting that item would follow flag 0x80 to a record that now belongs to b.
  m_core.BindControl(record, b, 0x90);
  EXPECT_EQ(a->controlId, 0);
  EXPECT_EQ(a->takesInput, 0);
  EXPECT_EQ(b->takesInput, 1);
  // Deleting the first item no longer touches the record now bound to b.
  m_core.DeleteItem(a->id);
  EXPECT_EQ(record->item, b);
  EXPECT_NE(m_core.FindControl(record->controlId), nullptr);
}

TEST_F(RegistryTest, FailuresAreLoggedAndChangeNothing) {
  GraphicItem* item = Item();
  struct Case {
    int32_t result;
    const char* line;
  };
  // The calls run in list order while the array is being built, each writing one log line, so case
  // i belongs to log line i. Adding or moving a case shifts those after it.
  const Case cases[] = {
      {m_core.BindControl(nullptr, item, 0), "控件绑定失败，控件不存在"},
      {m_core.BindControl(m_core.NewControlRecord(), nullptr, 0), "控件绑定失败，指定实体不能为空"},
      {m_core.CreateBoundControl(99, 0) != nullptr, "控件申请失败，未能获取指定实体"},
      {m_core.UnbindControl(nullptr), "控件解除失败，控件不存在"},
      {m_core.AddChildControlById(99, 1), "控件添加错误：父控件不存在"},
      {m_core.AddChildControlById(1, 99), "控件添加错误：子控件不存在"},
      {m_core.DeleteControl(99), "控件删除错误：目标控件不存在"},
  };
  ASSERT_EQ(m_log.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(cases[i].result, 0) << i;
    EXPECT_EQ(m_log[i], cases[i].line) << i;
  }
  // Only the second case creates a record, and it keeps it although the binding fails. That record
  // has id 1, which is why the child lookup with parent 1 gets past the parent check.
  EXPECT_EQ(m_core.GetControlCount(), 1);
  EXPECT_EQ(m_core.AddChildControl(nullptr, m_core.FindControl(1)), 0);
  ControlRecord* child = m_core.NewControlRecord();
  // Success is reported as 999999 and not as 1, and the link is kept as the parent's id in the
  // child.
  EXPECT_EQ(m_core.AddChildControl(m_core.FindControl(1), child), 999999);
  EXPECT_EQ(child->parentId, 1);
}

TEST_F(RegistryTest, UnbindingAfterTheItemVanished) {
  // Flags 0 let the record outlive its item, so it can still be read and changed after the
  // deletion.
  ControlRecord* record = m_core.CreateBoundControl(Item()->id, 0);
  GraphicItem* item = record->item;
  // The record is unbound when its item is deleted; rebinding it by hand to a stale id fails.
  m_core.DeleteItem(item->id);
  EXPECT_EQ(record->item, nullptr);
  // Only the id is forged and the item pointer stays null. Unbinding looks the item up by id,
  // finds none and fails with a log line.
  record->itemId = 77;
  EXPECT_EQ(m_core.UnbindControl(record), 0);
  EXPECT_EQ(m_log.back(), "控件解除失败，未能获取指定实体");
}

TEST_F(RegistryTest, EventSlotsAndTheInputFlag) {
  ControlRecord* record = m_core.NewControlRecord();
  GraphicItem* item = Item();
  m_core.BindControl(record, item, 0x90);
  EXPECT_EQ(item->takesInput, 0);
  // Event code 30 is out of range. The call returns 0 and does not even create the slot table,
  // which is otherwise made on first use.
  EXPECT_EQ(record->SetEventMessage(30, 5, 0, nullptr), 0);
  EXPECT_EQ(record->slots, nullptr);
  // The return value is the message type the slot held before: 0 for an empty slot here, 500 when
  // the same slot is overwritten with 501 below.
  EXPECT_EQ(record->SetEventMessage(8, 500, 3, nullptr), 0);
  EXPECT_EQ(item->takesInput, 1);
  EXPECT_TRUE(record->IsClickable());
  EXPECT_EQ(record->SetEventMessage(8, 501, 3, nullptr), 500);
  EXPECT_EQ(record->GetEventMessage(8)->type, 501);
  // An empty slot and a code out of range look the same to the caller: both give null.
  EXPECT_EQ(record->GetEventMessage(9), nullptr);
  EXPECT_EQ(record->GetEventMessage(30), nullptr);
  // A command is stored as a message type ten higher than its number, so command 35 reads back as
  // 45.
  EXPECT_EQ(record->SetEventCommand(10, 35, 0, nullptr), 0);
  EXPECT_EQ(record->GetEventMessage(10)->type, 45);

  // Type 0 empties a slot. The input flag stays at 1 although both slots are now empty, because it
  // is not worked out again at this point.
  record->SetEventMessage(8, 0, 0, nullptr);
  record->SetEventMessage(10, 0, 0, nullptr);
  EXPECT_EQ(item->takesInput, 1);  // only a change of code 0 rechecks
  record->SetEventMessage(0, 0, 0, nullptr);
  EXPECT_EQ(item->takesInput, 0);
}

TEST_F(RegistryTest, DisabledRecordsYieldNoEventsAndTellTheirOwner) {
  RecordingObject* object = Register("obj");
  ControlRecord* record = object->m_record;
  record->SetEventMessage(8, 500, 0, nullptr);
  // Disabling hides the slots without clearing them: the same lookup finds the message again once
  // the record is enabled. The owner hears of both changes, type 69 for off and 70 for on.
  EXPECT_EQ(record->SetEnabled(0), 1);
  EXPECT_EQ(record->GetEventMessage(8), nullptr);
  EXPECT_FALSE(record->IsClickable());
  record->SetEnabled(1);
  ASSERT_EQ(m_journal.messages.size(), 2u);
  EXPECT_EQ(m_journal.messages[0].type, 69);
  EXPECT_EQ(m_journal.messages[1].type, 70);
  EXPECT_NE(record->GetEventMessage(8), nullptr);
}

TEST_F(RegistryTest, ObjectsOutsideTheListAreDeletedWithoutCleanup) {
  auto* loose = new RecordingObject(&m_journal, "loose");
  // The object was never added to the core's list. It is still deleted, but the journal shows no
  // cleanup entry before the deletion.
  m_core.RemoveObject(loose);
  ASSERT_EQ(m_journal.events.size(), 1u);
  EXPECT_EQ(m_journal.events[0], "delete:loose");

  auto* listed = new RecordingObject(&m_journal, "listed");
  EXPECT_EQ(m_core.AddObject(listed), listed);
  EXPECT_EQ(m_core.GetObjectCount(), 1);
  listed->SetCore(&m_core);
  listed->Destroy();  // no record: removed from the list with Cleanup
  EXPECT_EQ(m_journal.events[1], "cleanup:listed");
  EXPECT_EQ(m_journal.events[2], "delete:listed");
  EXPECT_EQ(m_core.GetObjectCount(), 0);
}

// Calls back into its own destruction while the core is already ending it. The core must notice
// that the object is on its way out, or it would be deleted twice.
class SelfDestroyingObject : public RecordingObject {
 public:
  using RecordingObject::RecordingObject;
  void Cleanup() override {
    RecordingObject::Cleanup();
    Destroy();  // a cleanup that ends its own control once more
  }
};

TEST_F(RegistryTest, CleanupThatDestroysItselfDeletesOnce) {
  auto* object = new SelfDestroyingObject(&m_journal, "self");
  // The first half goes through a control record with a bound item, the second through the object
  // list alone, because the two ways of ending an object need the same protection.
  m_core.RegisterObject(object);
  m_core.BindControl(object->m_record, Item(), 0x90);
  object->Destroy();
  EXPECT_TRUE(Deleted("self"));
  EXPECT_EQ(m_core.GetControlCount(), 0);
  EXPECT_EQ(m_core.GetItemCount(), 0);

  auto* loose = new SelfDestroyingObject(&m_journal, "loose");
  m_core.AddObject(loose);
  loose->SetCore(&m_core);
  loose->Destroy();
  EXPECT_TRUE(Deleted("loose"));
}

TEST_F(RegistryTest, FocusOnlyOnLayerFour) {
  RecordingObject* a = Register("a");
  RecordingObject* b = Register("b");
  RecordingObject* low = Register("low");
  m_core.BindControl(a->m_record, Item(4), 0x90);
  m_core.BindControl(b->m_record, Item(4), 0x90);
  m_core.BindControl(low->m_record, Item(3), 0x90);

  // Layer 3 cannot take focus and control 999 does not exist. Both requests are dropped without a
  // message, and the focus stays at 0.
  m_core.SetFocusControl(low->GetControlId());
  m_core.SetFocusControl(999);
  EXPECT_TRUE(m_journal.messages.empty());
  EXPECT_EQ(m_core.GetFocusControl(), 0);

  m_core.SetFocusControl(a->GetControlId());
  m_core.SetFocusControl(b->GetControlId());
  m_core.SetFocusControl(b->GetControlId());
  EXPECT_EQ(m_core.GetFocusControl(), b->GetControlId());
  // Taking the focus from b hands it to the control that held it before, so the core keeps an
  // order of focused items and not just one.
  m_core.KillFocusControl(b->GetControlId());
  EXPECT_EQ(m_core.GetFocusControl(), a->GetControlId());

  // Type 15 tells a control that it gained the focus, 16 that it lost it. On a change the loser
  // hears first, so moving from a to b gives a 16 and then b 15.
  const std::vector<std::pair<int32_t, int32_t>> expected = {
      {a->GetControlId(), 15}, {a->GetControlId(), 16}, {b->GetControlId(), 15},
      {b->GetControlId(), 16}, {b->GetControlId(), 15},  // focus again: 16 then 15
      {b->GetControlId(), 16}, {a->GetControlId(), 15},  // kill: the next one gains it
  };
  ASSERT_EQ(m_journal.messages.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(m_journal.messages[i].receiver, expected[i].first) << i;
    EXPECT_EQ(m_journal.messages[i].type, expected[i].second) << i;
  }

  // Deleting a focused item takes it out of the focus order; a layer 2 item leaves it alone.
  const size_t before = m_screen->FocusOrder().size();
  m_core.DeleteItem(Item(2)->id);
  EXPECT_EQ(m_screen->FocusOrder().size(), before);
  // b left the focus order when its focus was killed, so a was the last one in it and no control
  // has the focus now.
  m_core.DeleteItem(a->GetItemId());
  EXPECT_EQ(m_core.GetFocusControl(), 0);
}

TEST_F(RegistryTest, ReplacingTheScreenTakesItemsOffTheOldOne) {
  GraphicItem* item = Item();
  auto* next = new FakeScreen;
  m_core.SetScreen(next);  // the old screen is gone now
  // The fixture's pointer still names the deleted screen and has to be moved before anything reads
  // it again.
  m_screen = next;
  EXPECT_FALSE(item->IsOnLayer());
  // Existing items are not carried over to the new screen. They lose their screen pointer, while
  // items created later are placed on the new one.
  EXPECT_EQ(item->screen, nullptr);
  EXPECT_EQ(m_core.DeleteItem(item->id), 1);  // without touching the old screen
  EXPECT_EQ(Item()->screen, next);
}

TEST_F(RegistryTest, KeyTargetReturnsThePreviousOne) {
  // With no target set yet the previous one is 0. Setting 0 afterwards returns the 5.
  EXPECT_EQ(m_core.SetKeyTarget(5), 0);
  EXPECT_EQ(m_core.SetKeyTarget(0), 5);
}

TEST_F(RegistryTest, CleanupEmptiesEverything) {
  for (int i = 0; i < 3; ++i)
    m_core.BindControl(Register("o" + std::to_string(i))->m_record, Item(), 0x90);
  // This item and the record below are bound to nothing, so Cleanup has to find them by itself and
  // not by following a binding.
  Item();
  m_core.NewControlRecord();
  m_core.Cleanup();
  EXPECT_EQ(m_core.GetControlCount(), 0);
  EXPECT_EQ(m_core.GetItemCount(), 0);
  EXPECT_EQ(m_core.GetObjectCount(), 0);
  EXPECT_EQ(m_screen->EntryCount(), 0u);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(Deleted("o" + std::to_string(i)));
}

TEST(EngineCoreFiles, StaleGameLogIniIsRemovedFromTheProgramFolderOnly) {
  // The folder name already ends in a separator, so the file name is simply appended.
  const std::string besideExe = std::string(GetModuleFolder()) + "GameLog.ini";
  { std::ofstream(besideExe) << "x"; }
  // A file of that name in another current folder is none of the core's business.
  namespace fs = std::filesystem;
  const std::string other = std::string(GetModuleFolder()) + "core_cwd_probe";
  fs::create_directories(other);
  { std::ofstream(other + "/GameLog.ini") << "x"; }
  // The current folder belongs to the whole process. It is put back before the checks, so later
  // tests are not affected and the probe folder is no longer in use when it is removed.
  const fs::path previous = fs::current_path();
  fs::current_path(other);
  { EngineCore core; }
  { EngineCore again; }  // and goes on when there is none
  fs::current_path(previous);
  EXPECT_FALSE(std::ifstream(besideExe).good());
  EXPECT_TRUE(std::ifstream(other + "/GameLog.ini").good());
  fs::remove_all(other);
}

}  // namespace
