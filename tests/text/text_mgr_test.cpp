// The text overlay on the real driver: glyphs drawn from a font the test
// writes, checked pixel by pixel in the read-back framebuffer.
//
// The test font makes every cell recognisable by its shape alone: cell i
// is white, opaque from its top over 1 + i / 16 rows and transparent below,
// and its glyph width is 1 + i % 16 pixels. Alpha 0 / 255 on white survives
// texture compression unchanged, so the driver's compressed upload path is
// the one under test.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "core/log.h"
#include "gfx/gl_extensions.h"
#include "support/alloc_counter.h"
#include "support/gl_context.h"
#include "support/temp_dir.h"
#include "support/tga_bytes.h"
#include "text/text_mgr.h"

namespace {

int CellWidth(int cell) { return 1 + cell % 16; }
int CellHeight(int cell) { return 1 + cell / 16; }

// A 256 x 256 font file: 32-bit, stored top row first, then the width table
// (or `tableBytes` bytes of it).
std::string TestFont(size_t tableBytes = 1024, uint16_t size = 256) {
    TgaHeader h;
    h.type = 2;
    h.width = size;
    h.height = size;
    h.depth = 32;
    h.descriptor = 0x20;
    std::string pixels;
    pixels.reserve(size_t{size} * size * 4);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const int cell = (y / 16) % 16 * 16 + (x / 16) % 16;
            const bool opaque = y % 16 < CellHeight(cell);
            pixels += Bytes({255, 255, 255, opaque ? 255 : 0});
        }
    }
    std::string table;
    for (int cell = 0; cell < 256; ++cell) table += FloatBytes(CellWidth(cell) / 16.0f);
    return Tga(h, pixels) + table.substr(0, tableBytes);
}

// A rectangle in overlay units (origin bottom-left, 1 unit = 1 pixel here).
struct Rect {
    float x0, y0, x1, y1;
};

// The rectangle a glyph of `cell` covers with its top-left corner at (x, top).
Rect Glyph(int cell, float x, float top, float sx = 1, float sy = 1) {
    return {x, top - CellHeight(cell) * sy, x + CellWidth(cell) * sx, top};
}

constexpr int kW = 640;
constexpr int kH = 480;

class TextMgrTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log();
        ASSERT_TRUE(EnsureGlContext());
        glViewport(0, 0, kW, kH);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glDisable(GL_DEPTH_TEST);
        glMatrixMode(GL_MODELVIEW);
        TextMgr::Get().Clear();
        while (glGetError() != GL_NO_ERROR) {}
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    void TearDown() override {
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        TextMgr::Get().Clear();
    }

    void LoadTestFont() {
        dir.Write("font/test.font", TestFont());
        ASSERT_TRUE(TextMgr::Get().LoadFont("font/test.font"));
    }

    // Renders the queue and compares the whole overlay with the rectangles:
    // a pixel whose centre lies at least half a pixel inside one of them has
    // the colour, one at least half a pixel outside all of them is black, the
    // ones on an edge of a fractional rectangle are not judged. (Texts are
    // magnified only horizontally here: a vertically magnified glyph blends
    // its top and bottom pixel rows with the cells above and below.)
    void ExpectDrawn(const std::vector<Rect>& rects, float r = 1, float g = 1, float b = 1) {
        glClear(GL_COLOR_BUFFER_BIT);
        TextMgr::Get().Render(16);
        const std::vector<uint8_t> fb = ReadPixelsRGBA(0, 0, kW, kH);
        ASSERT_EQ(fb.size(), size_t{kW} * kH * 4);
        const int want[3] = {static_cast<int>(std::lround(r * 255)), static_cast<int>(std::lround(g * 255)),
                             static_cast<int>(std::lround(b * 255))};
        int wrong = 0;
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                const float cx = x + 0.5f, cy = y + 0.5f;
                float depth = -1e9f;
                for (const Rect& q : rects)
                    depth = std::max(depth, std::min({cx - q.x0, q.x1 - cx, cy - q.y0, q.y1 - cy}));
                const uint8_t* p = &fb[(size_t{static_cast<size_t>(y)} * kW + x) * 4];
                bool ok = true;
                if (depth >= 0.499f) {
                    for (int k = 0; k < 3; ++k) ok = ok && std::abs(p[k] - want[k]) <= 2;
                } else if (depth <= -0.499f) {
                    ok = p[0] == 0 && p[1] == 0 && p[2] == 0;
                }
                if (!ok && ++wrong <= 5)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << int(p[0]) << "," << int(p[1]) << ","
                                  << int(p[2]) << (depth > 0 ? " inside" : " outside") << " the text";
            }
        }
        EXPECT_EQ(wrong, 0);
    }

    TempDir dir;
};

struct CellCase {
    int byte;
    uint32_t half;
    int cell;
};

TEST_F(TextMgrTest, EachByteDrawsItsCellBelowThePosition) {
    LoadTestFont();
    const CellCase cases[] = {
        {'A', 0, 33},  {'A', 1, 161}, {'~', 0, 94}, {'!', 1, 129}, {' ', 0, 0}, {127, 0, 254},
        {128, 0, 255}, {129, 0, 0},   {200, 0, 71}, {255, 1, 254}, {1, 0, 225},  // a control byte other than tab and line feed
        {127, 1, 126},  // wraps inside the font's own 256 cells
    };
    for (const CellCase& c : cases) {
        SCOPED_TRACE("byte " + std::to_string(c.byte) + " half " + std::to_string(c.half));
        TextItem* item = TextMgr::Get().NewItem();
        item->SetFont(c.half);
        ASSERT_EQ(item->font, c.half);
        item->SetPosition(100, 100);
        const char ch = static_cast<char>(c.byte);
        item->Append(&ch, 1);
        // Top edge at 480 - 100: the glyph hangs below its position.
        ExpectDrawn({Glyph(c.cell, 100, 380)});
    }
}

TEST_F(TextMgrTest, LinesTabsScaleAndColour) {
    LoadTestFont();
    TextItem* item = TextMgr::Get().NewItem();
    item->SetPosition(100, 50);
    item->scale = Vec2(2, 1);
    item->SetColor(Vec4(1, 0.5f, 0.25f, 0.3f));  // alpha is not used
    item->Append("AB\n\tC");
    // Line 1 at the top 430; line 2 lower by 16 x scale.y; a tab is four
    // spaces (cell 0: one unit wide, one row high, times the scale).
    ExpectDrawn(
        {Glyph(33, 100, 430, 2, 1), Glyph(34, 104, 430, 2, 1), Glyph(0, 100, 414, 8, 1), Glyph(35, 108, 414, 2, 1)}, 1,
        0.5f, 0.25f);
}

TEST_F(TextMgrTest, StatisticsBlockLayout) {
    // Four lines at (10, 400), scale 0.8: the top edge 400 units below the
    // top of the overlay and 12.8 units per line. Byte 255 uses cell 126:
    // 15 units wide, opaque over its top 8 rows.
    LoadTestFont();
    TextItem* item = TextMgr::Get().NewItem();
    item->SetPosition(10, 400);
    item->scale = Vec2(0.8f, 0.8f);
    item->Append("\xff\xff\n\xff\xff\n\xff\xff\n\xff\xff");
    std::vector<Rect> rects;
    for (int line = 0; line < 4; ++line) {
        const float top = 80 - 12.8f * line;
        rects.push_back(Glyph(126, 10, top, 0.8f, 0.8f));
        rects.push_back(Glyph(126, 22, top, 0.8f, 0.8f));
    }
    ExpectDrawn(rects);
}

TEST_F(TextMgrTest, ItemsAreDrawnOnceInOrderAndOnlyOnce) {
    LoadTestFont();
    TextItem* a = TextMgr::Get().NewItem();
    a->SetPosition(0, 0);
    a->Append("A");
    TextItem* empty = TextMgr::Get().NewItem();  // binds and unbinds, draws nothing
    (void)empty;
    TextItem* b = TextMgr::Get().NewItem();
    b->SetPosition(600, 460);
    b->Append(-7);  // "-7"
    EXPECT_EQ(TextMgr::Get().ItemCount(), 3u);
    ExpectDrawn({Glyph(33, 0, 480), Glyph('-' - 32, 600, 20), Glyph('7' - 32, 600 + CellWidth('-' - 32), 20)});
    EXPECT_EQ(TextMgr::Get().ItemCount(), 0u);
    ExpectDrawn({});  // the queue was emptied
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

TEST_F(TextMgrTest, MissingFontDrawsNothingAndTheRunGoesOn) {
    LogCapture cap;
    EXPECT_FALSE(TextMgr::Get().LoadFont("font/default.font"));
    EXPECT_EQ(TextMgr::Get().FontCount(), 0u);
    TextItem* item = TextMgr::Get().NewItem();
    item->SetFont(1);  // no font: stays on 0
    EXPECT_EQ(item->font, 0u);
    item->Append("Loading...");
    ExpectDrawn({});
    EXPECT_EQ(TextMgr::Get().ItemCount(), 0u);
    EXPECT_TRUE(cap.HasEntry("[Tex2D::Load] cannot read image file \"font/default.font\""));
}

TEST_F(TextMgrTest, FontNumbersBeyondTheLoadedFontsAreIgnored) {
    LoadTestFont();
    TextItem* item = TextMgr::Get().NewItem();
    for (uint32_t n : {2u, 3u, 100u}) {
        item->SetFont(n);
        EXPECT_EQ(item->font, 0u) << n;
    }
    item->SetFont(1);
    EXPECT_EQ(item->font, 1u);
}

struct FontFailure {
    const char* what;
    std::string file;  // empty: no file
    std::string log;
};

TEST_F(TextMgrTest, BadFontFilesAreRefusedAndLeaveTheRecordFree) {
    TgaHeader tiny;
    tiny.type = 3;
    tiny.depth = 8;
    const FontFailure cases[] = {
        {"missing file", "",
         "\n[Targa::LoadInfo] Failed to open image file : font/x.font"
         "\n[Tex2D::Load] cannot read image file \"font/x.font\""},
        {"short width table", TestFont(1000),
         "\n[TextMgr::GenCharList] Error while loading font infos in \"font/x.font\""},
        {"no width table", TestFont(0), "\n[TextMgr::GenCharList] Error while loading font infos in \"font/x.font\""},
        {"128 x 128", TestFont(1024, 128),
         "\n[TextMgr::LoadFont] width and height must be 256 for file \"font/x.font\""},
        {"512 x 512", TestFont(1024, 512),
         "\n[TextMgr::LoadFont] width and height must be 256 for file \"font/x.font\""},
        {"not an image", Tga(tiny, ""),
         "\n[Targa::Load] Failed to load raw data"
         "\n[Tex2D::Load] cannot read data from image file \"font/x.font\""},
    };
    for (const FontFailure& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove("font/x.font");
        if (!c.file.empty()) dir.Write("font/x.font", c.file);
        LogCapture cap;
        EXPECT_FALSE(TextMgr::Get().LoadFont("font/x.font"));
        EXPECT_EQ(cap.Text(), c.log);
        EXPECT_EQ(TextMgr::Get().FontCount(), 0u);
        const TextMgr::Font& record = TextMgr::Get().fonts[0];
        EXPECT_EQ(record.texture.pixels, nullptr);
        EXPECT_EQ(record.texture.name, 0u);
        EXPECT_EQ(record.base, 0u);
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    }
    // The record is free: a good font loads into it.
    dir.Write("font/good.font", TestFont());
    LogCapture cap;
    EXPECT_TRUE(TextMgr::Get().LoadFont("font/good.font"));
    EXPECT_EQ(cap.Text(), "");
    EXPECT_EQ(TextMgr::Get().FontCount(), 1u);
}

TEST_F(TextMgrTest, ThirdFontIsRefused) {
    dir.Write("font/a.font", TestFont());
    ASSERT_TRUE(TextMgr::Get().LoadFont("font/a.font"));
    ASSERT_TRUE(TextMgr::Get().LoadFont("font/a.font"));
    EXPECT_NE(TextMgr::Get().fonts[0].base, TextMgr::Get().fonts[1].base);
    LogCapture cap;
    EXPECT_FALSE(TextMgr::Get().LoadFont("font/a.font"));
    EXPECT_EQ(cap.Text(), "\n[TextMgr::LoadFont] Max font is reached, can't add font file : \"font/a.font\"");
    EXPECT_EQ(TextMgr::Get().FontCount(), 2u);

    // Font 1 (record 1, first half) draws like font 0.
    TextItem* item = TextMgr::Get().NewItem();
    item->SetFont(2);
    EXPECT_EQ(item->font, 2u);
    item->SetPosition(50, 50);
    item->Append("A");
    ExpectDrawn({Glyph(33, 50, 430)});
}

TEST_F(TextMgrTest, WidthsBecomeOverlayUnitsHeldToTheCell) {
    // Hostile width table values: negative, above a cell, not a number.
    std::string file = TestFont();
    const size_t table = file.size() - 1024;
    file.replace(table + 4 * 33, 4, FloatBytes(-3.0f));
    file.replace(table + 4 * 34, 4, FloatBytes(40.0f));
    file.replace(table + 4 * 35, 4, FloatBytes(std::nanf("")));
    dir.Write("font/odd.font", file);
    ASSERT_TRUE(TextMgr::Get().LoadFont("font/odd.font"));
    const float* widths = TextMgr::Get().fonts[0].widths;
    EXPECT_FLOAT_EQ(widths[0], 1.0f);
    EXPECT_FLOAT_EQ(widths[15], 16.0f);
    EXPECT_FLOAT_EQ(widths[33], 0.0f);
    EXPECT_FLOAT_EQ(widths[34], 16.0f);
    EXPECT_FLOAT_EQ(widths[35], 0.0f);
}

TEST_F(TextMgrTest, FillingAndDrawingFramesDoesNotAllocate) {
    LoadTestFont();
    // One frame first, so that anything made once (the driver's state) is made.
    TextMgr::Get().NewItem()->Append("warm up");
    TextMgr::Get().Render(16);

    const long before = AllocationCount();
    for (int frame = 0; frame < 3; ++frame) {
        for (int i = 0; i < 10; ++i) {
            TextItem* item = TextMgr::Get().NewItem();
            item->SetPosition(10, 400);
            item->SetColor(Vec4(1, 1, 0, 1));
            item->SetFont(1);
            item->scale = Vec2(0.8f, 0.8f);
            *item << "FPS : " << frame * 60 << "\nFaces : " << 1234 << "\tpatches";
        }
        TextMgr::Get().Render(16);
    }
    EXPECT_EQ(AllocationCount() - before, 0);
}

TEST_F(TextMgrTest, QueueBeyondItsCapacityDropsTheExtraTexts) {
    LoadTestFont();
    for (uint32_t i = 0; i < TextMgr::kMaxItems; ++i) TextMgr::Get().NewItem();
    LogCapture cap;
    TextItem* extra = TextMgr::Get().NewItem();
    ASSERT_NE(extra, nullptr);
    extra->Append("A");
    TextMgr::Get().NewItem();
    EXPECT_EQ(cap.Text(), "\n[TextMgr::NewItem] too many texts in one frame, the extra ones are not drawn");
    EXPECT_EQ(TextMgr::Get().ItemCount(), TextMgr::kMaxItems);
    ExpectDrawn({});
}

// ---------------------------------------------------- GL-free item state

struct PositionCase {
    float x, y;
    Vec2 position;
};

TEST(TextItemState, PositionIsMeasuredFromTheTopAndClamped) {
    const PositionCase cases[] = {
        {0, 0, {0, 480}},   {10, 400, {10, 80}},    {-5, 20, {0, 460}},
        {20, 500, {20, 0}}, {700, -10, {640, 480}}, {640, 480, {640, 0}},
    };
    TextItem item;
    for (const PositionCase& c : cases) {
        item.SetPosition(c.x, c.y);
        EXPECT_EQ(item.position.x, c.position.x) << c.x << ", " << c.y;
        EXPECT_EQ(item.position.y, c.position.y) << c.x << ", " << c.y;
    }
}

TEST(TextItemState, DefaultsColourAndText) {
    TextItem item;
    item.Reset();
    EXPECT_EQ(item.position.x, 0.0f);
    EXPECT_EQ(item.position.y, 480.0f);
    EXPECT_EQ(item.scale.x, 1.0f);
    EXPECT_EQ(item.font, 0u);
    EXPECT_TRUE(item.text.Empty());

    item.SetColor(Vec4(2, -1, 0.5f, 7));
    EXPECT_EQ(item.color.x, 1.0f);
    EXPECT_EQ(item.color.y, 0.0f);
    EXPECT_EQ(item.color.z, 0.5f);
    EXPECT_EQ(item.color.w, 1.0f);

    item.Append("Faces: ");
    item.Append(-2147483647 - 1);
    item.Append("xyz", 2);
    item.Append(static_cast<const char*>(nullptr));
    EXPECT_EQ(item.text.View(), "Faces: -2147483648xy");

    // Text past the capacity is dropped, never written outside the buffer.
    const std::string line(1000, 'a');
    for (int i = 0; i < 5; ++i) item.Append(line.c_str());
    EXPECT_EQ(item.text.Size(), TextBuffer::kCapacity);
}

}  // namespace
