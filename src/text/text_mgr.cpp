// Text overlay: bitmap fonts as display lists, and the per-frame queue of
// texts drawn in a 640 x 480 orthographic space.
#include "text/text_mgr.h"

#include <GL/gl.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/file_ptr.h"
#include "core/log.h"
#include "core/text.h"
#include "files/file_system.h"
#include "gfx/gl_extensions.h"

namespace {

constexpr uint32_t kFontSize = 256;       // font images are 256 x 256 pixels
constexpr uint32_t kCells = 256;          // 16 x 16 glyph cells
constexpr float kCellUnits = 16.0f;       // a cell is 16 overlay units wide and high
constexpr float kCellTex = 0.0625f;       // a cell in texture units
constexpr float kPixelTex = 0.00390625f;  // a pixel in texture units
constexpr uint32_t kHalfCells = 128;      // second character-set half starts here

}  // namespace

// ------------------------------------------------------------ TextBuffer

void TextBuffer::Append(const char* text, size_t length) {
    if (!text) return;
    size_t room = kCapacity - size_;
    if (length > room) length = room;
    std::memcpy(data_ + size_, text, length);
    size_ += length;
}

void TextBuffer::Append(const char* text) {
    if (text) Append(text, std::strlen(text));
}

void TextBuffer::Append(int32_t value) {
    char digits[16];
    auto result = std::to_chars(digits, digits + sizeof digits, value);
    Append(digits, static_cast<size_t>(result.ptr - digits));
}

// ------------------------------------------------------------ TextItem

void TextItem::Reset() {
    text.Clear();
    SetPosition(0.0f, 0.0f);
    scale = Vec2(1.0f, 1.0f);
    color = Vec4(1.0f, 1.0f, 1.0f, 1.0f);
    font = 0;
}

void TextItem::SetPosition(float x, float y) {
    const TextMgr& mgr = TextMgr::Get();
    position = Clamp(Vec2(x, mgr.height - y), Vec2(0.0f, 0.0f), Vec2(mgr.width, mgr.height));
}

void TextItem::SetFont(uint32_t n) {
    if (n < 2 * TextMgr::Get().fontCount) font = n;
}

void TextItem::SetColor(const Vec4& c) { color = Clamp(c, Vec4(0.0f, 0.0f, 0.0f, 0.0f), Vec4(1.0f, 1.0f, 1.0f, 1.0f)); }

// ------------------------------------------------------------ TextMgr

TextMgr& TextMgr::Get() {
    static TextMgr instance;
    return instance;
}

TextMgr::TextMgr() = default;

TextMgr::~TextMgr() { Clear(); }

void TextMgr::Clear() {
    for (Font& f : fonts) {
        if (f.base != 0) glDeleteLists(f.base, kCells);
        f.base = 0;
        std::fill(std::begin(f.widths), std::end(f.widths), 0.0f);
        f.texture.Release();
    }
    fontCount = 0;
    itemCount = 0;
}

bool TextMgr::LoadFont(const char* path) {
    if (fontCount + 1 > kMaxFonts)
        return LogFail("TextMgr::LoadFont", "Max font is reached, can't add font file : " + Quoted(path));
    Font& font = fonts[fontCount];
    Tex2D& t = font.texture;
    t.Enable();
    t.Bind();
    t.SetFilters(GL_LINEAR, GL_LINEAR);
    t.TexParameteri(GL_TEXTURE_WRAP_S, GL_CLAMP);
    t.TexParameteri(GL_TEXTURE_WRAP_T, GL_CLAMP);

    // Every failure leaves the record Empty (pixels freed, name deleted) and
    // the target disabled, so the next file loads cleanly into it.
    auto fail = [&t]() {
        t.Release();
        t.Disable();
        return false;
    };
    if (!t.Load(path)) return fail();
    // The size is checked before the width table is looked for: the table's
    // offset is only meaningful for a 256 x 256 image.
    if (t.width != kFontSize || t.height != kFontSize) {
        LogFail("TextMgr::LoadFont", "width and height must be 256 for file " + Quoted(path));
        return fail();
    }
    if (!LoadFontInfo(path, font)) return fail();
    if (!t.Apply()) return fail();
    t.Unbind();
    t.Disable();

    GenCharList(font);
    ++fontCount;
    return true;
}

bool TextMgr::LoadFontInfo(const char* path, Font& font) {
    // The font file through the game data, as its image was read.
    std::vector<uint8_t> file;
    if (!path || !FileSystem::Get().Read(path, file))
        return LogFail("TextMgr::LoadFontInfo", "Error while opening font infos file in " + Quoted(path));
    const size_t offset = 18 + 65536 * size_t{font.texture.GetComponents()};
    if (file.size() < offset || file.size() - offset < kCells * 4)
        return LogFail("TextMgr::GenCharList", "Error while loading font infos in " + Quoted(path));
    const uint8_t* bytes = file.data() + offset;
    for (uint32_t i = 0; i < kCells; ++i) {
        const uint8_t* p = bytes + 4 * i;
        uint32_t bits = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
        float w;
        std::memcpy(&w, &bits, sizeof w);
        // A width is a fraction of the cell; anything else in the file
        // (negative, too large, not a number) is held to the cell.
        font.widths[i] = std::isnan(w) ? 0.0f : Clamp(w, 0.0f, 1.0f);
    }
    return true;
}

bool TextMgr::GenCharList(Font& font) {
    font.base = glGenLists(kCells);
    for (uint32_t i = 0; i < kCells; ++i) {
        const float w = font.widths[i] * kCellUnits;
        const uint32_t c = i % 16, r = i / 16;
        const float u = c * kCellTex;
        const float v = 1.0f - (r + 1) * kCellTex;
        const float m = (kCellUnits - w) * 0.5f * kPixelTex;
        if (font.base != 0) {
            glNewList(font.base + i, GL_COMPILE);
            glBegin(GL_QUADS);
            glTexCoord2f(u + m, v);
            glVertex2f(0.0f, -kCellUnits);
            glTexCoord2f(u + kCellTex - m, v);
            glVertex2f(w, -kCellUnits);
            glTexCoord2f(u + kCellTex - m, v + kCellTex);
            glVertex2f(w, 0.0f);
            glTexCoord2f(u + m, v + kCellTex);
            glVertex2f(0.0f, 0.0f);
            glEnd();
            glTranslatef(w, 0.0f, 0.0f);
            glEndList();
        }
        font.widths[i] = w;
    }
    return true;
}

TextItem* TextMgr::NewItem() {
    if (itemCount < kMaxItems) {
        TextItem& item = items[itemCount++];
        item.Reset();
        return &item;
    }
    if (!overflowLogged) {
        overflowLogged = true;
        LogFail("TextMgr::NewItem", "too many texts in one frame, the extra ones are not drawn");
    }
    overflow.Reset();
    return &overflow;
}

void TextMgr::Render(uint32_t /*ms*/) {
    glPushAttrib(GL_ENABLE_BIT);
    glDisable(GL_LIGHTING);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, width, 0.0, height, 1.0, -1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    if (glx::ActiveTexture) glx::ActiveTexture(GL_TEXTURE0);
    glEnable(GL_TEXTURE_2D);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_BLEND);

    for (uint32_t i = 0; i < itemCount; ++i) {
        const TextItem& item = items[i];
        const uint32_t record = item.font / 2;
        // Without a loaded font there is nothing to draw the item with.
        if (record >= fontCount || fonts[record].base == 0) continue;
        Font& font = fonts[record];
        font.texture.Bind();
        DrawItem(item, font.base, (item.font & 1) ? kHalfCells : 0);
        font.texture.Unbind();
    }
    itemCount = 0;

    glDisable(GL_BLEND);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glListBase(0);
    if (glx::ActiveTexture) glx::ActiveTexture(GL_TEXTURE0);
    glDisable(GL_TEXTURE_2D);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopAttrib();
}

void TextMgr::DrawItem(const TextItem& item, uint32_t fontBase, uint32_t halfOffset) {
    Mat4 m;
    m.At(0, 0) = item.scale.x;
    m.At(1, 1) = item.scale.y;
    m.At(0, 3) = item.position.x;
    m.At(1, 3) = item.position.y;
    glColor3f(item.color.x, item.color.y, item.color.z);
    glPushMatrix();
    glLoadMatrixf(m.Data());
    // The cell index wraps inside the font's 256 lists, so no byte reaches
    // the lists of another font.
    auto cell = [&](uint32_t index) { return fontBase + ((halfOffset + index) % kCells); };
    for (char ch : item.text.View()) {
        const uint32_t b = static_cast<unsigned char>(ch);
        if (b == '\t') {
            for (int k = 0; k < 4; ++k) glCallList(cell(0));
        } else if (b == '\n') {
            m.At(0, 3) = item.position.x;
            m.At(1, 3) -= item.scale.y * kCellUnits;
            glLoadMatrixf(m.Data());
        } else if (b == ' ') {
            glCallList(cell(0));
        } else if (b <= 126) {
            glCallList(cell((b + kCells - 32) % kCells));
        } else {
            glCallList(cell((b + 127) % kCells));
        }
    }
    glPopMatrix();
}
