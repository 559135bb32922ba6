// The input manager's synthesis of control events from raw input, as a table of input scripts
// and the events each must raise, then the hover recheck of the control operations.
#include "tests/engine/input/input_fixture.h"

#include <climits>

using inputtest::InputTest;
using inputtest::Probe;

namespace {

// Two controls on layer 4: A around (100, 100), B around (300, 100), 40 x 40 each.
struct Case {
  const char* name;
  // The codes each control binds. An empty bCodes means B isn't created at all, while A exists in
  // every case.
  std::set<int32_t> aCodes;
  std::set<int32_t> bCodes;
  const char* script;
  // Only these codes are compared. Other events may be raised without failing the case, so a code
  // that must stay silent has to be listed here.
  std::set<int32_t> watch;
  const char* expected;
};

// Code 9 is not in the set, and that is why the second press of a double click reaches such a
// control as another 4.
const std::set<int32_t> kButton = {2, 3, 4, 5, 8};  // what the standard buttons listen to

// In the expected text each entry is the hearer and the code, S being the scene. In "click", A
// gets 2 as the pointer enters, the press gives S4 then A4, and the release gives the scene both 5
// and 8 before A gets its 5 and 8. The order is part of the check. One hover tick stands for 100
// ms, so t3 keeps two presses close enough for a double click and t6 does not.
const Case kCases[] = {
    {"click", kButton, {}, "m 100 100 ld lu", {2, 4, 5, 8}, "A2 S4 A4 S5 S8 A5 A8"},
    {"press moved within the item still clicks",
     kButton,
     {},
     "m 100 100 ld m 105 100 lu",
     {4, 5, 8},
     "S4 A4 S5 S8 A5 A8"},
    {"double click reaches a control that binds it",
     {2, 3, 4, 5, 8, 9},
     {},
     "m 100 100 ld lu t3 ld lu",
     {4, 5, 8, 9},
     "S4 A4 S5 S8 A5 A8 S9 A9 S5 S8"},
    {"double click on a standard button is a second press",
     kButton,
     {},
     "m 100 100 ld lu t3 ld lu",
     {4, 5, 8, 9},
     "S4 A4 S5 S8 A5 A8 S9 A4 S5 S8 A5 A8"},
    {"presses 600 ms apart are two clicks",
     {2, 3, 4, 5, 8, 9},
     {},
     "m 100 100 ld lu t6 ld lu",
     {4, 5, 8, 9},
     "S4 A4 S5 S8 A5 A8 S4 A4 S5 S8 A5 A8"},
    {"a move between the presses is no double click",
     {4, 5, 8, 9},
     {},
     "m 100 100 ld lu t1 m 101 100 ld lu",
     {4, 9},
     "S4 A4 S4 A4"},
    {"presses on the background are never a double click",
     kButton,
     {},
     "m 500 500 ld lu t1 ld",
     {4, 9},
     "S4 S4"},
    {"drag off a button and release over another",
     kButton,
     kButton,
     "m 100 100 ld m 200 100 m 300 100 lu",
     {2, 3, 4, 5, 8},
     "A2 S4 A4 S3 A3 S5 S8 B2"},
    {"a control that binds the drag keeps the hover until the next move",
     {2, 3, 4, 5, 8, 10},
     kButton,
     "m 100 100 ld m 300 100 m 310 100 lu m 311 100",
     {2, 3, 5, 8, 10},
     "A2 S10 A10 S10 A10 S5 S8 A5 A8 S3 A3 B2"},
    {"right button",
     {6, 7, 11},
     {},
     "m 100 100 rd m 102 100 ru",
     {6, 7, 11},
     "S6 A6 S11 A11 S7 A7"},
    {"hint after the delay", {12}, {}, "m 100 100 t15", {12}, ""},
    {"hint on the 16th tick", {12}, {}, "m 100 100 t16 t5", {12}, "S12 A12"},
    {"another item resets the hint", {12}, {12}, "m 100 100 t10 m 300 100 m 100 100 t15", {12}, ""},
    {"moves after the hint",
     {3, 12, 13},
     {},
     "m 100 100 t16 m 101 100 m 500 500",
     {3, 12, 13},
     "S12 A12 S13 S13 S3 A3 A13"},
    {"a press clears the hint, which comes back while the pointer rests",
     {12, 4},
     {},
     "m 100 100 t16 ld t1",
     {12},
     "S12 A12 S12 A12"},
    {"leaving the view with the button held is no click",
     kButton,
     {},
     "m 100 100 ld leave",
     {3, 4, 5, 8},
     "S4 A4 S5 S3 A3"},
    {"leaving the view", kButton, {}, "m 100 100 leave", {3}, "S3 A3"},
    {"a middle click leaves the others hearing",
     {2, 19, 20},
     {2, 19, 20},
     "m 100 100 md mu m 300 100",
     {2, 19, 20},
     "A2 S19 A19 S20 A20 B2"},
    {"middle release away from the press",
     {2, 19, 20},
     {2, 19, 20},
     "m 100 100 md m 300 100 mu m 305 100",
     {2, 19, 20},
     "A2 S19 A19 S20 B2"},
    {"the wheel goes to the scene only without focus",
     {17, 18},
     {},
     "m 100 100 w 120 w -120 w 0",
     {17, 18},
     "S17 S18"},
    {"a delta that is zero in 16 bits", {}, {}, "w 65536", {17, 18}, ""},
    {"keys go to the scene only without a keyboard target",
     {},
     {},
     "kd 65 t6 ku 65",
     {21, 22, 23},
     "S22 S21 S23"},
};

// The fixture gives each case a new core, screen and log, so no hover, press or click state passes
// from one row to the next.
class InputScript : public InputTest, public ::testing::WithParamInterface<Case> {};

TEST_P(InputScript, RaisesTheEvents) {
  const Case& c = GetParam();
  Control("A", 100, 100, c.aCodes);
  if (!c.bCodes.empty()) Control("B", 300, 100, c.bCodes);
  Run(c.script);
  EXPECT_EQ(Log(c.watch), c.expected) << c.script;
}

INSTANTIATE_TEST_SUITE_P(Table, InputScript, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           // GoogleTest takes no spaces or punctuation in these names, so they
                           // become underscores. Case names must still differ after that, or the
                           // suite won't register properly.
                           std::string name;
                           for (const char* p = info.param.name; *p; ++p) {
                             // The cast matters because isalnum is undefined for negative char
                             // values.
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           }
                           return name;
                         });

TEST_F(InputTest, EventDataIsACopyOfTheInputState) {
  Control("A", 100, 100, kButton);
  Run("m 100 100 m 103 98 ld");
  ASSERT_FALSE(m_log.empty());
  // The scene hears an event before the control does, so the last entry is A's own press. The
  // reference holds only as long as nothing more is logged.
  const inputtest::Heard& press = m_log.back();
  EXPECT_EQ(press.who, "A");
  EXPECT_EQ(press.type, 4);
  EXPECT_EQ(press.event.x, 103);
  EXPECT_EQ(press.event.y, 98);
  // The distance from the previous move: 103 - 100 = 3 and 98 - 100 = -2. The press itself doesn't
  // reset it.
  EXPECT_EQ(press.event.dx, 3);
  EXPECT_EQ(press.event.dy, -2);
  EXPECT_NE(press.event.hoveredItem, 0);
  EXPECT_NE(press.event.hoveredControl, 0);
  EXPECT_EQ(press.event.itemPlacement.width, 40);
  EXPECT_TRUE(press.event.state & kInputLeftDown);
  // The manager's own state says which item the press went down on.
  EXPECT_EQ(m_input->Event().pressedItem, press.event.hoveredItem);
}

TEST_F(InputTest, WheelAndKeysReachTheFocusAndTheKeyboardTarget) {
  Probe* a = Control("A", 100, 100, {17, 18, 21, 22, 23});
  // Two separate routes: the focus brings A the wheel codes 17 and 18, the key target brings it
  // 21, 22 and 23. A is on layer 4, where the focus is accepted.
  a->SetFocus();
  a->SetKeyTarget();
  // Five ticks after the key goes down are one too few for a repeat, so no 21 is expected yet.
  Run("w 120 w -120 kd 65 t5");
  EXPECT_EQ(Log({17, 18, 21, 22}), "S17 A17 S18 A18 S22 A22");
  // Ticks six and seven of the held key raise one repeat each, which makes the two pairs of 21 in
  // the last check.
  Run("t1 t1");
  EXPECT_TRUE(m_input->Event().keyFlags & kInputKeyRepeatFlag);
  // The three ticks after the release must add no further 21.
  Run("ku 65 t3");
  EXPECT_EQ(Log({21, 23}), "S21 A21 S21 A21 S23 A23");
}

TEST_F(InputTest, ADisabledControlHearsNothing) {
  Probe* a = Control("A", 100, 100, kButton);
  a->Enable(0);
  // Drops what A heard from being disabled, so the log holds only what the input raises.
  m_log.clear();
  Run("m 100 100 ld lu");
  EXPECT_EQ(Log({2, 3, 4, 5, 8}), "S4 S5 S8");
  a->Enable(1);
  // The one-pixel move keeps this press from counting as a double click after the one before, so
  // the scene hears 4 and not 9. The log still begins with the first click, which only the scene
  // heard.
  Run("m 101 100 ld lu");
  EXPECT_EQ(Log({4, 5, 8}), "S4 S5 S8 S4 A4 S5 S8 A5 A8");
}

TEST_F(InputTest, AControlDeletedByItsOwnHandlerIsSkipped) {
  // A control that removes itself when it is pressed: the release finds nothing to click.
  class SelfDeleting : public ControlBase {
   public:
    int32_t HandleMessage(EngineMessage* message) override {
      // The control goes away while its own message is being handled, so nothing of it may be used
      // after this call.
      if (message->type == 4) Destroy();
      return 1;
    }
  };
  auto* control = static_cast<SelfDeleting*>(m_core.RegisterObject(new SelfDeleting));
  GraphicItem* item = m_core.CreateItem(kItemPlain, "x", 100, 100, 40, 40, 0.0, 1, 1, 1.0);
  item->AddToLayer(m_screen, 4);
  control->BindItem(item);
  control->SetEventMessage(4, 0, nullptr);
  control->SetEventMessage(8, 0, nullptr);
  // Kept by value, since the item is deleted together with its control and the pointer is no good
  // after the press.
  const int32_t itemId = item->GetId();
  Run("m 100 100 ld lu m 101 100 ld lu");
  // This control never writes to the log, so only the scene's events can show here. The lookup
  // below is what proves that the item went too.
  EXPECT_EQ(Log({4, 5, 8}), "S4 S5 S8 S4 S5 S8");
  EXPECT_EQ(m_core.FindItem(itemId), nullptr);
}

// ---- the hover recheck of the control operations ----

class CheckHoverTest : public InputTest {
 protected:
  // Empties the core's queue and returns how many messages of type 84 were in it. A message of
  // type 0 means the queue is empty, and the data is freed for the other types as well. The
  // rechecks are only counted, not carried out, so a test that wants the effect calls RecheckHover
  // itself. Calls that ignore the result just clear the queue for the next step.
  int32_t Rechecks() {
    int32_t n = 0;
    for (;;) {
      EngineMessage m = m_core.PopMessage();
      if (m.type == 0) return n;
      if (m.type == 84) ++n;
      FreeMessageData(m.data);
    }
  }
};

TEST_F(CheckHoverTest, TheHoveredControlMovedAwayOrHiddenRechecks) {
  Probe* a = Control("A", 100, 100, kButton);
  Run("m 100 100");
  Rechecks();
  // The item now covers x from 90 to 130, and the pointer is at 100.
  a->MoveTo(110, 100);  // still under the pointer
  EXPECT_EQ(Rechecks(), 0);
  a->MoveTo(300, 300);
  EXPECT_EQ(Rechecks(), 1);
  a->MoveTo(100, 100);
  Rechecks();
  a->SetAlpha(0.5);  // never a recheck
  EXPECT_EQ(Rechecks(), 0);
  // No recheck has been carried out, so the manager still takes A for the hovered control, and
  // hiding it must ask for one.
  a->Hide();
  EXPECT_EQ(Rechecks(), 1);
}

TEST_F(CheckHoverTest, AnotherControlMovedUnderThePointerRechecks) {
  Control("A", 100, 100, kButton);
  Probe* b = Control("B", 300, 100, kButton);
  Run("m 100 100");
  Rechecks();
  // B is neither hovered nor under the pointer at its new place, so its move can't change the
  // hover.
  b->MoveTo(200, 200);
  EXPECT_EQ(Rechecks(), 0);
  b->Hide();
  b->MoveTo(100, 100);  // hidden: no recheck
  EXPECT_EQ(Rechecks(), 0);
  b->Show();
  EXPECT_EQ(Rechecks(), 1);
  // The recheck finds B on top when it is nearer.
  b->SetZ(5);
  Rechecks();
  // Leaving comes before entering: A hears its 3 before B hears its 2.
  m_input->RecheckHover();
  EXPECT_EQ(Log({3, 2}), "A2 S3 A3 B2");
}

TEST_F(CheckHoverTest, ARotatedItemIsTestedInItsOwnFrame) {
  // An 80 x 10 bar turned by 90 degrees covers (95..105, 60..140).
  Probe* a = Control("A", 100, 100, kButton, 4, 80, 10);
  Run("m 100 130");
  EXPECT_EQ(Log({2}), "");
  a->SetAngle(90.0);
  // Turning the bar brings it under a pointer that never moved, which must ask for a recheck just
  // as a move does.
  EXPECT_EQ(Rechecks(), 1);
  m_input->RecheckHover();
  EXPECT_EQ(Log({2}), "A2");
  EXPECT_TRUE(PointerInsidePlacement(a->BoundItem()->placement, 100, 130));
  EXPECT_FALSE(PointerInsidePlacement(a->BoundItem()->placement, 130, 100));
  // Far ends of the coordinate range: no overflow, the same strict box.
  ItemPlacement huge{};
  huge.x = INT32_MAX;
  huge.y = INT32_MIN;
  huge.width = INT32_MAX;
  huge.height = INT32_MAX;
  // The pointer is exactly on the centre, so both offsets are 0.
  EXPECT_TRUE(PointerInsidePlacement(huge, INT32_MAX, INT32_MIN));
  // The x offset is -10000 - 2147483647 = -2147493647, which no longer fits in 32 bits and is far
  // beyond the half width of about 1.07 billion.
  EXPECT_FALSE(PointerInsidePlacement(huge, -10000, -10000));
  huge.angle = 45.0;
  // Offsets of about -4.29 and 4.29 billion, turned by 45 degrees, give about 6.07 billion along
  // one axis and almost 0 along the other, so the point is outside.
  EXPECT_FALSE(PointerInsidePlacement(huge, INT32_MIN, INT32_MAX));
}

TEST_F(CheckHoverTest, OperationsWithoutItemDoNothing) {
  auto* bare =
      static_cast<inputtest::Probe*>(m_core.RegisterObject(new inputtest::Probe(&m_log, "X")));
  bare->SetAngle(30.0);
  bare->RotateAboutPoint(1, 1, 30.0);
  bare->MoveTo(5, 5);
  bare->Show();
  EXPECT_EQ(Rechecks(), 0);
  EXPECT_EQ(bare->IsVisible(), 0);
  // Codes of 30 and more bind nothing.
  bare->SetEventMessage(30, 7, nullptr);
  // The refused code must not end up in the neighbouring entry either.
  EXPECT_EQ(bare->m_record->GetEventMessage(29), nullptr);
  bare->SetEventMessage(8, 0, nullptr);
  EXPECT_EQ(bare->IsClickable(), 1);
  // A message type of 0 is replaced by the event code itself, and the target is the control that
  // made the binding.
  EXPECT_EQ(bare->m_record->GetEventMessage(8)->type, 8);
  EXPECT_EQ(bare->m_record->GetEventMessage(8)->target, bare->GetControlId());
}

TEST_F(CheckHoverTest, FocusOnlyOnTheTopLayerButAlwaysARecheck) {
  Probe* low = Control("L", 100, 300, {17}, 2);
  // On layer 2 the focus is refused, yet the recheck is still posted.
  low->SetFocus();
  EXPECT_EQ(Rechecks(), 1);
  EXPECT_EQ(m_core.GetFocusControl(), 0);
  Probe* top = Control("T", 100, 100, {17});
  top->SetFocus();
  EXPECT_EQ(Rechecks(), 1);
  EXPECT_EQ(m_core.GetFocusControl(), top->GetControlId());
  // Code 15 goes to the control that gains the focus, so L, which was refused, heard none.
  EXPECT_EQ(Log({15}), "T15");
  top->KillFocus();
  EXPECT_EQ(m_core.GetFocusControl(), 0);
  // The expected results match the target held before each call: 0 while there was none, then the
  // control's own id.
  EXPECT_EQ(top->SetKeyTarget(), 0);
  EXPECT_EQ(top->ClearKeyTarget(), top->GetControlId());
}

TEST_F(CheckHoverTest, EnableParentsAndTheBindingTies) {
  Probe* a = Control("A", 100, 100, kButton);
  Probe* b = Control("B", 300, 100, kButton);
  a->Enable(0);
  Run("m 100 100 ld lu");
  a->Enable(1);
  // No move in between, unlike in the disabled test above, so the two presses pair up.
  Run("ld lu");
  // The first press found the control (disabled or not), so the second is a double click.
  EXPECT_EQ(Log({4, 8, 9, 69, 70}), "A69 S4 S8 A70 S9 A4 S8 A8");
  // Parents by id and by record.
  EXPECT_NE(b->SetParentControl(a->GetControlId()), 0);
  EXPECT_EQ(b->m_record->parentId, a->GetControlId());
  Probe* c = Control("C", 500, 100, {});
  EXPECT_NE(c->SetParentRecord(a->m_record), 0);
  EXPECT_EQ(c->m_record->parentId, a->GetControlId());
  // Deleting the item deletes its control; deleting the control deletes its item.
  const int32_t bControl = b->GetControlId(), cItem = c->BoundItem()->GetId();
  m_core.DeleteItem(b->BoundItem()->GetId());
  EXPECT_EQ(m_core.FindControl(bControl), nullptr);
  m_core.DeleteControl(c->GetControlId());
  EXPECT_EQ(m_core.FindItem(cItem), nullptr);
}

}  // namespace

namespace {

// Controls whose handlers move, hide, disable or delete themselves at random, under random raw
// input: nothing may crash, leak or reach a deleted control.
class Restless : public ControlBase {
 public:
  // The seed belongs to the test and is shared by all these controls, so handlers and input script
  // draw from one state and a run can be repeated.
  explicit Restless(uint32_t* seed) : m_seed(seed) {}
  int32_t HandleMessage(EngineMessage* message) override {
    // Enable sends its control 69 or 70, so without this the handler would act again from inside
    // its own Enable.
    if (message->type > 30) return 1;
    // Five of the twelve values, 7 to 11, do nothing, so controls live long enough to get into
    // varied states.
    switch (Next() % 12) {
      case 0:
        Destroy();
        // Returns at once, as the object may not be touched after Destroy.
        return 1;
      case 1:
        // A step of -20 to 20. The cast comes before the subtraction, which would wrap round in
        // unsigned arithmetic.
        MoveBy(static_cast<int32_t>(Next() % 41) - 20, static_cast<int32_t>(Next() % 41) - 20);
        break;
      case 2:
        Hide();
        break;
      case 3:
        Show();
        break;
      case 4:
        Enable(static_cast<int32_t>(Next() % 2));
        break;
      case 5:
        SetKeyTarget();
        break;
      case 6:
        SetFocus();
        break;
      default:
        break;
    }
    return 1;
  }

 private:
  // Steps the shared seed, then drops its low 8 bits, which repeat after short periods in a
  // generator of this kind.
  uint32_t Next() { return *m_seed = *m_seed * 1103515245u + 12345u, *m_seed >> 8; }
  uint32_t* m_seed;
};

TEST_F(InputTest, RandomInputWithSelfChangingControlsStaysSound) {
  uint32_t seed = 20261218;
  // A second generator with other constants but the same seed variable, so what the handlers draw
  // also changes the input that follows.
  auto next = [&] { return seed = seed * 1664525u + 1013904223u, seed >> 8; };
  // Controls that survive a round stay for the next, so later rounds run with more overlapping
  // items.
  for (int round = 0; round < 20; ++round) {
    for (int i = 0; i < 6; ++i) {
      auto* control = static_cast<Restless*>(m_core.RegisterObject(new Restless(&seed)));
      // Separate declarators are evaluated in order, so x is always drawn before y. Drawn as two
      // arguments of one call, their order would be up to the compiler.
      const int32_t x = static_cast<int32_t>(next() % 300), y = static_cast<int32_t>(next() % 300);
      GraphicItem* item = m_core.CreateItem(kItemPlain, "r", x, y, 60, 60, 0.0,
                                            static_cast<int32_t>(1 + next() % 5), 1, 1.0);
      // Layer 3 or 4, so both layer order and z decide which control is on top.
      item->AddToLayer(m_screen, 3 + static_cast<int32_t>(next() % 2));
      control->BindItem(item);
      for (int32_t code = 1; code <= 23; ++code) control->SetEventMessage(code, 0, nullptr);
    }
    for (int step = 0; step < 300; ++step) {
      const int32_t x = static_cast<int32_t>(next() % 320), y = static_cast<int32_t>(next() % 320);
      switch (next() % 14) {
        case 0:
        case 1:
        case 2:
        case 3:
          m_input->OnMouseMove(x, y, 0);
          break;
        case 4:
          m_input->OnLButtonDown(x, y, 0);
          break;
        case 5:
          m_input->OnLButtonUp(x, y, 0);
          break;
        case 6:
          m_input->OnRButtonDown(x, y, 0);
          break;
        case 7:
          m_input->OnRButtonUp(x, y, 0);
          break;
        case 8:
          m_input->OnMButtonDown(x, y, 0);
          break;
        case 9:
          m_input->OnMButtonUp(x, y, 0);
          break;
        case 10:
          // A delta from -240 to 239, so both directions and zero occur.
          m_input->OnMouseWheel(x, y, static_cast<int32_t>(next() % 480) - 240, 0);
          break;
        case 11:
          m_input->OnKeyDown(static_cast<int32_t>(next() % 4), 1, 0);
          break;
        case 12:
          m_input->OnHoverTick(0);
          break;
        default:
          m_input->OnMouseLeave();
          break;
      }
      // The rechecks the control operations posted.
      for (EngineMessage m = m_core.PopMessage(); m.type != 0; m = m_core.PopMessage()) {
        if (m.type == 84) m_input->RecheckHover();
        FreeMessageData(m.data);
      }
    }
    m_input->OnMouseLeave();
    // Leaving the view ends a press still under way, so no round may hand a pressed item on to the
    // next.
    EXPECT_EQ(m_input->Event().pressedItem, 0);
  }
  // The restless controls log nothing, so these entries show that the scene went on hearing input.
  EXPECT_FALSE(m_log.empty());
}

}  // namespace
