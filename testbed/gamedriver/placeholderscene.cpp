#include "placeholderscene.h"

#include "engine/core/engine_core.h"
#include "engine/core/graphic_item.h"
#include "engine/render/item_kinds.h"
#include "engine/render/screen.h"
#include "zel/zellog.h"

namespace {
const uint32_t kCloth = 0x1E5A1E;  // dark green (COLORREF)
const uint32_t kSeat = 0x2E8B57;
const uint32_t kCard = 0xF0F0F0;

CanvasItem* Block(KestrixSystem* s, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour, int32_t z)
{
    auto* item = static_cast<CanvasItem*>(s->GetCore()->CreateItem(kItemCanvas, "", x, y, w, h, 0.0, z, 1, 1.0));
    item->Create(w, h, 0, colour);
    item->AddToLayer(s->GetCore()->GetScreen(), 4);
    item->Refresh();
    return item;
}
}  // namespace

void CPlaceholderScene::OnGameStart()
{
    if (Screen* screen = GetEngineScreen()) screen->SetBackgroundColor(kCloth, 1);
    const int32_t w = m_GameSet.m_ScreenLogicalWidth > 0 ? m_GameSet.m_ScreenLogicalWidth : 800;
    const int32_t h = m_GameSet.m_ScreenLogicalHeight > 0 ? m_GameSet.m_ScreenLogicalHeight : 600;
    // Seats left, top, right and bottom.
    Block(this, 60, h / 2, 80, 120, kSeat, 2);
    Block(this, w / 2, 60, 120, 80, kSeat, 2);
    Block(this, w - 60, h / 2, 80, 120, kSeat, 2);
    Block(this, w / 2, h - 60, 120, 80, kSeat, 2);
    CanvasItem* card = Block(this, w / 2, h / 2, 40, 56, kCard, 3);
    ApplyMove(card, 0, w / 2, h - 130, 12, 0, 0, nullptr, 0);
}

void CPlaceholderScene::OnTimer(uint32_t timerId)
{
    if (timerId == 1000 && !m_clockSeen) {
        m_clockSeen = true;
        ZelLog::Printf("the table clock ticks");
    }
}

void CPlaceholderScene::OnKeyDown(int32_t key, int32_t repeatCount, uint32_t flags)
{
    ++m_keys;
    ZelLog::Printf("the scene got key %d (%d so far)", key, m_keys);
    KestrixSystem::OnKeyDown(key, repeatCount, flags);
}

void CPlaceholderScene::StopCountdown()
{
    ZelLog::Printf("the scene stops its countdown");
}

void CPlaceholderScene::RestoreTable(int32_t reconnect)
{
    ZelLog::Printf("the scene rebuilds the table (reconnect %d)", reconnect);
}
