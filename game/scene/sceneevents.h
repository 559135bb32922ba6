// The table scene's event numbers: engine message types that reach the scene's event dispatch
// (buttons, keys, cards, the chi chooser, delayed steps), and the chooser items' own messages.
#pragma once

#include <cstdint>

enum : int32_t {
    kEvStart = 210002,      // "开始"
    kEvViewCards = 210003,  // "请求看牌"
    kEvPass = 210004,       // claim buttons 过, 吃, 碰, 胡
    kEvChi = 210005,
    kEvPeng = 210006,
    kEvHu = 210007,
    kEvSort = 210008,            // "排序"
    kEvAutoPlayClick = 210010,   // a click on the table while auto-play is on
    kEvKey = 210011,             // any key pressed
    kEvScreenshot = 210013,      // "截图"
    kEvLanguage = 210014,        // "普通话" / "攸县话"
    kEvDiscardChoice = 210016,   // 打牌
    kEvNoDiscard = 210017,       // 不打
    kEvReport = 210018,          // 报
    kEvNoReport = 210019,        // 不报
    kEvDealtToChair0 = 210022,   // 210022-210025: a dealt card reached chair (event - 210022)
    kEvCursorBack = 210027,      // a drag of a card started or ended
    kEvSettlementDrag = 210028,  // the settlement box is dragged
    kEvDimIndex = 210029,
    kEvSayTiLong = 210030,
    kEvSaySao = 210031,
    kEvDeal = 210034,
    kEvDiscardChoiceShow = 210035,
    kEvDealDone = 210037,
    kEvTurnUpDone = 210038,
    kEvDiscardCard = 210040,  // a card of the own hand was clicked (data: the sprite)
    kEvAutoDiscard = 210041,  // the own seat discards for the user (data: the sprite)
    kEvChiChosen = 210044,    // the chooser completed a choice (data: nine card ids)
    kEvPao = 210052,
    kEvSettlementBox = 210053,
    kEvIdleCheck = 210055,
    kEvChatCheck = 210056,
    kEvShowBigCards = 210057,
    kEvSettlementClose = 210058,     // "关闭"
    kEvSettlementContinue = 210059,  // "继续"
};

// Messages of the chi chooser's items, sent to the chooser (data: the item).
enum : int32_t {
    kChiItemClick = 200001,      // a combination of the top row was clicked
    kChiFollowUpClick = 200002,  // a combination of the bottom row ("落") was clicked
    kChiItemEnter = 200003,
    kChiItemLeave = 200004,
};

// Engine system commands the scene uses.
enum : int32_t {
    kCmdSetCursor = 85,  // data: the cursor's handle
    kCmdShowHint = 91,   // data: the hint text
    kCmdHideHint = 92,
};
