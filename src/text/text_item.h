// TextItem: one overlay text queued for the next TextMgr::Render.
//
// Overlay units: a 640 x 480 space, origin at the bottom-left. A line of
// text hangs below its position: it covers the 16 x scale.y units under it.
// The text lives in a fixed buffer so that filling items every frame never
// allocates; text past the capacity is dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/math.h"

// Fixed-capacity text: Append never allocates and truncates at kCapacity.
class TextBuffer {
public:
    static constexpr size_t kCapacity = 2048;

    void Clear() { size_ = 0; }
    void Append(const char* text, size_t length);
    void Append(const char* text);  // zero-terminated; null appends nothing
    void Append(int32_t value);     // decimal
    size_t Size() const { return size_; }
    bool Empty() const { return size_ == 0; }
    std::string_view View() const { return {data_, size_}; }

private:
    char data_[kCapacity];
    size_t size_ = 0;
};

class TextItem {
public:
    TextBuffer text;                     // line feed starts a line, tab is four spaces
    Vec2 position{0.0f, 480.0f};         // top-left corner, overlay units from the bottom-left
    Vec2 scale{1.0f, 1.0f};              // glyph scale, set directly
    Vec4 color{1.0f, 1.0f, 1.0f, 1.0f};  // each component in [0, 1]; alpha unused
    uint32_t font = 0;                   // font number x 2 + character-set half

    // The default item: empty text, at the top-left corner, scale 1, white, font 0.
    void Reset();

    // x, y measured from the top-left corner of the overlay; the result is
    // clamped into the overlay.
    void SetPosition(float x, float y);
    // n = font number x 2 + half; ignored unless that font is loaded.
    void SetFont(uint32_t n);
    // Each component clamped to [0, 1].
    void SetColor(const Vec4& c);

    void Append(const char* s, size_t length) { text.Append(s, length); }
    void Append(const char* s) { text.Append(s); }
    void Append(int32_t value) { text.Append(value); }
    TextItem& operator<<(const char* s) {
        text.Append(s);
        return *this;
    }
    TextItem& operator<<(int32_t value) {
        text.Append(value);
        return *this;
    }
};
