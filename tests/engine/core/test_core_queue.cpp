// Messages, deferred commands, Events and the timed-action queue of the engine core.
#include <cstring>

#include "engine/core/apply_steps.h"
#include "tests/engine/core/core_fixture.h"

using namespace coretest;

namespace {

struct Step {
  int32_t tag;
  uint32_t now;
};
std::vector<Step> g_firstSteps;  // tag and time of each action's first step
std::vector<GraphicItem*> g_stepItems;

// Records its first step; finished once `duration` ms have passed since it.
int32_t TaggedStep(GraphicItem* item, ApplyRecord* record, EngineCore* core, uint32_t now) {
  if (record->p[0] == 0) {
    record->p[0] = 1;
    record->p[1] = static_cast<int32_t>(now);
    g_firstSteps.push_back({record->p[2], now});
  }
  g_stepItems.push_back(item);
  if (item) {
    EXPECT_EQ(core->FindItem(item->id), item) << "a step reached a deleted item";
  }
  return now - static_cast<uint32_t>(record->p[1]) >= record->duration ? 1 : 0;
}

class QueueTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    g_firstSteps.clear();
    g_stepItems.clear();
    m_scene = Register("scene");
  }
  // A tagged action of `duration` ms stepped every 10 ms, its message posted to `target`.
  int32_t Queue(int32_t tag, uint32_t duration, int32_t eventId = 0, int32_t itemId = 0,
                int32_t level = 2, int32_t message = 0, void* data = nullptr, int32_t target = 0,
                int32_t holdId = 0) {
    ApplyRecord record = MakeApplyRecord(10, message, data, target);
    record.duration = duration;
    record.p[2] = tag;
    if (eventId != 0) {
      return m_scene->AddApply(itemId, record, TaggedStep, eventId, 0, holdId, level);
    }
    return m_scene->AddApplyFields(itemId, record, TaggedStep, 0, 0, holdId, level);
  }
  // Ticks every 10 ms up to `end`, starting after the last tick (or now, before the first).
  void RunUntil(uint32_t end) {
    for (uint32_t t = m_ticked ? g_now + 10 : g_now; t <= end; t += 10) TickAt(t);
  }
  uint32_t FirstStepOf(int32_t tag) const {
    for (const Step& s : g_firstSteps) {
      if (s.tag == tag) return s.now;
    }
    return 0;
  }
  std::vector<int32_t> DrainTypes() {
    std::vector<int32_t> types;
    for (EngineMessage m = m_core.PopMessage(); m.type != 0; m = m_core.PopMessage()) {
      types.push_back(m.type);
      FreeMessageData(m.data);
    }
    return types;
  }

  RecordingObject* m_scene = nullptr;
};

// ---- messages ----

TEST_F(QueueTest, ImmediateOrQueuedByTargetAndMode) {
  RecordingObject* control = Register("control");
  const int32_t id = control->GetControlId();
  int marker = 0;
  EXPECT_EQ(m_core.PostMessage(0, 0, nullptr, 0), 0);  // type 0 is refused
  EXPECT_EQ(m_core.PostMessage(0, 50, &marker, 0), 1);
  EXPECT_EQ(m_core.PostMessage(id, 51, nullptr, 1), 1);
  EXPECT_EQ(m_core.PostMessage(id, 52, nullptr, 2), 1);
  EXPECT_TRUE(m_journal.messages.empty());
  EXPECT_EQ(m_core.GetMessageCount(), 3);

  EXPECT_EQ(m_core.PostMessage(id, 53, nullptr, 0), 1);
  EngineMessage record{54, nullptr, id};
  EXPECT_EQ(m_core.PostMessageRecord(&record, 2), 1);  // a record with mode 2 is delivered
  record.type = 55;
  EXPECT_EQ(m_core.PostMessageRecord(&record, 1), 1);
  EngineMessage none{0, nullptr, id};
  EXPECT_EQ(m_core.PostMessageRecord(&none, 0), 0);
  EXPECT_EQ(m_core.PostSystemMessage(84, nullptr), 1);
  EXPECT_EQ(m_core.PostSystemMessage(0, nullptr), 0);

  ASSERT_EQ(m_journal.messages.size(), 2u);
  EXPECT_EQ(m_journal.messages[0].type, 53);
  EXPECT_EQ(m_journal.messages[1].type, 54);
  EXPECT_EQ(m_journal.messages[0].receiver, id);

  const EngineMessage first = m_core.PopMessage();
  EXPECT_EQ(first.type, 50);
  EXPECT_EQ(first.data, &marker);
  EXPECT_EQ(first.target, 0);
  EXPECT_EQ(m_core.PopMessage().target, id);
  EXPECT_EQ(DrainTypes(), (std::vector<int32_t>{52, 55, 84}));
  EXPECT_EQ(m_core.PopMessage().type, 0);
}

TEST_F(QueueTest, DataBlockOwnershipOnEveryDeliveryPath) {
  // The address sanitizer checks the other half: every block is freed exactly once.
  RecordingObject* keeps = Register("keeps", 0);
  RecordingObject* frees = Register("frees", 1);
  ControlRecord* ownerless = m_core.NewControlRecord();

  // Handled (nonzero): the engine frees the block.
  EXPECT_EQ(m_core.PostMessage(frees->GetControlId(), 60, NewMessageData(8), 0), 1);
  EngineMessage record{61, NewMessageData(8), frees->GetControlId()};
  EXPECT_EQ(m_core.PostMessageRecord(&record, 0), 1);
  EXPECT_EQ(frees->SendToParent(62, nullptr), 0);  // no parent

  // Kept by the handler (zero): the handler owns it now.
  void* kept = NewMessageData(8);
  EXPECT_EQ(m_core.PostMessage(keeps->GetControlId(), 63, kept, 0), 1);
  ASSERT_EQ(m_journal.messages.back().data, kept);
  FreeMessageData(kept);

  // Nobody handled it: no such control, or a control without owner; the caller keeps it.
  void* mine = NewMessageData(8);
  EXPECT_EQ(m_core.PostMessage(999, 64, mine, 0), 0);
  EXPECT_EQ(m_core.PostMessage(ownerless->controlId, 65, mine, 0), 0);
  EngineMessage toOwnerless{66, mine, ownerless->controlId};
  EXPECT_EQ(m_core.PostMessageRecord(&toOwnerless, 0), 0);
  FreeMessageData(mine);

  // To a parent control: delivered at once.
  m_core.AddChildControl(frees->m_record, keeps->m_record);
  EXPECT_EQ(keeps->SendToParent(67, NewMessageData(4)), 1);
  EXPECT_EQ(m_journal.messages.back().receiver, frees->GetControlId());

  // Queued messages still unread when the core ends are freed with it.
  m_core.PostMessage(0, 68, NewMessageData(8), 0);
}

TEST_F(QueueTest, CompletionMessagesOwnTheirBlocks) {
  RecordingObject* keeps = Register("keeps", 0);
  RecordingObject* frees = Register("frees", 1);
  void* kept = NewMessageData(8);
  Queue(1, 0, 0, 0, 2, 70, NewMessageData(8), frees->GetControlId());
  Queue(2, 0, 0, 0, 2, 71, kept, keeps->GetControlId());
  Queue(3, 0, 0, 0, 2, 72, NewMessageData(8), 999);  // the target is gone: the core frees it
  Queue(4, 0, 0, 0, 2, 73, NewMessageData(8), 0);    // queued for the system object
  RunUntil(1010);
  ASSERT_EQ(m_journal.messages.size(), 2u);
  EXPECT_EQ(m_journal.messages[0].type, 70);
  EXPECT_EQ(m_journal.messages[1].type, 71);
  FreeMessageData(kept);
  EXPECT_EQ(DrainTypes(), (std::vector<int32_t>{73}));
}

// ---- timed actions ----

TEST_F(QueueTest, WaitPostsItsMessageWhenTheTimeHasPassed) {
  m_core.SetActionStep(30);
  EXPECT_EQ(m_scene->ApplyWait(500, 210037, nullptr, 0, 0), 1);
  EXPECT_EQ(m_core.HasWork(), 1);
  uint32_t postedAt = 0;
  for (uint32_t t = 1000; t <= 1700 && postedAt == 0; t += 10) {
    TickAt(t);
    if (m_core.GetMessageCount() > 0) postedAt = t;
  }
  // First step at 1030, then every 30 ms; done at the first step 500 ms after the first one.
  EXPECT_EQ(postedAt, 1540u);
  EXPECT_EQ(DrainTypes(), (std::vector<int32_t>{210037}));
  EXPECT_EQ(m_core.HasWork(), 0);
  EXPECT_EQ(m_core.Tick(), 0);
}

TEST_F(QueueTest, DelayAndDeleteTakeTheStepForIntervalZero) {
  GraphicItem* item = Item();
  EXPECT_EQ(m_scene->ApplyDelete(nullptr, 0, 0, 80, nullptr), 0);
  EXPECT_NE(m_scene->ApplyDelete(item, 0, 0, 80, nullptr), 0);
  EXPECT_NE(m_scene->ApplyDelay(0, 81, nullptr, 0, 0), 0);
  EXPECT_NE(m_scene->ApplyDelay(100, 82, nullptr, 0, 0), 0);
  const int32_t itemId = item->id;
  EXPECT_EQ(m_core.IsItemAnimating(itemId), 0);  // requests only count once taken in
  TickAt(1000);
  EXPECT_EQ(m_core.IsItemAnimating(itemId), 1);
  TickAt(1039);
  EXPECT_NE(m_core.FindItem(itemId), nullptr);
  TickAt(1040);  // the core's step is 40 until the system object sets it
  EXPECT_EQ(m_core.FindItem(itemId), nullptr);
  EXPECT_EQ(DrainTypes(), (std::vector<int32_t>{80, 81}));
  TickAt(1100);
  EXPECT_EQ(DrainTypes(), (std::vector<int32_t>{82}));
}

TEST_F(QueueTest, RequestsAreRefusedForBadItemsAndUnissuedEvents) {
  for (int i = 0; i < 4; ++i) m_core.NewEventId();
  EXPECT_EQ(Queue(1, 0, 5), 0);
  EXPECT_NE(Queue(1, 0, 4), 0);
  EXPECT_EQ(Queue(1, 0, 0, 99), 0);  // no such item
  GraphicItem* loose = m_core.CreateItem(kItemPlain, "", 0, 0, 1, 1, 0.0, 0, 0, 1.0);
  EXPECT_EQ(Queue(1, 0, 0, loose->id), 0);  // on no layer
  EXPECT_EQ(m_core.GetPendingCount(), 1);
}

TEST_F(QueueTest, NewActionsStartAtOnceHoldIdsWait) {
  const int32_t free = Queue(1, 0);
  const int32_t held = Queue(2, 0, 0, 0, 2, 0, nullptr, 0, 7);
  RunUntil(1100);
  EXPECT_EQ(FirstStepOf(1), 1010u);
  EXPECT_EQ(FirstStepOf(2), 0u);
  EXPECT_EQ(m_core.ResumeApply(free), 0);  // finished and gone
  EXPECT_EQ(m_core.ResumeApply(held), 1);
  RunUntil(1200);
  EXPECT_EQ(FirstStepOf(2), 1110u);  // one interval after the resume
}

TEST_F(QueueTest, SuspendAndResume) {
  GraphicItem* item = Item();
  const int32_t a = Queue(1, 1000, 0, item->id);
  const int32_t b = Queue(2, 1000, 0, item->id);
  TickAt(1000);
  EXPECT_EQ(m_core.SuspendApply(a, 0), a);
  EXPECT_EQ(m_core.SuspendApply(b, 42), 42);
  EXPECT_EQ(m_core.SuspendApply(9999, 0), 0);
  RunUntil(1100);
  EXPECT_TRUE(g_firstSteps.empty());
  EXPECT_EQ(m_core.ResumeItemApplies(item->id), 2);
  RunUntil(1150);
  EXPECT_EQ(FirstStepOf(1), 1110u);
  EXPECT_EQ(FirstStepOf(2), 1110u);
  EXPECT_EQ(m_core.SuspendItemApplies(item->id, 0), 2);
  const size_t steps = g_stepItems.size();
  RunUntil(1200);
  EXPECT_EQ(g_stepItems.size(), steps);

  // Through the object: a deferred command, carried out at the next tick.
  ASSERT_EQ(m_core.ResumeItemApplies(item->id), 2);
  EXPECT_EQ(m_scene->SuspendApply(a, 0), 999999);
  EXPECT_EQ(m_core.ActiveActions().front().suspended, 0);
  TickAt(1210);
  EXPECT_EQ(m_core.ActiveActions().front().suspended, 1);
  EXPECT_EQ(m_core.ActiveActions().front().holdId, a);
  EXPECT_EQ(m_core.ActiveActions().back().suspended, 0);
}

struct DropCase {
  int32_t drop;
  bool messagePosted;
  bool engineFreesData;
};

class CancelByLevel : public QueueTest, public ::testing::WithParamInterface<DropCase> {};

TEST_P(CancelByLevel, CancelsUpToTheLevel) {
  const DropCase& c = GetParam();
  GraphicItem* item = Item();
  void* data = NewMessageData(16);
  const int32_t low = Queue(1, 1000, 0, item->id, 2, 600, data);
  Queue(2, 1000, 0, item->id, 6, 601);
  Queue(3, 1000, 0, 0, 2, 602);  // another item's action is not touched
  TickAt(1000);
  EXPECT_EQ(m_scene->StopItemApplies(item->id, 3, c.drop), 999999);
  TickAt(1010);  // the command is carried out, the cancelled action retired on the same walk
  EXPECT_EQ(m_core.IsItemAnimating(item->id), 1);  // the level 6 action still runs
  EXPECT_EQ(m_core.ResumeApply(low), 0);
  const std::vector<int32_t> posted = DrainTypes();  // frees what was posted
  EXPECT_EQ(posted, c.messagePosted ? std::vector<int32_t>{600} : std::vector<int32_t>{});
  if (!c.messagePosted && !c.engineFreesData) FreeMessageData(data);  // still the caller's
  // The level 6 action goes too when the level reaches it.
  m_core.StopItemApplies(item->id, 6, 0);
  TickAt(1020);
  EXPECT_EQ(m_core.IsItemAnimating(item->id), 0);
  EXPECT_EQ(DrainTypes(), (std::vector<int32_t>{601}));
  EXPECT_EQ(m_core.GetActionCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Drops, CancelByLevel,
                         ::testing::Values(DropCase{0, true, false}, DropCase{2, false, false},
                                           DropCase{0x102, false, false},
                                           DropCase{1, false, true}));

TEST_F(QueueTest, CancelApplyAndStopEventApplies) {
  const int32_t seq = m_core.NewEventId();
  const int32_t a = Queue(1, 1000, 0, 0, 6, 700);
  Queue(2, 1000, seq, 0, 2, 701);
  Queue(3, 1000, 0, 0, 2, 702);
  TickAt(1000);
  m_core.CancelApply(a, 5, 0);  // above the level: refused
  m_core.StopEventApplies(seq, 2, 0);
  TickAt(1010);
  EXPECT_EQ(DrainTypes(), (std::vector<int32_t>{701}));
  m_core.CancelApply(a, 6, 0);
  TickAt(1020);
  EXPECT_EQ(DrainTypes(), (std::vector<int32_t>{700}));
}

TEST_F(QueueTest, SameExplicitEventRunsOneAfterAnother) {
  GraphicItem* item = Item();
  const int32_t seq = m_scene->NewEventId();
  Queue(1, 30, seq, item->id, 2, 801);
  Queue(2, 20, seq, 0, 2, 802);
  Queue(3, 0, seq, 0, 2, 803);
  RunUntil(1200);
  EXPECT_EQ(FirstStepOf(1), 1010u);
  EXPECT_EQ(FirstStepOf(2), 1050u);  // 1 finished at 1040
  EXPECT_EQ(FirstStepOf(3), 1080u);  // 2 finished at 1070
  EXPECT_EQ(DrainTypes(), (std::vector<int32_t>{801, 802, 803}));
}

TEST_F(QueueTest, CancellingTheHeadStillPostsAndStartsTheNext) {
  GraphicItem* item = Item();
  const int32_t seq = m_scene->NewEventId();
  Queue(1, 1000, seq, item->id, 2, 801);
  Queue(2, 0, seq, 0, 2, 802);
  TickAt(1000);
  TickAt(1010);
  m_core.StopItemApplies(item->id, 2, 0);
  RunUntil(1100);
  EXPECT_EQ(FirstStepOf(2), 1030u);  // restarted at 1020 when the head was retired
  EXPECT_EQ(DrainTypes(), (std::vector<int32_t>{801, 802}));
}

TEST_F(QueueTest, DeferredCommandsThatNoOperationIssues) {
  GraphicItem* item = Item();
  const int32_t seq = m_core.NewEventId();
  const int32_t a = Queue(1, 1000, 0, item->id);
  const int32_t b = Queue(2, 1000, seq, 0, 2, 702);
  const int32_t c = Queue(3, 1000, 0, 0, 2, 703);
  TickAt(1000);
  auto find = [&](int32_t id) -> const TimedAction* {
    for (const TimedAction& action : m_core.ActiveActions()) {
      if (action.applyId == id) return &action;
    }
    return nullptr;
  };
  auto command = [&](uint32_t kind, int32_t next, int32_t explicitEvent, int32_t level,
                     int32_t drop, int32_t hold) {
    TimedAction entry;
    entry.applyId = 77;  // ignored: a command is an entry with Apply id 0
    entry.flags = kind;
    entry.next = next;
    entry.explicitEvent = explicitEvent;
    entry.level = level;
    entry.suspended = drop;
    entry.holdId = hold;
    m_core.AddCommand(entry);
  };

  command(kCmdSuspendItem, item->id, 0, 0, 0, 0);  // 4096: the item's actions wait for themselves
  TickAt(1010);
  ASSERT_NE(find(a), nullptr);
  EXPECT_EQ(find(a)->suspended, 1);
  EXPECT_EQ(find(a)->holdId, a);
  EXPECT_EQ(FirstStepOf(1), 0u);

  m_core.SuspendApply(b, 0);
  command(kCmdRestartSequence, 0, seq, 0, 0, 0);  // 16: the head of the sequence runs again
  command(kCmdResumeItem, item->id, 0, 0, 0, 0);  // 64: and so do the item's actions
  command(12345, 0, 0, 0, 0, 0);                  // an unknown kind changes nothing
  TickAt(1020);
  EXPECT_EQ(find(b)->suspended, 0);
  EXPECT_EQ(find(a)->suspended, 0);
  TickAt(1030);
  EXPECT_EQ(FirstStepOf(1), 1030u);

  command(kCmdCancel, c, 0, 2, 2, 0);    // 256 by Apply id, dropping the message
  command(kCmdCancel, 0, seq, 1, 0, 0);  // 256 by sequence, below its level: refused
  TickAt(1040);
  EXPECT_EQ(find(c), nullptr);
  EXPECT_NE(find(b), nullptr);
  command(kCmdCancel, 0, seq, 2, 0, 0);
  TickAt(1050);
  EXPECT_EQ(find(b), nullptr);
  EXPECT_EQ(DrainTypes(), (std::vector<int32_t>{702}));
}

// ---- Events ----

TEST_F(QueueTest, ActionsOfAnOpenEventWaitForRunEvent) {
  const int32_t e = m_scene->BeginEvent();
  EXPECT_GT(e, 0);
  Queue(1, 0);
  EXPECT_EQ(m_scene->EndEvent(), 999999);
  RunUntil(1200);
  EXPECT_TRUE(g_firstSteps.empty());
  EXPECT_EQ(m_core.GetEventCount(e), 1);
  m_scene->RunEvent(e);
  RunUntil(1300);
  EXPECT_EQ(FirstStepOf(1), 1220u);
  EXPECT_FALSE(m_core.HasEventRecord(e));
}

TEST_F(QueueTest, ChainOfThreeEventsWithNestedOnes) {
  const int32_t e = m_scene->BeginEvent();
  Queue(1, 20, 0, 0, 2, 901);
  Queue(2, 40, 0, 0, 2, 902);
  m_scene->BeginEvent();  // nested in e: e completes only after it
  Queue(5, 10, 0, 0, 2, 905);
  m_scene->EndEvent();
  EXPECT_EQ(m_scene->NextEvent(), 999999);
  Queue(3, 20, 0, 0, 2, 903);
  m_scene->BeginEvent();  // nested in the second Event, so it starts with it
  Queue(6, 0, 0, 0, 2, 906);
  m_scene->EndEvent();
  m_scene->NextEvent();
  Queue(4, 0, 0, 0, 2, 904);
  m_scene->EndEvent();
  m_scene->RunEvent(e);

  std::vector<std::pair<uint32_t, std::vector<int32_t>>> posted;
  for (uint32_t t = 1000; t <= 1200; t += 10) {
    TickAt(t);
    std::vector<int32_t> types = DrainTypes();
    if (!types.empty()) posted.push_back({t, types});
  }
  EXPECT_EQ(FirstStepOf(1), 1010u);
  EXPECT_EQ(FirstStepOf(2), 1010u);
  EXPECT_EQ(FirstStepOf(5), 1010u);
  EXPECT_EQ(FirstStepOf(3), 1060u);  // the first Event completes at 1050 (2 ends last)
  EXPECT_EQ(FirstStepOf(6), 1060u);
  EXPECT_EQ(FirstStepOf(4), 1090u);  // the second completes at 1080
  const std::vector<std::pair<uint32_t, std::vector<int32_t>>> expected = {
      {1020, {905}}, {1030, {901}}, {1050, {902}}, {1060, {906}}, {1080, {903}}, {1090, {904}}};
  EXPECT_EQ(posted, expected);
  EXPECT_EQ(m_core.GetActionCount(), 0);  // every Event record is gone
  EXPECT_EQ(m_core.GetCurrentEvent(), 0);
  EXPECT_EQ(m_core.GetSavedEvent(), 0);
}

TEST_F(QueueTest, NextEventRightAfterBeginEventChangesNothing) {
  const int32_t e = m_scene->BeginEvent();
  m_scene->NextEvent();
  TickAt(1000);
  EXPECT_EQ(m_core.GetCurrentEvent(), e);
  EXPECT_EQ(m_core.GetEventSuccessor(e), 0);
  EXPECT_EQ(m_core.GetActionCount(), 1);  // only e's record
}

TEST_F(QueueTest, EmptyChainedEventIsDroppedForTheNextOne) {
  const int32_t e = m_scene->BeginEvent();
  Queue(1, 0);
  m_scene->NextEvent();  // s1, chained after e
  m_scene->NextEvent();  // s1 has no member: dropped, s2 chained after e instead
  Queue(2, 0);
  m_scene->EndEvent();
  m_scene->RunEvent(e);
  TickAt(1000);
  const int32_t s2 = m_core.GetEventSuccessor(e);
  EXPECT_EQ(s2, e + 2);
  EXPECT_FALSE(m_core.HasEventRecord(e + 1));
  EXPECT_EQ(m_core.GetEventPredecessor(s2), e);
  RunUntil(1100);
  EXPECT_EQ(FirstStepOf(1), 1010u);
  EXPECT_EQ(FirstStepOf(2), 1020u);
}

TEST_F(QueueTest, EventRecordsWithoutMembers) {
  const int32_t e = m_core.NewEvent();
  EXPECT_TRUE(m_core.HasEventRecord(e));
  m_core.EventMemberDone(e);  // its count is already 0: it completes
  EXPECT_FALSE(m_core.HasEventRecord(e));
  m_core.EventMemberDone(e);  // no record: nothing
  m_core.StartEvent(12345);
  const int32_t bare = m_core.NewEventId();
  EXPECT_FALSE(m_core.HasEventRecord(bare));
  EXPECT_EQ(m_core.GetEventParent(bare), 0);

  // Started while empty, then given a member: complete only when that member has finished.
  const int32_t late = m_core.NewEvent();
  m_core.StartEvent(late);
  EXPECT_TRUE(m_core.HasEventRecord(late));
  m_core.SetCurrentEvent(late);
  const int32_t member = Queue(1, 20);
  TickAt(1000);
  m_core.SetCurrentEvent(0);
  EXPECT_EQ(m_core.GetEventCount(late), 1);
  EXPECT_EQ(m_core.ResumeApply(member), 1);
  TickAt(1010);
  TickAt(1020);
  EXPECT_TRUE(m_core.HasEventRecord(late));
  TickAt(1030);
  EXPECT_FALSE(m_core.HasEventRecord(late));
}

// ---- ids ----

TEST_F(QueueTest, CounterWarningsAreWrittenOnceAndIdsNeverWrap) {
  m_core.SetApplyCounter(1999999999);
  EXPECT_EQ(m_core.NewApplyId(), 2000000000);
  EXPECT_TRUE(m_log.empty());
  EXPECT_EQ(m_core.NewApplyId(), 2000000001);
  EXPECT_EQ(m_core.NewApplyId(), 2000000002);
  ASSERT_EQ(m_log.size(), 1u);
  EXPECT_EQ(m_log[0], "Apply数量超过2亿，警戒!");
  m_core.SetEventCounter(2000000000);
  m_core.NewEventId();
  m_core.NewEvent();
  ASSERT_EQ(m_log.size(), 2u);
  EXPECT_EQ(m_log[1], "Event数量超过2亿，警戒!");

  m_core.SetApplyCounter(INT32_MAX);
  EXPECT_EQ(m_core.NewApplyId(), 0);
  EXPECT_EQ(Queue(1, 0), 0);
  m_core.SetEventCounter(INT32_MAX);
  EXPECT_EQ(m_scene->BeginEvent(), 0);
  EXPECT_EQ(m_core.GetPendingCount(), 0);
  EXPECT_EQ(m_log.size(), 4u);
}

// ---- items deleted under running actions ----

TEST_F(QueueTest, StepsNeverReachADeletedItem) {
  GraphicItem* item = Item();
  const int32_t itemId = item->id;
  Queue(1, 1000, 0, itemId, 9, 1001);  // above the level that item deletion cancels
  TickAt(1000);
  TickAt(1010);
  EXPECT_EQ(g_stepItems.size(), 1u);
  Queue(2, 1000, 0, itemId, 2, 1002);  // still a request when the item goes
  m_core.DeleteItem(itemId);
  EXPECT_EQ(m_core.IsItemAnimating(itemId), 1);  // cancelled, not yet retired
  TickAt(1020);
  TickAt(1030);
  EXPECT_EQ(g_stepItems.size(), 1u);
  EXPECT_EQ(m_core.IsItemAnimating(itemId), 0);
  EXPECT_EQ(DrainTypes(), (std::vector<int32_t>{1001, 1002}));
}

class DeletingHandler : public RecordingObject {
 public:
  DeletingHandler(Journal* journal, EngineCore* core)
      : RecordingObject(journal, "deleter"), m_c(core) {}
  int32_t HandleMessage(EngineMessage* message) override {
    RecordingObject::HandleMessage(message);
    m_c->DeleteItem(victim);
    return 1;
  }
  int32_t victim = 0;

 private:
  EngineCore* m_c;
};

TEST_F(QueueTest, HandlersMayDeleteItemsDuringTheWalk) {
  auto* handler = new DeletingHandler(&m_journal, &m_core);
  m_core.RegisterObject(handler);
  GraphicItem* later = Item();
  handler->victim = later->id;
  Queue(1, 0, 0, 0, 2, 1100, nullptr, handler->GetControlId());
  Queue(2, 1000, 0, later->id, 2, 1101);
  TickAt(1000);
  TickAt(1010);  // 1 ends, its handler deletes the item that 2 works on
  EXPECT_EQ(m_core.FindItem(handler->victim), nullptr);
  TickAt(1020);
  EXPECT_EQ(g_stepItems.size(), 1u);
  EXPECT_EQ(DrainTypes(), (std::vector<int32_t>{1101}));
  EXPECT_EQ(m_core.HasWork(), 0);
}

TEST_F(QueueTest, RetireAllPostsNothingAndFreesBlocks) {
  GraphicItem* item = Item();
  Queue(1, 1000, 0, item->id, 2, 1200, NewMessageData(8));
  TickAt(1000);
  Queue(2, 1000, 0, 0, 2, 1201, NewMessageData(8));  // still pending
  m_core.RetireAllApplies();
  EXPECT_EQ(m_core.HasWork(), 0);
  EXPECT_EQ(m_core.GetMessageCount(), 0);
  EXPECT_NE(m_core.FindItem(item->id), nullptr);
}

TEST_F(QueueTest, MessagesOfForeignDataAreTakenOffBeforeTheRetirement) {
  // Blocks that are not heap blocks of a message (a sprite's own record stands for one here):
  // taken off, active or pending, they are neither posted nor freed.
  static int32_t foreign[2];
  GraphicItem* item = Item();
  Queue(1, 1000, 0, item->id, 2, 1300, &foreign[0]);
  TickAt(1000);
  Queue(2, 1000, 0, 0, 2, 1300, &foreign[1]);   // still pending
  Queue(3, 1000, 0, 0, 2, 1301, NewMessageData(8));  // another kind: freed at the retirement
  EXPECT_EQ(m_core.DropCompletionMessages([](const EngineMessage& m) { return m.type == 1300; }), 2);
  EXPECT_EQ(m_core.DropCompletionMessages(nullptr), 0);
  m_core.RetireAllApplies();
  EXPECT_EQ(m_core.HasWork(), 0);
  EXPECT_EQ(m_core.GetMessageCount(), 0);
}

TEST_F(QueueTest, FrameStepFollowsTheActionStep) {
  m_core.SetActionStep(30);
  g_now = 5;
  EXPECT_EQ(m_core.FrameStep(), 0);  // less than a step since time 0
  g_now = 30;
  EXPECT_EQ(m_core.FrameStep(), 1);
  g_now = 59;
  EXPECT_EQ(m_core.FrameStep(), 0);
  g_now = 60;
  EXPECT_EQ(m_core.FrameStep(), 1);
  EXPECT_EQ(m_core.GetCoreTime(), 60u);
}

TEST(TimerStepRule, DueAfterTheIntervalAcrossTheWrap) {
  ApplyRecord record{};
  record.lastStep = 1000;
  record.interval = 40;
  EXPECT_EQ(TimerStep(&record, 1039), 0);
  EXPECT_EQ(TimerStep(&record, 1040), 1);
  EXPECT_EQ(record.lastStep, 1040u);
  EXPECT_EQ(TimerStep(&record, 1100), 1);
  EXPECT_EQ(record.lastStep, 1100u);  // not 1080: a late step causes no extra ones
  record.lastStep = 0xFFFFFFF0u;
  EXPECT_EQ(TimerStep(&record, 0xFFFFFFFFu), 0);
  EXPECT_EQ(TimerStep(&record, 10), 0);
  EXPECT_EQ(TimerStep(&record, 24), 1);
  record.interval = 0;
  EXPECT_EQ(TimerStep(&record, 24), 1);
}

TEST(ApplyRecords, MadeFromTheCachedClock) {
  EngineClockSource previous = SetEngineClockSource([]() -> uint32_t { return 777; });
  ReadClockMs();
  int block = 0;
  const ApplyRecord record = MakeApplyRecord(25, 5, &block, 3);
  SetEngineClockSource(previous);
  EXPECT_EQ(record.lastStep, 777u);
  EXPECT_EQ(record.start, 777u);
  EXPECT_EQ(record.interval, 25u);
  EXPECT_EQ(record.duration, 0u);
  EXPECT_EQ(record.targetX, -100);
  EXPECT_EQ(record.targetY, -100);
  EXPECT_EQ(record.message.type, 5);
  EXPECT_EQ(record.message.data, &block);
  EXPECT_EQ(record.message.target, 3);
  for (int32_t p : record.p) EXPECT_EQ(p, 0);
}

}  // namespace
