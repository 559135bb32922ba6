// The system object's popup box, the statistics panels, the frame-button reset and the default
// font, driven through messages and the console as the engine's parts and the client use them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/controls/advanced_button.h"
#include "engine/controls/button_frame.h"
#include "engine/text/font_manager.h"
#include "tests/engine/controls/controls_fixture.h"

namespace {

using controlstest::SceneTest;

// A control that hears the popup's clicks; it may delete the box itself on a click.
class Listener : public ControlBase {
 public:
  int32_t HandleMessage(EngineMessage* message) override {
    heard.push_back(message->type);
    if (deleteOnClick && m_core) m_core->DeleteItem(deleteOnClick);
    return 1;
  }
  std::vector<int32_t> heard;
  int32_t deleteOnClick = 0;
};

char* Text(const std::string& s) {
  char* block = static_cast<char*>(NewMessageData(s.size() + 1));
  std::memcpy(block, s.c_str(), s.size() + 1);
  return block;
}

class PopupTest : public SceneTest {
 protected:
  CanvasItem* Box(int32_t id) {
    GraphicItem* item = Core()->FindItem(id);
    return item && item->kind == kItemCanvas ? static_cast<CanvasItem*>(item) : nullptr;
  }
  // The button canvas attached to the box at index i.
  GraphicItem* ButtonOf(int32_t boxId, uint32_t i) {
    CanvasItem* box = Box(boxId);
    return box && i < box->childCount ? box->GetChild(i) : nullptr;
  }
  // The box made by the newest popup.
  int32_t NewestBox() const {
    int32_t best = 0;
    for (int32_t id = 1; id < 10000; ++id) {
      GraphicItem* item = const_cast<PopupTest*>(this)->m_scene->FindItem(id);
      if (item && item->kind == kItemCanvas && item->GetZ() >= 10000 && !item->parent) best = id;
    }
    return best;
  }
};

TEST_F(PopupTest, Command88ShowsATextBoxWithAnOkButtonThatStaysUntilClicked) {
  EXPECT_EQ(m_scene->GetFontManager()->Style().size, 20);  // the default font
  EXPECT_STREQ(m_scene->GetFontManager()->Style().face, "宋体");
  EXPECT_EQ(m_scene->GetFontManager()->Style().wrap, 1);

  Core()->PostSystemMessage(88, Text("abc"));
  m_scene->ProcessMessages();
  const int32_t id = NewestBox();
  CanvasItem* box = Box(id);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->GetX(), 200);  // the middle of the 400 x 300 screen
  EXPECT_EQ(box->GetY(), 150);
  EXPECT_EQ(box->layerIndex, 4);
  EXPECT_DOUBLE_EQ(box->alpha, 0.1);
  // Fitted to the text (30 x 20 at size 20), with room for the button below it; the pixels are
  // drawn one to one.
  EXPECT_EQ(box->GetWidth(), 30);
  EXPECT_EQ(box->GetHeight(), 20 + 2 * 20 + 20);
  EXPECT_EQ(box->Record()->width, box->GetWidth());
  EXPECT_EQ(box->Record()->height, box->GetHeight());
  const uint32_t* px = box->Record()->pixels;
  EXPECT_EQ(px[0] & 0xFFFFFF, 0u);                  // the border
  EXPECT_GE((px[5 * 30 + 2] >> 8) & 0xFF, 0xF0u);   // a white "a"
  EXPECT_EQ(px[5 * 30 + 9] & 0xFFFFFF, 0x69C03Fu);  // the green ground between letters
  ASSERT_EQ(box->childCount, 1u);
  GraphicItem* ok = ButtonOf(id, 0);
  EXPECT_EQ(ok->GetWidth(), 60);
  EXPECT_EQ(ok->GetHeight(), 40);
  EXPECT_EQ(ok->GetY(), box->GetBottom() - 20);
  EXPECT_EQ(ok->GetZ(), box->GetZ() + 1);

  Tick(60);  // fades in and stays
  ASSERT_EQ(Box(id), box);
  EXPECT_DOUBLE_EQ(box->alpha, 1.0);

  Click(ok->GetX(), ok->GetY());
  Tick();
  EXPECT_EQ(Box(id), nullptr);
}

TEST_F(PopupTest, TheBoxFollowsALeftDragAndCancelPostsToTheTarget) {
  auto* listener = static_cast<Listener*>(m_scene->RegisterSystemObject(new Listener));
  const int32_t id = m_scene->ShowPopup("中文<break>abc", kPopupButtons | kPopupCancel, 1000, 150,
                                        100, 100, 80, 901, 902, listener->GetControlId());
  CanvasItem* box = Box(id);
  ASSERT_NE(box, nullptr);
  ASSERT_EQ(box->childCount, 2u);
  const int32_t width = box->Record()->width;
  EXPECT_EQ(ButtonOf(id, 0)->GetX(), box->GetLeft() + width / 3);
  EXPECT_EQ(ButtonOf(id, 1)->GetX(), box->GetLeft() + 2 * width / 3);
  Tick(15);

  // A drag on the box moves it (system command 45) with its buttons.
  const int32_t x = box->GetX(), y = box->GetY() - 30;
  PointerTo(x, y);
  Press();
  PointerTo(x + 3, y - 2);
  Release();
  EXPECT_EQ(box->GetX(), x + 3);
  EXPECT_EQ(box->GetY(), y + 30 - 2);

  // The two buttons are wider than this narrow box and overlap: the right end is 取消's alone.
  GraphicItem* cancel = ButtonOf(id, 1);
  Click(cancel->GetX() + 25, cancel->GetY());
  EXPECT_EQ(listener->heard, std::vector<int32_t>{902});
  EXPECT_EQ(Box(id), nullptr);
}

TEST_F(PopupTest, AButtonWhoseReceiverDeletesTheBoxLeavesNothingBehind) {
  auto* listener = static_cast<Listener*>(m_scene->RegisterSystemObject(new Listener));
  const int32_t id = m_scene->ShowPopup("x", kPopupButtons, 1000, 150, 100, 100, 80, 903, 0,
                                        listener->GetControlId());
  listener->deleteOnClick = id;
  Tick(15);
  GraphicItem* ok = ButtonOf(id, 0);
  ASSERT_NE(ok, nullptr);
  const int32_t controls = Core()->GetControlCount();
  Click(ok->GetX(), ok->GetY());
  Tick(2);
  EXPECT_EQ(listener->heard, std::vector<int32_t>{903});
  EXPECT_EQ(Box(id), nullptr);
  EXPECT_EQ(Core()->GetControlCount(), controls - 2);  // the box's control and the button's

  // A message-box button that does not close its parent deletes only itself.
  MessageBoxButton* alone = m_scene->CreateMessageBoxButton(904, 0, 50, 50, 40, 20, 1);
  CanvasItem* holder = m_scene->CreateCanvas(4, 50, 50, 80, 40, 0x000000, "");
  holder->AttachChild(alone->GetCanvas(), 0x1802F);
  const int32_t holderId = holder->id, aloneId = alone->GetCanvas()->id;
  EngineMessage click{8, nullptr, 0};
  alone->HandleMessage(&click);
  EXPECT_EQ(Core()->FindItem(aloneId), nullptr);
  EXPECT_NE(Core()->FindItem(holderId), nullptr);
}

TEST_F(PopupTest, PopupsWithoutButtonsFadeOutAtTheirPaceAndDeleteThemselves) {
  const int32_t quick = m_scene->ShowPopup("a", 0, 500, 100, 100, 50, 40, 0, 0, 0);
  const int32_t medium = m_scene->ShowPopup("a", 0, 5000, 100, 100, 50, 40, 0, 0, 0);
  const int32_t slow = m_scene->ShowPopup("a", 0, 20000, 100, 100, 50, 40, 0, 0, 0);
  Tick();
  auto fadeOut = [&](int32_t item) {
    for (const TimedAction& a : Core()->ActiveActions()) {
      if (a.itemId == item && a.record.p[1] < 0) return a.record.p[1];
    }
    return 0;
  };
  EXPECT_EQ(fadeOut(quick), -10);  // hundredths per step
  EXPECT_EQ(fadeOut(medium), -2);
  EXPECT_EQ(fadeOut(slow), -1);
  Tick(25);  // 9 steps in, 10 out
  EXPECT_EQ(Box(quick), nullptr);
  EXPECT_NE(Box(medium), nullptr);
}

TEST_F(PopupTest, LongTextsAreCutOnACharacterAndTheConsoleShowsThePanels) {
  std::string text;
  for (int i = 0; i < 700; ++i) text += "中";
  Core()->PostSystemMessage(88, Text(text));
  m_scene->ProcessMessages();
  EXPECT_NE(NewestBox(), 0);

  EXPECT_EQ(m_scene->OnConsoleCommand("/showsystem"), 1);
  const int32_t stats = NewestBox();
  ASSERT_NE(stats, 0);
  // Eleven lines of at least the widest label and number, with the margins.
  // (the break that ends the last line starts one more, one pixel high)
  EXPECT_EQ(Box(stats)->Record()->height, 11 * 20 + 1 + 3 * 20);
  EXPECT_GT(Box(stats)->Record()->width, 100);
  EXPECT_EQ(m_scene->OnConsoleCommand("/showgameset"), 1);
  const int32_t set = NewestBox();
  EXPECT_NE(set, stats);
  EXPECT_EQ(Box(set)->Record()->height, 5 * 20 + 1 + 3 * 20);
  EXPECT_EQ(m_scene->OnConsoleCommand("/showsystem "), 0);
  EXPECT_EQ(m_scene->OnConsoleCommand("/ShowSystem"), 0);
}

TEST_F(PopupTest, Command67ResetsTheFrameButtonsOfALiveFrameOnly) {
  ASSERT_NE(MakeImage("pic", 8, 8, {0x00FF00}), 0u);
  BUTTONFRAME* frame = m_scene->CreateButtonFrame(2, nullptr);
  auto* listener = static_cast<Listener*>(m_scene->RegisterSystemObject(new Listener));
  PictureItem* picture = m_scene->CreatePicture(
      4, 10, 10, ResourceManager::GetInstance()->FindImageId("pic"), 0, 0, 0, 0, 0, "", 0x123456);
  listener->BindItem(picture);
  listener->SetEventMessage(3, 0, nullptr);
  listener->m_record->SetEnabled(0);
  frame->OnButton(1, listener->m_record);
  listener->heard.clear();

  Core()->PostSystemMessage(67, frame);
  m_scene->ProcessMessages();
  EXPECT_EQ(picture->GetBackColour(), 0u);
  EXPECT_EQ(listener->m_record->enabled, 1);
  EXPECT_EQ(listener->heard, (std::vector<int32_t>{70, 3}));

  // A frame that is gone is not touched.
  frame->OffButton(1);
  frame->Destroy();
  listener->heard.clear();
  Core()->PostSystemMessage(67, frame);
  m_scene->ProcessMessages();
  EXPECT_TRUE(listener->heard.empty());
}

}  // namespace
