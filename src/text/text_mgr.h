// TextMgr: the text overlay. Up to two bitmap fonts, each a 256 x 256 TGA
// image of 16 x 16 glyph cells followed by 256 little-endian float glyph
// widths (fraction of a cell). Each glyph is a display list drawing one
// textured quad and advancing the pen, so a text costs one list call per
// character. A font has two character-set halves of 128 cells: printable
// ASCII (32 to 126) uses cells 0 to 94 of the chosen half.
//
// Texts are queued with NewItem during a frame and drawn, then discarded, by
// Render in a 640 x 480 orthographic space. The queue is a fixed pool set up
// once: nothing here allocates per frame.
//
// Single instance, created on first use by Get(), destroyed at process exit.
#pragma once

#include <array>
#include <cstdint>

#include "image/tex2d.h"
#include "text/text_item.h"

class TextMgr {
public:
    static constexpr uint32_t kMaxFonts = 2;
    // Items one frame may queue; NewItem past this hands out a scratch item
    // that is never drawn (logged once).
    static constexpr uint32_t kMaxItems = 64;

    struct Font {
        uint32_t base = 0;       // first of 256 consecutive display lists, 0 when none
        float widths[256] = {};  // glyph widths, overlay units after loading (16 = a full cell)
        Tex2D texture;
    };

    static TextMgr& Get();

    // Adds a font (loaded in order: record 0, then record 1). False, logged,
    // when both records are in use or the file is not a usable font; a
    // failed font leaves its record free.
    bool LoadFont(const char* path);
    // Reads the width table that follows the record's already loaded image.
    bool LoadFontInfo(const char* path, Font& font);
    // Builds the record's 256 display lists; always true.
    bool GenCharList(Font& font);

    // A default item appended to the queue, valid until the next Render.
    // Never null.
    TextItem* NewItem();
    // Draws every queued item once, in order, then empties the queue.
    void Render(uint32_t ms);

    // Releases every font (textures and display lists) and drops the queue:
    // the state of a fresh instance. For shutdown and tests.
    void Clear();

    uint32_t FontCount() const { return fontCount; }
    uint32_t ItemCount() const { return itemCount; }
    // Queued item i, i below ItemCount(): what the next Render will draw.
    const TextItem& Item(uint32_t i) const { return items[i]; }

    float width = 640.0f;  // overlay space
    float height = 480.0f;
    uint32_t fontCount = 0;
    std::array<Font, kMaxFonts> fonts;

private:
    TextMgr();
    ~TextMgr();
    TextMgr(const TextMgr&) = delete;
    TextMgr& operator=(const TextMgr&) = delete;

    void DrawItem(const TextItem& item, uint32_t fontBase, uint32_t halfOffset);

    std::array<TextItem, kMaxItems> items;
    uint32_t itemCount = 0;
    TextItem overflow;
    bool overflowLogged = false;
};
