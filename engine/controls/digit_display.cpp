/*
 * Shows an integer as a row of pictures cut from a strip of ten digits, with an optional sign and
 * unit. The pictures are attached to an anchor, the control's bound item, and are remembered by id
 * and looked up at each use. A new value goes through Split, which fills m_digits with the lowest
 * digit first, and PickStrip, which chooses the strip and calls Layout. OnCreate has to make the
 * anchor before Setup can attach digits to it, and Setup supplies the splitter and strip. CountTo
 * reaches the same path through a timed step.
 */
#include "engine/controls/digit_display.h"

#include <cstdlib>
#include <cstring>

#include "engine/core/control_record.h"
#include "engine/core/engine_core.h"
#include "engine/core/graphic_item.h"
#include "engine/core/timed_action.h"
#include "engine/render/item_kinds.h"
#include "engine/util/gamelog.h"

namespace {

constexpr uint32_t kDigitLink = 0x1D06B;  // position, z, clip, remembered visibility, size,
                                          // refresh, alpha, rotation, delete
constexpr int32_t kCountLevel = 2;

// The 64-bit parameter lets the lowest int32_t be negated: -2147483648 gives 2147483648, which
// fits only the unsigned result.
uint32_t Magnitude(int64_t value) {
  return static_cast<uint32_t>(value < 0 ? -value : value);
}

}  // namespace

// An early return leaves the event id unset; Setup makes one if it is still 0.
void DigitDisplay::OnCreate() {
  if (!m_core || !m_record) return;
  GraphicItem* anchor = m_core->CreateItem(kItemPlain, "时钟", -100, -100, 0, 0, 0.0, 1, 0, 1.0);
  if (!anchor) return;
  if (m_core->GetScreen()) anchor->AddToLayer(m_core->GetScreen(), 4);
  m_core->BindControl(m_record, anchor, kControlDeletesItem | kControlDiesWithItem);
  m_eventId = NewEventId();
}

// Gives null when the item is gone or is not a picture, so the cast is made only on a matching
// kind.
PictureItem* DigitDisplay::ItemById(int32_t id) const {
  if (!id || !m_core) return nullptr;
  GraphicItem* item = m_core->FindItem(id);
  return (item && item->kind == kItemPicture) ? static_cast<PictureItem*>(item) : nullptr;
}

PictureItem* DigitDisplay::GetDigitItem(int32_t index) const {
  if (index < 0 || index >= kMaxDigits) return nullptr;
  return ItemById(m_digitItems[index]);
}
PictureItem* DigitDisplay::GetSignItem() const { return ItemById(m_signItem); }
PictureItem* DigitDisplay::GetUnitItem() const { return ItemById(m_unitItem); }

int32_t DigitDisplay::GetDigit(int32_t index) const {
  return (index >= 0 && index < kMaxDigits) ? m_digits[index] : 0;
}

// Returns the new item's id, or 0 on failure. The item starts with image 0 at digit size;
// ShowSymbol gives it its real frame and size.
int32_t DigitDisplay::MakeSymbolItem(const char* name, int32_t x, int32_t y, int32_t z) {
  GraphicItem* anchor = BoundItem();
  if (!anchor || !m_core) return 0;
  GraphicItem* item =
      m_core->CreateItem(kItemPicture, name, x, y, m_digitWidth, m_digitHeight, 0.0, z, 0, 1.0);
  if (!item) return 0;
  static_cast<PictureItem*>(item)->SetImage(0, 0, 0, m_digitWidth, m_digitHeight, kNoColour);
  if (m_core->GetScreen()) item->AddToLayer(m_core->GetScreen(), 4);
  anchor->AttachChild(item, kDigitLink);
  return item->id;
}

// Shown now when the anchor is visible; otherwise marked to be shown with the anchor.
void DigitDisplay::ShowLinked(PictureItem* item) {
  GraphicItem* anchor = BoundItem();
  if (!item || !anchor) return;
  if (anchor->visible) {
    item->Show();
  } else {
    // Showing the item directly would make it appear while its anchor is hidden.
    anchor->SetChildFlags(item->id, kChildLinkHiddenMark);
  }
}

// Can be called again: digit items that still exist are kept and only absent ones are made, while
// strips added by AddValueImage are dropped.
void DigitDisplay::Setup(const DigitSetup& setup) {
  GraphicItem* anchor = BoundItem();
  const ImageFrame strip = setup.strip ? *setup.strip : ImageFrame{};
  m_valueImages.clear();
  m_valueImages.push_back(ValueImage{0, strip});
  m_digitCount = setup.digitCount < 0 ? 0 : (setup.digitCount > kMaxDigits ? kMaxDigits : setup.digitCount);
  m_flags = setup.flags;
  m_splitter = setup.splitter ? setup.splitter : DefaultSplitter;
  if (m_eventId == 0) m_eventId = NewEventId();
  // Width 0 derives the cell from the strip, so a strip 200 wide gives digits 20 wide; the
  // digitHeight passed in is then ignored.
  if (setup.digitWidth == 0) {
    m_digitWidth = strip.width / 10;
    m_digitHeight = strip.height;
  } else {
    m_digitWidth = setup.digitWidth;
    m_digitHeight = setup.digitHeight;
  }
  m_spacing = setup.spacing;
  // Must precede the loop below, where GetSymbolFrame cuts the first picture out of m_strip.
  m_strip = strip;
  if (anchor && m_core) {
    for (int32_t i = 0; i < m_digitCount; ++i) {
      if (GetDigitItem(i)) continue;
      GraphicItem* item = m_core->CreateItem(kItemPicture, "数字位", anchor->GetX(), anchor->GetY(),
                                             m_digitWidth, m_digitHeight, 0.0, 1, 0, 1.0);
      if (!item) continue;
      static_cast<PictureItem*>(item)->SetImageFrame(GetSymbolFrame(0), kNoColour);
      if (m_core->GetScreen()) item->AddToLayer(m_core->GetScreen(), 4);
      anchor->AttachChild(item, kDigitLink);
      m_digitItems[i] = item->id;
    }
    if ((m_flags & kDigitUnitItem) && !GetUnitItem()) {
      m_unitItem = MakeSymbolItem("数字单位", -1000, -1000, 1);
    }
    if ((m_flags & kDigitSignItem) && !GetSignItem()) {
      m_signItem = MakeSymbolItem("数字符号", -1000, -1000, 1);
    }
  }
  // Split goes first because PickStrip ends in Layout, which reads m_digits.
  Split();
  PickStrip();
  m_ready = 1;
}

// Writes the lowest digit first: 507 becomes 7, 0, 5 and zeros above. Digits beyond kMaxDigits are
// dropped from the top.
void DigitDisplay::DefaultSplitter(int32_t value, int32_t* digits, uint32_t) {
  std::memset(digits, 0, sizeof(int32_t) * kMaxDigits);
  // The magnitude: the sign, when there is one, is the sign item's.
  uint32_t v = Magnitude(value);
  int32_t i = 0;
  do {
    digits[i++] = static_cast<int32_t>(v % 10);
    v /= 10;
  } while (v != 0 && i < kMaxDigits);
}

// Takes 64 bits so that a sum can be tested before it is narrowed. With the default splitter a
// negative value needs a minus symbol; any other splitter has to deal with the sign itself.
bool DigitDisplay::CanShow(int64_t value) const {
  if (value < INT32_MIN || value > INT32_MAX) return false;
  if (value >= 0 || m_splitter != DefaultSplitter) return true;
  return m_symbols.count(kDigitMinusSymbol) != 0;
}

void DigitDisplay::Split() {
  m_splitter(m_value, m_digits, m_flags);
  if (m_splitter != DefaultSplitter) return;
  // m_autoSign marks a minus that was put up here, so a later value of 0 or more removes only that
  // one and leaves a sign chosen through ShowSign.
  if (m_value < 0 && m_symbols.count(kDigitMinusSymbol)) {
    m_autoSign = true;
    ShowSymbol(kDigitMinusSymbol, true);
  } else if (m_autoSign && m_value >= 0) {
    m_autoSign = false;
    HideSign();
  }
}

// A refused value leaves the number on display as it was.
bool DigitDisplay::SetValue(int32_t value) {
  if (!CanShow(value)) {
    WriteGameLog("数字显示错误，不能显示负数:%d", value);
    return false;
  }
  m_value = value;
  Split();
  PickStrip();
  return true;
}

void DigitDisplay::StepValue() {
  // A countdown that has reached 0 rests there, even when a minus symbol is available.
  if (m_value == 0 && m_step < 0) return;
  // With value 3 and step -5 this is -2, which the next test turns into 0 if negatives cannot be
  // shown.
  int64_t next = int64_t{m_value} + m_step;
  // A countdown that would pass zero stops there when the display shows no sign.
  if (next < 0 && m_value >= 0 && !CanShow(next)) next = 0;
  if (!CanShow(next)) return;
  m_value = static_cast<int32_t>(next);
  Split();
  PickStrip();
}

// Keeps the list in ascending order of threshold, which PickStrip depends on. Returns 0 before
// Setup, the threshold when an entry is replaced, the list size after an insertion and 1 after an
// append. Only the append picks a strip at once; the others take effect at the next pick.
int32_t DigitDisplay::AddValueImage(int32_t threshold, const ImageFrame& frame) {
  if (!m_ready) return 0;
  for (auto it = m_valueImages.begin(); it != m_valueImages.end(); ++it) {
    if (it->threshold == threshold) {
      it->frame = frame;
      return threshold;
    }
    if (it->threshold > threshold) {
      m_valueImages.insert(it, ValueImage{threshold, frame});
      return static_cast<int32_t>(m_valueImages.size());
    }
  }
  m_valueImages.push_back(ValueImage{threshold, frame});
  return PickStrip();
}

int32_t DigitDisplay::PickStrip() {
  if (!m_valueImages.empty()) m_strip = m_valueImages.front().frame;
  // Thresholds are compared without sign; a negative value is its magnitude with a sign.
  const uint32_t v = m_splitter == DefaultSplitter ? Magnitude(m_value) : static_cast<uint32_t>(m_value);
  // The last threshold not above the value wins: with 0, 100 and 500, a value of 250 takes the
  // strip of 100.
  for (const ValueImage& entry : m_valueImages) {
    if (static_cast<uint32_t>(entry.threshold) <= v) m_strip = entry.frame;
  }
  Layout();
  return 1;
}

// Codes 0 to 9 belong to the digits: GetSymbolFrame answers them from the strip and never looks
// them up here.
void DigitDisplay::AddSymbol(int32_t code, const char* name, const ImageFrame& frame) {
  Symbol symbol{};
  if (name) std::strncpy(symbol.name, name, 2);
  symbol.frame = frame;
  m_symbols[code] = symbol;
}

// A digit's cell is a tenth of the strip, so in a strip 200 wide the 7 starts at 140. An
// unregistered code gives a default frame.
ImageFrame DigitDisplay::GetSymbolFrame(int32_t code) const {
  if (code >= 0 && code <= 9) {
    const int32_t w = m_strip.width / 10;
    return ImageFrame{m_strip.imageId, code * w, m_strip.y, w, m_strip.height, m_strip.pixels};
  }
  auto it = m_symbols.find(code);
  return it == m_symbols.end() ? ImageFrame{} : it->second.frame;
}

void DigitDisplay::ShowSymbol(int32_t code, bool sign) {
  const ImageFrame frame = GetSymbolFrame(code);
  GraphicItem* anchor = BoundItem();
  if (frame.imageId == 0 || !anchor) return;
  int32_t& id = sign ? m_signItem : m_unitItem;
  if (!ItemById(id)) {
    // Layout places the sign or unit only while its flag is set, so an item made on demand has to
    // set it.
    m_flags |= sign ? kDigitSignItem : kDigitUnitItem;
    id = MakeSymbolItem(sign ? "数字符号" : "数字单位", -1000, -1000, anchor->GetZ());
  }
  PictureItem* item = ItemById(id);
  if (!item) return;
  item->SetImageFrame(frame, kNoColour);
  item->SetSize(frame.width, frame.height);
  ShowLinked(item);
  Layout();
}

void DigitDisplay::ShowSign(int32_t code) {
  // Makes the sign the caller's, so Split does not hide it for a value of 0 or more.
  m_autoSign = false;
  ShowSymbol(code, true);
}

void DigitDisplay::ShowUnit(int32_t code) { ShowSymbol(code, false); }

void DigitDisplay::HideSign() {
  if (PictureItem* item = GetSignItem()) {
    item->Hide();
    item->Refresh();
  }
  Layout();
}

void DigitDisplay::HideUnit() {
  if (PictureItem* item = GetUnitItem()) {
    item->Hide();
    item->Refresh();
  }
  Layout();
}

// A negative gap makes Layout use the digit spacing instead.
void DigitDisplay::SetSymbolGaps(int32_t signGap, int32_t unitGap) {
  m_signGap = signGap;
  m_unitGap = unitGap;
  Layout();
}

// A width below 1 leaves that item alone. The size lasts until ShowSymbol sets it from the frame
// again, and positions follow at the next Layout.
void DigitDisplay::SetSymbolSizes(int32_t signWidth, int32_t signHeight, int32_t unitWidth,
                                  int32_t unitHeight) {
  if (PictureItem* sign = GetSignItem(); sign && signWidth >= 1) {
    sign->SetSize(signWidth, signHeight);
    sign->Refresh();
  }
  if (PictureItem* unit = GetUnitItem(); unit && unitWidth >= 1) {
    unit->SetSize(unitWidth, unitHeight);
    unit->Refresh();
  }
}

void DigitDisplay::Layout() {
  GraphicItem* anchor = BoundItem();
  if (!anchor) return;
  int32_t visibleCount = m_digitCount;
  for (int32_t i = 0; i < m_digitCount; ++i) {
    PictureItem* item = GetDigitItem(i);
    if (!item) continue;
    const ImageFrame frame = GetSymbolFrame(m_digits[i]);
    if (frame.imageId != 0) item->SetImageFrame(frame, kNoColour);
    // Every digit is shown first, so one hidden as a leading zero for an earlier value comes back.
    ShowLinked(item);
  }
  if (m_flags & kDigitHideLeadingZeros) {
    const int32_t lowest = (m_flags & kDigitHideLastZero) ? 0 : 1;
    // Runs from the top digit down. Value 50 in four places is 0, 5, 0, 0, so two are marked -1
    // and two stay. Testing for <= 0 also counts marks left by an earlier Layout.
    for (int32_t i = m_digitCount - 1; i >= lowest && m_digits[i] <= 0; --i) {
      m_digits[i] = -1;
      --visibleCount;
      if (PictureItem* item = GetDigitItem(i)) {
        item->Hide();
        // Otherwise the hidden zero would appear as soon as the anchor is shown.
        anchor->ClearChildFlags(item->id, kChildLinkHiddenMark);
      }
    }
  }
  // Positions are worked out for an unrotated row; setting the angle back at the end turns the
  // linked items with the anchor.
  const double angle = anchor->placement.angle;
  anchor->SetAngle(0.0);
  anchor->Refresh();

  const int64_t cx = anchor->GetX(), cy = anchor->GetY();
  // p is the distance between digit centres. Centred on 100 with p 20, four digits start at 130
  // and run to 70, and three go from 120 to 80.
  const int64_t n = visibleCount, p = int64_t{m_digitWidth} + m_spacing;
  int64_t x;
  if (m_flags & kDigitLeftAligned) {
    x = cx + (n - 1) * p + p / 2;
  } else if (m_flags & kDigitRightAligned) {
    x = cx;
  } else if (n == 1) {
    x = cx;
  } else if (n % 2 == 0) {
    x = cx + (n / 2 - 1) * p + p / 2;
  } else {
    x = cx + (n / 2) * p;
  }
  // Kept for the unit, because the loop moves x to the left.
  const int64_t lowestX = x;
  for (int32_t i = 0; i < m_digitCount; ++i) {
    if (m_digits[i] == -1) continue;
    PictureItem* item = GetDigitItem(i);
    if (!item) continue;
    item->SetAngle(0.0);
    item->MoveTo(static_cast<int32_t>(x), static_cast<int32_t>(cy));
    item->Refresh();
    x -= p;
  }
  if (PictureItem* unit = GetUnitItem(); unit && (m_flags & kDigitUnitItem)) {
    const int64_t gap = m_unitGap < 0 ? m_spacing : m_unitGap;
    unit->SetAngle(0.0);
    // Half of both widths plus the gap: a unit of 30 beside a digit of 20 with gap 2 is centred 27
    // to the right of the lowest digit.
    unit->MoveTo(static_cast<int32_t>(lowestX + (int64_t{unit->GetWidth()} + m_digitWidth) / 2 + gap),
                 static_cast<int32_t>(cy));
    unit->Refresh();
  }
  if (PictureItem* sign = GetSignItem(); sign && (m_flags & kDigitSignItem)) {
    const int64_t gap = m_signGap < 0 ? m_spacing : m_signGap;
    sign->SetAngle(0.0);
    sign->MoveTo(static_cast<int32_t>(x + m_digitWidth - gap - sign->GetWidth()),
                 static_cast<int32_t>(cy));
    sign->Refresh();
  }
  anchor->SetAngle(angle);
  anchor->Refresh();
}

bool DigitDisplay::CountTo(int32_t target, int32_t step, int32_t interval, int32_t message,
                           void* data, int32_t targetControl) {
  GraphicItem* anchor = BoundItem();
  if (!anchor || !m_record) return false;
  if (!CanShow(target)) {
    WriteGameLog("数字显示错误，不能显示负数:%d", target);
    return false;
  }
  // Stops an earlier count, so that two targets do not pull at the same value.
  StopItemApplies(anchor->id, 3, 1);
  ApplyRecord record = MakeApplyRecord(IntervalOrStep(interval), message, data, targetControl);
  // The display is named by its control id, not by its address: the word is 32 bits in every
  // build, and a display deleted meanwhile is simply not found.
  record.p[0] = m_record->controlId;
  record.p[1] = target;
  // The sign is dropped because CountStep finds the direction from the target. Step 0 becomes 1,
  // as a count with no step would never arrive.
  const int64_t magnitude = step < 0 ? -int64_t{step} : int64_t{step};
  record.p[2] = step == 0 ? 1 : static_cast<int32_t>(magnitude > INT32_MAX ? INT32_MAX : magnitude);
  return AddApply(anchor->id, record, CountStep, m_eventId, 0, 0, kCountLevel) != 0;
}

// Returns 0 to go on and 1 when finished or when the display is gone. From 3 to 10 by 4 it shows
// 7, then finds 3 left, which is within one step, and sets 10 exactly.
int32_t DigitDisplay::CountStep(GraphicItem*, ApplyRecord* record, EngineCore* core, uint32_t) {
  ControlRecord* control = core ? core->FindControl(record->p[0]) : nullptr;
  auto* display = control ? dynamic_cast<DigitDisplay*>(control->owner) : nullptr;
  if (!display) return 1;
  const int64_t v = display->m_value, t = record->p[1], s = record->p[2];
  const int64_t distance = v > t ? v - t : t - v;
  if (s < distance) {
    display->SetValue(static_cast<int32_t>(t < v ? v - s : v + s));
    return 0;
  }
  display->SetValue(static_cast<int32_t>(t));
  return 1;
}
