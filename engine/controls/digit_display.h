// The number display: an invisible anchor item ("时钟") with up to 30 digit pictures attached,
// each cut from a strip in which the ten digits stand side by side, plus an optional sign item
// on the left and unit item on the right. The strip can change with the value (thresholds),
// leading zeros can be hidden, the number can be centred or aligned on the anchor, and the
// display counts down by a step (a clock) or towards a target with a timed action.
//
// Negative numbers show their magnitude with a minus sign: the owner gives the display a
// symbol for '-' (AddSymbol (kDigitMinusSymbol, ...)) and the sign item shows it while the
// value is negative. Without that symbol a negative value is refused: it is never shown as the
// wrapped unsigned number.
#pragma once

#include <cstdint>
#include <list>
#include <map>

#include "engine/core/engine_object.h"
#include "engine/resource/image_record.h"

class PictureItem;
struct ApplyRecord;

constexpr int32_t kMaxDigits = 30;
constexpr int32_t kDigitMinusSymbol = '-';

enum : uint32_t {
  kDigitHideLeadingZeros = 0x1,
  kDigitHideLastZero = 0x2,  // with 0x1: the value 0 shows no digit
  kDigitLeftAligned = 0x10,
  kDigitRightAligned = 0x20,
  kDigitUnitItem = 0x100,
  kDigitSignItem = 0x200,
};

// Fills the digits (least significant first) of a value.
using DigitSplitter = void (*)(int32_t value, int32_t* digits, uint32_t flags);

struct DigitSetup {
  const ImageFrame* strip = nullptr;  // the ten digits side by side
  int32_t digitCount = 0;
  int32_t digitWidth = 0;  // 0: the strip's width / 10 and the strip's height
  int32_t digitHeight = 0;
  int32_t spacing = 0;
  uint32_t flags = 0;
  DigitSplitter splitter = nullptr;  // null: DigitDisplay::DefaultSplitter
};

class DigitDisplay : public ControlBase {
 public:
  DigitDisplay() = default;
  void OnCreate() override;
  virtual void Setup(const DigitSetup& setup);
  virtual int32_t PickStrip();
  // value += step, stopping at 0 when counting down.
  virtual void StepValue();

  // False (and the value kept) for a negative value the display cannot show.
  bool SetValue(int32_t value);
  int32_t GetValue() const { return m_value; }
  void SetStep(int32_t step) { m_step = step; }
  // A clock interval the owner keeps with the display (the display itself does not use it).
  void SetStepInterval(int32_t ms) { m_stepInterval = ms; }
  int32_t GetStepInterval() const { return m_stepInterval; }
  int32_t GetStep() const { return m_step; }
  int32_t AddValueImage(int32_t threshold, const ImageFrame& frame);
  void ClearReady() { m_ready = 0; }
  void AddSymbol(int32_t code, const char* name, const ImageFrame& frame);
  void ShowSign(int32_t code);
  void ShowUnit(int32_t code);
  void HideSign();
  void HideUnit();
  void SetSymbolGaps(int32_t signGap, int32_t unitGap);
  void SetSymbolSizes(int32_t signWidth, int32_t signHeight, int32_t unitWidth,
                      int32_t unitHeight);
  // Counts the shown number to the target by a timed action on the anchor, `step` at a time
  // (its absolute value, 1 for 0) every `interval` ms (0: the engine's action step); the
  // completion message {message, data, targetControl} follows the last step. False when the
  // target is a negative number the display cannot show.
  bool CountTo(int32_t target, int32_t step, int32_t interval, int32_t message, void* data,
               int32_t targetControl);

  static void DefaultSplitter(int32_t value, int32_t* digits, uint32_t flags);
  // The frame of a digit (0 to 9: a tenth of the strip) or of a symbol; image 0 when none.
  ImageFrame GetSymbolFrame(int32_t code) const;
  void Layout();

  // For the owner and tests.
  int32_t GetDigit(int32_t index) const;
  PictureItem* GetDigitItem(int32_t index) const;
  PictureItem* GetSignItem() const;
  PictureItem* GetUnitItem() const;
  GraphicItem* GetAnchor() const { return BoundItem(); }
  int32_t GetEventId() const { return m_eventId; }
  const ImageFrame& GetStrip() const { return m_strip; }
  uint32_t GetFlags() const { return m_flags; }
  int32_t IsReady() const { return m_ready; }

  // The timed action's step: one step of CountTo.
  static int32_t CountStep(GraphicItem* item, ApplyRecord* record, EngineCore* core,
                           uint32_t now);

 private:
  struct ValueImage {
    int32_t threshold;
    ImageFrame frame;
  };
  struct Symbol {
    char name[4];
    ImageFrame frame;
  };
  PictureItem* ItemById(int32_t id) const;
  int32_t MakeSymbolItem(const char* name, int32_t x, int32_t y, int32_t z);
  void ShowLinked(PictureItem* item);
  bool CanShow(int64_t value) const;
  void Split();
  void ShowSymbol(int32_t code, bool sign);

  std::list<ValueImage> m_valueImages;
  std::map<int32_t, Symbol> m_symbols;
  int32_t m_eventId = 0;
  int32_t m_step = -1;
  int32_t m_value = 0;
  int32_t m_ready = 0;
  int32_t m_stepInterval = 1000;  // the owner's; the display does not read it
  int32_t m_digitCount = 0;
  int32_t m_digitWidth = 0;
  int32_t m_digitHeight = 0;
  int32_t m_spacing = 0;
  ImageFrame m_strip{};
  int32_t m_unitGap = -1;
  int32_t m_signGap = -1;
  uint32_t m_flags = 0;
  // Items by id: an item deleted behind the display's back is then simply missing.
  int32_t m_digitItems[kMaxDigits] = {};
  int32_t m_signItem = 0;
  int32_t m_unitItem = 0;
  int32_t m_digits[kMaxDigits] = {};
  DigitSplitter m_splitter = DefaultSplitter;
  bool m_autoSign = false;  // the sign item shows the minus of a negative value
};
