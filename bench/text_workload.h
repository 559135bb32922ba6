// The text renderer's benchmark workloads, shared by the native benchmark (fixed-metric glyphs)
// and the Wine one (GDI glyphs): a 20-line tagged chat bubble laid out and drawn into its
// canvas, and 100 button captions fitted into their boxes.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/text/font_manager.h"

namespace textbench {

constexpr int32_t kBubbleWidth = 320;

// The chat lines of a busy table: names in colour, melds in tags, Chinese and Latin text.
inline std::string ChatBubble()
{
    static const char* const kLines[] = {
        "<color=255>东家：</color>这把牌不错，先<color=65280>碰</color>一个！",
        "<color=16711680>南家：</color>等着<bold>胡</bold>呢 ^_^",
        "<color=255>西家：</color>跑起连胡，三大连胡都有可能",
        "<rgb=40,120,200>北家：</rgb>托管中……稍等 10 秒",
        "<color=255>系统：</color><size=16>本局底分 200，服务费 5</size>",
    };
    std::string text;
    for (int i = 0; i < 20; ++i) {
        text += kLines[i % 5];
        text += "<break>";
    }
    return text;
}

// The number of characters the bubble draws (tags excluded), for glyphs per second.
inline int32_t CountGlyphs(const std::string& text)
{
    int32_t glyphs = 0;
    for (size_t i = 0; i < text.size();) {
        if (text[i] == '<') {
            const size_t end = text.find('>', i);
            if (end != std::string::npos) {
                i = end + 1;
                continue;
            }
        }
        i += static_cast<unsigned char>(text[i]) > 128 ? 2 : 1;
        ++glyphs;
    }
    return glyphs;
}

// Lays the bubble out (its size) and draws it into pixels of that size, as a chat canvas does.
inline void LayoutAndDrawBubble(FontManager& fonts, const std::string& text, std::vector<uint32_t>& pixels)
{
    TextStyle style = DefaultCanvasStyle(20);
    style.colour = 0xFFFFFF;
    fonts.ApplyStyle(style);
    int32_t width = 0, bottom = 0;
    fonts.MeasureText(0, 0, text.c_str(), &width, &bottom);
    if (width > kBubbleWidth) width = kBubbleWidth;
    pixels.assign(static_cast<size_t>(width) * (bottom > 0 ? bottom : 1), 0u);
    fonts.ApplyStyle(style);
    fonts.DrawText(pixels.data(), width, bottom, 0, 0, text.c_str());
}

inline std::vector<std::string> Captions()
{
    static const char* const kCaptions[] = {"确定",     "取消", "吃",   "碰",   "胡牌",   "过",       "托管",
                                            "取消托管", "查看", "离开", "OK",   "Cancel", "开始游戏", "再来一局",
                                            "设置",     "帮助", "截图", "聊天", "表情",   "关闭窗口"};
    std::vector<std::string> captions;
    for (int i = 0; i < 100; ++i) captions.push_back(kCaptions[i % 20]);
    return captions;
}

// Fits every caption into an 80 x 30 button and draws it there; returns the glyphs drawn.
inline int32_t FitAndDrawCaptions(FontManager& fonts, const std::vector<std::string>& captions,
                                  std::vector<uint32_t>& pixels)
{
    int32_t glyphs = 0;
    pixels.assign(80 * 30, 0u);
    char caption[256];
    for (const std::string& c : captions) {
        std::memcpy(caption, c.c_str(), c.size() + 1);
        TextStyle style = DefaultCanvasStyle(15);
        const CaptionOffset at = FitCaption(80, 30, caption, &style, 0, 0, 0);
        fonts.ApplyStyle(style);
        fonts.DrawText(pixels.data(), 80, 30, at.x, at.y, caption);
        glyphs += CountGlyphs(caption);
    }
    return glyphs;
}

}  // namespace textbench
