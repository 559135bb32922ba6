// The script function library: the core functions (always there) and the three groups that act
// on new items, on existing items and on resources. A function reads its arguments as values[0]
// onwards; one that gives results replaces the values with them.
//
// Numbers from scripts are held inside ranges the engine can draw: positions and z within
// ±kScriptCoordLimit, sizes within ±kScriptSizeLimit, alphas within 0 to 1, angles finite. A
// canvas of a script has at most kScriptCanvasSide pixels a side, and the canvases of scripts
// that are still there hold at most kScriptCanvasPixels between them.
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/core/engine_clock.h"
#include "engine/core/engine_core.h"
#include "engine/core/graphic_item.h"
#include "engine/render/item_kinds.h"
#include "engine/resource/image_record.h"
#include "engine/resource/resource_manager.h"
#include "engine/script/script_system.h"
#include "engine/sound/sound_player.h"
#include "engine/util/fileutil.h"
#include "engine/util/gamelog.h"
#include "engine/util/paths.h"
#include "engine/util/util_platform.h"

namespace {

// This is 16777216. Both ends fit easily in an int32_t, and the sum of two such coordinates does
// too.
constexpr int32_t kScriptCoordLimit = 1 << 24;
constexpr int32_t kScriptSizeLimit = 1 << 16;
constexpr int32_t kScriptCanvasSide = 4096;
// 16777216 pixels, exactly one canvas of 4096 by 4096. A script that makes one of that size has
// used up the whole allowance, and CanvasRoom then refuses even one pixel more.
constexpr int64_t kScriptCanvasPixels = int64_t{1} << 24;
constexpr int32_t kCreateLayer = 4;
// The create functions pass this for both coordinates of a new item. It lies inside
// ±kScriptCoordLimit, so a later 坐标 or 位移 can bring the item into view: a 位移 of 100100 from here
// gives 100.
constexpr int32_t kOffScreen = -100000;
constexpr uint32_t kKeyColour = 0xFF00FF;

// The value comes in as 64 bits so that callers can add or widen before the range is applied. With
// a limit of 65536, 70000 becomes 65536 and -70000 becomes -65536, so the cast back loses nothing.
int32_t Clamp(int64_t v, int32_t limit) {
  return static_cast<int32_t>(v < -limit ? -limit : (v > limit ? limit : v));
}

// The arguments of one call.
class Args {
 public:
  // Holds the program and not a copy of its values, so each getter reads the value stack as it is
  // at that moment. Whatever is needed from the arguments must be read before ClearValues.
  explicit Args(ScriptProgram* p) : m_p(p) {}
  int32_t Count() const { return m_p->GetValueCount(); }
  bool Has(int32_t i) const { return i < Count(); }
  // Returns a reference into the value stack, which must not be used after the values are cleared.
  // A missing argument gives a static empty string, so the reference is valid in that case too.
  // The index must be 0 or more: Has checks the upper end alone.
  const std::string& Text(int32_t i) const {
    static const std::string kEmpty;
    return Has(i) ? m_p->values[static_cast<size_t>(i)].GetText() : kEmpty;
  }
  // A missing argument reads as 0, the same as a written 0. Functions for which the difference
  // matters ask Has first.
  int32_t Int(int32_t i) const { return Has(i) ? m_p->values[static_cast<size_t>(i)].ToInt() : 0; }
  uint32_t Handle(int32_t i) const { return static_cast<uint32_t>(Int(i)); }
  double Decimal(int32_t i) const {
    return Has(i) ? m_p->values[static_cast<size_t>(i)].ToDouble() : 0.0;
  }
  int32_t Coord(int32_t i) const { return Clamp(Int(i), kScriptCoordLimit); }
  // Negative sizes down to -65536 pass through here; the range is symmetric, as it is for
  // coordinates.
  int32_t Size(int32_t i) const { return Clamp(Int(i), kScriptSizeLimit); }

 private:
  ScriptProgram* m_p;
};

// An angle the geometry can turn by (within one turn); false for NaN and infinities.
bool Angle(double degrees, double* out) {
  // On failure *out is left as it was. Otherwise fmod keeps the sign of the angle: 725 becomes 5
  // and -450 becomes -90.
  if (!std::isfinite(degrees)) return false;
  *out = std::fmod(degrees, 360.0);
  return true;
}

double Alpha(double a) {
  // NaN is the one value that differs from itself. It would fail both comparisons below and come
  // out unchanged, so it is turned into fully opaque here.
  if (!(a == a)) return 1.0;
  return a < 0.0 ? 0.0 : (a > 1.0 ? 1.0 : a);
}

std::string IntText(int64_t v) { return std::to_string(v); }

std::string StemOfFile(const std::string& file) {
  char stem[264];
  GetFileStem(file.c_str(), stem, sizeof stem);
  return stem;
}

// Moves and sizes held inside the ranges (the item keeps any larger value it was given).
int32_t Target(int32_t current, int32_t delta, int32_t limit) {
  // The sum is made in 64 bits: a current value of 2147483647 plus 1 would overflow an int32_t,
  // but here it is simply cut to the limit.
  return Clamp(int64_t{current} + delta, limit);
}

}  // namespace

// Adds up the pixels of the script canvases that still exist and tells whether the given number
// more would fit. It also drops the ids of vanished canvases from m_canvasIds as it goes. With one
// canvas of 4096 by 2048 (8388608 pixels) a second of the same size still fits, because the limit
// itself is allowed.
bool ScriptSystem::CanvasRoom(int64_t pixels) {
  int64_t used = 0;
  size_t kept = 0;
  for (int32_t id : m_canvasIds) {
    GraphicItem* item = m_core ? m_core->FindItem(id) : nullptr;
    if (!item || item->kind != kItemCanvas) continue;  // gone: forgotten
    // Compacts the list in place. The write index never passes the read index, so no id is
    // overwritten before it has been looked at.
    m_canvasIds[kept++] = id;
    // A canvas without a record holds no pixels and adds nothing, but its id stays in the list
    // because it may be resized later.
    if (const CanvasRecord* record = static_cast<CanvasItem*>(item)->Record()) {
      used += int64_t{record->width} * record->height;
    }
  }
  m_canvasIds.resize(kept);
  return used + pixels <= kScriptCanvasPixels;
}

int32_t ScriptSystem::CallLibrary(ScriptProgram* p) {
  // kScriptNotMine means that the name was not recognised and the search goes on; any other
  // result, an error included, ends it. The core functions come first, so a group cannot replace
  // one of their names.
  int32_t r = CallCoreFunction(p);
  if (r != kScriptNotMine) return r;
  if (m_libraryGroups & kScriptCreateGroup) {
    r = CallCreateFunction(p);
    if (r != kScriptNotMine) return r;
  }
  if (m_libraryGroups & kScriptEntityGroup) {
    r = CallEntityFunction(p);
    if (r != kScriptNotMine) return r;
  }
  if (m_libraryGroups & kScriptResourceGroup) {
    r = CallResourceFunction(p);
    if (r != kScriptNotMine) return r;
  }
  return kScriptNotMine;
}

// ---- the core functions ---------------------------------------------------------------------------

int32_t ScriptSystem::CallCoreFunction(ScriptProgram* p) {
  const std::string& f = p->pendingFunction.GetText();
  const Args a(p);
  if (f == "等待" || f == "WAIT") {
    // The numbers given to ReportArgumentError follow one pattern here: 1 for too few arguments,
    // 10 for something that cannot be found, made or used, 20 for an unknown word, a bad angle or
    // a path outside the folder.
    if (!a.Has(0)) return ReportArgumentError(p, 1);
    const int32_t ms = a.Int(0);
    // Set before the wake is requested and taken back if the request fails, so that a refused
    // timer does not leave the program marked as waiting for one.
    p->waitingFor = ScriptWait::kTimer;
    if (!RequestWake(p, kScriptMessageResume, ms < 0 ? 0 : ms)) {
      p->waitingFor = ScriptWait::kNone;
      return ReportArgumentError(p, 10);
    }
    p->status = kScriptWaiting;
    return kScriptWaiting;
  }
  if (f == "红黄绿" || f == "颜色" || f == "RGB") {
    if (!a.Has(2)) return ReportArgumentError(p, 1);
    // The first argument lands in the lowest byte. 255,128,0 gives 255 + 128 * 256 = 33023
    // (0x0080FF). The masks keep each part to 8 bits, so 256 counts as 0 and -1 as 255.
    const uint32_t colour = (a.Handle(0) & 0xFF) | ((a.Handle(1) & 0xFF) << 8) |
                            ((a.Handle(2) & 0xFF) << 16);
    p->ClearValues();
    p->PushResult(ScriptValue::FromHandle(colour));
    return kScriptNext;
  }
  if (f == "触发脚本" || f == "RUNSCRIPT") {
    if (!a.Has(0)) return ReportArgumentError(p, 1);
    // The values after the script's name are joined again with commas: for "s", "1", "2" the
    // started script is given "1,2".
    std::string arguments;
    for (int32_t i = 1; i < a.Count(); ++i) {
      if (i > 1) arguments += ',';
      arguments += a.Text(i);
    }
    // The started script runs on its own: whatever it does, the caller goes on.
    StartScript(a.Text(0), arguments);
    return kScriptNext;
  }
  if (f == "获取当前屏幕大小") {
    const int32_t width = GetScreenWidth(), height = GetScreenHeight();
    // Two results are left, width first. A following 传入 binds its first name to the width and its
    // second to the height.
    p->ClearValues();
    p->PushResult(ScriptValue::FromInt(width));
    p->PushResult(ScriptValue::FromInt(height));
    return kScriptNext;
  }
  // The script's text is passed as an argument of the format and not as the format itself, so a
  // percent sign in it is printed as it stands.
  if (f == "时间戳") {
    if (!a.Has(0)) return ReportArgumentError(p, 1);
    // The log writer cuts the line at its own limit.
    WriteGameLog("%ld:%s", static_cast<long>(static_cast<int32_t>(GetCachedClockMs())),
                 a.Text(0).c_str());
    return kScriptNext;
  }
  if (f == "播放音效") {
    if (!a.Has(0)) return ReportArgumentError(p, 1);
    // The player puts its sound folder before the name: a name from a script stays inside it.
    if (!IsPathInsideFolder(a.Text(0).c_str())) return ReportArgumentError(p, 20);
    // Without a core the call still succeeds and nothing is played; a missing player does not stop
    // the script.
    if (m_core) m_core->GetSoundPlayer()->PlaySound(a.Text(0).c_str());
    return kScriptNext;
  }
  return kScriptNotMine;
}

// ---- group 1: new items ---------------------------------------------------------------------------

int32_t ScriptSystem::CallCreateFunction(ScriptProgram* p) {
  const std::string& f = p->pendingFunction.GetText();
  const Args a(p);
  if (f == "创建平面") {
    if (!a.Has(1)) return ReportArgumentError(p, 1);
    const uint32_t base = a.Has(2) ? a.Handle(2) : kKeyColour;
    // Size has already cut both sides to ±65536, but the limit for a canvas is the narrower one
    // below. 5000 by 10 is refused for its side although it has just 50000 pixels.
    const int32_t width = a.Size(0), height = a.Size(1);
    if (width > kScriptCanvasSide || height > kScriptCanvasSide ||
        (width > 0 && height > 0 && !CanvasRoom(int64_t{width} * height))) {
      return ReportArgumentError(p, 10);
    }
    // A width or height of 0 or less skips the room check and gets this far; whether pixels came
    // of it is decided by the Record test that follows.
    CanvasItem* canvas = CreateCanvas(kCreateLayer, kOffScreen, kOffScreen, width, height, base, "");
    if (canvas && !canvas->Record()) {
      // A size the canvas refused: no pixels, and no item left behind.
      m_core->DeleteItem(canvas->id);
      // The item has just been deleted, so the pointer must not be used again. Clearing it leads
      // into the same error as a canvas that was not created at all.
      canvas = nullptr;
    }
    if (!canvas) return ReportArgumentError(p, 10);
    // CanvasRoom counts the canvases whose ids are listed here and no others. Without this line
    // the new pixels would not weigh against the allowance.
    AddScriptCanvas(canvas->GetId());
    p->ClearValues();
    p->PushResult(ScriptValue::FromHandle(static_cast<uint32_t>(canvas->GetId())));
    return kScriptNext;
  }
  if (f == "创建图片") {
    if (!a.Has(0)) return ReportArgumentError(p, 1);
    // Starts zeroed, so a lookup that fills nothing in still reads as image id 0 and is refused
    // below.
    ImageFrame frame{};
    GetImageFrameByName(&frame, a.Text(0).c_str(), a.Has(1) ? a.Int(1) : 0);
    // An image that is not registered would make a picture of nothing.
    if (frame.imageId == 0) return ReportArgumentError(p, 10);
    PictureItem* picture =
        CreatePicture(kCreateLayer, kOffScreen, kOffScreen, frame.imageId, frame.x, frame.y,
                      frame.width, frame.height, 0, "", kKeyColour);
    if (!picture) return ReportArgumentError(p, 10);
    p->ClearValues();
    p->PushResult(ScriptValue::FromHandle(static_cast<uint32_t>(picture->GetId())));
    return kScriptNext;
  }
  return kScriptNotMine;
}

// ---- group 2: items -------------------------------------------------------------------------------

namespace {

struct LinkWord {
  const char* word;
  uint32_t flags;
};
// Several rows combine others. 标准 is 位置, 半透明, 显示 and 刷新 together (0x18002 | 0x8 | 0x4 | 0x20 =
// 0x1802e), so it leaves out 放缩 and 删除. 全部 adds those two and the bit 0x4000, but not 0x1000: 记忆显示
// has to be named besides it.
const LinkWord kLinkWords[] = {
    {"位置", 0x18002}, {"半透明", 0x8},    {"显示", 0x4},     {"放缩", 0x40},      {"刷新", 0x20},
    {"删除", 0x1},     {"全部", 0x1c06f},  {"标准", 0x1802e}, {"记忆显示", 0x1000},
};
// Used when 绑定实体 names no link word. It must stay equal to the 标准 row above, or leaving the word
// out and writing it would bind differently.
constexpr uint32_t kStandardLink = 0x1802e;

// How one operation of 操作实体 went. The loop turns kMissing into error 1 and the other failures into
// error 20.
enum class OpResult { kDone, kMissing, kUnknown, kInvalid, kDeleted };

}  // namespace

int32_t ScriptSystem::CallEntityFunction(ScriptProgram* p) {
  const std::string& f = p->pendingFunction.GetText();
  const bool mine = f == "操作实体" || f == "读取实体" || f == "绑定实体" || f == "解除绑定" ||
                    f == "贴图" || f == "操作图片" || f == "操作平面";
  // Leaves before the arguments are checked: a function of another group, called with one
  // argument, must not be reported as an error of this one.
  if (!mine) return kScriptNotMine;
  const Args a(p);
  if (a.Count() < 2) return ReportArgumentError(p, 1);
  if (!m_core) return ReportArgumentError(p, 10);
  const int32_t id = a.Int(0);

  if (f == "解除绑定") {
    // Handled before the lookup of the item below, so the parent's id is passed on without being
    // looked up here. The call succeeds whatever the single detach calls find.
    if (id == 0) return ReportArgumentError(p, 10);
    for (int32_t i = 1; i < a.Count(); ++i) m_core->DetachChildItem(id, a.Int(i));
    return kScriptNext;
  }
  GraphicItem* item = m_core->FindItem(id);
  if (!item) return ReportArgumentError(p, 10);

  if (f == "操作实体") {
    // Each operation moves i past its own word and operands. For id,坐标,10,20,显示 the index goes
    // from 1 to 4 to 5. Operations take effect as they are read, so those before a failing one
    // stay done.
    for (int32_t i = 1; i < a.Count();) {
      const std::string& op = a.Text(i);
      // True when n operands follow the word at i. For 坐标 at index 1 this needs four arguments in
      // all, the item's id included.
      auto need = [&](int32_t n) { return i + n < a.Count(); };
      OpResult r = OpResult::kDone;
      double degrees = 0.0;
      if (op == "坐标") {
        if (!need(2)) r = OpResult::kMissing;
        else item->MoveTo(a.Coord(i + 1), a.Coord(i + 2)), i += 3;
      } else if (op == "位移") {
        if (!need(2)) r = OpResult::kMissing;
        else item->MoveTo(Target(item->GetX(), a.Int(i + 1), kScriptCoordLimit),
                          Target(item->GetY(), a.Int(i + 2), kScriptCoordLimit)), i += 3;
      } else if (op == "显示") {
        item->Show(), i += 1;
      } else if (op == "隐藏") {
        item->Hide(), i += 1;
      } else if (op == "半透明") {
        if (!need(1)) r = OpResult::kMissing;
        else item->SetAlpha(Alpha(a.Decimal(i + 1))), i += 2;
      } else if (op == "图层") {
        if (!need(1)) r = OpResult::kMissing;
        else item->SetZ(a.Coord(i + 1)), i += 2;
      } else if (op == "图层升降") {
        if (!need(1)) r = OpResult::kMissing;
        else item->SetZ(Target(item->GetZ(), a.Int(i + 1), kScriptCoordLimit)), i += 2;
      } else if (op == "角度" || op == "旋转") {
        // The angle is checked before either call is made. 角度 sets it, 旋转 adds to the present one,
        // so 旋转 725 turns the item by 5 degrees.
        if (!need(1)) r = OpResult::kMissing;
        else if (!Angle(a.Decimal(i + 1), &degrees)) r = OpResult::kInvalid;
        else (op == "角度" ? item->SetAngle(degrees) : item->RotateBy(degrees)), i += 2;
      } else if (op == "绕点旋转") {
        if (!need(3)) r = OpResult::kMissing;
        else if (!Angle(a.Decimal(i + 3), &degrees)) r = OpResult::kInvalid;
        else item->RotateAboutPoint(a.Coord(i + 1), a.Coord(i + 2), degrees), i += 4;
      } else if (op == "宽高") {
        if (!need(2)) r = OpResult::kMissing;
        else item->SetSize(a.Size(i + 1), a.Size(i + 2)), i += 3;
      } else if (op == "放缩") {
        // The operands are amounts to add and not factors: a width of 100 with an operand of 20
        // becomes 120.
        if (!need(2)) r = OpResult::kMissing;
        else item->SetSize(Target(item->GetWidth(), a.Int(i + 1), kScriptSizeLimit),
                           Target(item->GetHeight(), a.Int(i + 2), kScriptSizeLimit)), i += 3;
      } else if (op == "删除") {
        // The item pointer is dead after this call, so the function must return without reaching
        // the Refresh below.
        m_core->DeleteItem(id);
        return kScriptNext;  // later operations have no item to act on
      } else {
        r = OpResult::kUnknown;
      }
      if (r == OpResult::kMissing) return ReportArgumentError(p, 1);
      if (r != OpResult::kDone) return ReportArgumentError(p, 20);
    }
    item->Refresh();
    return kScriptNext;
  }

  if (f == "读取实体") {
    // The answers are collected as one comma list, because the arguments are still being read from
    // the value stack. It is cleared when every field has been answered. For an item shown at
    // 10,20 the fields 坐标,显示 give "10,20,TRUE" and so three values.
    std::string fields;
    auto add = [&](const std::string& v) {
      if (!fields.empty()) fields += ',';
      fields += v;
    };
    for (int32_t i = 1; i < a.Count(); ++i) {
      const std::string& field = a.Text(i);
      ItemPlacement placement{};
      if (field == "坐标") {
        add(IntText(item->GetX()));
        add(IntText(item->GetY()));
      } else if (field == "左边") {
        add(IntText(item->GetLeft()));
      } else if (field == "右边") {
        add(IntText(item->GetRight()));
      } else if (field == "上边") {
        add(IntText(item->GetTop()));
      } else if (field == "下边") {
        add(IntText(item->GetBottom()));
      } else if (field == "宽度") {
        add(IntText(item->GetWidth()));
      } else if (field == "高度") {
        add(IntText(item->GetHeight()));
      } else if (field == "显示") {
        add(item->visible ? "TRUE" : "FALSE");
      } else if (field == "半透明") {
        add(FormatScriptDecimal(item->GetAlpha()));
      } else if (field == "图层") {
        add(IntText(item->GetZ()));
      } else if (field == "角度") {
        add(FormatScriptDecimal(item->GetPlacement(&placement)->angle));
      } else if (field == "老爸") {
        add(IntText(item->parent ? item->parent->GetId() : 0));
      } else if (field == "类型") {
        add(IntText(item->kind));
      } else if (field == "儿子") {
        if (i + 1 >= a.Count()) return ReportArgumentError(p, 1);
        // 儿子 takes the next argument as its index, and ++i keeps the loop from reading that number
        // as a field. A negative index is caught before the cast, which would turn -1 into
        // 4294967295.
        const int32_t index = a.Int(++i);
        GraphicItem* child = index < 0 ? nullptr : item->GetChild(static_cast<uint32_t>(index));
        if (!child) return ReportArgumentError(p, 10);
        add(IntText(child->GetId()));
      } else {
        return ReportArgumentError(p, 20);
      }
    }
    p->ClearValues();
    p->ParseValueList(fields);
    return kScriptNext;
  }

  if (f == "绑定实体") {
    GraphicItem* child = m_core->FindItem(a.Int(1));
    if (!child) return ReportArgumentError(p, 10);
    // With link words the flags start at 0 and are built from the words alone: 位置 and 显示 give
    // 0x18006. An unknown word fails the call before anything is bound.
    uint32_t flags = a.Count() == 2 ? kStandardLink : 0;
    for (int32_t i = 2; i < a.Count(); ++i) {
      bool known = false;
      for (const LinkWord& w : kLinkWords) {
        if (a.Text(i) == w.word) flags |= w.flags, known = true;
      }
      if (!known) return ReportArgumentError(p, 20);
    }
    // The core refuses an item as its own child or as the child of its own descendant.
    if (m_core->AttachChildItem(item, child, flags) == 0) return ReportArgumentError(p, 10);
    return kScriptNext;
  }

  if (f == "贴图") {
    if (item->kind != kItemCanvas) return ReportArgumentError(p, 10);
    ImageFrame frame{};
    // Here the order is image name, frame, x, y, width, height, and arguments that are left out
    // count as 0. The 贴图 operation of 操作平面 puts the position first.
    GetImageFrameByName(&frame, a.Text(1).c_str(), a.Int(2));
    static_cast<CanvasItem*>(item)->DrawImageAt(a.Coord(3), a.Coord(4), frame, a.Size(5),
                                                a.Size(6), 0.0, 1.0, kKeyColour);
    return kScriptNext;
  }

  if (f == "操作图片") {
    if (item->kind != kItemPicture) return ReportArgumentError(p, 10);
    auto* picture = static_cast<PictureItem*>(item);
    const std::string& op = a.Text(1);
    if (op == "切帧") {
      const uint32_t step = a.Has(2) ? a.Handle(2) : 1u;
      // Added as unsigned numbers, so a step past the int32_t range wraps without undefined
      // behaviour. A step of -1 works as well: frame 5 plus 0xFFFFFFFF gives 4.
      picture->SetFrame(static_cast<int32_t>(static_cast<uint32_t>(picture->GetFrame()) + step));
      return kScriptNext;
    }
    if (op == "跳帧") {
      picture->SetFrame(a.Has(2) ? a.Int(2) : 1);
      return kScriptNext;
    }
    if (op == "载入") {
      if (!a.Has(2)) return ReportArgumentError(p, 1);
      ImageFrame frame{};
      GetImageFrameByName(&frame, a.Text(2).c_str(), a.Int(3));
      picture->SetImageFrame(frame, kKeyColour);
      picture->Refresh();
      return kScriptNext;
    }
    if (op == "背景色") {
      if (!a.Has(2)) return ReportArgumentError(p, 1);
      picture->SetBackColour(a.Handle(2));
      picture->Refresh();
      return kScriptNext;
    }
    if (op == "播放") {
      // These defaults stand unless both a known mode word and its count are given. A mode word
      // without a count, or an unknown word, is passed over without an error.
      int32_t mode = 0, count = -1;
      if (a.Count() >= 4) {
        const std::string& how = a.Text(2);
        if (how == "时间") mode = 2, count = a.Int(3);
        else if (how == "帧数") mode = 1, count = a.Int(3);
        else if (how == "轮数") mode = 0, count = a.Int(3);
      }
      ApplyPlayFrames(picture, mode, count, 0, 0, 0, nullptr, 0);
      return kScriptNext;
    }
    return kScriptNotMine;  // another group or hook may know the operation
  }

  // 操作平面
  if (item->kind != kItemCanvas) return ReportArgumentError(p, 10);
  auto* canvas = static_cast<CanvasItem*>(item);
  for (int32_t i = 1; i < a.Count();) {
    const std::string& op = a.Text(i);
    auto need = [&](int32_t n) { return i + n < a.Count(); };
    bool missing = false;
    if (op == "宽高") {
      // The assignment inside the condition notes whether operands are missing and enters the
      // branch when they are there. A missing one leaves i where it is and is reported at the end
      // of the loop body.
      if (!(missing = !need(2))) {
        const int32_t width = a.Size(i + 1), height = a.Size(i + 2);
        const CanvasRecord* record = canvas->Record();
        // The present pixels of a listed canvas are already in CanvasRoom's sum, so just the
        // growth is asked for: going from 100 by 100 to 200 by 100 needs room for 10000. A canvas
        // that shrinks is not asked about.
        const int64_t now = record ? int64_t{record->width} * record->height : 0;
        if (width > kScriptCanvasSide || height > kScriptCanvasSide ||
            (int64_t{width} * height > now && !CanvasRoom(int64_t{width} * height - now))) {
          return ReportArgumentError(p, 10);
        }
        canvas->Resize(width, height);
        i += 3;
      }
    } else if (op == "底色") {
      if (!(missing = !need(1))) canvas->SetBaseColour(a.Handle(i + 1)), i += 2;
    } else if (op == "背景色") {
      if (!(missing = !need(1))) canvas->SetBackColour(a.Handle(i + 1)), i += 2;
    } else if (op == "边界色") {
      if (!(missing = !need(1))) canvas->DrawBorder(a.Handle(i + 1)), i += 2;
    } else if (op == "文字") {
      // The text may carry the renderer's tag markup.
      if (!(missing = !need(3))) {
        canvas->DrawText(a.Coord(i + 1), a.Coord(i + 2), a.Text(i + 3).c_str());
        i += 4;
      }
    } else if (op == "贴图") {
      if (!(missing = !need(4))) {
        ImageFrame frame{};
        GetImageFrameByName(&frame, a.Text(i + 3).c_str(), a.Int(i + 4));
        canvas->DrawImageAt(a.Coord(i + 1), a.Coord(i + 2), frame, 0, 0, 0.0, 1.0, kKeyColour);
        i += 5;
      }
    } else {
      return ReportArgumentError(p, 20);
    }
    if (missing) return ReportArgumentError(p, 1);
  }
  // Done once after the last operation, not after each, so a call with many drawing steps
  // refreshes the canvas a single time.
  canvas->Refresh();
  return kScriptNext;
}

// ---- group 4: resources ---------------------------------------------------------------------------

int32_t ScriptSystem::CallResourceFunction(ScriptProgram* p) {
  const std::string& f = p->pendingFunction.GetText();
  const Args a(p);
  if (f == "设置资源目录") {
    if (!a.Has(0)) return ReportArgumentError(p, 1);
    // Scripts name folders inside the program's own folder only.
    if (!IsPathInsideFolder(a.Text(0).c_str())) return ReportArgumentError(p, 20);
    SetResourceDir(a.Text(0).c_str());
    return kScriptNext;
  }
  if (f == "动态加载") {
    if (!a.Has(0)) return ReportArgumentError(p, 1);
    ResourceManager* resources = GetResourceManager();
    // Every argument is a file. They are handled in order, so the files before a failing one have
    // already been passed to EnsureImage.
    for (int32_t i = 0; i < a.Count(); ++i) {
      const std::string& file = a.Text(i);
      if (file.empty() || !IsPathInsideFolder(file.c_str())) return ReportArgumentError(p, 20);
      // A file that is not there is the script's mistake: it fails the call instead of ending
      // the program as a missing resource of the program's own does.
      if (resources->FindImageId(StemOfFile(file).c_str()) == 0) {
        // Opened to learn whether it can be read, and closed again at once. An image already
        // registered under the file's stem is not probed.
        std::FILE* probe = UtilOpenFile(resources->MakePath(file.c_str(), 1).c_str(), "rb");
        if (!probe) return ReportArgumentError(p, 10);
        std::fclose(probe);
      }
      EnsureImage(file.c_str(), nullptr, static_cast<int32_t>(kKeyColour), 1);
    }
    return kScriptNext;
  }
  return kScriptNotMine;
}
