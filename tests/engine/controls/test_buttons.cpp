// The standard controls in a running system object: button frames (pieces, slots, fading),
// advanced buttons (states, alphas, sounds, hot key, the copy messages), and image buttons.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "engine/controls/advanced_button.h"
#include "engine/controls/button_frame.h"
#include "engine/controls/image_button.h"
#include "tests/engine/controls/controls_fixture.h"

namespace {

using controlstest::SceneTest;

// Drives button frames, advanced buttons and image buttons through a live scene and checks what a
// user would see or hear. Pointer, mouse and key input is queued on the scene and then processed
// at once, so state changes show without a tick, while fades need Tick to advance the clock.
// Results are read back from item alphas, picture frames, click ids in the scene's heard list and
// the recorded sound calls. Both lists keep growing through a test, so later checks include
// earlier events unless a list is cleared. ButtonTest adds one prepared advanced button to the
// shared fixture.
MemArray* Pieces(KestrixSystem* scene, int32_t left, int32_t right, int32_t middle) {
  MemArray* pieces = scene->NewMemArray(4);
  // Only the width and height differ from zero. The order is left cap, right cap, then the middle
  // piece that is repeated once per slot.
  const ImageFrame frames[3] = {{0, 0, 0, left, 8, nullptr},
                                {0, 0, 0, right, 8, nullptr},
                                {0, 0, 0, middle, 8, nullptr}};
  for (const ImageFrame& f : frames) {
    EXPECT_TRUE(ResourceManager::GetInstance()->AppendMemArray(pieces, &f, sizeof f));
  }
  return pieces;
}

TEST_F(SceneTest, AFrameOfPiecesLaysOutItsCapsAndSlots) {
  BUTTONFRAME* frame = m_scene->CreateButtonFrame(3, Pieces(m_scene.get(), 10, 12, 20));
  ASSERT_NE(frame, nullptr);
  GraphicItem* item = frame->GetFrameItem();
  ASSERT_NE(item, nullptr);
  // 10 + 12 for the caps plus 3 slots of 20 gives 82.
  EXPECT_EQ(item->GetWidth(), 82);
  EXPECT_EQ(item->GetHeight(), 8);
  EXPECT_EQ(item->layerIndex, 4);
  item->MoveTo(100, 50);
  frame->LayoutPieces();
  // Two caps and three middle pieces. Positions are centres: with the frame at 100 its left edge
  // is 100 - 41 = 59, so the left cap sits at 59 + 5 = 64 and the right cap at 141 - 6 = 135. Slot
  // offsets count from the frame's centre, the first being -41 + 10 + 10 = -21.
  ASSERT_EQ(item->childCount, 5u);
  EXPECT_EQ(item->GetChild(0)->GetX(), 64);   // left cap
  EXPECT_EQ(item->GetChild(1)->GetX(), 135);  // right cap
  EXPECT_EQ(frame->Slot(0)->offsetX, -21);
  EXPECT_EQ(frame->Slot(1)->offsetX, -1);
  EXPECT_EQ(frame->Slot(2)->offsetX, 19);

  // Buttons go into slots; an occupied slot hands back its button and leaves it attached.
  AdvancedButton* a = m_scene->CreateAdvancedButton(501, 0, 0, 16, 8, 1);
  AdvancedButton* b = m_scene->CreateAdvancedButton(502, 0, 0, 16, 8, 1);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(frame->OnButton(0, a->m_record), nullptr);
  // The button is moved to the slot's place: 100 - 21 = 79.
  EXPECT_EQ(a->GetCanvas()->GetX(), 79);
  EXPECT_EQ(a->GetCanvas()->GetZ(), item->GetZ() + 2);
  EXPECT_EQ(frame->OnButton(0, b->m_record), a->m_record);
  EXPECT_EQ(a->GetCanvas()->parent, item);
  EXPECT_EQ(frame->GetButton(0), b->m_record);
  EXPECT_EQ(frame->OffButton(0), b->m_record);
  EXPECT_EQ(b->GetCanvas()->parent, nullptr);
  // The first OffButton emptied the slot, so a second one has nothing to hand back.
  EXPECT_EQ(frame->OffButton(0), nullptr);

  // Slot sizes resize the buttons; a deleted button's slot is emptied when it is next read.
  frame->OnButton(1, b->m_record);
  // The slot's y offset of 5 is added to the frame's y of 50, which gives the 55 below.
  frame->SetSlot(1, 0, 5, 30, 12, 7);
  EXPECT_EQ(b->GetCanvas()->GetWidth(), 30);
  EXPECT_EQ(b->GetCanvas()->GetY(), 55);
  // The id is read before the deletion, because b must not be touched afterwards. The slot refers
  // to its button by control id, and it is the GetButton call that resets this id to 0, so the two
  // checks must stay in this order.
  const int32_t bControl = b->GetControlId();
  Core()->DeleteControl(bControl);
  EXPECT_EQ(frame->GetButton(1), nullptr);
  EXPECT_EQ(frame->Slot(1)->controlId, 0);

  // Indices out of range are refused with the engine's log lines.
  EXPECT_EQ(frame->GetButton(3), nullptr);
  // With three slots the valid indices are 0 to 2, so 3 is the first one past the end; -1 covers
  // the other side.
  EXPECT_EQ(frame->SetSlot(3, 0, 0, 0, 0, 0), nullptr);
  EXPECT_EQ(frame->OnButton(-1, a->m_record), nullptr);
  EXPECT_EQ(frame->OffButton(9), nullptr);
  EXPECT_TRUE(m_log->Contains("BUTTONFRAME::GetButton错误,一个越界的请求"));
  EXPECT_TRUE(m_log->Contains("按键修改错误，数组越界"));
  EXPECT_TRUE(m_log->Contains("BUTTONFRAME::OnButton()错误,一个越界的请求"));
  EXPECT_TRUE(m_log->Contains("BUTTONFRAME::OffButton()错误,一个越界的请求"));
}

// Enabling and disabling are not symmetrical: the button becomes usable only after the fade-in has
// run, but is disabled as soon as the pointer leaves, before the fade-out has had a single tick.
TEST_F(SceneTest, AHoverFrameFadesInEnablesItsButtonsAndFadesOutDisablingThem) {
  auto* frame = static_cast<BUTTONFRAME*>(m_scene->RegisterSystemObject(new BUTTONFRAME));
  ASSERT_NE(frame, nullptr);
  frame->CreateOnCanvas(1, 100, 40, 0x808080, kFrameFadeOnHover | kFrameEnableAfterFade);
  GraphicItem* item = frame->GetFrameItem();
  item->MoveTo(200, 150);
  // Starting from alpha 0 makes the later 1.0 proof that the hover fade ran.
  item->SetAlpha(0.0);
  m_scene->ShowItem(item, 1);
  frame->SetEventMessage(2, 0, nullptr);
  frame->SetEventMessage(3, 0, nullptr);
  AdvancedButton* button = m_scene->CreateAdvancedButton(600, 0, 0, 16, 8, 1);
  frame->OnButton(0, button->m_record);
  frame->SetSlot(0, 40, 0, 0, 0, 0);
  Tick();

  // The frame is 100 x 40 around (200, 150), so x 170 lies within its 150 to 250, while the slot's
  // offset of 40 puts the button's centre at 240, away from the pointer.
  PointerTo(170, 150);
  EXPECT_EQ(frame->IsHot(), 1);
  // Fifteen ticks are 450 ms on the test clock, enough for the fade to finish.
  Tick(15);
  EXPECT_DOUBLE_EQ(item->alpha, 1.0);
  EXPECT_EQ(button->m_record->enabled, 1);

  PointerTo(10, 10);
  EXPECT_EQ(frame->IsHot(), 0);
  EXPECT_EQ(button->m_record->enabled, 0);
  EXPECT_TRUE(button->GetState() & kButtonPressed);  // the disabled look
  Tick(15);
  EXPECT_DOUBLE_EQ(item->alpha, 0.0);

  // Back inside: once the fade-in has finished, the button is enabled and redrawn.
  PointerTo(170, 150);
  Tick(15);
  EXPECT_EQ(button->m_record->enabled, 1);
  EXPECT_FALSE(button->GetState() & kButtonPressed);
}

// Gives each test a 60 x 30 button centred on (100, 100) whose click posts 700. The base set-up
// has to run first, since it creates the scene that makes the button.
class ButtonTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    m_button = m_scene->CreateAdvancedButton(700, 100, 100, 60, 30, 1);
    ASSERT_NE(m_button, nullptr);
    m_button->SetSounds(29001, 29002, 29003);
    m_button->SetFillColour(0xFFFFFF, 0);
    m_button->SetCaption("确定", 0, 0, 1, 0);
    Tick();
    // Sounds made during set-up are dropped, so tests can compare the complete list of calls.
    m_sound.calls.clear();
  }
  double Alpha() const { return m_button->GetCanvas()->alpha; }
  // Hands a message straight to the button without the queue, so its effect is there on return and
  // data may point to a local variable of the test.
  void Deliver(int32_t type, void* data) {
    EngineMessage message{type, data, 0};
    m_button->HandleMessage(&message);
  }
  AdvancedButton* m_button = nullptr;
};

TEST_F(ButtonTest, StatesAlphasSoundsAndTheClick) {
  // A new button's state holds both the over and the normal bits: drawn, it is at full alpha.
  EXPECT_DOUBLE_EQ(Alpha(), 1.0);
  EXPECT_EQ(m_button->GetMode(), kButtonModeFill);
  PointerTo(100, 100);
  EXPECT_DOUBLE_EQ(Alpha(), 1.0);
  EXPECT_TRUE(m_button->GetState() & kButtonOver);
  Press();
  EXPECT_DOUBLE_EQ(Alpha(), 0.3);
  Release();
  // The pointer is still on the button, yet the state holds only the normal bit. Alpha is
  // nevertheless back at 1.0, and drops to the resting 0.8 only when the pointer leaves.
  EXPECT_EQ(m_button->GetState(), kButtonNormal);
  EXPECT_DOUBLE_EQ(Alpha(), 1.0);
  EXPECT_EQ(m_scene->heard, std::vector<int32_t>{700});  // the click, to the system's queue
  PointerTo(300, 250);
  EXPECT_DOUBLE_EQ(Alpha(), 0.8);
  // In order of events: entering, pressing, leaving. SetSounds takes the press sound first, hence
  // 29002 before 29001.
  const std::vector<std::string> sounds = {"resource 29002 sound 0x40015",
                                           "resource 29001 sound 0x40015",
                                           "resource 29003 sound 0x40015"};
  EXPECT_EQ(m_sound.calls, sounds);
  // The fill is drawn with the caption over it.
  const CanvasRecord* rec = m_button->GetCanvas()->Record();
  // The mask drops the top byte, leaving the colour alone to be compared.
  EXPECT_EQ(rec->pixels[1] & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_GT(m_button->GetCaptionX(), 0);
}

// The pressed bit also serves as the disabled look, so a bit left over from an abandoned press
// would draw an enabled button at 0.3. A release away from the button must clear it and post no
// click.
TEST_F(ButtonTest, ADragOffAPressedButtonDoesNotLeaveItLookingDisabled) {
  PointerTo(100, 100);
  Press();
  PointerTo(300, 250);  // dragged off with the button held
  Release();
  EXPECT_TRUE(m_scene->heard.empty());
  EXPECT_FALSE(m_button->GetState() & kButtonPressed);
  Deliver(14, nullptr);  // any later redraw
  EXPECT_DOUBLE_EQ(Alpha(), 0.8);
  // A disabled button keeps its look.
  m_button->Enable(0);
  EXPECT_DOUBLE_EQ(Alpha(), 0.3);
  Deliver(3, nullptr);
  Deliver(14, nullptr);
  EXPECT_DOUBLE_EQ(Alpha(), 0.3);
  m_button->Enable(1);
  EXPECT_DOUBLE_EQ(Alpha(), 0.8);
}

// The hot key acts like a mouse click: it posts the click message and plays the press sound. Other
// keys are ignored.
TEST_F(ButtonTest, TheHotKeyClicksOnlyAVisibleClickableButton) {
  m_button->SetHotKey('A');
  m_button->SetEventMessage(22, 0, nullptr);
  m_button->SetKeyTarget();
  m_scene->OnKeyDown('B', 1, 0);
  m_scene->ProcessMessages();
  EXPECT_TRUE(m_scene->heard.empty());
  m_scene->OnKeyDown('A', 1, 0);
  m_scene->ProcessMessages();
  EXPECT_EQ(m_scene->heard, std::vector<int32_t>{700});
  EXPECT_EQ(m_sound.calls, std::vector<std::string>{"resource 29001 sound 0x40015"});
  m_scene->OnKeyUp('A', 1, 0);
  m_button->Hide();
  m_scene->OnKeyDown('A', 1, 0);
  m_scene->ProcessMessages();
  // Still the one click from before the button was hidden.
  EXPECT_EQ(m_scene->heard.size(), 1u);
}

// The caption holds at most 255 bytes plus its terminator, and a cut must not split a two-byte
// character.
TEST_F(ButtonTest, CaptionsFromMessagesAreReadWithinTheirBlockAndCutOnCharacters) {
  // 300 bytes without a terminator: only what fits the caption is read.
  char* block = static_cast<char*>(NewMessageData(300));
  std::memset(block, 'a', 300);
  Core()->PostMessage(m_button->GetControlId(), 71, block, 0);
  EXPECT_LE(std::strlen(m_button->GetCaption()), 255u);
  std::string chinese;
  for (int i = 0; i < 150; ++i) chinese += "中";
  char* text = static_cast<char*>(NewMessageData(chinese.size() + 1));
  std::memcpy(text, chinese.c_str(), chinese.size() + 1);
  Core()->PostMessage(m_button->GetControlId(), 71, text, 0);
  const std::string caption = m_button->GetCaption();
  ASSERT_FALSE(caption.empty());
  const size_t dots = caption.find("..");
  const std::string whole = caption.substr(0, dots);
  // An odd length would mean that half a character was left before the dots.
  EXPECT_EQ(whole.size() % 2, 0u) << caption;
  for (unsigned char c : whole) EXPECT_GE(c, 0x80);
}

// Message 72 copies the look out and 73 copies it in; 75 and 76 do the same for the button's data
// buffer. Each copy is bounded by the sizes on both sides.
TEST_F(ButtonTest, TheCopyMessagesMoveOnlyTheLookAndStayWithinTheirSizes) {
  AdvancedButtonLook look{};
  // The size field must match the record, otherwise nothing is written and mode keeps its initial
  // 0.
  look.size = 12;  // not a look record: refused
  Deliver(72, &look);
  EXPECT_EQ(look.mode, 0);
  look.size = sizeof look;
  Deliver(72, &look);
  EXPECT_EQ(look.mode, kButtonModeFill);
  EXPECT_STREQ(look.caption, "确定");
  EXPECT_EQ(look.pressSound, 29001);

  std::memset(look.caption, 'x', sizeof look.caption);  // no terminator
  look.fillColour = 0x00FF00;
  look.hotKey = 'Q';
  Deliver(73, &look);
  // All bytes of the field were 'x', so the button has to cut the text and end it itself.
  EXPECT_EQ(std::strlen(m_button->GetCaption()), 255u);
  EXPECT_EQ(m_button->GetClickMessage().type, 700);  // the click message is no part of it
  Deliver(14, nullptr);
  EXPECT_EQ(m_button->GetCanvas()->Record()->pixels[1] & 0xFFFFFF, 0x00FF00u);

  uint8_t* buffer = static_cast<uint8_t*>(std::malloc(8));
  for (int i = 0; i < 8; ++i) buffer[i] = uint8_t(i + 1);
  // The button works on this very block, which is why the copy-in below can be checked through
  // buffer.
  m_button->SetBuffer(buffer, 8);
  uint8_t out[100] = {};
  // The caller offers 100 bytes but the button has 8, so 8 are copied, size is set to 8 and out[8]
  // stays 0.
  ButtonBufferCopy copy{100, out};
  Deliver(75, &copy);
  EXPECT_EQ(copy.size, 8);
  EXPECT_EQ(out[7], 8);
  EXPECT_EQ(out[8], 0);
  uint8_t in[4] = {9, 9, 9, 9};
  // Here the caller's 4 is the smaller size: bytes 0 to 3 become 9 and byte 4 keeps its 5.
  copy = ButtonBufferCopy{4, in};
  Deliver(76, &copy);
  EXPECT_EQ(copy.size, 4);
  EXPECT_EQ(buffer[3], 9);
  EXPECT_EQ(buffer[4], 5);
  // A negative size counts as nothing to copy and comes back as 0.
  copy = ButtonBufferCopy{-5, in};
  Deliver(76, &copy);
  EXPECT_EQ(copy.size, 0);
  Deliver(75, nullptr);
}

// The four frames stand for normal, over, pressed and disabled, in that order.
TEST_F(SceneTest, AnImageButtonShowsItsStateInItsFramesAndPlaysItsSoundValues) {
  ASSERT_NE(MakeImage("btn", 8, 6, {0x0000FF, 0x00FF00, 0xFF0000, 0x808080}), 0u);
  auto* button = static_cast<ImageButton*>(m_scene->RegisterSystemObject(new ImageButton));
  ASSERT_NE(button, nullptr);
  button->Setup("btn", 800, nullptr, 0);
  PictureItem* picture = button->GetPicture();
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->GetFrameCount(), 4);
  // Until MoveTo is called the picture is parked far outside the 400 x 300 screen.
  EXPECT_EQ(picture->GetX(), -100000);
  ASSERT_NE(button->GetOverlay(), nullptr);
  EXPECT_EQ(button->GetOverlay()->parent, picture);
  EXPECT_EQ(button->GetOverlay()->GetWidth(), 8);
  button->MoveTo(50, 50);
  button->Show();
  EXPECT_EQ(button->GetOverlay()->GetX(), 50);
  Core()->GetSoundPlayer()->SetSoundDir("C:\\s\\");
  // Digits given as text play a resource, a file name is joined to the sound folder, and an empty
  // value is silent.
  button->SetSounds(ScriptValue::Text("29005"), ScriptValue::Text("hover.wav"), ScriptValue());
  Tick();
  m_sound.calls.clear();

  PointerTo(50, 50);
  EXPECT_EQ(picture->GetFrame(), 1);
  Press();
  EXPECT_EQ(picture->GetFrame(), 2);
  Release();
  EXPECT_EQ(picture->GetFrame(), 1);
  EXPECT_EQ(m_scene->heard, std::vector<int32_t>{800});
  const std::vector<std::string> sounds = {"file C:\\s\\hover.wav 0x20011",
                                           "resource 29005 sound 0x40015"};
  EXPECT_EQ(m_sound.calls, sounds);
  button->Enable(0);
  EXPECT_EQ(picture->GetFrame(), 3);
  button->Enable(1);
  // Enabling returns to the normal frame even though the pointer has not moved off the button.
  EXPECT_EQ(picture->GetFrame(), 0);
  PointerTo(200, 200);  // the empty leave sound plays nothing
  EXPECT_EQ(m_sound.calls.size(), 2u);
  button->SetHintText("提示");
  EXPECT_STREQ(button->GetHintText(), "提示");
}

}  // namespace
