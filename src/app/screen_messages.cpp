// The timed messages of the overlay, and overlay text with a shadow.
#include "app/screen_messages.h"

#include <algorithm>
#include <cstring>

#include "text/text_mgr.h"

namespace {

struct Message {
    char text[200] = {};
    uint32_t age = 0;
};

Message g_messages[kMaxMessages];
int g_count = 0;
bool g_held = false;

}  // namespace

void HoldMessages(bool held) { g_held = held; }

void ShowMessage(std::string_view text) {
    if (g_held) return;
    if (g_count == kMaxMessages) {
        std::move(g_messages + 1, g_messages + kMaxMessages, g_messages);
        --g_count;
    }
    Message& m = g_messages[g_count++];
    const size_t n = std::min(text.size(), sizeof m.text - 1);
    std::memcpy(m.text, text.data(), n);
    m.text[n] = '\0';
    m.age = 0;
}

void UpdateMessages(uint32_t ms) {
    int kept = 0;
    for (int i = 0; i < g_count; ++i) {
        g_messages[i].age += std::min(ms, kMessageMs);
        if (g_messages[i].age < kMessageMs) g_messages[kept++] = g_messages[i];
    }
    g_count = kept;
}

void AddShadowedText(float x, float y, float scale, float r, float g, float b, const char* text) {
    // One overlay unit down and to the right, nearly black.
    TextItem& shadow = *TextMgr::Get().NewItem();
    shadow.SetPosition(x + 1.0f, y + 1.0f);
    shadow.scale = Vec2(scale, scale);
    shadow.SetColor(Vec4(0.0f, 0.0f, 0.0f, 0.85f));
    shadow << text;
    TextItem& item = *TextMgr::Get().NewItem();
    item.SetPosition(x, y);
    item.scale = Vec2(scale, scale);
    item.SetColor(Vec4(r, g, b, 1.0f));
    item << text;
}

void AddMessageLines() {
    // Above the key help, from the right edge: a line of at most some 80
    // characters at this scale fits the 640 units of the overlay.
    constexpr float kScale = 0.75f;
    constexpr float kLine = 16.0f * kScale;
    const TextMgr& text = TextMgr::Get();
    for (int i = 0; i < g_count; ++i) {
        const Message& m = g_messages[i];
        float width = 0;
        for (const char* p = m.text; *p; ++p) width += text.fonts[0].widths[static_cast<unsigned char>(*p)] * kScale;
        const float x = std::max(10.0f, 630.0f - width);
        const float y = 432.0f - static_cast<float>(g_count - i) * kLine;
        // Fades out over its last half second.
        const float left = static_cast<float>(kMessageMs - m.age);
        const float fade = std::min(1.0f, left / 500.0f);
        AddShadowedText(x, y, kScale, fade, fade, fade * 0.6f, m.text);
    }
}

int MessageCount() { return g_count; }

std::string_view MessageText(int i) { return i >= 0 && i < g_count ? g_messages[i].text : ""; }

void ClearMessages() { g_count = 0; }
