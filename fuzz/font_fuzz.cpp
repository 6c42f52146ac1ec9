// Font files on arbitrary bytes: the glyph width table read by
// TextMgr::LoadFontInfo at the offset of each pixel depth, then the whole
// TextMgr::LoadFont (image, size check, width table, upload, glyph lists)
// on the headless OpenGL context, and a text drawn with every byte value
// when the font loads.
//
// Checks: every width read lies in [0, 1] of a cell (16 overlay units once
// the glyph lists are made); a failed font leaves its record free.
#include <GL/gl.h>

#include <cmath>
#include <string>

#include "fuzz_support.h"
#include "text/text_mgr.h"

namespace {

constexpr const char* kTarget = "font";
constexpr const char* kPath = "fuzz.font";

void CheckWidths(const TextMgr::Font& font, float cell) {
    for (float w : font.widths)
        FUZZ_CHECK(kTarget, std::isfinite(w) && w >= 0.0f && w <= cell, "a glyph width outside its cell");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        fuzz::EnterWorkDir();
        fuzz::EnsureContext();
        return true;
    }();
    (void)ready;

    fuzz::WriteFile(kPath, data, size);
    TextMgr& mgr = TextMgr::Get();

    // The width table alone, after an image of each depth.
    for (uint32_t format : {GL_LUMINANCE, GL_LUMINANCE_ALPHA, GL_RGB, GL_RGBA}) {
        TextMgr::Font font;
        font.texture.format = format;
        if (mgr.LoadFontInfo(kPath, font)) CheckWidths(font, 1.0f);
    }

    mgr.Clear();
    if (mgr.LoadFont(kPath)) {
        FUZZ_CHECK(kTarget, mgr.FontCount() == 1 && mgr.fonts[0].base != 0, "a loaded font without glyph lists");
        CheckWidths(mgr.fonts[0], 16.0f);
        char all[256];
        for (int i = 0; i < 255; ++i) all[i] = static_cast<char>(i + 1);
        all[255] = '\0';
        for (uint32_t half : {0u, 1u}) {
            TextItem& item = *mgr.NewItem();
            item.SetFont(half);
            item.SetPosition(10.0f, 20.0f);
            item << all;
        }
        mgr.Render(16);
        fuzz::Note("font loaded");
    } else {
        FUZZ_CHECK(kTarget,
                   mgr.FontCount() == 0 && mgr.fonts[0].base == 0 && !mgr.fonts[0].texture.pixels &&
                       mgr.fonts[0].texture.name == 0,
                   "a failed font did not leave its record free");
        fuzz::Note("font refused");
    }
    mgr.Clear();
    return 0;
}
